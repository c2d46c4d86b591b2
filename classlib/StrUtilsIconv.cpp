// The code page 950 conversions of StrUtils.h through glibc's iconv.
#include "StrUtils.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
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

// Unicode on the iconv side is WCHAR_T, glibc's own UCS-4 in the machine's byte order: it is
// built into the library, where UTF-32 and UTF-16 are modules loaded on first use.
static_assert(sizeof(wchar_t) == 4, "WCHAR_T must be UCS-4");

void Cp950ToUnicode(const AnsiString& text, std::u32string& codes) {
    thread_local Converter converter("WCHAR_T", "CP950");
    thread_local std::string out;
    const wchar_t replacement = 0xFFFD;
    converter.ConvertAll(
        text, std::string(reinterpret_cast<const char*>(&replacement), sizeof replacement), OneByte,
        out);
    codes.resize(out.size() / 4);
    std::memcpy(codes.data(), out.data(), codes.size() * 4);
}

AnsiString Utf16ToCp950(const std::u16string& text) {
    thread_local Converter converter("CP950", "WCHAR_T");
    // Surrogate pairs join here; a lone surrogate stays a value iconv refuses.
    std::u32string codes;
    codes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            codes.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            codes.push_back(unit);
        }
    }
    std::string bytes(codes.size() * 4, '\0');
    std::memcpy(bytes.data(), codes.data(), bytes.size());
    // A character without a code page 950 form becomes one '?': a surrogate pair or one unit.
    return converter.ConvertAll(bytes, "?", [](const char*, size_t) -> size_t { return 4; });
}

std::string Cp950ToUtf8(const AnsiString& text) {
    thread_local Converter converter("UTF-8", "CP950");
    return converter.ConvertAll(text, "\xEF\xBF\xBD", OneByte);  // U+FFFD
}
