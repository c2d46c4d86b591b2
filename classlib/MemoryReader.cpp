/*
 * Hands out bytes from a buffer through Take, which does the bounds check and the advance for
 * every multi-byte read.
 */
#include "MemoryReader.h"

const uint8_t* TMemoryReader::Take(size_t count) {
    // Comparing with what remains avoids a sum that a huge count could overflow.
    if (count > Remaining())
        throw EReadError(Msg::ReadError);
    const uint8_t* bytes = data_ + position_;
    position_ += count;
    return bytes;
}

int16_t TMemoryReader::ReadInt16() {
    const uint8_t* bytes = Take(2);
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t TMemoryReader::ReadUInt32() {
    const uint8_t* bytes = Take(4);
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}
