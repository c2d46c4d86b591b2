/*
 * Shows a text in a modal box that is measured, painted and run here. The constructor splits and
 * measures the text, so the box size is settled before ShowModal creates a window of that size.
 * Painting goes through canvases that obtain the window surface from GetDrawContext, except for
 * the icon, which writes pixels directly; both record what they touched in dirty_. During the
 * modal loop HandleEvent repaints or sets done_, and the loop's callback then presents whatever
 * became dirty.
 */
#include "MessageBox.h"

#include <algorithm>

#include "Application.h"
#include "StrUtils.h"

namespace {
constexpr int Margin = 16;
constexpr int IconGap = 14;
constexpr int MinWidth = 220;
constexpr int StopIconSize = 32;

// Starts with one empty line, so an empty text still yields one entry. "a\r\nb" gives "a" and "b",
// and a final line break adds an empty last line. Going byte by byte cannot cut a code page 950
// character, as its second byte is never a line break.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
    std::vector<AnsiString> lines(1);
    for (char c : text)
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    return lines;
}
}  // namespace

TMessageBox::TMessageBox(TApplication& application, const AnsiString& caption,
                         const AnsiString& text)
    : application_(application), caption_(caption), lines_(SplitLines(text)) {
    Layout();
}

TMessageBox::~TMessageBox() = default;

void TMessageBox::Layout() {
    TCanvas measure;
    for (const AnsiString& line : lines_)
        textWidth_ = std::max(textWidth_, measure.TextWidth(line));
    int lineHeight = measure.TextHeight("");
    int textHeight = static_cast<int>(lines_.size()) * lineHeight;
    int bodyHeight = std::max(StopIconSize, textHeight);
    // The widest of three needs wins. A text 100 wide needs 16 + 32 + 14 + 100 + 16 = 178, so the
    // box gets the minimum of 220; a text 200 wide makes it 278, unless the caption needs more.
    width_ = std::max({MinWidth, Margin + StopIconSize + IconGap + textWidth_ + Margin,
                       measure.TextWidth(caption_) + 2 * Margin});
    // With text no taller than the icon this is 20 + 16 + 32 + 16 + 23 + 12 = 119. The last 12 is
    // the gap under the button, which ButtonRect subtracts again; change both together.
    height_ = CaptionHeight + Margin + bodyHeight + Margin + ButtonHeight + 12;
}

TRect TMessageBox::IconRect() const {
    return Bounds(Margin, CaptionHeight + Margin, StopIconSize, StopIconSize);
}

TRect TMessageBox::ButtonRect() const {
    return Bounds((width_ - ButtonWidth) / 2, height_ - 12 - ButtonHeight, ButtonWidth,
                  ButtonHeight);
}

// Refuses while there is no surface, which is the case before ShowModal and after a resize that
// brought none. The clip follows the surface's real size, which can differ from the box's.
bool TMessageBox::GetDrawContext(TDrawContext& context) {
    if (!surface_.Pixels)
        return false;
    context.Surface = surface_;
    context.Origin = {0, 0};
    context.Clip = TRegion({0, 0, surface_.Width, surface_.Height});
    context.Dirty = &dirty_;
    return true;
}

void TMessageBox::Draw() {
    if (!surface_.Pixels)
        return;
    TCanvas canvas(this);
    // Face, frame and caption bar.
    canvas.Brush->Color = clBtnFace;
    canvas.FillRect({0, 0, width_, height_});
    canvas.Brush->Color = clBlack;
    canvas.FillRect({0, 0, width_, 1});
    canvas.FillRect({0, height_ - 1, width_, height_});
    canvas.FillRect({0, 0, 1, height_});
    canvas.FillRect({width_ - 1, 0, width_, height_});
    canvas.Brush->Color = clNavy;
    // Starts at 1 to keep the black frame visible, so the frame must be drawn first.
    canvas.FillRect({1, 1, width_ - 1, CaptionHeight});
    canvas.Brush->Style = bsClear;
    canvas.Font->Color = clWhite;
    canvas.TextOut(6, (CaptionHeight - canvas.TextHeight("")) / 2 + 1, caption_);

    DrawStopIcon(IconRect());
    canvas.Font->Color = clBlack;
    int lineHeight = canvas.TextHeight("");
    int textHeight = static_cast<int>(lines_.size()) * lineHeight;
    // Text shorter than the icon is centered beside it: 16 high starts 8 lower. For taller text
    // the difference is negative, and the clamp lets it start level with the icon's top.
    int top = CaptionHeight + Margin + std::max(0, (StopIconSize - textHeight) / 2);
    int left = Margin + StopIconSize + IconGap;
    for (size_t i = 0; i < lines_.size(); ++i)
        canvas.TextOut(left, top + static_cast<int>(i) * lineHeight, lines_[i]);
    DrawButton(false);
}

void TMessageBox::DrawStopIcon(const TRect& area) {
    // A red disc with a white cross.
    uint32_t red = 0xFF0000, white = 0xFFFFFF, dark = 0x800000;
    // The 32 pixels have offsets 0 to 31, so the center lies halfway between 15 and 16.
    double cx = area.Left + 15.5, cy = area.Top + 15.5;
    // Drawn straight on the surface, which a window manager may have made smaller than the box.
    const TRect part = area.Intersect({0, 0, surface_.Width, surface_.Height});
    for (int y = part.Top; y < part.Bottom; ++y)
        for (int x = part.Left; x < part.Right; ++x) {
            double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
            // Squared distances avoid a root. In row 15, offset 1 gives 14.5² + 0.5² = 210.5,
            // between 196 and 240.25, hence the dark rim; offset 2 gives 182.5 and is red.
            if (d2 > 15.5 * 15.5)
                continue;
            uint32_t color = d2 > 14.0 * 14.0 ? dark : red;
            // Absolute offsets fold the four quadrants into one, so a single test near the
            // diagonal draws both strokes of the cross.
            double ax = std::abs(dx), ay = std::abs(dy);
            if (std::abs(ax - ay) < 2.2 && ax < 8.5)
                color = white;
            surface_.Row(y)[x] = color;
        }
    // Direct pixel writes bypass the canvas, so the area has to be recorded by hand to be
    // presented.
    dirty_.Add(part);
}

// Repaints the button alone, so a click presents little more than its area. Pressing swaps the
// light and dark edges and moves the text one pixel right and down.
void TMessageBox::DrawButton(bool pressed) {
    TCanvas canvas(this);
    TRect r = ButtonRect();
    canvas.Brush->Color = clBtnFace;
    canvas.FillRect(r);
    TColor light = pressed ? clBlack : clWhite, shade = pressed ? clWhite : clBlack;
    canvas.Brush->Color = light;
    canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 1});
    canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
    canvas.Brush->Color = shade;
    canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
    canvas.Brush->Style = bsClear;
    canvas.Font->Color = clBlack;
    int shift = pressed ? 1 : 0;
    canvas.TextOut(r.Left + (r.Width() - canvas.TextWidth("OK")) / 2 + shift,
                   r.Top + (r.Height() - canvas.TextHeight("OK")) / 2 + shift, "OK");
}

void TMessageBox::ShowModal() {
    platform::WindowOptions options;
    options.Title = Cp950ToUtf8(caption_);
    options.Bounds = {0, 0, width_, height_};
    options.Dialog = true;
    options.Borderless = true;
    window_ = std::make_unique<TDesktopWindow>(application_.Platform(), options);
    application_.DecorateWindow(*window_);
    surface_ = window_->Surface();
    Draw();
    window_->Show();
    window_->Present({{0, 0, width_, height_}});
    // The whole box has just been presented; emptying the record keeps the first event from
    // presenting it again.
    dirty_.Take({0, 0, width_, height_});

    application_.RunModal(
        window_->Port(),
        [this](const platform::Event& event) {
            HandleEvent(event);
            if (!dirty_.IsEmpty())
                window_->Present(dirty_.Take({0, 0, width_, height_}));
        },
        [this] { return done_; });
    // The window goes before the session's end is posted, so the box is already off the screen
    // when that runs.
    window_.reset();
    if (quitRequested_) {
        // The session asked the program to end while the box was up: go on ending it.
        application_.Post([&app = application_] { app.EndSession(); });
    }
}

void TMessageBox::HandleEvent(const platform::Event& event) {
    using platform::EventType;
    switch (event.Type) {
        case EventType::KeyDown:
            if (event.Key == platform::Keys::Return || event.Key == platform::Keys::Escape ||
                event.Key == platform::Keys::Space)
                done_ = true;
            break;
        case EventType::MouseDown:
            if (event.MouseButton == platform::Button::Left &&
                ButtonRect().Contains(event.X, event.Y)) {
                buttonDown_ = true;
                DrawButton(true);
            }
            break;
        case EventType::MouseUp:
            // A release counts only after a press that began on the button. Letting go outside it
            // redraws the button raised and leaves the box open.
            if (buttonDown_) {
                buttonDown_ = false;
                DrawButton(false);
                if (ButtonRect().Contains(event.X, event.Y))
                    done_ = true;
            }
            break;
        case EventType::CloseRequest:
            done_ = true;
            break;
        case EventType::Quit:
            done_ = true;
            quitRequested_ = true;
            break;
        case EventType::Exposed:
            Draw();
            break;
        case EventType::Resized:
            // The old surface is the port's to free. Without a new one the box stays as the
            // screen shows it until a later resize brings one; a box about a failure has no
            // other box to show its own in.
            surface_ = {};
            // Rectangles recorded for the old surface are dropped, so the callback does not
            // present them.
            dirty_.Take({});
            try {
                surface_ = window_->Surface();
            } catch (const EOSError&) {
                // Leaves the switch with surface_ empty, which makes Draw return at once.
                break;
            }
            Draw();
            break;
        default:
            break;
    }
}
