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

// A C++ source that defines `const unsigned char NAME[]` with the bytes and `const size_t
// NAMESize`, both with external linkage, for data the library itself reads by name: an
// archive keeps such an object because the reader refers to it. NAME must be an identifier.
std::string GenerateArraySource(const std::string& name, const Bytes& data);

}  // namespace tools
