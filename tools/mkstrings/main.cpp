// mkstrings out.bin ID TEXT [ID TEXT ...]
// Writes the string-table block holding the given ids (all must share one block);
// TEXT is UTF-8. The block's resource name is ID / 16 + 1.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Decimal.h"
#include "FileIO.h"
#include "StringTable.h"
#include "Utf.h"

namespace {

unsigned ParseId(const std::string& text) {
    const std::optional<uint32_t> id = tools::ParseDecimal(text, 0xFFFF);
    if (!id) {
        throw std::invalid_argument("invalid string id '" + text + "'");
    }
    return *id;
}

std::vector<tools::StringTableEntry> ParseEntries(int argc, char** argv) {
    std::vector<tools::StringTableEntry> entries;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::optional<std::u16string> text = tools::Utf8ToUtf16(argv[i + 1]);
        if (!text) {
            throw std::invalid_argument("text of string " + std::string(argv[i]) +
                                        " is not valid UTF-8");
        }
        entries.push_back({ParseId(argv[i]), std::move(*text)});
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: mkstrings out.bin ID TEXT [ID TEXT ...]\n";
        return 2;
    }
    try {
        tools::WriteFileBytes(argv[1], tools::BuildStringBlock(ParseEntries(argc, argv)));
    } catch (const std::exception& error) {
        std::cerr << "mkstrings: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
