// embedres out.cpp TYPE NAME LANGUAGE FILE [TYPE NAME LANGUAGE FILE ...]
//   Writes a C++ source that embeds each FILE and registers it under TYPE/NAME with
//   the given decimal language id when the program starts.
// embedres --array NAME out.cpp FILE
//   Writes a C++ source that defines the array NAME with FILE's bytes and NAMESize.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Decimal.h"
#include "EmbedSource.h"
#include "FileIO.h"

namespace {

constexpr int ArgsPerResource = 4;

std::vector<tools::EmbeddedResource> LoadResources(int argc, char** argv) {
    std::vector<tools::EmbeddedResource> resources;
    for (int i = 2; i + ArgsPerResource <= argc; i += ArgsPerResource) {
        tools::EmbeddedResource resource;
        resource.Type = argv[i];
        resource.Name = argv[i + 1];
        const std::optional<uint32_t> language = tools::ParseDecimal(argv[i + 2], 0xFFFF);
        if (!language)
            throw std::invalid_argument("invalid language id '" + std::string(argv[i + 2]) + "'");
        resource.Language = *language;
        resource.Data = tools::ReadFileBytes(argv[i + 3]);
        resources.push_back(std::move(resource));
    }
    return resources;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--array") {
        try {
            tools::WriteFileText(
                argv[3], tools::GenerateArraySource(argv[2], tools::ReadFileBytes(argv[4])));
        } catch (const std::exception& error) {
            std::cerr << "embedres: " << error.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (argc < 2 + ArgsPerResource || (argc - 2) % ArgsPerResource != 0) {
        std::cerr
            << "usage: embedres out.cpp TYPE NAME LANGUAGE FILE [TYPE NAME LANGUAGE FILE ...]\n"
               "       embedres --array NAME out.cpp FILE\n";
        return 2;
    }
    try {
        tools::WriteFileText(argv[1], tools::GenerateEmbedSource(LoadResources(argc, argv)));
    } catch (const std::exception& error) {
        std::cerr << "embedres: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
