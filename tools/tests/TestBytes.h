// Small helpers for spelling out expected byte sequences in the tool tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "ByteWriter.h"

namespace tools::test {

inline Bytes Raw(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A 1-byte length followed by the text, as names and short strings are stored.
inline Bytes Short(std::string_view text) {
    Bytes bytes{static_cast<uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

inline Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

inline uint32_t ReadLittleEndian(const Bytes& bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
    }
    return value;
}

}  // namespace tools::test
