// UTF-8 to UTF-16 conversion for the text the tools put into resources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tools {

// Empty when the input is not well-formed UTF-8 (overlong forms, surrogates and
// code points past U+10FFFF are rejected). Non-BMP characters become surrogate pairs.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

}  // namespace tools
