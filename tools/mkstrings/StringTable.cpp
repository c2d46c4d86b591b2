/*
 * Packs the strings of one block into bytes. BuildStringBlock takes the block from the first
 * entry, files each text in a slot by its id, then writes the slots in order, so the entries may
 * come in any order.
 */
#include "StringTable.h"

#include <array>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tools {

unsigned StringBlockId(unsigned stringId) {
    // Id 37 gives 37 / 16 + 1 = 3; its slot there is 37 % 16 = 5.
    return stringId / StringsPerBlock + 1;
}

Bytes BuildStringBlock(const std::vector<StringTableEntry>& entries) {
    if (entries.empty())
        throw std::invalid_argument("a string block needs at least one string");
    const unsigned block = StringBlockId(entries.front().Id);
    std::array<std::optional<std::u16string>, StringsPerBlock> slots;
    for (const StringTableEntry& entry : entries) {
        const std::string id = std::to_string(entry.Id);
        if (StringBlockId(entry.Id) != block) {
            throw std::invalid_argument("string " + id + " is not in block " +
                                        std::to_string(block));
        }
        // A longer text would wrap in the 16-bit count: 65536 units would be written as 0.
        if (entry.Text.size() > std::numeric_limits<uint16_t>::max())
            throw std::invalid_argument("string " + id + " is too long");
        std::optional<std::u16string>& slot = slots[entry.Id % StringsPerBlock];
        // An empty text still fills its slot, so giving it twice is caught too.
        if (slot)
            throw std::invalid_argument("string " + id + " is given twice");
        slot = entry.Text;
    }

    ByteWriter out;
    for (const std::optional<std::u16string>& slot : slots) {
        const std::u16string text = slot.value_or(u"");
        out.U16(static_cast<uint16_t>(text.size()));
        out.Utf16(text);
    }
    return out.Take();
}

}  // namespace tools
