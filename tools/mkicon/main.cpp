// mkicon icon.bin group.bin
// Draws the program's icon and writes the image resource and its directory entry.
#include <iostream>

#include "FileIO.h"
#include "SaverIcon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkicon icon.bin group.bin\n";
        return 2;
    }
    try {
        const tools::Bytes image = tools::EncodeIconImage(tools::DrawSaverIcon());
        tools::WriteFileBytes(argv[1], image);
        tools::WriteFileBytes(argv[2],
                              tools::EncodeIconGroup(1, static_cast<uint32_t>(image.size())));
    } catch (const std::exception& error) {
        std::cerr << "mkicon: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
