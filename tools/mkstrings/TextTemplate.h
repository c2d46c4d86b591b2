// Fills the templates of the desktop files (res/*.in): every @NAME@, NAME made of capital
// letters, digits and underscores, becomes the value given for NAME, escaped for the file's
// format. Any other @ stays as it is.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tools {

enum class TextFormat {
    DesktopEntry,  // a value of a desktop entry key: \\ \n \t \r, and \s for a leading space
    Xml,           // element text or an attribute value: & < > " ' as character entities
    // a string in double quotes in a resource script that windres reads as UTF-8
    // (#pragma code_page(65001)): "" for a quote, \\ \n \t \r, octal for other controls
    ResourceScript,
};

std::string EscapeText(std::string_view text, TextFormat format);

// Throws std::invalid_argument naming a placeholder that has no value.
std::string FillTemplate(std::string_view text, const std::map<std::string, std::string>& values,
                         TextFormat format);

}  // namespace tools
