/*
 * Compresses RGB pixels into a JPEG held in memory through libjpeg, then rewrites the finished
 * stream so that adjacent quantization tables share a segment. EncodeJpeg turns off libjpeg's own
 * JFIF and Adobe headers and writes replacements between starting the compressor and sending the
 * first row, the one point where they land right after SOI. A Compressor object holds the library
 * state and the output buffer, and libjpeg errors become exceptions that unwind through it.
 * MergeQuantizationTables needs the complete stream, so it runs last.
 */
#include "JpegStream.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t Soi = 0xD8;
constexpr uint8_t Sos = 0xDA;
constexpr uint8_t Dqt = 0xDB;

// libjpeg requires error_exit not to return to it, so this leaves by exception once the message
// has been formatted.
[[noreturn]] void ThrowLibraryError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(std::string("libjpeg: ") + text);
}

// Owns the compressor and the memory destination's buffer on every path.
struct Compressor {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    unsigned char* Output = nullptr;
    unsigned long OutputSize = 0;

    Compressor() {
        // The error manager has to be in place before jpeg_create_compress, which already reports
        // failures through it.
        Info.err = jpeg_std_error(&Errors);
        Errors.error_exit = ThrowLibraryError;
        jpeg_create_compress(&Info);
    }
    ~Compressor() {
        jpeg_destroy_compress(&Info);
        // jpeg_mem_dest allocates with malloc and leaves the buffer to its caller, hence free and
        // not delete.
        std::free(Output);
    }
    // Info points at Errors inside the same object, so a copy would refer to the original's error
    // manager and release the same buffer twice.
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

void WriteSegment(j_compress_ptr info, int marker, const ByteWriter& content) {
    jpeg_write_marker(info, marker, content.Data().data(),
                      static_cast<unsigned int>(content.Data().size()));
}

// Segment fields are big-endian.
void Big16(ByteWriter& out, uint16_t value) {
    out.U8(static_cast<uint8_t>(value >> 8));
    out.U8(static_cast<uint8_t>(value));
}

void WriteApplicationSegments(j_compress_ptr info, int quality) {
    ByteWriter jfif;
    // The explicit length of 5 keeps the NUL that ends the identifier.
    jfif.Append(std::string_view("JFIF\0", 5));
    jfif.U8(1);  // version 1.02
    jfif.U8(2);
    jfif.U8(0);  // density units: aspect ratio only
    Big16(jfif, 100);
    Big16(jfif, 100);
    jfif.U8(0);  // no thumbnail
    jfif.U8(0);
    WriteSegment(info, JPEG_APP0, jfif);

    ByteWriter tag;
    tag.Append(std::string_view(PictureTag, sizeof PictureTag));  // with its NUL
    tag.U8(PictureTagVersion);
    tag.U8(static_cast<uint8_t>(quality));
    WriteSegment(info, JPEG_APP0 + 12, tag);

    ByteWriter adobe;
    adobe.Append("Adobe");
    Big16(adobe, 100);  // version
    Big16(adobe, 0);    // flags0
    Big16(adobe, 0);    // flags1
    adobe.U8(1);        // transform: YCbCr
    WriteSegment(info, JPEG_APP0 + 14, adobe);
}

// The length field counts its own two bytes but not the marker, so a segment takes 2 + length
// bytes. FF DB 00 43 gives 67, which is 69 bytes in the stream with 65 of content.
size_t SegmentLength(const Bytes& stream, size_t at) {
    if (at + 4 > stream.size())
        throw std::runtime_error("JPEG stream ends inside a segment header");
    const size_t length = (static_cast<size_t>(stream[at + 2]) << 8) | stream[at + 3];
    if (length < 2 || at + 2 + length > stream.size())
        throw std::runtime_error("JPEG segment length runs past the stream");
    return length;
}

}  // namespace

Bytes EncodeJpeg(const RgbImage& image, int quality) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height * 3)
        throw std::runtime_error("picture pixels do not match its size");
    Compressor compressor;
    jpeg_compress_struct* info = &compressor.Info;
    jpeg_mem_dest(info, &compressor.Output, &compressor.OutputSize);
    info->image_width = static_cast<JDIMENSION>(image.Width);
    info->image_height = static_cast<JDIMENSION>(image.Height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // YCbCr with Y sampled 2x2 and chroma 1x1; Y uses tables 0, chroma tables 1.
    jpeg_set_defaults(info);
    // TRUE limits table entries to 255, as baseline JPEG requires at low qualities.
    jpeg_set_quality(info, quality, TRUE);
    info->dct_method = JDCT_ISLOW;  // the integer DCT gives the same bytes on every machine
    info->optimize_coding = TRUE;
    info->restart_interval = 0;
    // These two flags come after jpeg_set_defaults, which would switch the JFIF header back on.
    info->write_JFIF_header = FALSE;
    info->write_Adobe_marker = FALSE;

    jpeg_start_compress(info, TRUE);
    WriteApplicationSegments(info, quality);
    const size_t rowBytes = static_cast<size_t>(image.Width) * 3;
    while (info->next_scanline < info->image_height) {
        // libjpeg's row type is not const, though it just reads the pixels; it advances
        // next_scanline itself.
        JSAMPROW row = const_cast<JSAMPROW>(image.Pixels.data() + info->next_scanline * rowBytes);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);

    // Output and OutputSize are final once jpeg_finish_compress has flushed the stream.
    const Bytes encoded(compressor.Output, compressor.Output + compressor.OutputSize);
    return MergeQuantizationTables(encoded);
}

Bytes MergeQuantizationTables(const Bytes& stream) {
    if (stream.size() < 2 || stream[0] != MarkerPrefix || stream[1] != Soi)
        throw std::runtime_error("JPEG stream does not start with SOI");
    ByteWriter out;
    out.Append(stream.data(), 2);
    size_t at = 2;
    // At each turn, at is the offset of a segment's marker. The loop ends at SOS or by an
    // exception.
    while (true) {
        if (at + 2 > stream.size() || stream[at] != MarkerPrefix)
            throw std::runtime_error("JPEG stream has no marker where a segment should start");
        const uint8_t marker = stream[at + 1];
        const size_t length = SegmentLength(stream, at);
        if (marker == Sos)
            break;
        if (marker != Dqt) {
            out.Append(stream.data() + at, 2 + length);
            at += 2 + length;
            continue;
        }
        Bytes tables;
        while (at + 1 < stream.size() && stream[at] == MarkerPrefix && stream[at + 1] == Dqt) {
            const size_t tableLength = SegmentLength(stream, at);
            tables.insert(tables.end(), stream.begin() + at + 4,
                          stream.begin() + at + 2 + tableLength);
            at += 2 + tableLength;
        }
        // The merged length field is 16 bits and includes itself: two 65-byte tables give 132.
        if (tables.size() + 2 > 0xFFFF)
            throw std::runtime_error("quantization tables do not fit in one segment");
        out.U8(MarkerPrefix);
        out.U8(Dqt);
        Big16(out, static_cast<uint16_t>(tables.size() + 2));
        out.Append(tables);
    }
    out.Append(stream.data() + at, stream.size() - at);
    return out.Take();
}

}  // namespace tools
