// Where the bytes of the saver's font come from: the file that holds the face
// TFontFace::FamilyName, opened as a FreeType stream. On Linux fontconfig names the file and
// it is read with pread; on Windows GDI finds the installed font by its face name and hands
// out the file's bytes (GetFontData), so the same strikes draw the same pixels everywhere.
#pragma once

#include <string>

struct FT_StreamRec_;

class TFontFile {
public:
    // Throws EFontNotFound, with a text that says what to install, when the font is missing.
    static void CheckInstalled();
    // Opens the font for reading through `stream` (read and close set, size filled in).
    // Returns the index of the face in the file, or -1 when the caller must look for the
    // face named FamilyName among the file's faces (the caller checks the name of the face
    // at the index too). Throws EFontNotFound.
    static int Open(FT_StreamRec_& stream);
    // The font's name for messages: its path, or its face name.
    static std::string Describe();
};
