// Small JPEG streams made with libjpeg for picture tests, and picture records around them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpeg_samples {

// A baseline stream of `width` x `height` whose pixel (x, y) has the color
// `color(x, y)` (0xRRGGBB), at quality 100 with 2 x 2 chroma subsampling.
inline std::vector<uint8_t> Encode(int width, int height,
                                   const std::function<uint32_t(int, int)>& color) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            uint32_t c = color(x, y);
            row[3 * x] = static_cast<uint8_t>(c >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> stream(buffer, buffer + size);
    free(buffer);
    return stream;
}

inline std::vector<uint8_t> Flat(int width, int height, uint32_t color) {
    return Encode(
        width, height, [color](int, int) { return color; });
}

// Overwrites the frame header's height and width (the first SOF0 marker).
inline std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> stream, int width, int height) {
    for (size_t i = 0; i + 9 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0) {
            stream[i + 5] = static_cast<uint8_t>(height >> 8);
            stream[i + 6] = static_cast<uint8_t>(height);
            stream[i + 7] = static_cast<uint8_t>(width >> 8);
            stream[i + 8] = static_cast<uint8_t>(width);
            break;
        }
    return stream;
}

// A picture record: name length, class name, signed 32-bit count, the stream, then
// `trailing` extra bytes.
inline std::vector<uint8_t> Record(const std::string& className, int32_t count,
                                   const std::vector<uint8_t>& stream,
                                   const std::vector<uint8_t>& trailing = {}) {
    std::vector<uint8_t> record;
    record.push_back(static_cast<uint8_t>(className.size()));
    record.insert(record.end(), className.begin(), className.end());
    for (int i = 0; i < 4; ++i)
        record.push_back(static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i)));
    record.insert(record.end(), stream.begin(), stream.end());
    record.insert(record.end(), trailing.begin(), trailing.end());
    return record;
}

inline std::vector<uint8_t> Record(const std::vector<uint8_t>& stream) {
    return Record("TJPEGImage", static_cast<int32_t>(stream.size()), stream);
}

}  // namespace jpeg_samples
