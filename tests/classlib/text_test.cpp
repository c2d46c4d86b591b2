// Numbers, code page 950 text and the built-in glyph table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Application.h"
#include "StrUtils.h"
#include "gfx/FontFace.h"

namespace {

TEST(IntToStrTest, WritesDecimalLikePercentI) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {768, "768"},
        {-306, "-306"},
        {2147483647, "2147483647"},
        {-2147483647 - 1, "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntToStr(value), text);
}

TEST(CodePageTest, DecodesAndEncodesCodePage950) {
    // 座標： are AE 79, BC D0 and the full-width colon A1 47.
    EXPECT_EQ(Cp950ToUnicode("\xAE\x79\xBC\xD0\xA1\x47 1"), U"\u5EA7\u6A19\uFF1A 1");
    EXPECT_EQ(Utf16ToCp950(u"\u5EA7\u6A19\uFF1A 1"), "\xAE\x79\xBC\xD0\xA1\x47 1");
    EXPECT_EQ(Cp950ToUtf8("\xAE\x79 ok"), "\xE5\xBA\xA7 ok");
}

TEST(CodePageTest, UndecodableInputIsReplacedNotDropped) {
    EXPECT_EQ(Cp950ToUnicode("a\xFF"
                             "b"),
              U"a\uFFFDb");
    EXPECT_EQ(Cp950ToUnicode("a\xAE"), U"a\uFFFD");  // a lead byte without its trail
    // A character that code page 950 lacks (an emoji, a surrogate pair) becomes one '?'.
    EXPECT_EQ(Utf16ToCp950(u"x\U0001F600y"), "x?y");
    EXPECT_EQ(Utf16ToCp950(u"x\xD800"), "x?");
}

// Bytes that do not decode, to code points and to UTF-8 alike: each becomes one U+FFFD and
// decoding goes on at the next byte.
TEST(CodePageTest, OddBytesAreReplacedOneAtATime) {
    struct Case {
        const char* Cp950;
        std::u32string Unicode;
        const char* Utf8;
    };
    const Case cases[] = {
        {"a\xA4", U"a\uFFFD", "a\xEF\xBF\xBD"},                     // a lead byte at the end
        {"\xA4\nb", U"\uFFFD\nb", "\xEF\xBF\xBD\nb"},               // a byte that cannot trail
        {"\xA4\x41", U"\u4E59", "\xE4\xB9\x99"},                    // a letter can trail
        {"\xFF\xFF", U"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // never a lead byte
        {"\xA3\xC0", U"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an unmapped pair
#ifdef _WIN32
        // The user-defined area: Windows' table maps it to private use, glibc's leaves it out.
        {"\xFA\x40", U"\uE000", "\xEE\x80\x80"},
#else
        {"\xFA\x40", U"\uFFFD@", "\xEF\xBF\xBD@"},
#endif
        {"\xA3\xE1", U"\u20AC", "\xE2\x82\xAC"},  // the euro sign
        {"\x80", U"\u0080", "\xC2\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp950ToUnicode(c.Cp950), c.Unicode) << c.Utf8;
        EXPECT_EQ(Cp950ToUtf8(c.Cp950), c.Utf8);
    }
}

TEST(FontFaceTest, TheWindowFontMeasuresThirteenPixels) {
    const TFontFace& face = TFontFace::ForHeight(-11);
    EXPECT_EQ(face.Ascent(), 11);
    EXPECT_EQ(face.LineHeight(), 13);
    EXPECT_EQ(face.TextWidth(U"OK"), 12);
    EXPECT_EQ(face.TextWidth(U"\u5EA7\u6A19"), 24);  // two full-width characters
}

// Whatever code page 950 text the library is given draws from the table: every character the
// running system's code page 950 decodes (glibc's on Linux, Windows' own on Windows), and
// printable ASCII and Latin-1. Only the user-defined area, which Windows maps to private use
// and the font leaves empty, draws the missing-glyph box.
TEST(FontFaceTest, TheTableHoldsEveryCharacterOfCodePage950) {
    const TFontFace& face = TFontFace::ForHeight(-11);
    std::vector<std::string> missing;
    auto check = [&](char32_t code, const std::string& bytes) {
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if (control || code == 0xFFFD || (code >= 0xE000 && code <= 0xF8FF))
            return;
        if (!face.HasGlyph(code)) {
            char name[32];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
            missing.push_back(name + (bytes.empty() ? "" : " from " + bytes));
        }
    };
    for (char32_t code = 0x20; code <= 0xFF; ++code)
        check(code, "");
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail), 0};
            const std::u32string codes = Cp950ToUnicode(pair);
            if (codes.size() != 1 || codes[0] == 0xFFFD)
                continue;
            ++decoded;
            char bytes[8];
            std::snprintf(bytes, sizeof bytes, "%02X %02X", lead, trail);
            check(codes[0], bytes);
        }
    EXPECT_GT(decoded, 13000);
    EXPECT_TRUE(missing.empty()) << missing.size() << " characters are not in the table, "
                                 << testing::PrintToString(missing);
}

}  // namespace
