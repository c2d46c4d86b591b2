// Little-endian byte output shared by the resource tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

using Bytes = std::vector<uint8_t>;

// Collects output in one growing buffer, least significant byte first whatever the host's byte
// order. The wider writers split a value by shifts and pass the halves down until U8 stores them:
// U32(0x12345678) appends 78 56 34 12. Signed values go through the unsigned writers, so -2 as I16
// becomes FE FF.
class ByteWriter {
public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value) {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void U32(uint32_t value) {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    }
    void I8(int8_t value) { U8(static_cast<uint8_t>(value)); }
    void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }

    void Append(const uint8_t* data, size_t size) {
        bytes_.insert(bytes_.end(), data, data + size);
    }
    void Append(const Bytes& data) { Append(data.data(), data.size()); }
    void Append(std::string_view text) {
        Append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void Utf16(std::u16string_view text) {
        for (char16_t unit : text)
            U16(unit);
    }

    const Bytes& Data() const { return bytes_; }
    // Moves the buffer out instead of copying it, so call this once writing is done.
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

}  // namespace tools
