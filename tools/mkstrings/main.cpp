// mkstrings block STRINGS.txt out.bin
//   Writes the string-table block holding the strings of the source file (all of them must
//   share one block). The block's resource name is ID / 16 + 1.
// mkstrings fill desktop|xml|rc STRINGS.txt TEMPLATE OUT [NAME=VALUE ...]
//   Writes TEMPLATE with @STRING_<id>@ replaced by that string's text and @NAME@ by VALUE,
//   escaped for a desktop entry, for XML or for a quoted string of a resource script.
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileIO.h"
#include "StringSource.h"
#include "StringTable.h"
#include "TextTemplate.h"

namespace {

int Usage() {
    std::cerr << "usage: mkstrings block STRINGS.txt out.bin\n"
                 "       mkstrings fill desktop|xml|rc STRINGS.txt TEMPLATE OUT [NAME=VALUE ...]\n";
    return 2;
}

std::vector<tools::SourceString> ReadStrings(const std::string& path) {
    try {
        return tools::ParseStringSource(tools::ReadFileText(path));
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(path + ": " + error.what());
    }
}

int Fill(int argc, char** argv) {
    static const std::map<std::string, tools::TextFormat> formats = {
        {"desktop", tools::TextFormat::DesktopEntry},
        {"xml", tools::TextFormat::Xml},
        {"rc", tools::TextFormat::ResourceScript}};
    const auto format = formats.find(argv[2]);
    if (format == formats.end())
        return Usage();
    std::map<std::string, std::string> values;
    for (const tools::SourceString& string : ReadStrings(argv[3]))
        values["STRING_" + std::to_string(string.Id)] = string.Text;
    for (int i = 6; i < argc; ++i) {
        const std::string definition = argv[i];
        const size_t equals = definition.find('=');
        if (equals == std::string::npos || equals == 0)
            return Usage();
        values[definition.substr(0, equals)] = definition.substr(equals + 1);
    }
    try {
        tools::WriteFileText(
            argv[5], tools::FillTemplate(tools::ReadFileText(argv[4]), values, format->second));
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(std::string(argv[4]) + ": " + error.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "block" && argc == 4) && !(mode == "fill" && argc >= 6))
        return Usage();
    try {
        if (mode == "fill")
            return Fill(argc, argv);
        tools::WriteFileBytes(argv[3],
                              tools::BuildStringBlock(tools::ToTableEntries(ReadStrings(argv[2]))));
    } catch (const std::exception& error) {
        std::cerr << "mkstrings: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
