// The code page 950 conversions of StrUtils.h through glibc's iconv.
#include "StrUtils.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <stdexcept>

#include "Exception.h"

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

    // Converts the whole of `text`. A sequence that is invalid, unmappable or cut short
    // becomes `replacement`, and `skip` says how many of its bytes to pass over.
    template <class TSkip>
    std::string ConvertAll(const std::string& text, const std::string& replacement, TSkip skip) {
        std::string out;
        ConvertAll(text, replacement, skip, out);
        return out;
    }
    // The same into `out`, replacing what it held.
    template <class TSkip>
    void ConvertAll(const std::string& text, const std::string& replacement, TSkip skip,
                    std::string& out) {
        out.clear();
        const char* in = text.data();
        size_t left = text.size();
        while (!Convert(in, left, out)) {
            out += replacement;
            size_t count = std::min(skip(in, left), left);
            in += count;
            left -= count;
        }
    }

private:
    // Converts as much as it can; returns false at a sequence it cannot convert, leaving
    // `in` there.
    bool Convert(const char*& in, size_t& inLeft, std::string& out) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char buffer[1024];
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            char* inPtr = const_cast<char*>(in);
            size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
            int error = errno;
            out.append(buffer, outPtr);
            in = inPtr;
            if (result == static_cast<size_t>(-1) && error != E2BIG)
                return false;
        }
        return true;
    }

    iconv_t handle_;
};

// Code page 950 text is replaced a byte at a time where it does not decode: a lead byte
// without a valid trail stands for itself, and the byte after it is decoded on its own.
size_t OneByte(const char*, size_t) {
    return 1;
}

}  // namespace

void Cp950ToUnicode(const AnsiString& text, std::u32string& codes) {
    thread_local Converter converter("UTF-32LE", "CP950");
    thread_local std::string out;
    converter.ConvertAll(text, std::string("\xFD\xFF\0\0", 4), OneByte, out);
    codes.clear();
    codes.reserve(out.size() / 4);
    for (size_t i = 0; i + 3 < out.size(); i += 4) {
        auto b = [&](size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(out[i + k]));
        };
        codes.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
}

AnsiString Utf16ToCp950(const std::u16string& text) {
    thread_local Converter converter("CP950", "UTF-16LE");
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    // A character without a code page 950 form becomes one '?': a surrogate pair or one unit.
    return converter.ConvertAll(bytes, "?", [](const char* at, size_t left) -> size_t {
        unsigned unit = static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[1]) << 8;
        return unit >= 0xD800 && unit < 0xDC00 && left >= 4 ? 4 : 2;
    });
}

std::string Cp950ToUtf8(const AnsiString& text) {
    thread_local Converter converter("UTF-8", "CP950");
    return converter.ConvertAll(text, "\xEF\xBF\xBD", OneByte);  // U+FFFD
}
