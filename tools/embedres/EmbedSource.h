// Generates a C++ source file that carries files as byte arrays and registers them
// with the class library's resource table while the program starts up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteWriter.h"

namespace tools {

struct EmbeddedResource {
    std::string Type;
    std::string Name;
    uint32_t Language = 0;
    Bytes Data;
};

// Type and name must be printable ASCII and not empty; otherwise std::invalid_argument.
// The result must be linked as an object file, never from an archive, or the
// linker drops it together with its registration.
std::string GenerateEmbedSource(const std::vector<EmbeddedResource>& resources);

}  // namespace tools
