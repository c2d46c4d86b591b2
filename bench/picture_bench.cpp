// The three pictures: decoding through TJPEGImage beside a plain libjpeg decode of the same
// streams with the same settings, and the whole-window repaint that scales them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>

#include "Jpeg.h"
#include "MemoryReader.h"
#include "program/ProgramHarness.h"

#ifndef SAVER_RESOURCE_DIR
#error "SAVER_RESOURCE_DIR must name the directory holding the pictures"
#endif

namespace {

// The stream is opened in binary so the bytes arrive unchanged. A file that cannot be opened gives
// an empty vector here, not an exception.
std::vector<uint8_t> ReadFile(const char* name) {
    std::ifstream file(std::string(SAVER_RESOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::vector<std::vector<uint8_t>>& Pictures() {
    // Read from disk once, on the first call; later calls hand back the same bytes, so both
    // decoders work on identical streams.
    static const std::vector<std::vector<uint8_t>> pictures = {
        ReadFile("Picture1.jpg"), ReadFile("Picture2.jpg"), ReadFile("Picture3.jpg")};
    return pictures;
}

// The count and stream of a picture record, as TJPEGImage reads them.
std::vector<uint8_t> StoredForm(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> data(4);
    uint32_t count = static_cast<uint32_t>(stream.size());
    // The count goes in lowest byte first, whatever the machine's own byte order: a stream of
    // 0x12345 bytes starts with 45 23 01 00.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<uint8_t>(count >> (8 * i));
    data.insert(data.end(), stream.begin(), stream.end());
    return data;
}

void BM_DecodeThreePicturesThroughTJPEGImage(benchmark::State& state) {
    // The prefixed copies are made before the loop, so copying them is not timed.
    std::vector<std::vector<uint8_t>> stored;
    for (const auto& picture : Pictures())
        stored.push_back(StoredForm(picture));
    size_t bitmapBytes = 0;
    for (auto _ : state) {
        // Reset every round, so the counter reports the bitmaps of one round and does not grow
        // with the iteration count.
        bitmapBytes = 0;
        for (const auto& data : stored) {
            // A new object for each picture, so no earlier decode can be reused; its construction
            // and destruction are part of the time.
            TJPEGImage jpeg;
            TMemoryReader reader(data.data(), data.size());
            jpeg.ReadData(reader);
            TBitmap* bitmap = jpeg.GetBitmap();
            benchmark::DoNotOptimize(bitmap->ScanLine(0));
            bitmapBytes += static_cast<size_t>(bitmap->Pixels().Stride) * bitmap->Height;
        }
    }
    state.counters["decoded_MB"] = static_cast<double>(bitmapBytes) / 1e6;
}
BENCHMARK(BM_DecodeThreePicturesThroughTJPEGImage)->Unit(benchmark::kMillisecond);

// The yardstick: libjpeg on its own, memory source, float DCT, RGB out, one buffer.
void BM_DecodeThreePicturesWithPlainLibjpeg(benchmark::State& state) {
    // One buffer for all the pictures, allocated untimed. It holds 701 rows of 2804 bytes, and
    // each picture's stride times its height must fit in that.
    std::vector<uint8_t> buffer(2804 * 701);
    for (auto _ : state) {
        for (const auto& picture : Pictures()) {
            jpeg_decompress_struct cinfo;
            jpeg_error_mgr error;
            // The error manager must be in place before the decompressor is created, since
            // creation can already report errors. The standard one ends the process on a fatal
            // error.
            cinfo.err = jpeg_std_error(&error);
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, picture.data(), picture.size());
            jpeg_read_header(&cinfo, TRUE);
            // These settings belong between the two calls: reading the header sets the defaults,
            // and starting the decompression fixes the choice.
            cinfo.dct_method = JDCT_FLOAT;
            cinfo.out_color_space = JCS_RGB;
            jpeg_start_decompress(&cinfo);
            // Three bytes a pixel, rounded up to a multiple of four: a width of 934 gives 2802
            // bytes, stored as 2804.
            size_t stride = (cinfo.output_width * 3 + 3) & ~3u;
            while (cinfo.output_scanline < cinfo.output_height) {
                // libjpeg advances output_scanline as it delivers rows, so the row's address is
                // worked out afresh each time.
                JSAMPROW row = buffer.data() + cinfo.output_scanline * stride;
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            jpeg_destroy_decompress(&cinfo);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}
BENCHMARK(BM_DecodeThreePicturesWithPlainLibjpeg)->Unit(benchmark::kMillisecond);

void BM_WholeWindowRepaint(benchmark::State& state) {
    platform::HeadlessPlatform desktop(1920, 1080);
    program_harness::ShownProgram program(desktop);
    // Picture steps during the loop would add repaints of their own to the time.
    program_harness::StopPictureSteps();
    for (auto _ : state)
        Form1->Refresh();
}
BENCHMARK(BM_WholeWindowRepaint)->Unit(benchmark::kMicrosecond);

// What the repaint is measured against: clearing the same surface.
void BM_MemsetOfTheSurface(benchmark::State& state) {
    std::vector<uint32_t> surface(1920 * 1080);
    for (auto _ : state) {
        std::memset(surface.data(), 0, surface.size() * 4);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetOfTheSurface)->Unit(benchmark::kMicrosecond);

}  // namespace
