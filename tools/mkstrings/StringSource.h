// The string table's source file (res/strings.txt): one entry a line, the decimal id, then
// the text in double quotes, UTF-8, where \" \\ \n and \t stand for a quote, a backslash, a
// new line and a tab. Blank lines and lines starting with # are skipped.
//
//   1 "~ It's a saver ~"
//
// The same texts go into the executable's string table and into the desktop files made
// from templates, so they are written down once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "StringTable.h"

namespace tools {

struct SourceString {
    unsigned Id;
    std::string Text;  // UTF-8
};

// Throws std::invalid_argument naming the line of the first fault: a bad id or quote, an
// unknown escape, text after the closing quote, text that is not UTF-8, an id given twice.
std::vector<SourceString> ParseStringSource(std::string_view source);

// The entries as the string table stores them, in UTF-16.
std::vector<StringTableEntry> ToTableEntries(const std::vector<SourceString>& strings);

}  // namespace tools
