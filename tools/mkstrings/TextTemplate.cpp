/*
 * Copies a template while replacing its placeholders with escaped values. FillTemplate looks for
 * the next @, decides whether a placeholder starts there, and passes the value to EscapeText,
 * which picks the escaper for the format and runs it on one character at a time. Values go
 * straight to the output and are not scanned again, so an @ inside a value stays text.
 */
#include "TextTemplate.h"

#include <cstdio>
#include <stdexcept>

namespace tools {

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The backslash escapes a desktop entry and a resource script share; false for any other
// character.
bool AppendBackslashEscape(char c, std::string& out) {
    switch (c) {
        case '\\':
            out += "\\\\";
            return true;
        case '\n':
            out += "\\n";
            return true;
        case '\t':
            out += "\\t";
            return true;
        case '\r':
            out += "\\r";
            return true;
        default:
            return false;
    }
}

// Bytes of 0x80 and up are UTF-8 and stay as they are: windres turns them into UTF-16.
void EscapeForResourceScript(char c, std::string& out) {
    if (c == '"') {
        out += "\"\"";
    } else if (!AppendBackslashEscape(c, out)) {
        // Without the cast, a signed char would make UTF-8 bytes negative, hence below 0x20, and
        // they would be written as octal.
        if (static_cast<unsigned char>(c) < 0x20) {
            // Room for the backslash, three digits and the terminator. The fixed width keeps a
            // digit that follows apart: 0x01 then 7 becomes \0017.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            out += octal;
        } else {
            out += c;
        }
    }
}

// Spaces after the = are dropped unless written as \s, so a leading one is.
void EscapeForDesktopEntry(char c, bool first, std::string& out) {
    if (c == ' ')
        out += first ? "\\s" : " ";
    else if (!AppendBackslashEscape(c, out))
        out += c;
}

void EscapeForXml(char c, std::string& out) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
    }
}

}  // namespace

std::string EscapeText(std::string_view text, TextFormat format) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Going byte by byte is fine for UTF-8, as the escaped characters are all ASCII and never
        // occur inside a longer sequence.
        if (format == TextFormat::ResourceScript)
            EscapeForResourceScript(text[i], out);
        else if (format == TextFormat::DesktopEntry)
            EscapeForDesktopEntry(text[i], i == 0, out);
        else
            EscapeForXml(text[i], out);
    }
    return out;
}

std::string FillTemplate(std::string_view text, const std::map<std::string, std::string>& values,
                         TextFormat format) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('@', at);
        if (open == std::string_view::npos)
            break;
        size_t close = open + 1;
        while (close < text.size() && IsNameCharacter(text[close]))
            ++close;
        // The size test must come before text[close]. In "me@HOST @NAME@" the first scan stops at
        // the space, so "me@" is copied and the search resumes at HOST.
        if (close == open + 1 || close == text.size() || text[close] != '@') {
            // Stops right after this @, so that a later one can still open a placeholder:
            // "@@NAME@" gives an @ and then the value.
            out.append(text.substr(at, open + 1 - at));  // a plain @
            at = open + 1;
            continue;
        }
        const std::string name(text.substr(open + 1, close - open - 1));
        const auto value = values.find(name);
        if (value == values.end())
            throw std::invalid_argument("no value for @" + name + "@");
        out.append(text.substr(at, open - at));
        out += EscapeText(value->second, format);
        at = close + 1;
    }
    // After a placeholder at the very end, at equals the size and substr gives an empty view.
    out.append(text.substr(at));
    return out;
}

}  // namespace tools
