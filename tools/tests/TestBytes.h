// Small helpers for spelling out expected byte sequences in the tool tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ByteWriter.h"

namespace tools::test {

inline Bytes Raw(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A 1-byte length followed by the text, as names and short strings are stored.
// Sized first and then filled: GCC 12 at -O2 takes an insert into a one-byte vector for a
// write past its end (-Warray-bounds).
inline Bytes Short(std::string_view text) {
    Bytes bytes(1 + text.size());
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

inline Bytes operator+(Bytes left, const Bytes& right) {
    const size_t leftSize = left.size();
    left.resize(leftSize + right.size());
    std::copy(right.begin(), right.end(), left.begin() + static_cast<std::ptrdiff_t>(leftSize));
    return left;
}

inline uint32_t ReadLittleEndian(const Bytes& bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
    return value;
}

}  // namespace tools::test
