// Compiles a text form description into the binary form stream the class library
// loads at run time: "TPF0" followed by one object, each object being its class
// name, its name, its properties, a 0 byte, its children and another 0 byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteWriter.h"
#include "FormError.h"
#include "ValueKind.h"

namespace tools {

using ValueKind = TValueKind;

struct CompiledForm {
    Bytes Stream;
    std::vector<std::string> PictureFiles;  // files read for picture records, in order
};

// sourceName appears in error messages; picture file names are relative to
// baseDirectory. Throws FormError for any fault in the text.
CompiledForm CompileFormText(std::string_view text, const std::string& sourceName,
                             const std::string& baseDirectory);

// Reads the file and resolves pictures next to it.
CompiledForm CompileFormFile(const std::string& path);

}  // namespace tools
