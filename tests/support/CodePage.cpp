/*
 * Turns UTF-8 text into code page 950 bytes, with one body per platform behind the same signature.
 * The Windows body goes through UTF-16 in two calls, the other makes a single iconv call.
 */
#include "CodePage.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace testsupport {

#ifdef _WIN32
std::string Cp950(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of zero, so empty text has to return before the check
    // for zero units.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // One unit per byte is enough: a 3-byte character becomes one unit, a 4-byte one two.
    std::wstring wide(utf8.size(), L'\0');
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), size);
    if (units == 0)
        throw std::runtime_error("not UTF-8: " + utf8);
    std::string out(utf8.size() * 2, '\0');
    // Without WC_NO_BEST_FIT_CHARS Windows would put a look-alike for what code page 950
    // lacks; the flag makes that a failure, as iconv's is.
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(950, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(),
                                          static_cast<int>(out.size()), nullptr, &lossy);
    if (bytes == 0 || lossy)
        throw std::runtime_error("not convertible to CP950: " + utf8);
    out.resize(bytes);
    return out;
}
#else
std::string Cp950(const std::string& utf8) {
    iconv_t cd = iconv_open("CP950", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no CP950 conversion");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t toLeft = out.size();
    size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0)
        throw std::runtime_error("not convertible to CP950: " + utf8);
    // toLeft counts the unused bytes: a 3-byte character gets a buffer of 6, writes 2 and leaves
    // 4, so 2 remain.
    out.resize(out.size() - toLeft);
    return out;
}
#endif

}  // namespace testsupport
