// mkcodepage out.bin
//   Writes the code page 950 table the class library converts its byte strings with, as the
//   build machine's iconv converts them.
#include <iostream>
#include <stdexcept>

#include "CodePageTable.h"
#include "FileIO.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mkcodepage out.bin\n";
        return 2;
    }
    try {
        tools::WriteFileBytes(argv[1], tools::WriteCodePageTable("CP950"));
    } catch (const std::exception& error) {
        std::cerr << "mkcodepage: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
