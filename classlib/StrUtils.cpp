#include "StrUtils.h"

#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "Exception.h"

AnsiString IntToStr(int value) {
    char buffer[16];
    int length = std::snprintf(buffer, sizeof buffer, "%i", value);
    return AnsiString(buffer, static_cast<size_t>(length));
}

namespace {

// One iconv descriptor per direction and thread, opened on first use: captions change on
// every mouse move, and opening a converter costs more than converting a short line.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(Msg::NoConversion(from, to));
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at an invalid or unmappable sequence,
    // leaving `in` at that sequence.
    bool Convert(const char*& in, size_t& inLeft, std::vector<char>& out) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char buffer[1024];
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            char* inPtr = const_cast<char*>(in);
            size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
            int error = errno;
            out.insert(out.end(), buffer, outPtr);
            in = inPtr;
            if (result == static_cast<size_t>(-1) && error != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t handle_;
};

}  // namespace

std::u32string Cp950ToUnicode(const AnsiString& text) {
    thread_local Converter converter("UTF-32LE", "CP950");
    std::u32string result;
    const char* in = text.data();
    size_t left = text.size();
    std::vector<char> out;
    while (true) {
        bool complete = converter.Convert(in, left, out);
        for (size_t i = 0; i + 3 < out.size(); i += 4) {
            auto b = [&](size_t k) {
                return static_cast<char32_t>(static_cast<unsigned char>(out[i + k]));
            };
            result.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        }
        out.clear();
        if (complete)
            break;
        result.push_back(U'\uFFFD');  // skip the byte that does not decode
        ++in;
        --left;
    }
    return result;
}

AnsiString Utf16ToCp950(const std::u16string& text) {
    thread_local Converter converter("CP950", "UTF-16LE");
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    AnsiString result;
    const char* in = bytes.data();
    size_t left = bytes.size();
    std::vector<char> out;
    while (true) {
        bool complete = converter.Convert(in, left, out);
        result.append(out.begin(), out.end());
        out.clear();
        if (complete)
            break;
        result.push_back('?');
        // Skip the character that has no code page 950 form: a surrogate pair or one unit.
        size_t skip = 2;
        unsigned unit = static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && left >= 4)
            skip = 4;
        if (skip > left)
            skip = left;
        in += skip;
        left -= skip;
    }
    return result;
}

std::string Cp950ToUtf8(const AnsiString& text) {
    std::string utf8;
    for (char32_t c : Cp950ToUnicode(text)) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | c >> 6));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | c >> 12));
            utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | c >> 18));
            utf8.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}
