// A read-only stream over bytes held elsewhere. Every read is checked against the end;
// a short read fails with EReadError and consumes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Exception.h"

class TMemoryReader {
public:
    TMemoryReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Remaining() const { return size_ - position_; }

    uint8_t ReadByte() { return *Take(1); }
    // Little-endian.
    int16_t ReadInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    // The next `count` bytes, in place.
    const uint8_t* Take(size_t count);

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
