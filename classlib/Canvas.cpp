/*
 * Draws lines, filled rectangles, text and stretched pictures onto a pixel surface. Each drawing
 * call gets its context from Begin, shifts its coordinates by the context's origin, draws only
 * inside the clip rectangles and reports the touched area to Dirty. During a paint that context is
 * the one SetPaintArea stored; otherwise the host supplies a new one for the call. Solid text
 * first goes through FillRect for its background, and pictures come back through StretchBlt.
 */
#include "Canvas.h"

#include <cstdlib>

#include "Graphic.h"
#include "StrUtils.h"
#include "gfx/FontFace.h"
#include "gfx/Raster.h"

namespace {

// Calls `draw(part)` for each piece of `target` (surface coordinates) inside the clip and
// marks those pieces to be presented.
template <class TDraw>
void DrawClipped(const TDrawContext& context, const TRect& target, const TDraw& draw) {
    for (const TRect& clip : context.Clip.Rects()) {
        TRect part = target.Intersect(clip);
        if (part.IsEmpty())
            continue;
        draw(part);
        context.Dirty->Add(part);
    }
}

}  // namespace

// Pen, Brush and Font point at members of this same object, so a copied canvas would point into
// its source; hence copying is deleted.
TCanvas::TCanvas(TCanvasHost* host) : Pen(&pen_), Brush(&brush_), Font(&font_), host_(host) {}

void TCanvas::SetPaintArea(const TRegion* area) {
    painting_ = area != nullptr;
    if (!painting_)
        return;
    // When the host has nowhere to draw, painting_ stays true with an empty clip: Begin then
    // returns null for the whole paint, and the clip of an earlier paint cannot be reused.
    if (host_ && host_->GetDrawContext(paintContext_))
        paintContext_.Clip = paintContext_.Clip.Intersect(*area);
    else
        paintContext_.Clip.Clear();
}

// The result may point into `scratch`, so callers keep that alive while they draw. An empty clip
// also gives null, which leaves callers a single test.
const TDrawContext* TCanvas::Begin(TDrawContext& scratch) const {
    const TDrawContext* context = &paintContext_;
    if (!painting_) {
        if (!host_ || !host_->GetDrawContext(scratch))
            return nullptr;
        context = &scratch;
    }
    return context->Clip.IsEmpty() ? nullptr : context;
}

void TCanvas::MoveTo(int x, int y) {
    PenPos = {x, y};
}

void TCanvas::LineTo(int x, int y) {
    TPoint from = PenPos;
    // The pen moves even when nothing can be drawn, so the next LineTo still starts from the right
    // point.
    PenPos = {x, y};
    TDrawContext scratch;
    if (const TDrawContext* context = Begin(scratch))
        DrawLine(*context, from, {x, y});
}

void TCanvas::DrawLine(const TDrawContext& context, TPoint from, TPoint to) {
    uint32_t color = ColorToPixel(Pen->Color);
    TRasterMode mode = Pen->Mode == pmNotXor ? TRasterMode::NotXor : TRasterMode::Copy;
    int x0 = from.X + context.Origin.X, y0 = from.Y + context.Origin.Y;
    int x1 = to.X + context.Origin.X, y1 = to.Y + context.Origin.Y;
    if (x0 == x1 && y0 == y1)
        return;
    // The end point stays out in both directions: from x 5 to x 2 the rectangle spans 3 to 6,
    // covering pixels 3, 4 and 5.
    if (y0 == y1 || x0 == x1) {
        // Straight lines as one-pixel rectangles: the common case, and a fast one.
        TRect line =
            y0 == y1 ? (x0 < x1 ? TRect{x0, y0, x1, y0 + 1} : TRect{x1 + 1, y0, x0 + 1, y0 + 1})
                     : (y0 < y1 ? TRect{x0, y0, x0 + 1, y1} : TRect{x0, y1 + 1, x0 + 1, y0 + 1});
        DrawClipped(context, line,
                    [&](const TRect& part) { ApplyRect(context.Surface, part, color, mode); });
        return;
    }
    // Any other slope: Bresenham's walk, the end point left out.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // From (0, 0) to (3, 1) the error starts at 3 - 1 = 2 and the walk draws (0, 0), (1, 0) and
    // (2, 1). Both tests below use the same doubled error, so one step can move in x and y
    // together.
    int error = dx + dy;
    TRect touched;
    for (int x = x0, y = y0; x != x1 || y != y1;) {
        for (const TRect& clip : context.Clip.Rects())
            if (clip.Contains(x, y)) {
                ApplyPixel(context.Surface, x, y, color, mode);
                touched = touched.Union({x, y, x + 1, y + 1});
                // One pixel is applied once at most: in NotXor mode a second application would
                // undo the first.
                break;
            }
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    context.Dirty->Add(touched);
}

void TCanvas::FillRect(const TRect& rect) {
    TDrawContext scratch;
    const TDrawContext* drawn = Begin(scratch);
    if (!drawn)
        return;
    const TDrawContext& context = *drawn;
    uint32_t color = ColorToPixel(Brush->Color);
    TRect target = rect.Offset(context.Origin.X, context.Origin.Y);
    // The color is already resolved here, so a system color that comes out black also takes the
    // path below.
    if (color != 0) {
        DrawClipped(context, target,
                    [&](const TRect& part) { ::FillRect(context.Surface, part, color); });
        return;
    }
    // Black where the surface is known to be black already changes nothing.
    for (const TRect& clip : context.Clip.Rects())
        for (const TRect& part : context.Dirty->AddBlackFill(target.Intersect(clip)))
            ::FillRect(context.Surface, part, color);
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
    TextOut(x, y, Cp950ToUnicode(text));
}

void TCanvas::TextOut(int x, int y, const std::u32string& codes) {
    const TFontFace& face = Font->Face();
    // The background must go down before the glyphs, or it would cover them. FillRect adds the
    // origin itself, so it gets canvas coordinates.
    if (Brush->Style == bsSolid)
        FillRect(Bounds(x, y, face.TextWidth(codes), face.LineHeight()));
    TDrawContext scratch;
    const TDrawContext* drawn = Begin(scratch);
    if (!drawn)
        return;
    const TDrawContext& context = *drawn;
    uint32_t color = ColorToPixel(Font->Color);
    int penX = x + context.Origin.X;
    // Glyph tops are measured upward from the baseline: with y 10, origin 0 and ascent 12 the
    // baseline is 22, and a glyph whose Top is 9 starts at row 13.
    int baseline = y + context.Origin.Y + face.Ascent();
    for (char32_t code : codes) {
        const TGlyph glyph = face.Glyph(code);
        for (const TRect& clip : context.Clip.Rects())
            DrawBits(context.Surface, clip, penX + glyph.Left, baseline - glyph.Top, glyph.Width,
                     glyph.Height, glyph.Bits, color);
        // The pen advances for clipped glyphs too, which keeps later ones in place and makes penX
        // the right edge of the extent below.
        penX += glyph.Advance;
    }
    TRect extent = {x + context.Origin.X, y + context.Origin.Y, penX,
                    y + context.Origin.Y + face.LineHeight()};
    for (const TRect& clip : context.Clip.Rects())
        context.Dirty->Add(extent.Intersect(clip));
}

int TCanvas::TextWidth(const AnsiString& text) const {
    return Font->Face().TextWidth(Cp950ToUnicode(text));
}

int TCanvas::TextWidth(const std::u32string& codes) const {
    return Font->Face().TextWidth(codes);
}

int TCanvas::TextHeight(const AnsiString&) const {
    return Font->Face().LineHeight();
}

// The graphic picks the drawing call for its own kind; a TBitmap calls back into StretchBlt with
// its pixels.
void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic)
        graphic->Draw(this, rect);
}

void TCanvas::StretchBlt(const TRect& rect, const TBgrImage& image) {
    if (image.Width <= 0 || image.Height <= 0)
        return;
    TDrawContext scratch;
    const TDrawContext* drawn = Begin(scratch);
    if (!drawn)
        return;
    const TDrawContext& context = *drawn;
    TRect dest = rect.Offset(context.Origin.X, context.Origin.Y);
    // The full destination goes along with each part, so the scale comes from the whole picture
    // and not from the clipped piece.
    DrawClipped(context, dest,
                [&](const TRect& part) { StretchBgr(context.Surface, part, dest, image); });
}
