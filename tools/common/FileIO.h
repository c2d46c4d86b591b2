// Whole-file reads and writes; failures throw std::runtime_error naming the path.
#pragma once

#include <string>

#include "ByteWriter.h"

namespace tools {

Bytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& data);
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace tools
