/*
 * Compares compiled forms with byte sequences spelled out by hand, and checks that faulty forms
 * are refused with the right line and cause. Two parameterized tables feed single values and
 * faulty texts to the in-process compiler. The file tests work in a temporary directory, partly
 * through the library and partly by running formc and judging its exit status, stderr and outputs.
 * The last test compiles the saver's real form and follows its text through the stream line by
 * line.
 */
#include "FormCompiler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "FileIO.h"
#include "TestBytes.h"

namespace tools::test {
namespace {

namespace fs = std::filesystem;

// The name "test.dfm" matters: the error tests expect it at the start of what().
Bytes CompileText(std::string_view text, const std::string& baseDirectory = ".") {
    return CompileFormText(text, "test.dfm", baseDirectory).Stream;
}

// One object "A: T" holding one property "P"; the stream around the value is fixed.
Bytes SinglePropertyStream(const Bytes& value) {
    // The class name comes before the object name, the reverse of the text. The first closing zero
    // ends the property list and the second the child list, so "P = 0" gives TPF0, 1 'T', 1 'A', 1
    // 'P', 2 0, 0 0.
    return Raw("TPF0") + Short("T") + Short("A") + Short("P") + value + Bytes{0, 0};
}

std::string SinglePropertyForm(std::string_view value) {
    return "object A: T\n  P = " + std::string(value) + "\nend\n";
}

struct ValueCase {
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* Label;
    std::string Text;
    // The kind byte and its payload only; SinglePropertyStream adds everything around them.
    Bytes Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label, where it would
// otherwise dump the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.Label;
}

class FormValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormValueTest, EncodesKindAndBytes) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(CompileText(SinglePropertyForm(c.Text)), SinglePropertyStream(c.Expected));
}

// The first expected byte is the kind: 2 and 3 are 8-bit and 16-bit integers, 6 a string with a
// length byte, 7 an identifier, 8 and 9 False and True, 10 binary data after a 32-bit count, 11 a
// set closed by an empty name, 18 a UTF-16 string. An integer takes the smallest kind that holds
// it, low byte first: 485 is 0x01E5 and becomes 3 E5 01, while 127 still fits kind 2.
const ValueCase ValueCases[] = {
    ValueCase{"Zero", "0", {2, 0}},
    ValueCase{"Int8Max", "127", {2, 0x7F}},
    ValueCase{"Int8Min", "-128", {2, 0x80}},
    ValueCase{"NegativeSmall", "-11", {2, 0xF5}},
    ValueCase{"Int16JustAboveInt8", "128", {3, 0x80, 0x00}},
    ValueCase{"Int16JustBelowInt8", "-129", {3, 0x7F, 0xFF}},
    ValueCase{"Int16Typical", "485", {3, 0xE5, 0x01}},
    ValueCase{"Int16Max", "32767", {3, 0xFF, 0x7F}},
    ValueCase{"Int16Min", "-32768", {3, 0x00, 0x80}},
    ValueCase{"AsciiString", "'MS Sans Serif'", Bytes{6} + Short("MS Sans Serif")},
    ValueCase{"EmptyString", "''", {6, 0}},
    ValueCase{"DoubledQuote", "'it''s'", Bytes{6} + Short("it's")},
    ValueCase{"CharacterCodes", "'a'#13#10'b'", Bytes{6} + Short("a\r\nb")},
    ValueCase{"PlusJoinsLines", "'ab' +\n    'cd'", Bytes{6} + Short("abcd")},
    ValueCase{"LongestByteString", "'" + std::string(255, 'x') + "'",
              Bytes{6} + Short(std::string(255, 'x'))},
    // U+591C U+7A7A: two UTF-16 units after a 32-bit count.
    ValueCase{"WideCjk", "'\xE5\xA4\x9C\xE7\xA9\xBA'", {18, 2, 0, 0, 0, 0x1C, 0x59, 0x7A, 0x7A}},
    ValueCase{"WideMixedAscii", "'a\xE5\xA4\x9C'", {18, 2, 0, 0, 0, 'a', 0, 0x1C, 0x59}},
    // U+1F319 crescent moon becomes the surrogate pair D83C DF19.
    ValueCase{"WideSurrogatePair", "'\xF0\x9F\x8C\x99'", {18, 2, 0, 0, 0, 0x3C, 0xD8, 0x19, 0xDF}},
    ValueCase{"WideFromCharacterCode", "#8364'!'", {18, 2, 0, 0, 0, 0xAC, 0x20, '!', 0}},
    ValueCase{"Identifier", "crCross", Bytes{7} + Short("crCross")},
    ValueCase{"IdentifierWithUnderscore", "DEFAULT_CHARSET", Bytes{7} + Short("DEFAULT_CHARSET")},
    ValueCase{"BarePictureIsIdentifier", "picture", Bytes{7} + Short("picture")},
    ValueCase{"False", "False", {8}},
    ValueCase{"TrueAnyCase", "tRUE", {9}},
    ValueCase{"EmptySet", "[]", {11, 0}},
    ValueCase{"Set", "[fsBold, fsItalic]",
              Bytes{11} + Short("fsBold") + Short("fsItalic") + Bytes{0}},
    ValueCase{
        "HexBlockOverLines", "{\n    0A0b FF\n    00}", {10, 4, 0, 0, 0, 0x0A, 0x0B, 0xFF, 0x00}},
    ValueCase{"EmptyHexBlock", "{ }", {10, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(ValueKinds, FormValueTest, ::testing::ValuesIn(ValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             return std::string(info.param.Label);
                         });

TEST(FormStructureTest, NestedObjectsEndWithPropertyAndChildTerminators) {
    const char* text =
        "object Outer: TOuter\n"
        "  A = 1\n"
        "  object Inner: TInner\n"
        "    object Leaf: TLeaf\n"
        "    end\n"
        "  end\n"
        "  object Second: TThing\n"
        "    Font.Color = clLime\n"
        "  end\n"
        "end\n";
    // Each object is written as class, name, properties, 0, children, 0, so a child lies between
    // its parent's two zeros. After Leaf's own pair, one more zero closes Inner and the next name
    // starts Second. A dotted property such as Font.Color is stored as a single name.
    const Bytes expected = Raw("TPF0") + Short("TOuter") + Short("Outer") + Short("A") +
                           Bytes{2, 1, 0} +                                // Outer's properties
                           Short("TInner") + Short("Inner") + Bytes{0} +   // no properties
                           Short("TLeaf") + Short("Leaf") + Bytes{0, 0} +  // empty leaf
                           Bytes{0} +                                      // Inner's children
                           Short("TThing") + Short("Second") + Short("Font.Color") + Bytes{7} +
                           Short("clLime") + Bytes{0, 0} +  // Second
                           Bytes{0};                        // Outer's children
    EXPECT_EQ(CompileText(text), expected);
}

struct ErrorCase {
    const char* Label;
    std::string Text;
    // Counted from 1, as the error prefix shows it.
    int Line;
    // Matched as a substring, so the rest of the message may change without breaking the test.
    const char* MessagePart;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.Label;
}

class FormErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FormErrorTest, ReportsLineAndCause) {
    const ErrorCase& c = GetParam();
    try {
        // An exception of another type is not caught below and GoogleTest reports it as a failure,
        // so the type of the error is checked too.
        CompileText(c.Text);
        FAIL() << "compiled without error";
    } catch (const FormError& error) {
        EXPECT_EQ(error.Line(), c.Line) << error.what();
        EXPECT_NE(error.Message().find(c.MessagePart), std::string::npos) << error.what();
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means what() begins with, say, "test.dfm:2: ".
        EXPECT_EQ(std::string(error.what()).rfind("test.dfm:" + std::to_string(c.Line) + ": ", 0),
                  0u)
            << error.what();
    }
}

// 256 characters is one more than a length byte can count. It must stay above ErrorCases, because
// namespace-scope objects of one file are initialized in order and the table copies this string.
const std::string LongName(256, 'N');

const ErrorCase ErrorCases[] = {
    ErrorCase{"UnterminatedString", "object A: T\n  P = 'abc\nend\n", 2, "unterminated string"},
    ErrorCase{"MissingEnd", "object A: T\n  P = 1\n  object B: T\n  end\n", 4,
              "missing 'end' for object 'A' begun at line 1"},
    ErrorCase{"MissingEndNamesOpeningLine", "object A: T\n\n  object B: T\n", 3, "begun at line 3"},
    ErrorCase{"IntegerAboveInt16", SinglePropertyForm("32768"), 2, "16-bit range"},
    ErrorCase{"IntegerBelowInt16", SinglePropertyForm("-32769"), 2, "16-bit range"},
    ErrorCase{"HugeInteger", SinglePropertyForm("99999999999999999999999"), 2, "16-bit range"},
    ErrorCase{"LongPropertyName", "object A: T\n  " + LongName + " = 1\nend\n", 2, "255"},
    ErrorCase{"LongObjectName", "object " + LongName + ": T\nend\n", 1, "object name"},
    ErrorCase{"LongClassName", "object A: " + LongName + "\nend\n", 1, "class name"},
    ErrorCase{"LongByteString", SinglePropertyForm("'" + std::string(256, 'x') + "'"), 2, "string"},
    ErrorCase{"LongIdentifier", SinglePropertyForm(LongName), 2, "identifier"},
    ErrorCase{"LongSetElement", SinglePropertyForm("[" + LongName + "]"), 2, "set element"},
    ErrorCase{"NotAnObject", "inherited A: T\nend\n", 1, "expected 'object'"},
    ErrorCase{"TextAfterLastEnd", "object A: T\nend\nobject B: T\nend\n", 3,
              "after the last 'end'"},
    ErrorCase{"MissingEquals", "object A: T\n  P 1\nend\n", 2, "expected '='"},
    ErrorCase{"MissingColon", "object A T\nend\n", 1, "expected ':'"},
    ErrorCase{"PropertyAfterChild", "object A: T\n  object B: T\n  end\n  P = 1\nend\n", 4,
              "follows child objects"},
    ErrorCase{"UnknownValueSyntax", SinglePropertyForm("(1 2)"), 2, "unsupported property value"},
    ErrorCase{"FloatingPoint", SinglePropertyForm("1.5"), 2, "malformed number"},
    ErrorCase{"SetWithoutComma", SinglePropertyForm("[a b]"), 2, "expected ',' or ']'"},
    ErrorCase{"PlusWithoutString", SinglePropertyForm("'a' + 1"), 2, "string after '+'"},
    ErrorCase{"OddHexDigits", SinglePropertyForm("{\n ABC\n}"), 4, "odd number"},
    ErrorCase{"BadHexDigit", SinglePropertyForm("{\n 0G\n}"), 3, "invalid character 'G'"},
    ErrorCase{"UnterminatedHex", "object A: T\n  P = {\n  00 11\n", 2, "missing '}'"},
    ErrorCase{"InvalidUtf8", SinglePropertyForm("'\xFF'"), 2, "UTF-8"},
    ErrorCase{"CharacterCodeTooBig", SinglePropertyForm("#65536"), 2, "UTF-16"},
    ErrorCase{"MissingPicture", SinglePropertyForm("picture TJPEGImage 'no-such.jpg'"), 2,
              "no-such.jpg"},
};

INSTANTIATE_TEST_SUITE_P(Faults, FormErrorTest, ::testing::ValuesIn(ErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.Label);
                         });

// Each test gets its own directory for form files, pictures and outputs.
class FormFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run in parallel processes apart.
        dir_ = fs::temp_directory_path() /
               ("formc_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left, so that a stale output
        // cannot satisfy or spoil a check.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // GoogleTest calls this after a failed ASSERT as well, so a failing test leaves no directory
    // behind.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& contents) {
        const std::string path = (dir_ / name).string();
        WriteFileText(path, contents);
        return path;
    }

    // Runs the real formc program; returns its exit status and collects stderr.
    int RunFormc(const std::string& arguments, std::string& errors) {
        const std::string errorFile = (dir_ / "stderr.txt").string();
        // The command passes through the shell, so the paths added here are wrapped in single
        // quotes; callers must quote the paths inside arguments themselves.
        const std::string command = "'" FORMC_PATH "' " + arguments + " 2>'" + errorFile + "'";
        const int status = std::system(command.c_str());
        // The shell creates the file for the redirection even if formc prints nothing, so a silent
        // run reads back as an empty string.
        errors = ReadFileText(errorFile);
        // -1 lies outside the range of exit statuses, 0 to 255, so an abnormal end cannot be
        // mistaken for one.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(FormFileTest, PictureRecordHoldsClassNameCountAndFileBytes) {
    // The zero byte is appended on its own because a C string would end at it. With it the picture
    // has 7 bytes, and a compiler that treated the file as text would lose the tail.
    const std::string picture = std::string("\xFF\xD8", 2) + std::string(1, '\0') + "jpeg";
    Write("Image1.jpg", picture);
    const std::string form =
        Write("Unit.dfm", SinglePropertyForm("picture TJPEGImage 'Image1.jpg'"));

    const CompiledForm compiled = CompileFormFile(form);

    // One length byte, the 10 letters of TJPEGImage, a 4-byte count and the 7 file bytes make 22.
    // This outer count covers the whole record, the inner one only the picture. Writing just its
    // low byte below is enough while the record stays under 256 bytes.
    const uint32_t recordSize = 1 + 10 + 4 + static_cast<uint32_t>(picture.size());
    const Bytes expected = Bytes{10, static_cast<uint8_t>(recordSize), 0, 0, 0} +
                           Short("TJPEGImage") + Bytes{7, 0, 0, 0} + Raw(picture);
    EXPECT_EQ(compiled.Stream, SinglePropertyStream(expected));
    // The form names the picture without a directory, and the result shows it was looked up beside
    // the form, not in the working directory.
    EXPECT_EQ(compiled.PictureFiles, std::vector<std::string>{(dir_ / "Image1.jpg").string()});
}

TEST_F(FormFileTest, ProgramWritesStreamAndDependencies) {
    Write("Image1.jpg", "picture bytes");
    const std::string form =
        Write("Unit.dfm", SinglePropertyForm("picture TJPEGImage 'Image1.jpg'"));
    const std::string output = (dir_ / "Unit.form").string();
    const std::string depfile = (dir_ / "Unit.form.d").string();
    std::string errors;

    ASSERT_EQ(RunFormc("--depfile '" + depfile + "' '" + form + "' '" + output + "'", errors), 0)
        << errors;

    // Only shows that the program writes what the library returns; the bytes themselves are
    // checked by the tests above.
    EXPECT_EQ(ReadFileBytes(output), CompileFormFile(form).Stream);
    const std::string dependencies = ReadFileText(depfile);
    // The dependency file must open with a make rule, the output as target and the form as first
    // prerequisite; the picture may stand anywhere after that.
    EXPECT_EQ(dependencies.rfind(output + ": " + form, 0), 0u) << dependencies;
    EXPECT_NE(dependencies.find((dir_ / "Image1.jpg").string()), std::string::npos) << dependencies;
}

TEST_F(FormFileTest, ProgramFailsWithFileAndLineAndWritesNothing) {
    const std::string form = Write("Bad.dfm", "object A: T\n  Left = 1\n  Top = 70000\nend\n");
    const std::string output = (dir_ / "Bad.form").string();
    std::string errors;

    EXPECT_NE(RunFormc("'" + form + "' '" + output + "'", errors), 0);

    EXPECT_NE(errors.find(form + ":3: error:"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(output));
}

TEST(FormcUsageTest, ProgramRejectsWrongArguments) {
    const std::string command = "'" FORMC_PATH "' only-one-argument 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

// The saver's own form: every object header and property of the text must appear in the
// stream in the order written, strings in the encoding their characters call for.
TEST(SaverFormTest, CompilesInFileOrder) {
    const std::string path = SAVER_RES_DIR "/Unit1.dfm";
    const Bytes stream = CompileFormFile(path).Stream;

    const Bytes header = Raw("TPF0") + Short("TForm1") + Short("Form1");
    // Makes the comparison with the header and the two reads from the end stay inside the stream.
    ASSERT_GE(stream.size(), header.size() + 2);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), stream.begin()));
    EXPECT_EQ(stream[stream.size() - 2], 0);
    EXPECT_EQ(stream[stream.size() - 1], 0);

    const std::regex objectLine(R"(^\s*object\s+(\w+)\s*:\s*(\w+)\s*$)");
    const std::regex propertyLine(R"(^\s*([A-Za-z_][\w.]*)\s*=\s*(.*)$)");
    std::istringstream text(ReadFileText(path));
    std::string line;
    // Moves past each match, so a header or property stored too early is not found again and the
    // order is enforced.
    size_t searchFrom = 0;
    int checked = 0;
    while (std::getline(text, line)) {
        std::smatch match;
        Bytes marker;
        // Stays -1 when the kind is not checked, as for object headers and for values that do not
        // open with a quote on the same line.
        int expectedKind = -1;
        if (std::regex_match(line, match, objectLine)) {
            // The text gives the name first and the class second; the stream holds them the other
            // way round.
            marker = Short(match[2].str()) + Short(match[1].str());
        } else if (std::regex_match(line, match, propertyLine)) {
            marker = Short(match[1].str());
            const std::string value = match[2].str();
            if (!value.empty() && value[0] == '\'') {
                // A byte with its top bit set belongs to a multi-byte UTF-8 character, which calls
                // for the wide kind 18.
                const bool ascii =
                    std::all_of(value.begin(), value.end(), [](char c) { return (c & 0x80) == 0; });
                expectedKind = ascii ? 6 : 18;
            }
        } else {
            // Lines such as 'end' or the inside of a hex block have no marker of their own.
            continue;
        }
        const auto found =
            std::search(stream.begin() + searchFrom, stream.end(), marker.begin(), marker.end());
        ASSERT_NE(found, stream.end()) << "not found in order: " << line;
        searchFrom = static_cast<size_t>(found - stream.begin()) + marker.size();
        if (expectedKind >= 0) {
            // The search position now stands just past the property name, which is where the kind
            // byte lies.
            EXPECT_EQ(stream.at(searchFrom), expectedKind) << line;
        }
        ++checked;
    }
    // Without this the test would pass on a form in which the patterns matched nothing.
    EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace tools::test
