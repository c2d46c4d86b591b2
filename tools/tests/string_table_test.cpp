/*
 * Checks the bytes of string table blocks. A block holds 16 entries, each a 16-bit length followed
 * by that many UTF-16 units, and an entry's position follows from its id. The expected bytes are
 * assembled by hand, with Utf16Le for the longer text.
 */
#include "StringTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "TestBytes.h"

namespace tools::test {
namespace {

// Low byte first: 591C becomes 1C 59.
Bytes Utf16Le(std::u16string_view text) {
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

TEST(StringTableTest, AboutStringFillsEntryOneOfBlockOne) {
    const std::u16string about = u"~ It's Orbelle Saver By Tavro Message Co.,Ltd ~";
    const Bytes block = BuildStringBlock({{1, about}});

    // Sixteen 2-byte lengths plus the text: 32 + 94 = 126 bytes.
    ASSERT_EQ(block.size(), 16 * 2 + about.size() * 2);
    const Bytes entriesZeroToTwo = Bytes{0, 0} + Bytes{47, 0} + Utf16Le(about) + Bytes{0, 0};
    EXPECT_TRUE(std::equal(entriesZeroToTwo.begin(), entriesZeroToTwo.end(), block.begin()));
    EXPECT_EQ(Bytes(block.begin() + entriesZeroToTwo.size(), block.end()), Bytes(13 * 2, 0))
        << "entries 3..15 are empty";
}

TEST(StringTableTest, IdsPlaceTextWithinTheirBlock) {
    // Given out of order on purpose. Id 16 is entry 0 and id 31 is entry 15, with 14 empty entries
    // between them.
    const Bytes block = BuildStringBlock({{31, u"z"}, {16, u"\u591C"}});
    const Bytes expected = Bytes{1, 0, 0x1C, 0x59} + Bytes(14 * 2, 0) + Bytes{1, 0, 'z', 0};
    EXPECT_EQ(block, expected);
}

TEST(StringTableTest, BlockIdsCoverSixteenStringsEach) {
    // The block id is the string id divided by 16, rounded down, plus 1.
    const std::pair<unsigned, unsigned> cases[] = {{0, 1},  {1, 1},  {15, 1},
                                                   {16, 2}, {31, 2}, {32, 3}};
    for (auto [stringId, blockId] : cases)
        EXPECT_EQ(StringBlockId(stringId), blockId) << "string " << stringId;
}

TEST(StringTableTest, RejectsEntriesThatCannotShareABlock) {
    // The length field holds at most 65535; a count of 65536 cut to 16 bits would read as 0.
    const std::vector<StringTableEntry> cases[] = {
        {},                                  // nothing to write
        {{1, u"a"}, {16, u"b"}},             // two blocks
        {{3, u"a"}, {3, u"b"}},              // same id twice
        {{2, std::u16string(65536, u'x')}},  // count does not fit 16 bits
    };
    for (const auto& entries : cases)
        EXPECT_THROW(BuildStringBlock(entries), std::invalid_argument) << entries.size();
}

}  // namespace
}  // namespace tools::test
