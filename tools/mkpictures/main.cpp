// mkpictures OUTDIR
// Draws the saver's three pictures and writes them as OUTDIR/Picture1.jpg to
// OUTDIR/Picture3.jpg. The committed pictures in res/ were made with it; the build does
// not run it. To make them again, from the repository root after a build:
//   <build dir>/tools/mkpictures res
#include <iostream>
#include <string>

#include "FileIO.h"
#include "Pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mkpictures OUTDIR\n";
        return 2;
    }
    try {
        for (int number = 1; number <= tools::PictureCount; ++number) {
            const std::string path =
                std::string(argv[1]) + "/Picture" + std::to_string(number) + ".jpg";
            tools::WriteFileBytes(path, tools::MakePicture(number));
        }
    } catch (const std::exception& error) {
        std::cerr << "mkpictures: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
