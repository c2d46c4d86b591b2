/*
 * Splits a caption into decoded lines, measures them and draws them one line height apart. LayOut
 * fills lines_ and textWidth_, which AdjustBounds turns into a size and Paint reads, so LayOut
 * must run first. While a form stream is loading, measuring and resizing wait for Loaded.
 */
#include "Label.h"

#include <algorithm>

#include "StrUtils.h"
#include "gfx/FontFace.h"

namespace {
// With ShowAccelChar, "&&" shows one '&' and a single '&' marks the next character.
AnsiString StripAccelChars(const AnsiString& text) {
    // "&File" gives "File" and "A&&B" gives "A&B"; a '&' at the very end has nothing to mark and
    // is kept.
    AnsiString shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}
}  // namespace

__fastcall TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    LayOut();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::Changed() {
    LayOut();
    AdjustBounds();
    Invalidate();
}

void TLabel::Loaded() {
    TGraphicControl::Loaded();
    LayOut();
    AdjustBounds();
}

void TLabel::LayOut() {
    AnsiString text = showAccelChar_ ? StripAccelChars(Caption) : AnsiString(Caption);
    // Starting with one empty line keeps an empty caption one line high.
    lines_.assign(1, {});
    std::u32string codes = Cp950ToUnicode(text);
    for (char32_t code : codes)
        if (code == U'\n')
            lines_.emplace_back();
        else if (code != U'\r')
            lines_.back() += code;
    // "a\n" splits into "a" and an empty line, which is dropped here. The size test keeps at least
    // one line.
    if (lines_.size() > 1 && lines_.back().empty())
        lines_.pop_back();
    if (IsLoading())
        return;  // the font may still change; Loaded measures again
    const TFontFace& face = DrawingFont().Face();
    textWidth_ = 0;
    for (const std::u32string& line : lines_)
        textWidth_ = std::max(textWidth_, face.TextWidth(line));
}

void TLabel::AdjustBounds() {
    if (!autoSize_ || IsLoading())
        return;
    // textWidth_ comes from the last LayOut, so a changed caption or font must be laid out before
    // this runs.
    int height = static_cast<int>(lines_.size()) * DrawingFont().Face().LineHeight();
    SetBounds(Left, Top, textWidth_, height);
}

void TLabel::Paint() {
    if (!transparent_) {
        Canvas->Brush->Color = Color;
        Canvas->Brush->Style = bsSolid;
        Canvas->FillRect(ClientRect());
    }
    Canvas->Font->Assign(DrawingFont());
    // The background is already filled or meant to show through, so the text is drawn with a clear
    // brush.
    Canvas->Brush->Style = bsClear;
    int lineHeight = Canvas->Font->Face().LineHeight();
    for (size_t i = 0; i < lines_.size(); ++i)
        Canvas->TextOut(0, static_cast<int>(i) * lineHeight, lines_[i]);
}

void TLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap)
        throw EReadError(Msg::InvalidPropertyValue);
}

const TTypeInfo& TLabel::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"AutoSize", tkBoolean, Field<&TLabel::autoSize_>},
        {"Transparent", tkBoolean, Field<&TLabel::transparent_>},
        {"ShowAccelChar", tkBoolean, Field<&TLabel::showAccelChar_>},
        {"WordWrap", tkBoolean, Setter<&TLabel::SetWordWrap>},
    };
    static constexpr TTypeInfo type(properties, &TGraphicControl::StaticTypeInfo);
    return type;
}
