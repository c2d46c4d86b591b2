// formc [--depfile FILE] input.dfm output.bin
// Compiles a form description into its binary stream. With --depfile it also writes
// a make-style dependency list naming the picture files read, so the build reruns
// the compiler when one of them changes.
#include <cstring>
#include <iostream>
#include <string>

#include "FileIO.h"
#include "FormCompiler.h"

namespace {

// Make syntax: spaces and '#' must be escaped, '$' doubled.
std::string EscapeForMake(const std::string& path) {
    std::string escaped;
    for (char c : path) {
        if (c == ' ' || c == '#')
            escaped += '\\';
        else if (c == '$')
            escaped += '$';
        escaped += c;
    }
    return escaped;
}

std::string DependencyList(const std::string& output, const std::string& input,
                           const tools::CompiledForm& form) {
    std::string text = EscapeForMake(output) + ": " + EscapeForMake(input);
    for (const std::string& picture : form.PictureFiles)
        text += " \\\n  " + EscapeForMake(picture);
    return text + "\n";
}

int Usage() {
    std::cerr << "usage: formc [--depfile FILE] input.dfm output.bin\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string depfile;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--depfile") == 0) {
        depfile = argv[2];
        first = 3;
    }
    if (argc - first != 2)
        return Usage();
    const std::string input = argv[first];
    const std::string output = argv[first + 1];
    try {
        const tools::CompiledForm form = tools::CompileFormFile(input);
        tools::WriteFileBytes(output, form.Stream);
        if (!depfile.empty())
            tools::WriteFileText(depfile, DependencyList(output, input, form));
    } catch (const tools::FormError& error) {
        std::cerr << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "formc: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
