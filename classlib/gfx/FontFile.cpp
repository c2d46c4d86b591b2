#include "FontFile.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FontFace.h"

namespace {

struct FontLocation {
    std::string Path;
    int Index = 0;
};

// Where Debian's fonts-arphic-uming puts the face, and its place in that collection. Read
// from there the font needs no fontconfig, whose start-up parses its whole configuration
// (tens of milliseconds) before it answers; the face's name is checked as it opens, and the
// collection searched for it if the package ever orders its faces otherwise. Anywhere else
// fontconfig names the file.
constexpr const char* PackagedFontPath = "/usr/share/fonts/truetype/arphic/uming.ttc";
constexpr int PackagedFaceIndex = 2;

FontLocation LocateFont() {
    static const FontLocation found = [] {
        if (access(PackagedFontPath, R_OK) == 0)
            return FontLocation{PackagedFontPath, PackagedFaceIndex};
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(TFontFace::FamilyName));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
        FcFontSet* fonts = FcFontList(config, pattern, objects);
        FontLocation file;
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

void TFontFile::CheckInstalled() {
    LocateFont();
}

std::string TFontFile::Describe() {
    return LocateFont().Path;
}

// The file is read through a stream of our own rather than mapped whole: the face touches
// scattered bytes of a large file, and mapped they would stay resident by the page.
int TFontFile::Open(FT_StreamRec_& stream) {
    const FontLocation file = LocateFont();
    int fd = open(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0)
            close(fd);
        throw EFontNotFound("The font file " + file.Path + " cannot be read.");
    }
    stream.descriptor.value = fd;
    stream.size = static_cast<unsigned long>(info.st_size);
    stream.read = ReadFontFile;
    stream.close = CloseFontFile;
    return file.Index;
}
