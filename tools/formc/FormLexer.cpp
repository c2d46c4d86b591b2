/*
 * Turns form text into tokens one at a time. Next hands out the token Peek has kept, if there is
 * one, and otherwise calls Lex, which skips whitespace and picks a helper by the first character.
 * The helpers move the shared position pos_ past what they read, while line_ advances only in
 * SkipWhitespace, so newlines must be consumed there for error lines to stay right. Faults leave
 * through Fail as a FormError, so a caller gets a whole token or an exception.
 */
#include "FormLexer.h"

#include <algorithm>
#include <cctype>

#include "FormError.h"
#include "Utf.h"

namespace tools {

namespace {

// Numbers are clipped to 2^40 after each digit. The next step, times 10 plus 9, then stays near
// 1.1e13, so no run of digits can overflow int64_t, and a clipped value still fails a later range
// check.
constexpr int64_t IntegerSaturation = int64_t{1} << 40;

// The cast matters: the ctype functions are undefined for negative values, which a plain char
// holding a UTF-8 byte can be.
bool IsWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsWordChar(char c) {
    return IsWordStart(c) || std::isdigit(static_cast<unsigned char>(c));
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only the token's text is lowered, so the keyword must be passed in lower case: "OBJECT" matches
// "object", but nothing matches "Object".
bool Token::IsKeyword(std::string_view keyword) const {
    if (Kind != TokenKind::Word || Text.size() != keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(Text[i])) != keyword[i])
            return false;
    return true;
}

// Keeps a view of the text, not a copy, so the caller's buffer must outlive the lexer. A leading
// byte order mark is stepped over so that it does not reach the tokens.
FormLexer::FormLexer(std::string_view text, std::string sourceName)
    : text_(text), sourceName_(std::move(sourceName)) {
    constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
    if (text_.substr(0, Utf8Bom.size()) == Utf8Bom)
        pos_ = Utf8Bom.size();
}

void FormLexer::Fail(int line, const std::string& message) const {
    throw FormError(sourceName_, line, message);
}

Token FormLexer::Next() {
    if (peeked_) {
        Token token = std::move(*peeked_);
        // A moved-from optional still holds a value, so without the reset the next call would
        // return the emptied token again.
        peeked_.reset();
        return token;
    }
    return Lex();
}

// Repeated calls return the same token. The reference points into peeked_ and is dead once Next is
// called.
const Token& FormLexer::Peek() {
    if (!peeked_)
        peeked_ = Lex();
    return *peeked_;
}

// Past the end this gives '\0', which is no digit, word character or quote, so the scanning loops
// stop without their own bounds checks.
char FormLexer::LookAhead(size_t distance) const {
    return pos_ + distance < text_.size() ? text_[pos_ + distance] : '\0';
}

Token FormLexer::Start(TokenKind kind) const {
    Token token;
    token.Kind = kind;
    token.Line = line_;
    return token;
}

void FormLexer::SkipWhitespace() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Current()))) {
        if (Current() == '\n')
            ++line_;
        ++pos_;
    }
}

Token FormLexer::Lex() {
    if (!AtEnd())
        lastTokenEndLine_ = line_;
    SkipWhitespace();
    if (AtEnd()) {
        // Point at the last line with text, where something was left open, rather
        // than past the final newline.
        Token end = Start(TokenKind::EndOfInput);
        end.Line = lastTokenEndLine_;
        return end;
    }
    const char c = Current();
    if (IsWordStart(c))
        return LexWord();
    // A minus belongs to the number only when a digit follows directly; "- 5" gives the symbol '-'
    // and then the integer 5.
    if (IsDigit(c) || (c == '-' && IsDigit(LookAhead(1))))
        return LexInteger();
    if (c == '\'' || c == '#')
        return LexString();
    if (c == '{')
        return LexHexData();
    Token token = Start(TokenKind::Symbol);
    token.Text = std::string(1, c);
    ++pos_;
    return token;
}

// Words may be dotted ("Font.Color") so property paths and qualified names stay whole.
Token FormLexer::LexWord() {
    Token token = Start(TokenKind::Word);
    const size_t begin = pos_;
    // A dot is taken only when another word part follows, so "Font." gives the word "Font" and
    // then the symbol '.'.
    while (IsWordChar(Current()) || (Current() == '.' && IsWordStart(LookAhead(1))))
        ++pos_;
    token.Text = std::string(text_.substr(begin, pos_ - begin));
    return token;
}

Token FormLexer::LexInteger() {
    Token token = Start(TokenKind::Integer);
    const size_t begin = pos_;
    const bool negative = Current() == '-';
    if (negative)
        ++pos_;
    int64_t magnitude = 0;
    while (IsDigit(Current())) {
        magnitude = std::min(magnitude * 10 + (Current() - '0'), IntegerSaturation);
        ++pos_;
    }
    // A number must not run straight into a letter, underscore or dot. The message includes the
    // first offending character: "0x1F" is reported as '0x' and "1.5" as '1.'.
    if (IsWordChar(Current()) || Current() == '.') {
        Fail(line_, "malformed number '" + std::string(text_.substr(begin, pos_ - begin + 1)) +
                        "' (only decimal integers are supported)");
    }
    token.Text = std::string(text_.substr(begin, pos_ - begin));
    token.Integer = negative ? -magnitude : magnitude;
    return token;
}

// A string is a run of 'quoted' parts and #code characters with nothing between them.
Token FormLexer::LexString() {
    Token token = Start(TokenKind::String);
    // Parts join only when they touch: 'a'#13'b' is one token of three units, while a space before
    // #13 would end the string after 'a'.
    while (Current() == '\'' || Current() == '#')
        if (Current() == '\'')
            LexQuotedPart(token.String);
        else
            LexCharacterCode(token.String);
    return token;
}

// Gathers the raw bytes first and converts them in one go, since one character may span several
// bytes. Each quoted part must therefore be valid UTF-8 by itself.
void FormLexer::LexQuotedPart(std::u16string& out) {
    std::string utf8;
    ++pos_;  // opening quote
    for (;;) {
        if (AtEnd() || Current() == '\n' || Current() == '\r')
            Fail(line_, "unterminated string");
        if (Current() == '\'') {
            if (LookAhead(1) != '\'')
                break;
            // Skips the first quote of the pair; the append below then adds the second, so ''''
            // yields a single quote.
            ++pos_;  // '' stands for one quote
        }
        utf8 += Current();
        ++pos_;
    }
    ++pos_;  // closing quote
    std::optional<std::u16string> units = Utf8ToUtf16(utf8);
    if (!units)
        Fail(line_, "string is not valid UTF-8");
    out += *units;
}

void FormLexer::LexCharacterCode(std::u16string& out) {
    ++pos_;  // '#'
    if (!IsDigit(Current()))
        Fail(line_, "expected a decimal character code after '#'");
    int64_t code = 0;
    while (IsDigit(Current())) {
        code = std::min(code * 10 + (Current() - '0'), IntegerSaturation);
        ++pos_;
    }
    // The code is one UTF-16 unit, so a character above U+FFFF takes two codes: #55357#56832 makes
    // U+1F600.
    if (code > 0xFFFF)
        Fail(line_, "character code #" + std::to_string(code) + " does not fit in UTF-16");
    out.push_back(static_cast<char16_t>(code));
}

// "{ 0A1B ... }" may run over many lines; pairs of hex digits make bytes.
Token FormLexer::LexHexData() {
    Token token = Start(TokenKind::HexData);
    ++pos_;  // '{'
    // -1 means no digit is waiting; 0 cannot serve, being a valid digit. The state survives
    // whitespace, so "0 A" still makes the byte 0x0A.
    int pendingHighNibble = -1;
    for (;;) {
        SkipWhitespace();
        // Reports the line of the opening brace, because by now line_ may be far below it.
        if (AtEnd())
            Fail(token.Line, "unterminated binary data: missing '}'");
        const char c = Current();
        ++pos_;
        if (c == '}')
            break;
        const int nibble = HexValue(c);
        if (nibble < 0)
            Fail(line_, std::string("invalid character '") + c + "' in binary data");
        if (pendingHighNibble < 0) {
            pendingHighNibble = nibble;
        } else {
            token.Data.push_back(static_cast<uint8_t>(pendingHighNibble << 4 | nibble));
            pendingHighNibble = -1;
        }
    }
    if (pendingHighNibble >= 0)
        Fail(line_, "binary data has an odd number of hex digits");
    return token;
}

}  // namespace tools
