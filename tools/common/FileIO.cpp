/*
 * Moves whole files between disk and memory, with the byte and text functions sharing one reader
 * and one writer. Both open in binary mode, so line endings pass through untranslated in text
 * files too. A stream failure that is noticed ends in FailOn, which throws with the path and the
 * system's error text.
 */
#include "FileIO.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tools {

namespace {

[[noreturn]] void FailOn(const std::string& path, const char* what) {
    throw std::runtime_error(path + ": cannot " + what + ": " + std::strerror(errno));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailOn(path, "open for reading");
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        FailOn(path, "read");
    return contents;
}

void WriteAll(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        FailOn(path, "open for writing");
    out.write(data, static_cast<std::streamsize>(size));
    // Closing flushes the stream's buffer, so the check below also catches a write that fails only
    // at that point.
    out.close();
    if (!out)
        FailOn(path, "write");
}

}  // namespace

Bytes ReadFileBytes(const std::string& path) {
    std::string contents = ReadAll(path);
    return Bytes(contents.begin(), contents.end());
}

std::string ReadFileText(const std::string& path) {
    return ReadAll(path);
}

void WriteFileBytes(const std::string& path, const Bytes& data) {
    WriteAll(path, reinterpret_cast<const char*>(data.data()), data.size());
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteAll(path, text.data(), text.size());
}

}  // namespace tools
