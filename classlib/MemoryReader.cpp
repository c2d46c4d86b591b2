#include "MemoryReader.h"

const uint8_t* TMemoryReader::Take(size_t count) {
    if (count > Remaining())
        throw EReadError(Msg::ReadError);
    const uint8_t* bytes = data_ + position_;
    position_ += count;
    return bytes;
}

int32_t TMemoryReader::ReadInt32() {
    const uint8_t* bytes = Take(4);
    uint32_t value =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}
