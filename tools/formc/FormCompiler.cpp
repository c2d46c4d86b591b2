/*
 * Translates the text of a form into its binary stream in a single pass. CompileFormText pairs a
 * lexer with a parser, whose methods pull tokens and append bytes to one shared writer as they go,
 * with CompileObject calling itself for nested objects. Since nothing is written out of order,
 * lengths must be known before the bytes they count. An error goes through the lexer's Fail with a
 * line number and gives up the whole form. The result also lists the picture files that were read
 * in.
 */
#include "FormCompiler.h"

#include <filesystem>
#include <limits>

#include "FileIO.h"
#include "FormLexer.h"

namespace tools {

namespace {

constexpr size_t MaxShortString = 255;

// Empty text counts as ASCII, so an empty string value takes the byte form with length 0.
bool IsAscii(const std::u16string& text) {
    for (char16_t unit : text)
        if (unit >= 0x80)
            return false;
    return true;
}

// Call only after IsAscii has accepted the text, because each unit is narrowed to one char.
std::string AsciiToString(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Good for one Compile call, which moves the output and the picture list out of the parser.
class FormParser {
public:
    FormParser(FormLexer& lexer, std::string baseDirectory)
        : lexer_(lexer), baseDirectory_(std::move(baseDirectory)) {}

    CompiledForm Compile();

private:
    void CompileObject(const Token& objectKeyword);
    void CompileProperty(const Token& name);
    void CompileValue(const Token& first);
    bool IsPictureRecord(const Token& word);
    void WriteInteger(const Token& token);
    void WriteString(const Token& first);
    void WriteIdentifier(const Token& word);
    void WriteSet();
    void WriteBinary(const Token& data);
    void WritePicture(const Token& keyword);
    void WriteShortString(const std::string& text, int line, const char* what);
    void WriteKind(ValueKind kind) { out_.U8(static_cast<uint8_t>(kind)); }
    Token Expect(TokenKind kind, const char* what);
    void ExpectSymbol(char symbol);
    [[noreturn]] void Fail(int line, const std::string& message) const {
        lexer_.Fail(line, message);
    }

    // Held by reference, so the lexer must outlive the parser.
    FormLexer& lexer_;
    std::string baseDirectory_;
    ByteWriter out_;
    std::vector<std::string> pictureFiles_;
};

std::string Describe(const Token& token) {
    switch (token.Kind) {
        case TokenKind::Word:
            return "'" + token.Text + "'";
        case TokenKind::Integer:
            return "integer " + token.Text;
        case TokenKind::String:
            return "a string";
        case TokenKind::HexData:
            return "binary data";
        case TokenKind::Symbol:
            return "'" + token.Text + "'";
        case TokenKind::EndOfInput:
            break;
    }
    return "end of file";
}

CompiledForm FormParser::Compile() {
    out_.Append("TPF0");
    const Token first = lexer_.Next();
    if (!first.IsKeyword("object"))
        Fail(first.Line, "expected 'object', found " + Describe(first));
    CompileObject(first);
    const Token rest = lexer_.Next();
    if (rest.Kind != TokenKind::EndOfInput)
        Fail(rest.Line, "unexpected " + Describe(rest) + " after the last 'end'");
    return CompiledForm{out_.Take(), std::move(pictureFiles_)};
}

// "object Name: Class", then properties, then child objects, then "end".
void FormParser::CompileObject(const Token& objectKeyword) {
    const Token name = Expect(TokenKind::Word, "an object name");
    ExpectSymbol(':');
    const Token className = Expect(TokenKind::Word, "a class name");
    // The stream wants the class before the name, the reverse of the source: "object Form1:
    // TForm1" writes 6 "TForm1" 5 "Form1".
    WriteShortString(className.Text, className.Line, "class name");
    WriteShortString(name.Text, name.Line, "object name");

    bool inChildren = false;
    for (;;) {
        const Token token = lexer_.Next();
        if (token.IsKeyword("end")) {
            // Two zero bytes close an object, one ending the properties and one ending the
            // children. With children present, the first was already written ahead of the first
            // child, so only the second is due here.
            if (!inChildren)
                out_.U8(0);
            out_.U8(0);
            return;
        }
        if (token.IsKeyword("object")) {
            if (!inChildren) {
                out_.U8(0);  // the stream has no room for properties after children
                inChildren = true;
            }
            // The nested call consumes tokens up to and including the child's own "end", so this
            // loop resumes with the next sibling or this object's end.
            CompileObject(token);
        } else if (token.Kind == TokenKind::Word) {
            if (inChildren) {
                Fail(token.Line,
                     "property '" + token.Text + "' follows child objects of '" + name.Text + "'");
            }
            CompileProperty(token);
        } else if (token.Kind == TokenKind::EndOfInput) {
            Fail(token.Line, "missing 'end' for object '" + name.Text + "' begun at line " +
                                 std::to_string(objectKeyword.Line));
        } else {
            Fail(token.Line, "expected a property, 'object' or 'end', found " + Describe(token));
        }
    }
}

void FormParser::CompileProperty(const Token& name) {
    WriteShortString(name.Text, name.Line, "property name");
    ExpectSymbol('=');
    CompileValue(lexer_.Next());
}

// The first token alone decides the form of most values. Among words, true and false are tested
// first, then picture records, and whatever remains is an identifier.
void FormParser::CompileValue(const Token& first) {
    switch (first.Kind) {
        case TokenKind::Integer:
            return WriteInteger(first);
        case TokenKind::String:
            return WriteString(first);
        case TokenKind::HexData:
            return WriteBinary(first);
        case TokenKind::Word:
            if (first.IsKeyword("true") || first.IsKeyword("false"))
                return WriteKind(first.IsKeyword("true") ? ValueKind::True : ValueKind::False);
            if (IsPictureRecord(first))
                return WritePicture(first);
            return WriteIdentifier(first);
        case TokenKind::Symbol:
            if (first.IsSymbol('['))
                return WriteSet();
            break;
        case TokenKind::EndOfInput:
            break;
    }
    Fail(first.Line, "unsupported property value: " + Describe(first));
}

// "picture" followed on the same line by a class name starts a picture record; alone it
// is an ordinary identifier value.
bool FormParser::IsPictureRecord(const Token& word) {
    // Peeking leaves the next token for whoever needs it: WritePicture, or the loop in
    // CompileObject. The line comparison matters because a word on a later line is the next
    // property's name, not a class name.
    const Token& next = lexer_.Peek();
    return word.IsKeyword("picture") && next.Kind == TokenKind::Word && next.Line == word.Line;
}

// Picks the smallest form that holds the value: 127 takes one byte after its kind, 128 takes two,
// and 40000 is refused.
void FormParser::WriteInteger(const Token& token) {
    const int64_t value = token.Integer;
    if (value >= std::numeric_limits<int8_t>::min() &&
        value <= std::numeric_limits<int8_t>::max()) {
        WriteKind(ValueKind::Int8);
        out_.I8(static_cast<int8_t>(value));
    } else if (value >= std::numeric_limits<int16_t>::min() &&
               value <= std::numeric_limits<int16_t>::max()) {
        WriteKind(ValueKind::Int16);
        out_.I16(static_cast<int16_t>(value));
    } else {
        Fail(token.Line, "integer " + token.Text + " is outside the 16-bit range");
    }
}

// Pure ASCII text is stored as bytes; anything else as UTF-16.
void FormParser::WriteString(const Token& first) {
    // The parts are joined before the form is chosen, so one non-ASCII character in any part makes
    // the whole value wide. Only the byte form is bound by the 255-byte limit.
    std::u16string text = first.String;
    while (lexer_.Peek().IsSymbol('+')) {
        lexer_.Next();
        const Token part = Expect(TokenKind::String, "a string after '+'");
        text += part.String;
    }
    if (IsAscii(text)) {
        WriteKind(ValueKind::String);
        WriteShortString(AsciiToString(text), first.Line, "string");
    } else {
        WriteKind(ValueKind::WideString);
        // The count is in UTF-16 units, not bytes or characters; a surrogate pair counts as 2.
        out_.U32(static_cast<uint32_t>(text.size()));
        out_.Utf16(text);
    }
}

void FormParser::WriteIdentifier(const Token& word) {
    WriteKind(ValueKind::Ident);
    WriteShortString(word.Text, word.Line, "identifier");
}

// "[]" or "[a, b, c]": each element as a short string, then an empty one.
void FormParser::WriteSet() {
    WriteKind(ValueKind::Set);
    // The empty set is handled apart because the loop below demands an element first. For the same
    // reason a comma right before ']' is an error.
    if (lexer_.Peek().IsSymbol(']')) {
        lexer_.Next();
        out_.U8(0);
        return;
    }
    for (;;) {
        const Token element = Expect(TokenKind::Word, "a set element");
        WriteShortString(element.Text, element.Line, "set element");
        const Token separator = lexer_.Next();
        if (separator.IsSymbol(']'))
            break;
        if (!separator.IsSymbol(','))
            Fail(separator.Line, "expected ',' or ']' in set, found " + Describe(separator));
    }
    // The zero stands where the next element's length would be, so [a, b] becomes 1 'a' 1 'b' 0
    // after the kind.
    out_.U8(0);
}

// A 32-bit byte count precedes the data, so the bytes may hold any values, zeros included.
void FormParser::WriteBinary(const Token& data) {
    WriteKind(ValueKind::Binary);
    out_.U32(static_cast<uint32_t>(data.Data.size()));
    out_.Append(data.Data);
}

// "picture TJPEGImage 'file.jpg'": the graphic class name followed by the file's bytes,
// as the picture property's own reader expects them.
void FormParser::WritePicture(const Token& keyword) {
    const Token className = Expect(TokenKind::Word, "a graphic class name");
    const Token fileName = Expect(TokenKind::String, "a quoted file name");
    if (!IsAscii(fileName.String))
        Fail(fileName.Line, "picture file names must be ASCII");
    // A relative name is resolved against the base directory, while an absolute one replaces it.
    const std::filesystem::path path =
        std::filesystem::path(baseDirectory_) / AsciiToString(fileName.String);
    Bytes picture;
    try {
        picture = ReadFileBytes(path.string());
    } catch (const std::runtime_error& error) {
        // Reports the read error again with the line in the form that named the file.
        Fail(fileName.Line, error.what());
    }
    // The size is written below as a signed 32-bit number, which sets this bound.
    if (picture.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        Fail(keyword.Line, "picture file " + path.string() + " is too large");
    pictureFiles_.push_back(path.string());

    WriteKind(ValueKind::Binary);
    // The outer count covers the name's length byte, the name, the 4-byte picture size and the
    // picture. TJPEGImage with a 1000-byte file gives 1 + 10 + 4 + 1000 = 1015. Change it together
    // with the writes that follow.
    out_.U32(static_cast<uint32_t>(1 + className.Text.size() + 4 + picture.size()));
    WriteShortString(className.Text, className.Line, "graphic class name");
    out_.I32(static_cast<int32_t>(picture.size()));
    out_.Append(picture);
}

// The length must fit the single byte in front of the text, so longer text is an error rather than
// being cut. The argument what names the offending item in the message.
void FormParser::WriteShortString(const std::string& text, int line, const char* what) {
    if (text.size() > MaxShortString) {
        Fail(line, std::string(what) + " is " + std::to_string(text.size()) +
                       " bytes long; the limit is 255");
    }
    out_.U8(static_cast<uint8_t>(text.size()));
    out_.Append(text);
}

// Consumes the token and hands it back, so callers can use its text and line without checking the
// kind again.
Token FormParser::Expect(TokenKind kind, const char* what) {
    Token token = lexer_.Next();
    if (token.Kind != kind)
        Fail(token.Line, std::string("expected ") + what + ", found " + Describe(token));
    return token;
}

void FormParser::ExpectSymbol(char symbol) {
    const Token token = lexer_.Next();
    if (!token.IsSymbol(symbol))
        Fail(token.Line, std::string("expected '") + symbol + "', found " + Describe(token));
}

}  // namespace

CompiledForm CompileFormText(std::string_view text, const std::string& sourceName,
                             const std::string& baseDirectory) {
    FormLexer lexer(text, sourceName);
    return FormParser(lexer, baseDirectory).Compile();
}

// Takes the form's own directory as the base, so relative picture names do not depend on where the
// tool is started.
CompiledForm CompileFormFile(const std::string& path) {
    const std::string text = ReadFileText(path);
    return CompileFormText(text, path, std::filesystem::path(path).parent_path().string());
}

}  // namespace tools
