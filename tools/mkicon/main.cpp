// mkicon icon.bin group.bin
//   Draws the program's icon and writes the image resource and its directory entry.
// mkicon --png SIDE out.png [SIDE out.png ...]
//   Writes the same icon as PNG files of the given sizes for the desktop's icon theme.
#include <iostream>
#include <string>

#include "Decimal.h"
#include "FileIO.h"
#include "SaverIcon.h"

namespace {

int Usage() {
    std::cerr << "usage: mkicon icon.bin group.bin\n"
                 "       mkicon --png SIDE out.png [SIDE out.png ...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool png = argc > 1 && std::string(argv[1]) == "--png";
    if (png ? argc < 4 || argc % 2 != 0 : argc != 3)
        return Usage();
    try {
        const tools::IconPicture picture = tools::DrawSaverIcon();
        if (png) {
            for (int i = 2; i < argc; i += 2) {
                const std::optional<uint32_t> side = tools::ParseDecimal(argv[i], 1024);
                if (!side || *side == 0) {
                    std::cerr << "mkicon: invalid icon size '" << argv[i] << "'\n";
                    return 2;
                }
                tools::WriteFileBytes(argv[i + 1],
                                      tools::EncodeIconPng(picture, static_cast<int>(*side)));
            }
            return 0;
        }
        const tools::Bytes image = tools::EncodeIconImage(picture);
        tools::WriteFileBytes(argv[1], image);
        tools::WriteFileBytes(argv[2],
                              tools::EncodeIconGroup(1, static_cast<uint32_t>(image.size())));
    } catch (const std::exception& error) {
        std::cerr << "mkicon: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
