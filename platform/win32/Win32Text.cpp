/*
 * Each conversion calls Windows twice: first without a buffer to learn the length, then to fill a
 * string of that size.
 */
#include "Win32Text.h"

#include <windows.h>

namespace platform {

std::wstring Utf8ToWide(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    // Empty text also ends here, as a size of 0 makes the call return 0.
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string WideToUtf8(const wchar_t* wide, size_t length) {
    // With an explicit size, the input needs no terminator and none is counted.
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace platform
