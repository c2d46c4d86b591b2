// The layout of the code page 950 table that tools/mkcodepage writes at build time from the
// build machine's iconv, so that the program converts its byte strings without loading a
// converter when it runs. All numbers are little-endian u32, every part 4-byte aligned.
//
//   Header   Magic "CPTB", u32 Version, u32 EncodeCount, u32 TotalSize
//   Single   256 entries: the code point of each byte on its own, or None
//   Double   LeadCount * TrailCount entries, lead-major: the code point of lead FirstLead + i
//            followed by trail FirstTrail + j, or None
//   Encode   EncodeCount pairs (u32 code point, u32 bytes), ascending by code point: the bytes
//            a code point is written as, one byte (its value) or a lead and a trail
//            (lead << 8 | trail)
//
// Decoding prefers a pair over a lone byte; a byte that is neither decodes to U+FFFD, and
// only that byte is passed over.
#pragma once

#include <cstdint>

namespace codepagetable {

constexpr char Magic[4] = {'C', 'P', 'T', 'B'};
constexpr uint32_t Version = 1;
constexpr uint32_t HeaderSize = 16;
constexpr uint32_t None = 0xFFFFFFFF;
constexpr int FirstLead = 0x81;
constexpr int LeadCount = 0xFE - FirstLead + 1;
constexpr int FirstTrail = 0x40;
constexpr int TrailCount = 0xFE - FirstTrail + 1;
constexpr uint32_t SingleOffset = HeaderSize;
constexpr uint32_t DoubleOffset = SingleOffset + 4 * 256;
constexpr uint32_t EncodeOffset = DoubleOffset + 4 * LeadCount * TrailCount;

}  // namespace codepagetable
