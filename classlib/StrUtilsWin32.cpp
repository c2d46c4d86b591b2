// The code page 950 conversions of StrUtils.h through Windows' own tables
// (MultiByteToWideChar and WideCharToMultiByte), with the same rules for what does not
// convert as on Linux: an undecodable byte becomes U+FFFD on its own, and a character
// without a code page 950 form becomes one '?'.
#include "StrUtils.h"

#include <windows.h>

namespace {

constexpr UINT CodePage = 950;

// Decodes `count` bytes that must form whole characters; false when they do not.
bool Decode(const char* bytes, int count, std::wstring& out) {
    const int length =
        MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, count, nullptr, 0);
    if (length <= 0)
        return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(length));
    MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, count, &out[at], length);
    return true;
}

// Encodes UTF-16 units that must all have a code page 950 form; false when one has none.
bool Encode(const wchar_t* units, int count, std::string& out) {
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0,
                                           nullptr, &usedDefault);
    if (length <= 0 || usedDefault)
        return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(length));
    WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, units, count, &out[at], length, nullptr,
                        nullptr);
    return true;
}

}  // namespace

void Cp950ToUnicode(const AnsiString& text, std::u32string& codes) {
    // Buffers per thread: captions are decoded on every repaint.
    thread_local std::wstring wide;
    wide.clear();
    const int size = static_cast<int>(text.size());
    if (size > 0 && !Decode(text.data(), size, wide)) {
        // Character by character, so one bad byte costs only itself.
        wide.clear();
        for (int i = 0; i < size;) {
            const char* at = text.data() + i;
            const auto byte = static_cast<unsigned char>(*at);
            if (byte >= 0x80 && IsDBCSLeadByteEx(CodePage, byte) && i + 1 < size &&
                Decode(at, 2, wide)) {
                i += 2;
            } else if (!(byte >= 0x80 && IsDBCSLeadByteEx(CodePage, byte)) && Decode(at, 1, wide)) {
                i += 1;
            } else {
                wide += L'\xFFFD';
                i += 1;
            }
        }
    }
    codes.clear();
    codes.reserve(wide.size());
    for (wchar_t unit : wide)
        codes.push_back(static_cast<char32_t>(unit));  // code page 950 is all in the BMP
}

AnsiString Utf16ToCp950(const std::u16string& text) {
    std::wstring wide(text.begin(), text.end());
    std::string out;
    if (wide.empty() || Encode(wide.data(), static_cast<int>(wide.size()), out))
        return out;
    out.clear();
    for (size_t i = 0; i < wide.size();) {
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size();
        const int count = pair ? 2 : 1;
        if (!Encode(wide.data() + i, count, out))
            out += '?';
        i += static_cast<size_t>(count);
    }
    return out;
}
