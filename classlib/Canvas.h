// A drawing surface of a control: lines, rectangles and text in the control's coordinates,
// clipped to what the control may touch. Outside a paint event a canvas draws straight onto
// the window's pixels, and asks its host where that is at each call, so it follows a window
// that has fetched a new surface; inside one it is also clipped to the area being painted,
// and asks once, when the paint begins.
#pragma once

#include <string>

#include "Brush.h"
#include "Component.h"
#include "Font.h"
#include "Pen.h"
#include "Platform.h"
#include "gfx/DirtyRects.h"
#include "gfx/Region.h"
#include "gfx/Stretch.h"

class TGraphic;

struct TDrawContext {
    platform::PixelBuffer Surface;
    TPoint Origin;  // where the canvas's (0, 0) lies on the surface
    TRegion Clip;   // surface coordinates, inside the surface
    TDirtyRects* Dirty = nullptr;
};

// Whoever owns a canvas tells it where it may draw right now.
class TCanvasHost {
public:
    virtual ~TCanvasHost() = default;
    // False when there is nowhere to draw (no window yet, or hidden).
    virtual bool GetDrawContext(TDrawContext& context) = 0;
};

class TCanvas : public TObject {
public:
    explicit TCanvas(TCanvasHost* host = nullptr);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen* const Pen;
    TBrush* const Brush;
    TFont* const Font;
    TPoint PenPos;

    void MoveTo(int x, int y);
    // A line from the pen position up to, not including, (x, y).
    void LineTo(int x, int y);
    void FillRect(const TRect& rect);
    // One line of code page 950 text with its top-left corner at (x, y).
    void TextOut(int x, int y, const AnsiString& text);
    // The same for text already decoded to code points.
    void TextOut(int x, int y, const std::u32string& codes);
    // The whole of `graphic` scaled to fill `rect`.
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // The whole of `image` scaled to fill `rect`, nearest sample, no blending.
    void StretchBlt(const TRect& rect, const TBgrImage& image);
    int TextWidth(const AnsiString& text) const;
    int TextWidth(const std::u32string& codes) const;
    int TextHeight(const AnsiString& text) const;

    // Begins a paint: the canvas takes its drawing context from its host now and keeps it,
    // limited to `area` (surface coordinates), until the paint ends. Null ends it.
    void SetPaintArea(const TRegion* area);

private:
    // Where to draw: the paint's context, or `scratch` filled in afresh; null when there is
    // nowhere to draw.
    const TDrawContext* Begin(TDrawContext& scratch) const;
    void DrawLine(const TDrawContext& context, TPoint from, TPoint to);

    TCanvasHost* host_;
    // Held in place, not on the heap: a window makes a canvas for each paint.
    TPen pen_;
    TBrush brush_;
    TFont font_;
    bool painting_ = false;
    // Held for the canvas's life: its rectangles keep their room from one paint to the next.
    TDrawContext paintContext_;
};
