/*
 * Checks the path from a text file of numbered strings to the places that use them.
 * ParseStringSource turns lines into SourceString values or throws with the line number, and
 * ToTableEntries converts those to UTF-16. EscapeText and FillTemplate put text into other
 * formats, each with its own escaping rules. One test parses the committed strings file itself, so
 * editing its text means editing the expectation here.
 */
#include "StringSource.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FileIO.h"
#include "TextTemplate.h"

namespace tools {

// Found by argument-dependent lookup from GoogleTest's assertions.
inline bool operator==(const SourceString& a, const SourceString& b) {
    return a.Id == b.Id && a.Text == b.Text;
}

// GoogleTest calls this to show a value in a failure message. Like the operator above, it is found
// only because it is in the namespace of SourceString.
inline void PrintTo(const SourceString& s, std::ostream* out) {
    *out << s.Id << " \"" << s.Text << "\"";
}

namespace test {
namespace {

TEST(StringSourceTest, ReadsIdsAndQuotedTexts) {
    struct Case {
        const char* Source;
        std::vector<SourceString> Expected;
    };
    // Escapes apply twice, once by C++ and once by the parser. Blank lines and comments yield
    // nothing, blanks after the closing quote are allowed, and 65535 is accepted while 65536 is
    // rejected in the next test.
    const Case cases[] = {
        {"1 \"~ It's a saver ~\"\n", {{1, "~ It's a saver ~"}}},
        {"# a comment\n\n  \n7\t\"a\"\r\n8 \"\"", {{7, "a"}, {8, ""}}},  // CRLF, no last newline
        {"2  \"say \\\"hi\\\" \\\\ now\\n\\tthere\"  ", {{2, "say \"hi\" \\ now\n\tthere"}}},
        {"65535 \"\xE5\xA4\x9C #\"", {{65535, "\xE5\xA4\x9C #"}}},  // UTF-8, a # inside
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStringSource(c.Source), c.Expected) << c.Source;
}

TEST(StringSourceTest, RejectsMalformedLinesNamingThem) {
    struct Case {
        const char* Source;
        const char* Says;
    };
    const Case cases[] = {
        {"1 \"a\"\nx \"b\"", "line 2: expected an id"},
        {"1", "line 1: expected an id"},
        {"65536 \"a\"", "line 1: expected an id"},
        {"-1 \"a\"", "line 1: expected an id"},
        {"1 a", "line 1: the text must be in double quotes"},
        {"1 \"a", "line 1: the text has no closing quote"},
        {"1 \"a\\\"", "line 1: the text has no closing quote"},
        {"1 \"a\" b", "line 1: text after the closing quote"},
        {"1 \"\\x41\"", "line 1: unknown escape \\x"},
        {"1 \"\xC0\xAF\"", "line 1: the text is not valid UTF-8"},
        {"1 \"a\"\n\n1 \"b\"", "line 3: string 1 is given twice"},
    };
    for (const Case& c : cases) {
        try {
            ParseStringSource(c.Source);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.Source;
        } catch (const std::invalid_argument& error) {
            // A substring search, so the message may hold more than the expected part.
            EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos)
                << c.Source << " -> " << error.what();
        }
    }
}

TEST(StringSourceTest, TableEntriesAreUtf16) {
    // The three bytes E5 A4 9C become one unit, 591C. The four-byte character lies above FFFF and
    // becomes the pair D83C DF19.
    const std::vector<StringTableEntry> entries =
        ToTableEntries({{1, "a\xE5\xA4\x9C"}, {3, "\xF0\x9F\x8C\x99"}});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Id, 1u);
    EXPECT_EQ(entries[0].Text, u"a\u591C");
    EXPECT_EQ(entries[1].Text, u"\U0001F319");
}

// The saver's own source: the description alone, in entry 1.
TEST(StringSourceTest, CommittedSourceHoldsTheDescriptionInEntryOne) {
    const std::vector<SourceString> strings =
        ParseStringSource(ReadFileText(SAVER_RES_DIR "/strings.txt"));
    // Stops the test here if the count is off, since the next line indexes the first element.
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0], (SourceString{1, "~ It's Orbelle Saver By Tavro Message Co.,Ltd ~"}));
}

TEST(TextTemplateTest, EscapesTextForEachFormat) {
    struct Case {
        const char* Text;
        TextFormat Format;
        const char* Expected;
    };
    // A desktop entry escapes the leading space but not the inner ones. XML escapes every
    // ampersand, even one that already starts an entity. Resource scripts double quotes and write
    // other control characters as three octal digits, so 0x1F becomes 037. One literal is split
    // after x01 because the following e would be read as a hex digit.
    const Case cases[] = {
        {"~ It's a saver ~", TextFormat::DesktopEntry, "~ It's a saver ~"},
        {" lead, a\\b\nc\td\re", TextFormat::DesktopEntry, "\\slead, a\\\\b\\nc\\td\\re"},
        {"a;b=c", TextFormat::DesktopEntry, "a;b=c"},
        {"~ It's a saver ~", TextFormat::Xml, "~ It&apos;s a saver ~"},
        {"<a href=\"x\">&amp;</a>", TextFormat::Xml,
         "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
        {"\xE5\xA4\x9C", TextFormat::Xml, "\xE5\xA4\x9C"},
        {"~ It's a saver ~", TextFormat::ResourceScript, "~ It's a saver ~"},
        {"say \"hi\" C:\\a", TextFormat::ResourceScript, "say \"\"hi\"\" C:\\\\a"},
        {"a\nb\tc\rd\x01"
         "e\x1F",
         TextFormat::ResourceScript, "a\\nb\\tc\\rd\\001e\\037"},
        {"\xC2\xA9 \xE5\xA4\x9C", TextFormat::ResourceScript, "\xC2\xA9 \xE5\xA4\x9C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeText(c.Text, c.Format), c.Expected) << c.Text;
}

TEST(TextTemplateTest, FillsPlaceholdersAndLeavesOtherAtSigns) {
    // EMPTY has a value, the empty string, which is not the same as having none: it is filled in
    // and raises no error.
    const std::map<std::string, std::string> values = {
        {"STRING_1", "It's <1>"}, {"APP_ID", "org.x.Y"}, {"EMPTY", ""}};
    struct Case {
        const char* Template;
        const char* Expected;
    };
    // Values are escaped for the format as they go in, but the template's own text is kept. An at
    // sign that opens no complete uppercase name stays, so in the fifth case the first one is
    // copied and the second starts the placeholder.
    const Case cases[] = {
        {"Name=@STRING_1@\nIcon=@APP_ID@\n", "Name=It&apos;s &lt;1&gt;\nIcon=org.x.Y\n"},
        {"@APP_ID@@APP_ID@", "org.x.Yorg.x.Y"},
        {"[@EMPTY@]", "[]"},
        {"mail@example.org @ @@ @lower@ @APP_ID", "mail@example.org @ @@ @lower@ @APP_ID"},
        {"@@APP_ID@", "@org.x.Y"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillTemplate(c.Template, values, TextFormat::Xml), c.Expected) << c.Template;
}

TEST(TextTemplateTest, PlaceholderWithoutValueIsAnError) {
    try {
        // The name has the form of a placeholder, so it must be refused, not left in the output as
        // @lower@ is.
        FillTemplate("Name=@STRING_2@", {{"STRING_1", "a"}}, TextFormat::DesktopEntry);
        FAIL() << "filled a placeholder that has no value";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("@STRING_2@"), std::string::npos);
    }
}

}  // namespace
}  // namespace test
}  // namespace tools
