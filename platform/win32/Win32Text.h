// Text between the library's UTF-8 and the UTF-16 that Windows' wide calls take and give.
#pragma once

#include <string>

namespace platform {

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const wchar_t* wide, size_t length);

}  // namespace platform
