#include "FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace {

struct FontFile {
    std::string Path;
    int Index = 0;
};

FontFile LocateFont() {
    static const FontFile found = [] {
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(TFontFace::FamilyName));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
        FcFontSet* fonts = FcFontList(config, pattern, objects);
        FontFile file;
        for (int i = 0; fonts && i < fonts->nfont && file.Path.empty(); ++i) {
            FcChar8* family = nullptr;
            FcChar8* path = nullptr;
            int index = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
                continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
            if (std::string(reinterpret_cast<char*>(family)) != TFontFace::FamilyName)
                continue;
            file = {reinterpret_cast<char*>(path), index};
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
        return file;
    }();
    if (found.Path.empty())
        throw EFontNotFound(std::string("The font \"") + TFontFace::FamilyName +
                            "\" is not installed (Debian package fonts-arphic-uming).");
    return found;
}

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib))
            throw EFontNotFound("FreeType cannot start.");
        return lib;
    }();
    return library;
}

}  // namespace

void TFontFace::CheckInstalled() {
    LocateFont();
}

TFontFace& TFontFace::ForHeight(int height) {
    static std::map<int, std::unique_ptr<TFontFace>> faces;
    auto& face = faces[height];
    if (!face) {
        FontFile file = LocateFont();
        face.reset(new TFontFace(file.Path, file.Index, height));
    }
    return *face;
}

namespace {

// FreeType's stream callbacks over a file descriptor: a read of 0 bytes is a seek.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    ssize_t done = pread(static_cast<int>(stream->descriptor.value), buffer, count,
                         static_cast<off_t>(offset));
    return done < 0 ? 0 : static_cast<unsigned long>(done);
}

void CloseFontFile(FT_Stream stream) {
    close(static_cast<int>(stream->descriptor.value));
}

}  // namespace

TFontFace::TFontFace(const std::string& file, int index, int height)
    : stream_(std::make_unique<FT_StreamRec>()) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0)
            close(fd);
        throw EFontNotFound("The font file " + file + " cannot be read.");
    }
    stream_->descriptor.value = fd;
    stream_->size = static_cast<unsigned long>(info.st_size);
    stream_->read = ReadFontFile;
    stream_->close = CloseFontFile;
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream_.get();
    // FreeType closes the stream whether or not the face opens.
    if (FT_Open_Face(Library(), &args, index, &face_))
        throw EFontNotFound("The font file " + file + " cannot be read.");
    // Pick the strike that fits the requested height best.
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < face_->num_fixed_sizes; ++i) {
        FT_Select_Size(face_, i);
        int ascent = static_cast<int>(face_->size->metrics.ascender >> 6);
        int line = ascent - static_cast<int>(face_->size->metrics.descender >> 6);
        int distance = std::abs((height < 0 ? ascent : line) - std::abs(height));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0) {
        FT_Done_Face(face_);
        throw EFontNotFound("The font file " + file + " has no bitmap strikes.");
    }
    FT_Select_Size(face_, best);
    ascent_ = static_cast<int>(face_->size->metrics.ascender >> 6);
    lineHeight_ = ascent_ - static_cast<int>(face_->size->metrics.descender >> 6);
}

TFontFace::~TFontFace() {
    FT_Done_Face(face_);
}

const TGlyph& TFontFace::Glyph(char32_t code) {
    auto found = glyphs_.find(code);
    if (found != glyphs_.end())
        return found->second;
    TGlyph glyph;
    if (FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        const FT_Bitmap& bitmap = face_->glyph->bitmap;
        glyph.Width = static_cast<int>(bitmap.width);
        glyph.Height = static_cast<int>(bitmap.rows);
        glyph.Left = face_->glyph->bitmap_left;
        glyph.Top = face_->glyph->bitmap_top;
        glyph.Advance = static_cast<int>(face_->glyph->advance.x >> 6);
        glyph.Mask.resize(static_cast<size_t>(glyph.Width) * glyph.Height);
        for (int y = 0; y < glyph.Height; ++y) {
            const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
            for (int x = 0; x < glyph.Width; ++x) {
                bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                               ? (row[x >> 3] >> (7 - (x & 7))) & 1
                               : row[x] >= 128;
                glyph.Mask[static_cast<size_t>(y) * glyph.Width + x] = ink;
            }
        }
    }
    return glyphs_.emplace(code, std::move(glyph)).first->second;
}

int TFontFace::TextWidth(const std::u32string& text) {
    int width = 0;
    for (char32_t code : text)
        width += Glyph(code).Advance;
    return width;
}
