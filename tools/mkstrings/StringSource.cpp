/*
 * Turns the quoted string list into id and text pairs, then recodes such pairs as UTF-16.
 * ParseStringSource cuts one line at a time off the front of its view and hands what follows the
 * id to Unquote. A fault found on the way goes through Fail, which throws, so a caller gets the
 * whole list or none of it. ToTableEntries leans on the UTF-8 check made during parsing.
 */
#include "StringSource.h"

#include <set>
#include <stdexcept>

#include "Decimal.h"
#include "Utf.h"

namespace tools {

namespace {

[[noreturn]] void Fail(size_t line, const std::string& what) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

std::string_view TrimmedEnd(std::string_view text) {
    // Dropping \r lets a file with CRLF line ends pass, since Unquote wants the closing quote to
    // be the last character.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The quoted text at the start of rest, without its quotes and escapes.
std::string Unquote(std::string_view rest, size_t line) {
    if (rest.empty() || rest.front() != '"')
        Fail(line, "the text must be in double quotes");
    std::string text;
    size_t i = 1;
    // Leaves i on the closing quote: for "a\n" it stops at 4, and 4 + 1 equals the length of 5.
    for (;; ++i) {
        if (i >= rest.size())
            Fail(line, "the text has no closing quote");
        const char c = rest[i];
        if (c == '"')
            break;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= rest.size())
            Fail(line, "the text has no closing quote");
        switch (rest[i]) {
            case '"':
            case '\\':
                text += rest[i];
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            default:
                Fail(line, std::string("unknown escape \\") + rest[i]);
        }
    }
    if (i + 1 != rest.size())
        Fail(line, "text after the closing quote");
    return text;
}

}  // namespace

std::vector<SourceString> ParseStringSource(std::string_view source) {
    std::vector<SourceString> strings;
    std::set<unsigned> ids;
    size_t lineNumber = 0;
    while (!source.empty()) {
        ++lineNumber;
        const size_t end = source.find('\n');
        std::string_view line = TrimmedEnd(source.substr(0, end));
        // Without the npos case, end + 1 would wrap to 0 and a last line with no newline would be
        // read forever.
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t gap = line.find_first_of(" \t");
        const std::string_view idText = line.substr(0, gap);
        const std::optional<uint32_t> id = ParseDecimal(idText, 0xFFFF);
        if (!id || gap == std::string_view::npos)
            Fail(lineNumber, "expected an id and a quoted text");
        std::string_view rest = line.substr(gap);
        // The trimmed line ends in a non-blank, so this search can't return npos.
        rest.remove_prefix(rest.find_first_not_of(" \t"));
        std::string text = Unquote(rest, lineNumber);
        // Checked here, while the line number is known; ToTableEntries dereferences the same
        // conversion without a test.
        if (!Utf8ToUtf16(text))
            Fail(lineNumber, "the text is not valid UTF-8");
        if (!ids.insert(*id).second)
            Fail(lineNumber, "string " + std::to_string(*id) + " is given twice");
        strings.push_back({*id, std::move(text)});
    }
    return strings;
}

std::vector<StringTableEntry> ToTableEntries(const std::vector<SourceString>& strings) {
    std::vector<StringTableEntry> entries;
    for (const SourceString& string : strings)
        entries.push_back({string.Id, *Utf8ToUtf16(string.Text)});
    return entries;
}

}  // namespace tools
