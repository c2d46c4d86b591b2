/*
 * Checks Utf8ToUtf16 with two parameterized suites. Well-formed input must give the exact UTF-16
 * text, and malformed input must give a result that tests false. Each case carries a label, which
 * serves both as the test's name and as its printed form.
 */
#include "Utf.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

struct Utf8Case {
    const char* Label;
    std::string Input;
    std::u16string Expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.Label;
}

class Utf8DecodeTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecodeTest, ConvertsToUtf16) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().Input), GetParam().Expected);
}

// Includes both sides of the surrogate boundary: FFFF is the last character in one unit, while
// 10FFFF needs the pair DBFF DFFF.
const Utf8Case WellFormedCases[] = {
    Utf8Case{"Empty", "", u""},
    Utf8Case{"Ascii", "Tavro", u"Tavro"},
    Utf8Case{"TwoByte", "\xC3\xA9", u"\u00E9"},
    Utf8Case{"ThreeByte", "\xE5\xA4\xA2", u"\u5922"},
    Utf8Case{"LastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
    Utf8Case{"FourByteToPair", "\xF0\x9F\x8C\x99", u"\U0001F319"},
    Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

INSTANTIATE_TEST_SUITE_P(WellFormed, Utf8DecodeTest, ::testing::ValuesIn(WellFormedCases),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) {
                             // GoogleTest requires these names to be unique and made of letters
                             // and digits, so labels have no spaces.
                             return std::string(info.param.Label);
                         });

struct MalformedCase {
    const char* Label;
    std::string Input;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.Label;
}

class Utf8RejectTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Utf8RejectTest, RejectsMalformedInput) {
    EXPECT_FALSE(Utf8ToUtf16(GetParam().Input));
}

// The overlong cases spell a slash in two and three bytes. ED A0 80 would decode to the surrogate
// D800, and F4 90 80 80 to 110000, one past the highest code point.
const MalformedCase MalformedCases[] = {
    MalformedCase{"LoneContinuation", "a\x80"},
    MalformedCase{"TruncatedAtEnd", "\xE5\xA4"},
    MalformedCase{"MissingContinuation", "\xE5\x41\x42"},
    MalformedCase{"OverlongSlash", "\xC0\xAF"},
    MalformedCase{"OverlongThreeByte", "\xE0\x80\xAF"},
    MalformedCase{"Surrogate", "\xED\xA0\x80"},
    MalformedCase{"BeyondUnicode", "\xF4\x90\x80\x80"},
    MalformedCase{"InvalidLead", "\xF8\x88\x80\x80\x80"},
};

INSTANTIATE_TEST_SUITE_P(Malformed, Utf8RejectTest, ::testing::ValuesIn(MalformedCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                             return std::string(info.param.Label);
                         });

}  // namespace
}  // namespace tools
