// String-table blocks: sixteen consecutive string ids per block, block n holding ids
// 16(n-1) .. 16(n-1)+15. Each entry is a 16-bit count of UTF-16 units then the text;
// ids without text are stored as a zero count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteWriter.h"

namespace tools {

constexpr unsigned StringsPerBlock = 16;

struct StringTableEntry {
    unsigned Id;
    std::u16string Text;
};

unsigned StringBlockId(unsigned stringId);

// All entries must fall in one block, each id at most once, each text at most
// 65535 units long; otherwise std::invalid_argument.
Bytes BuildStringBlock(const std::vector<StringTableEntry>& entries);

}  // namespace tools
