// mkglyphs FONT FAMILY out.bin HEIGHT [HEIGHT ...]
//   Writes the glyph table the class library draws its text from: for each font height
//   (as a form gives it: -11 is an 11-pixel character height) the bitmap strike of face
//   FAMILY in FONT that fits it, with a glyph for every character of code page 950, printable
//   ASCII and Latin-1. A height whose strike an earlier one chose adds nothing.
#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CharacterSet.h"
#include "FileIO.h"
#include "FontStrikes.h"
#include "GlyphTableWriter.h"

namespace {

int ParseHeight(const std::string& text) {
    size_t used = 0;
    int height = 0;
    try {
        height = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || height == 0)
        throw std::invalid_argument("invalid font height '" + text + "'");
    return height;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: mkglyphs FONT FAMILY out.bin HEIGHT [HEIGHT ...]\n";
        return 2;
    }
    try {
        tools::FontStrikes font(argv[1], argv[2]);
        const std::vector<char32_t> codes = tools::GlyphTableCharacters();
        std::vector<int> chosen;
        std::vector<tools::StrikeGlyphs> strikes;
        for (int i = 4; i < argc; ++i) {
            const int strike = font.StrikeFor(ParseHeight(argv[i]));
            if (std::find(chosen.begin(), chosen.end(), strike) != chosen.end())
                continue;
            chosen.push_back(strike);
            strikes.push_back(font.Read(strike, codes));
        }
        tools::WriteFileBytes(argv[3], tools::WriteGlyphTable(std::move(strikes)));
    } catch (const std::exception& error) {
        std::cerr << "mkglyphs: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
