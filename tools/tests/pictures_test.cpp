/*
 * Checks the committed JPEG files and the code that makes them. The files are first taken apart
 * segment by segment and compared with the exact headers expected, then decoded with libjpeg and
 * compared with the drawings, and finally remade and compared byte for byte if the library release
 * matches. MergeQuantizationTables is tested apart from them, on tiny handmade streams.
 */
#include "Pictures.h"

#include <gtest/gtest.h>

// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FileIO.h"
#include "TestBytes.h"

namespace tools::test {
namespace {

// The libjpeg-turbo release the committed pictures were encoded with; another release
// may pick other Huffman codes for the same pixels.
constexpr int CommittedWithLibjpegTurbo = 2001005;

// The second byte of each marker; in the stream 0xFF stands before it.
constexpr uint8_t Soi = 0xD8, Eoi = 0xD9, Sof0 = 0xC0, Dht = 0xC4, Sos = 0xDA, Dqt = 0xDB;
constexpr uint8_t App0 = 0xE0, App12 = 0xEC, App14 = 0xEE;
// SOI takes 2 bytes, and each segment 4 for marker and length plus its body: 18 for APP0, 19 for
// APP12, 16 for APP14 and 134 for DQT, 189 together.
constexpr size_t SharedHeaderBytes = 189;  // SOI through the quantization tables

struct PictureCase {
    int Number;
    const char* File;
    int Width, Height;
};
const PictureCase PictureCases[] = {
    {1, "Picture1.jpg", 934, 699},
    {2, "Picture2.jpg", 934, 701},
    {3, "Picture3.jpg", 934, 698},
};

Bytes Committed(const PictureCase& picture) {
    return ReadFileBytes(std::string(SAVER_RES_DIR) + "/" + picture.File);
}

struct Segment {
    uint8_t Marker;
    size_t Offset;  // of the 0xFF that starts it
    Bytes Body;     // after the length field
};

// The segments from the one after SOI up to and including SOS, checking each length.
std::vector<Segment> HeaderSegments(const Bytes& stream) {
    std::vector<Segment> segments;
    // Steps over the two bytes of SOI without checking them; the caller does that.
    size_t at = 2;
    while (true) {
        if (at + 4 > stream.size() || stream[at] != 0xFF)
            throw std::runtime_error("no segment at offset " + std::to_string(at));
        // The length is big-endian and counts its own two bytes but not the marker. A length of 4
        // therefore means two body bytes, and the next segment starts 6 bytes after this one.
        const size_t length = (static_cast<size_t>(stream[at + 2]) << 8) | stream[at + 3];
        // A length below two could not even cover the length field and would turn the body range
        // below backwards.
        if (length < 2 || at + 2 + length > stream.size())
            throw std::runtime_error("bad segment length at offset " + std::to_string(at));
        segments.push_back(
            {stream[at + 1], at, Bytes(stream.begin() + at + 4, stream.begin() + at + 2 + length)});
        at += 2 + length;
        // The walk has to stop here, because entropy-coded data follows that has no length field.
        // A stream without SOS ends in one of the exceptions above, as each round moves on by at
        // least 4 bytes.
        if (segments.back().Marker == Sos)
            return segments;
    }
}

// Markers inside the entropy-coded data after SOS: every 0xFF not followed by a stuffed
// zero. Restart markers, a second scan or a comment would show up here.
std::vector<std::pair<size_t, uint8_t>> MarkersAfterScanHeader(const Bytes& stream,
                                                               size_t scanData) {
    std::vector<std::pair<size_t, uint8_t>> markers;
    for (size_t at = scanData; at + 1 < stream.size(); ++at) {
        // FF 00 stands for a data byte FF. In FF FF the first is only fill and the second may
        // start a marker, so the loop moves on by one byte and looks again.
        if (stream[at] == 0xFF && stream[at + 1] != 0x00 && stream[at + 1] != 0xFF) {
            markers.push_back({at, stream[at + 1]});
            ++at;
        }
    }
    return markers;
}

// Huffman tables by class (0 DC, 1 AC) and slot, each as its counts and values.
std::map<std::pair<int, int>, Bytes> HuffmanTables(const std::vector<Segment>& segments) {
    std::map<std::pair<int, int>, Bytes> tables;
    for (const Segment& segment : segments) {
        if (segment.Marker != Dht)
            continue;
        size_t at = 0;
        while (at < segment.Body.size()) {
            // The high half is the class and the low half the slot: 0x11 is AC table 1.
            const uint8_t kind = segment.Body.at(at);
            // The 16 bytes after the kind say how many codes there are of each length from 1 to
            // 16; their sum is the number of value bytes that follow.
            size_t values = 0;
            for (size_t i = 1; i <= 16; ++i)
                values += segment.Body.at(at + i);
            // The kind byte and 16 counts make 17, so a table with 12 values takes 29 bytes and
            // the next one in the same segment starts there.
            const size_t size = 17 + values;
            const auto key = std::make_pair(kind >> 4, kind & 0x0F);
            EXPECT_EQ(tables.count(key), 0u) << "table sent twice: " << int(kind);
            // Stored without the kind byte, which is already the key.
            tables[key] = Bytes(segment.Body.begin() + at + 1, segment.Body.begin() + at + size);
            at += size;
        }
        EXPECT_EQ(at, segment.Body.size()) << "DHT segment at " << segment.Offset;
    }
    return tables;
}

TEST(PicturesTest, CommittedPicturesHaveTheSaverStreamForm) {
    std::vector<Bytes> huffmanBytes;
    // The reference for the shared header: each picture must begin with the same 189 bytes as this
    // one.
    const Bytes first = Committed(PictureCases[0]);
    for (const PictureCase& picture : PictureCases) {
        SCOPED_TRACE(picture.File);
        const Bytes stream = Committed(picture);
        ASSERT_GT(stream.size(), SharedHeaderBytes);
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 2), (Bytes{0xFF, Soi}));
        EXPECT_EQ(Bytes(stream.end() - 2, stream.end()), (Bytes{0xFF, Eoi}));
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + SharedHeaderBytes),
                  Bytes(first.begin(), first.begin() + SharedHeaderBytes));

        const std::vector<Segment> segments = HeaderSegments(stream);
        std::vector<uint8_t> order;
        for (const Segment& segment : segments)
            order.push_back(segment.Marker);
        // Five fixed segments, at least one DHT and the SOS. The ranges and indexes below rely on
        // this.
        ASSERT_GE(order.size(), 7u);
        // APP0, APP12, APP14, one DQT, SOF0, then only DHT segments up to the one SOS.
        EXPECT_EQ(std::vector<uint8_t>(order.begin(), order.begin() + 5),
                  (std::vector<uint8_t>{App0, App12, App14, Dqt, Sof0}));
        // Comparing as a set leaves the number of DHT segments open, so the tables may share a
        // segment or have one each.
        EXPECT_EQ(std::set<uint8_t>(order.begin() + 5, order.end() - 1), std::set<uint8_t>{Dht});
        EXPECT_EQ(segments[4].Offset, SharedHeaderBytes) << "the frame header follows the tables";

        // The length 14 is given because the text holds zero bytes, at which a plain C string
        // would end.
        EXPECT_EQ(segments[0].Body, Raw(std::string_view("JFIF\0\x01\x02\0\0\x64\0\x64\0\0", 14)));
        ASSERT_EQ(segments[1].Body.size(), 15u);
        EXPECT_EQ(Bytes(segments[1].Body.begin(), segments[1].Body.begin() + 14),
                  Raw(std::string_view("TavroPicture\0\x01", 14)));
        // The last byte of this segment records the quality, so changing PictureQuality without
        // remaking the pictures fails here.
        EXPECT_EQ(segments[1].Body[14], PictureQuality);
        EXPECT_EQ(segments[2].Body, Raw(std::string_view("Adobe\0\x64\0\0\0\0\x01", 12)));

        // Both 8-bit tables in the one DQT segment: precision 0, slots 0 and 1.
        const Bytes& quantization = segments[3].Body;
        // Two tables of one kind byte and 64 values each, 2 * 65 = 130, which puts the second kind
        // byte at 65.
        ASSERT_EQ(quantization.size(), 130u);
        EXPECT_EQ(quantization[0], 0x00);
        EXPECT_EQ(quantization[65], 0x01);

        // Height comes before width, both high byte first: 699 is 02 BB and 934 is 03 A6.
        const Bytes frame{8,
                          static_cast<uint8_t>(picture.Height >> 8),
                          static_cast<uint8_t>(picture.Height),
                          static_cast<uint8_t>(picture.Width >> 8),
                          static_cast<uint8_t>(picture.Width),
                          3,
                          1,
                          0x22,
                          0,  // Y: 2x2, table 0
                          2,
                          0x11,
                          1,  // Cb: 1x1, table 1
                          3,
                          0x11,
                          1};
        EXPECT_EQ(segments[4].Body, frame);

        const auto tables = HuffmanTables(segments);
        std::set<std::pair<int, int>> slots;
        Bytes all;
        // The map iterates in key order, so the joined tables can be compared between pictures
        // however the file ordered them.
        for (const auto& [slot, table] : tables) {
            slots.insert(slot);
            all = all + table;
        }
        EXPECT_EQ(slots, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
        huffmanBytes.push_back(all);

        // One interleaved scan: Y on tables 0, chroma on tables 1, spectral 0..63, Ah/Al 0.
        EXPECT_EQ(segments.back().Body, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
        // Past the marker, the length field and the body of SOS.
        const size_t scanData = segments.back().Offset + 2 + 2 + segments.back().Body.size();
        const auto markers = MarkersAfterScanHeader(stream, scanData);
        ASSERT_EQ(markers.size(), 1u)
            << "first stray marker " << int(markers.empty() ? 0 : markers[0].second);
        // The one marker left must be the EOI in the last two bytes, so nothing trails the
        // picture.
        EXPECT_EQ(markers[0].first, stream.size() - 2);
    }
    // Each stream carries Huffman codes fitted to its own data.
    ASSERT_EQ(huffmanBytes.size(), 3u);
    EXPECT_NE(huffmanBytes[0], huffmanBytes[1]);
    EXPECT_NE(huffmanBytes[1], huffmanBytes[2]);
    EXPECT_NE(huffmanBytes[0], huffmanBytes[2]);
}

// libjpeg requires that error_exit does not return, and its default ends the process. Throwing
// lets Decode clean up and the test report the message.
void ThrowOnFatal(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw std::runtime_error(text);
}
// Keeps messages off stderr; libjpeg still counts warnings in num_warnings.
void Quietly(j_common_ptr) {}

struct Decoded {
    int Width = 0, Height = 0;
    long Warnings = 0;
    std::vector<uint8_t> Pixels;  // RGB, top row first
};

Decoded Decode(const Bytes& stream) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // jpeg_std_error fills in all handlers, so the two replacements must come after it, and all of
    // this before jpeg_create_decompress, which can already report errors.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = ThrowOnFatal;
    errors.output_message = Quietly;
    jpeg_create_decompress(&info);
    Decoded result;
    try {
        // libjpeg keeps the pointer and does not copy the data, so the stream must live until
        // decoding is done.
        jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        result.Width = static_cast<int>(info.output_width);
        result.Height = static_cast<int>(info.output_height);
        // Rows are packed without padding: 934 pixels of 3 components take 2802 bytes.
        const size_t rowBytes = static_cast<size_t>(info.output_width) * info.output_components;
        result.Pixels.resize(rowBytes * info.output_height);
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the
        // next row.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = result.Pixels.data() + info.output_scanline * rowBytes;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    } catch (...) {
        // Frees libjpeg's memory before the error travels on.
        jpeg_destroy_decompress(&info);
        throw;
    }
    result.Warnings = errors.num_warnings;
    jpeg_destroy_decompress(&info);
    return result;
}

// The committed files decode cleanly to their sizes and show what the generator draws.
TEST(PicturesTest, CommittedPicturesDecodeToTheDrawings) {
    for (const PictureCase& picture : PictureCases) {
        SCOPED_TRACE(picture.File);
        const Decoded decoded = Decode(Committed(picture));
        // libjpeg reports damaged data as a warning and carries on, so finishing the decode proves
        // little by itself.
        EXPECT_EQ(decoded.Warnings, 0);
        ASSERT_EQ(decoded.Width, picture.Width);
        ASSERT_EQ(decoded.Height, picture.Height);

        const RgbImage drawing = DrawPicture(picture.Number);
        // The loop indexes both arrays with one counter, so their sizes must agree first.
        ASSERT_EQ(drawing.Pixels.size(), decoded.Pixels.size());
        double error = 0;
        for (size_t i = 0; i < drawing.Pixels.size(); ++i)
            error += std::abs(int(drawing.Pixels[i]) - int(decoded.Pixels[i]));
        // JPEG is lossy, so the pixels cannot match exactly; the limit applies to the average
        // difference over all channel values.
        EXPECT_LT(error / drawing.Pixels.size(), 2.5) << "mean error per channel";
    }
}

TEST(PicturesTest, GeneratorIsDeterministicAndMadeTheCommittedFiles) {
    // Stands before the skip, so repeatability is checked with each libjpeg-turbo release.
    EXPECT_EQ(MakePicture(1), MakePicture(1));
    if (LIBJPEG_TURBO_VERSION_NUMBER != CommittedWithLibjpegTurbo) {
        GTEST_SKIP() << "the committed pictures were encoded with libjpeg-turbo "
                     << CommittedWithLibjpegTurbo;
    }
    for (const PictureCase& picture : PictureCases) {
        SCOPED_TRACE(picture.File);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole streams, as
        // EXPECT_EQ would.
        EXPECT_TRUE(MakePicture(picture.Number) == Committed(picture))
            << "run mkpictures res from the repository root to remake it";
    }
}

// A stream skeleton: SOI, the given segments, then a scan whose data holds bytes that
// look like a DQT segment and must pass through untouched.
Bytes Stream(const Bytes& segments) {
    const Bytes scan{0xFF, Sos, 0, 8, 1, 1, 0, 0, 63, 0};
    // FF DB 00 04 reads like a DQT marker with a length, so a merge that went on searching past
    // SOS would alter it.
    const Bytes data{0x12, 0xFF, 0x00, 0xFF, Dqt, 0x00, 0x04, 0x01, 0x02, 0xFF, Eoi};
    return Bytes{0xFF, Soi} + segments + scan + data;
}

const Bytes App{0xFF, App0, 0, 4, 'h', 'i'};
// The tables are cut to a few values; the length of 6 covers itself, the kind byte and three
// values.
const Bytes Table0{0xFF, Dqt, 0, 6, 0x00, 1, 2, 3};
const Bytes Table1{0xFF, Dqt, 0, 5, 0x01, 4, 5};
const Bytes Frame{0xFF, Sof0, 0, 3, 8};

TEST(PicturesTest, MergeJoinsAdjacentQuantizationSegments) {
    // Joining keeps one length field of two: 6 + 5 - 2 = 9. Only direct neighbours are joined, so
    // in the last case the APP0 segment keeps the first table apart, and the other two keep their
    // order.
    const struct {
        const char* Label;
        Bytes Input, Expected;
    } cases[] = {
        {"two tables", Stream(App + Table0 + Table1 + Frame),
         Stream(App + Bytes{0xFF, Dqt, 0, 9, 0x00, 1, 2, 3, 0x01, 4, 5} + Frame)},
        {"one table", Stream(Table0 + Frame), Stream(Table0 + Frame)},
        {"no table", Stream(App + Frame), Stream(App + Frame)},
        {"runs apart", Stream(Table0 + App + Table1 + Table0),
         Stream(Table0 + App + Bytes{0xFF, Dqt, 0, 9, 0x01, 4, 5, 0x00, 1, 2, 3})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeQuantizationTables(c.Input), c.Expected) << c.Label;
}

TEST(PicturesTest, MergeRefusesStreamsItCannotWalk) {
    // Each stream breaks one thing a walk depends on: the opening SOI, a length that covers itself
    // and stays inside the stream, 0xFF at the start of each segment, or an SOS to stop at.
    const struct {
        const char* Label;
        Bytes Input;
    } cases[] = {
        {"empty", {}},
        {"no SOI", Bytes{0xFF, Eoi} + Table0},
        {"length past the end", Bytes{0xFF, Soi, 0xFF, Dqt, 0, 9, 0x00, 1}},
        {"length below two", Bytes{0xFF, Soi, 0xFF, App0, 0, 1} + Table0},
        {"no scan", Bytes{0xFF, Soi} + Table0 + Table1},
        {"garbage between segments", Bytes{0xFF, Soi} + Table0 + Bytes{0x00} + Frame},
    };
    for (const auto& c : cases)
        EXPECT_THROW(MergeQuantizationTables(c.Input), std::runtime_error) << c.Label;
}

}  // namespace
}  // namespace tools::test
