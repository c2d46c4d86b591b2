// make_seeds RES_DIR OUTDIR
// Writes the fuzzer's starting inputs: the saver's form and its picture records with the
// pictures drawn small, so one execution costs a fraction of a millisecond, and the header
// of a full-size picture, which the fuzz build reads without decoding. The first byte of
// each input picks the reader, as form_fuzzer expects.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include "FileIO.h"
#include "FormCompiler.h"
#include "Pictures.h"

namespace {

constexpr int ShrinkFactor = 16;
constexpr uint8_t PictureSelector = 0;
constexpr uint8_t FormSelector = 1;

// Every ShrinkFactor-th pixel of each row and column.
tools::RgbImage Shrink(const tools::RgbImage& image) {
    tools::RgbImage small;
    small.Width = image.Width / ShrinkFactor;
    small.Height = image.Height / ShrinkFactor;
    for (int y = 0; y < small.Height; ++y) {
        for (int x = 0; x < small.Width; ++x) {
            const size_t from = (static_cast<size_t>(y) * ShrinkFactor * image.Width +
                                 static_cast<size_t>(x) * ShrinkFactor) *
                                3;
            small.Pixels.insert(small.Pixels.end(), image.Pixels.begin() + from,
                                image.Pixels.begin() + from + 3);
        }
    }
    return small;
}

// The stream up to the end of its first scan header: all that a header read looks at.
tools::Bytes HeaderOnly(const tools::Bytes& jpeg) {
    size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        const size_t end = at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (marker == 0xDA)
            return tools::Bytes(jpeg.begin(), jpeg.begin() + std::min(end, jpeg.size()));
        at = end;
    }
    throw std::runtime_error("the picture has no scan header");
}

// A picture record as the form stream holds one: the class name, then the data's length.
tools::Bytes PictureRecord(const tools::Bytes& jpeg) {
    const std::string className = "TJPEGImage";
    tools::Bytes record{PictureSelector, static_cast<uint8_t>(className.size())};
    record.insert(record.end(), className.begin(), className.end());
    for (int shift = 0; shift < 32; shift += 8)
        record.push_back(static_cast<uint8_t>(jpeg.size() >> shift));
    record.insert(record.end(), jpeg.begin(), jpeg.end());
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_seeds RES_DIR OUTDIR\n";
        return 2;
    }
    const std::filesystem::path res = argv[1];
    const std::filesystem::path out = argv[2];
    try {
        const std::filesystem::path pictures = out / "small-pictures";
        std::filesystem::create_directories(pictures);
        for (int number = 1; number <= tools::PictureCount; ++number) {
            const tools::Bytes jpeg =
                tools::EncodeJpeg(Shrink(tools::DrawPicture(number)), tools::PictureQuality);
            const std::string name = "Picture" + std::to_string(number) + ".jpg";
            tools::WriteFileBytes(pictures / name, jpeg);
            tools::WriteFileBytes(out / ("picture-small-" + std::to_string(number)),
                                  PictureRecord(jpeg));
        }
        tools::WriteFileBytes(
            out / "picture-header-2",
            PictureRecord(HeaderOnly(tools::ReadFileBytes(res / "Picture2.jpg"))));

        // The saver's own form, reading the small pictures.
        const tools::CompiledForm form = tools::CompileFormText(
            tools::ReadFileText(res / "Unit1.dfm"), "Unit1.dfm", pictures.string());
        tools::Bytes seed{FormSelector};
        seed.insert(seed.end(), form.Stream.begin(), form.Stream.end());
        tools::WriteFileBytes(out / "form-small", seed);
        std::filesystem::remove_all(pictures);
    } catch (const std::exception& error) {
        std::cerr << "make_seeds: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
