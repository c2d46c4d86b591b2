// Splits form text into words, integers, strings, binary data and symbols.
// Newlines carry no meaning except that a quoted string must close on its line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ByteWriter.h"

namespace tools {

enum class TokenKind { Word, Integer, String, HexData, Symbol, EndOfInput };

struct Token {
    TokenKind Kind = TokenKind::EndOfInput;
    int Line = 0;
    std::string Text;       // as written, for words, integers and symbols
    int64_t Integer = 0;    // saturates far outside any range the format accepts
    std::u16string String;  // quoted parts and #codes, already joined
    Bytes Data;             // the bytes of a { ... } block

    bool IsSymbol(char symbol) const { return Kind == TokenKind::Symbol && Text[0] == symbol; }
    bool IsKeyword(std::string_view keyword) const;  // a word, compared case-insensitively
};

class FormLexer {
public:
    FormLexer(std::string_view text, std::string sourceName);

    Token Next();
    const Token& Peek();

    const std::string& SourceName() const { return sourceName_; }
    [[noreturn]] void Fail(int line, const std::string& message) const;

private:
    Token Lex();
    void SkipWhitespace();
    Token LexWord();
    Token LexInteger();
    Token LexString();
    Token LexHexData();
    void LexQuotedPart(std::u16string& out);
    void LexCharacterCode(std::u16string& out);

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Current() const { return AtEnd() ? '\0' : text_[pos_]; }
    char LookAhead(size_t distance) const;
    Token Start(TokenKind kind) const;

    std::string_view text_;
    std::string sourceName_;
    size_t pos_ = 0;
    int line_ = 1;
    int lastTokenEndLine_ = 1;
    std::optional<Token> peeked_;
};

}  // namespace tools
