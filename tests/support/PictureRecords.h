// Where the picture records sit in the program's form stream, and how to change the count
// that leads each of them, for tests that run the program with a broken picture.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The offset of the count field in the picture record of each frame, in order.
inline std::vector<size_t> PictureCountOffsets(const std::vector<uint8_t>& stream) {
    const std::string property = "\x0CPicture.Data\x0A";
    std::vector<size_t> offsets;
    for (size_t at = 0; at + property.size() < stream.size(); ++at)
        if (std::equal(property.begin(), property.end(), stream.begin() + at))
            offsets.push_back(at + property.size() + 4 + 11);
    return offsets;
}

inline void SetPictureCount(std::vector<uint8_t>& stream, size_t offset, int32_t count) {
    for (int i = 0; i < 4; ++i)
        stream[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
}

}  // namespace testsupport
