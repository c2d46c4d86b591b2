#include "FontFile.h"

#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cwchar>
#include <mutex>

#include "FontFace.h"

namespace {

// GetFontData's name for the whole file of a font collection, rather than one face's tables.
constexpr DWORD CollectionTag = 0x66637474;  // 'ttcf', byte-swapped as GDI wants it

std::wstring FamilyNameW() {
    const std::string name = TFontFace::FamilyName;
    return std::wstring(name.begin(), name.end());  // the face name is ASCII
}

// A memory DC with the font selected: GetFontData reads the file of the font selected.
struct FontDc {
    HDC Dc = nullptr;
    HFONT Font = nullptr;
    HGDIOBJ OldFont = nullptr;
    DWORD Table = 0;  // the tag that reads the whole file
    std::mutex Lock;  // a DC must not serve two threads at once

    ~FontDc() {
        if (Dc && OldFont)
            SelectObject(Dc, OldFont);
        if (Font)
            DeleteObject(Font);
        if (Dc)
            DeleteDC(Dc);
    }
};

std::string NotInstalled() {
    return std::string("The font \"") + TFontFace::FamilyName +
           "\" is not installed (the AR PL UMing fonts, uming.ttc, in the Fonts folder).";
}

// Selects the font; false when the system gave another face instead, as GDI does for a name
// it does not know.
bool SelectFont(FontDc& font) {
    font.Dc = CreateCompatibleDC(nullptr);
    if (!font.Dc)
        return false;
    LOGFONTW wanted{};
    wanted.lfHeight = -11;
    wanted.lfCharSet = DEFAULT_CHARSET;
    const std::wstring family = FamilyNameW();
    wcsncpy(wanted.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    font.Font = CreateFontIndirectW(&wanted);
    if (!font.Font)
        return false;
    font.OldFont = SelectObject(font.Dc, font.Font);
    wchar_t chosen[LF_FACESIZE] = L"";
    GetTextFaceW(font.Dc, LF_FACESIZE, chosen);
    return _wcsicmp(chosen, family.c_str()) == 0;
}

unsigned long ReadFontData(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    auto font = static_cast<FontDc*>(stream->descriptor.pointer);
    std::lock_guard<std::mutex> guard(font->Lock);
    const DWORD done = GetFontData(font->Dc, font->Table, static_cast<DWORD>(offset), buffer,
                                   static_cast<DWORD>(count));
    return done == GDI_ERROR ? 0 : done;
}

void CloseFontData(FT_Stream stream) {
    delete static_cast<FontDc*>(stream->descriptor.pointer);
    stream->descriptor.pointer = nullptr;
}

}  // namespace

void TFontFile::CheckInstalled() {
    FontDc font;
    if (!SelectFont(font))
        throw EFontNotFound(NotInstalled());
}

std::string TFontFile::Describe() {
    return std::string("of \"") + TFontFace::FamilyName + "\"";
}

int TFontFile::Open(FT_StreamRec_& stream) {
    auto font = new FontDc;
    if (!SelectFont(*font)) {
        delete font;
        throw EFontNotFound(NotInstalled());
    }
    // A collection (uming.ttc holds four faces) is read whole; the face is then found by
    // its name. A single font's file is what the face's own tables are.
    DWORD size = GetFontData(font->Dc, CollectionTag, 0, nullptr, 0);
    font->Table = CollectionTag;
    if (size == GDI_ERROR || size == 0) {
        font->Table = 0;
        size = GetFontData(font->Dc, 0, 0, nullptr, 0);
    }
    if (size == GDI_ERROR || size == 0) {
        delete font;
        throw EFontNotFound("The font file " + Describe() + " cannot be read.");
    }
    stream.descriptor.pointer = font;
    stream.size = size;
    stream.read = ReadFontData;
    stream.close = CloseFontData;
    return font->Table == CollectionTag ? -1 : 0;
}
