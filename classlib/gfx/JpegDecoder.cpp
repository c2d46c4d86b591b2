#include "gfx/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include "Exception.h"

namespace {

// The stored bytes are handed to libjpeg in blocks of this size.
constexpr size_t BlockSize = 4096;

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps
// back to the Run() that made the call; only then is a C++ exception thrown, so no
// exception ever unwinds through libjpeg's C frames.
struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->Jump, 1);
}
void DropMessage(j_common_ptr, int) {}
void DropOutput(j_common_ptr) {}

struct TSourceManager {
    jpeg_source_mgr Base;
    const uint8_t* Data;
    size_t Size;
    size_t Offset;
    bool Started;
    JOCTET EndOfImage[2];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<TSourceManager*>(cinfo->src);
    if (source->Offset < source->Size) {
        size_t count = std::min(BlockSize, source->Size - source->Offset);
        source->Base.next_input_byte = source->Data + source->Offset;
        source->Base.bytes_in_buffer = count;
        source->Offset += count;
        source->Started = true;
        return TRUE;
    }
    if (!source->Started)
        ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Data that ends early: finish as if an end-of-image marker followed, so the rest of
    // the picture decodes from zero bits.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->EndOfImage[0] = 0xFF;
    source->EndOfImage[1] = JPEG_EOI;
    source->Base.next_input_byte = source->EndOfImage;
    source->Base.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

// One libjpeg decompressor over bytes in memory, destroyed with the object.
class TDecompressor {
public:
    TDecompressor(const uint8_t* data, size_t size) {
        cinfo.err = jpeg_std_error(&error_.Base);
        error_.Base.error_exit = ErrorExit;
        error_.Base.emit_message = DropMessage;
        error_.Base.output_message = DropOutput;
        try {
            Run([this] { jpeg_create_decompress(&cinfo); });
        } catch (...) {
            jpeg_destroy_decompress(&cinfo);
            throw;
        }
        source_.Base.init_source = InitSource;
        source_.Base.fill_input_buffer = FillInputBuffer;
        source_.Base.skip_input_data = SkipInputData;
        source_.Base.resync_to_restart = jpeg_resync_to_restart;
        source_.Base.term_source = TermSource;
        source_.Data = data;
        source_.Size = size;
        cinfo.src = &source_.Base;
    }
    ~TDecompressor() { jpeg_destroy_decompress(&cinfo); }
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;

    // Runs libjpeg calls; a fatal error in them leaves as EJPEG. `calls` must hold nothing
    // that needs destroying, since an error skips its frames.
    template <class TCalls>
    void Run(const TCalls& calls) {
        if (setjmp(error_.Jump))
            Fail();
        calls();
    }

    jpeg_decompress_struct cinfo{};

private:
    [[noreturn]] void Fail() {
        char text[JMSG_LENGTH_MAX] = {};
        error_.Base.format_message(reinterpret_cast<j_common_ptr>(&cinfo), text);
        throw EJPEG(error_.Base.msg_code, text);
    }

    TErrorManager error_{};
    TSourceManager source_{};
};

}  // namespace

TJpegHeader ReadJpegHeader(const uint8_t* data, size_t size) {
    TDecompressor jpeg(data, size);
    jpeg.Run([&jpeg] { jpeg_read_header(&jpeg.cinfo, TRUE); });
    return {static_cast<int>(jpeg.cinfo.image_width), static_cast<int>(jpeg.cinfo.image_height)};
}

void DecodeJpeg(const uint8_t* data, size_t size, const TJpegTarget& target) {
    TDecompressor jpeg(data, size);
    jpeg_decompress_struct& cinfo = jpeg.cinfo;
    jpeg.Run([&cinfo] { jpeg_read_header(&cinfo, TRUE); });
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.out_color_space = JCS_EXT_BGR;  // RGB output, stored blue first
    cinfo.quantize_colors = FALSE;
    cinfo.buffered_image = FALSE;
    jpeg.Run([&cinfo] { jpeg_start_decompress(&cinfo); });
    target.SetSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    constexpr int Batch = TJpegTarget::RowBatch;
    JSAMPROW rows[Batch];
    while (cinfo.output_scanline < cinfo.output_height) {
        int first = static_cast<int>(cinfo.output_scanline);
        int count = std::min<int>(Batch, static_cast<int>(cinfo.output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = target.Row(first + i);
        jpeg.Run([&cinfo, &rows, count] {
            jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
        });
        if (target.Written)
            target.Written(first, static_cast<int>(cinfo.output_scanline) - first);
    }
    jpeg.Run([&cinfo] { jpeg_finish_decompress(&cinfo); });
}
