/*
 * Turns color values into plain RGB and surface pixels, and color names into values. ColorToPixel
 * resolves system colors through ColorToRGB first, while IdentToColor hands them back unresolved.
 */
#include "Color.h"

#include <map>

TColor ColorToRGB(TColor color) {
    // The high bit of a system color makes the signed value negative, so the sign tells the two
    // kinds apart.
    if (color >= 0)
        return color & 0xFFFFFF;
    switch (static_cast<uint32_t>(color) & 0xFF) {
        case 0x02:
            return 0x800000;  // active caption
        case 0x05:
            return clWhite;  // window
        case 0x09:
            return clWhite;  // caption text
        case 0x0F:
            return clSilver;  // button face
        case 0x10:
            return clGray;  // button shadow
        default:
            return clBlack;  // window text, button text and the rest
    }
}

uint32_t ColorToPixel(TColor color) {
    uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
    // Red and blue trade places while green stays: clNavy, 0x800000, becomes the pixel 0x000080.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

bool IdentToColor(const AnsiString& ident, TColor& color) {
    static const std::map<AnsiString, TColor> names = {
        {"clBlack", clBlack},     {"clMaroon", clMaroon},   {"clGreen", clGreen},
        {"clOlive", clOlive},     {"clNavy", clNavy},       {"clPurple", clPurple},
        {"clTeal", clTeal},       {"clGray", clGray},       {"clSilver", clSilver},
        {"clRed", clRed},         {"clLime", clLime},       {"clYellow", clYellow},
        {"clBlue", clBlue},       {"clFuchsia", clFuchsia}, {"clAqua", clAqua},
        {"clWhite", clWhite},     {"clWindow", clWindow},   {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText}, {"clBtnShadow", clBtnShadow},
    };
    auto found = names.find(ident);
    // An unknown name leaves `color` as the caller set it.
    if (found == names.end())
        return false;
    color = found->second;
    return true;
}
