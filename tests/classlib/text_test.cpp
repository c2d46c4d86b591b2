// Numbers, code page 950 text and the built-in glyph table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "StrUtils.h"
#include "gfx/FontFace.h"

#ifndef _WIN32
#include <iconv.h>
#endif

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

#ifndef _WIN32
// What glibc's own code page 950 converter makes of `bytes`, read one sequence at a time:
// each sequence it refuses (a byte, a lead without its trail) becomes U+FFFD and it goes on
// at the next byte.
std::u32string IconvCp950ToUnicode(iconv_t decoder, const std::string& bytes) {
    std::u32string codes;
    size_t at = 0;
    while (at < bytes.size()) {
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        char32_t out[8];
        char* in = const_cast<char*>(bytes.data() + at);
        size_t inLeft = bytes.size() - at;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        const size_t result = iconv(decoder, &in, &inLeft, &outPointer, &outLeft);
        codes.append(out, reinterpret_cast<char32_t*>(outPointer));
        at = bytes.size() - inLeft;
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            codes += U'\uFFFD';
            ++at;
        }
    }
    return codes;
}

// The same the other way: a code point it cannot write becomes '?'.
std::string IconvUnicodeToCp950(iconv_t encoder, char32_t code) {
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    char out[8];
    char* in = reinterpret_cast<char*>(&code);
    size_t inLeft = sizeof code;
    char* outPointer = out;
    size_t outLeft = sizeof out;
    if (iconv(encoder, &in, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1))
        return "?";
    return std::string(out, outPointer);
}

std::string Hex(const std::string& bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02X ", byte);
        text += part;
    }
    return text;
}

// The table built into the library converts exactly as the system's converter does, for every
// byte and byte pair in every place (alone, before a letter, after one) and every code point.
TEST(CodePageTest, TheBuiltInTableConvertsAsTheSystemsConverterDoes) {
    static_assert(sizeof(wchar_t) == 4, "WCHAR_T must be UCS-4");
    iconv_t decoder = iconv_open("WCHAR_T", "CP950");
    iconv_t encoder = iconv_open("CP950", "WCHAR_T");
    ASSERT_NE(decoder, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(encoder, reinterpret_cast<iconv_t>(-1));
    int wrong = 0;
    auto decodes = [&](const std::string& bytes) {
        const std::u32string expected = IconvCp950ToUnicode(decoder, bytes);
        if (Cp950ToUnicode(bytes) != expected && ++wrong <= 10)
            ADD_FAILURE() << "decoding " << Hex(bytes);
    };
    for (int first = 0; first < 0x100; ++first) {
        const char byte = static_cast<char>(first);
        decodes(std::string(1, byte));
        decodes(std::string("a") + byte);
        for (int second = 0; second < 0x100; ++second)
            decodes(std::string{byte, static_cast<char>(second), 'a'});
    }
    for (char32_t code = 0; code <= 0x2FFFF; ++code) {
        if (code >= 0xD800 && code < 0xE000)
            continue;
        std::u16string units;
        if (code < 0x10000) {
            units += static_cast<char16_t>(code);
        } else {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        if (Utf16ToCp950(units) != IconvUnicodeToCp950(encoder, code) && ++wrong <= 10)
            ADD_FAILURE() << "encoding U+" << std::hex << static_cast<unsigned>(code);
    }
    EXPECT_EQ(wrong, 0);
    iconv_close(decoder);
    iconv_close(encoder);
}
#endif

TEST(FontFaceTest, TheWindowFontMeasuresThirteenPixels) {
    const TFontFace& face = TFontFace::ForHeight(-11);
    EXPECT_EQ(face.Ascent(), 11);
    EXPECT_EQ(face.LineHeight(), 13);
    EXPECT_EQ(face.TextWidth(U"OK"), 12);
    EXPECT_EQ(face.TextWidth(U"\u5EA7\u6A19"), 24);  // two full-width characters
}

// Glyphs looked up in turn from two faces, in every order, are each face's own: what a thread
// that asks one face only gets.
TEST(FontFaceTest, EachFaceGivesItsOwnGlyphsWhateverWasAskedBefore) {
    const TFontFace& small = TFontFace::ForHeight(-11);
    const TFontFace& large = TFontFace::ForHeight(-16);
    ASSERT_NE(&small, &large);
    ASSERT_NE(small.Ascent(), large.Ascent());
    auto glyphs = [](const TFontFace& face, const std::vector<char32_t>& codes) {
        std::vector<const uint8_t*> bits;
        for (char32_t code : codes)
            bits.push_back(face.Glyph(code).Bits);
        return bits;
    };
    // A line's worth of characters, and the missing-glyph box.
    std::vector<char32_t> codes;
    for (size_t i = 0; i < small.GlyphCount(); i += small.GlyphCount() / 40)
        codes.push_back(small.CodeAt(i));
    codes.push_back(0x10FFFF);
    std::vector<const uint8_t*> smallAlone, largeAlone, smallAfter, largeAfter;
    std::thread([&] { smallAlone = glyphs(small, codes); }).join();
    std::thread([&] { largeAlone = glyphs(large, codes); }).join();
    std::thread([&] {
        for (int round = 0; round < 2; ++round) {
            largeAfter = glyphs(large, codes);
            smallAfter = glyphs(small, codes);
        }
    }).join();
    EXPECT_TRUE(smallAfter == smallAlone);
    EXPECT_TRUE(largeAfter == largeAlone);
    EXPECT_FALSE(smallAlone == largeAlone);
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
