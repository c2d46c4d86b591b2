// Controls on a form: stacking, invalidation and presenting, the panel and the label,
// mouse routing and the pointer's shape.
#include <gtest/gtest.h>

#include <string>

#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "support/AppFixture.h"

namespace {

// Surface pixels read back as 0xRRGGBB, while a TColor keeps red in its lowest byte. These three
// values read the same either way round; a color such as red does not, so clRed is looked for as
// 0xFF0000.
constexpr uint32_t Black = 0x000000, Lime = 0x00FF00, Silver = 0xC0C0C0;

class ControlsTest : public AppFixture {};

// Pixels of the given color inside a rectangle of the surface.
int CountColor(platform::HeadlessWindow& window, const TRect& r, uint32_t color) {
    // Right and Bottom are exclusive, so over a whole control the count can be compared with
    // Area() directly. Each match adds 1, as the comparison is a bool.
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            count += window.SurfacePixel(x, y) == color;
    return count;
}

// The form is both owner, which frees the label, and parent, which shows it. No size is passed,
// because the label takes its size from its caption.
TLabel* AddLabel(TForm* form, int left, int top, const AnsiString& caption, TColor color) {
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->Font->Color = color;
    label->Caption = caption;
    label->Left = left;
    label->Top = top;
    return label;
}

TEST_F(ControlsTest, LabelSizesItselfToItsLines) {
    TForm* form = ShowBlackForm();
    struct Case {
        const char* Caption;
        int Width, Height;
    };
    // The font gives 6 pixels a character and 13 a line, and the widest line sets the width:
    // "ab\ncdef" is 4 * 6 = 24 by 2 * 13 = 26. An empty caption has no width but keeps the height
    // of one line.
    const Case cases[] = {
        {"ab", 12, 13},
        {"ab\ncdef", 24, 26},
        {"ab\ncdef\n", 24, 26},  // a final line break adds no line
        {"ab\n\n", 12, 26},
        {"", 0, 13},
        {"\xAE\x79\xBC\xD0", 24, 13},
    };
    // One label serves every case, so each new caption has to shrink it as well as grow it.
    TLabel* label = AddLabel(form, 0, 0, "", clLime);
    for (const Case& c : cases) {
        label->Caption = c.Caption;
        EXPECT_EQ(label->Width, c.Width) << c.Caption;
        EXPECT_EQ(label->Height, c.Height) << c.Caption;
    }
    // 23 lines at 13 pixels make 299; counting the final break as a line would give 312.
    AnsiString lines;
    for (int i = 0; i < 23; ++i)
        lines += "line\n";
    label->Caption = lines;
    EXPECT_EQ(label->Height, 299);
}

// The background of a black form is left alone by repaints that find it black already;
// an exposure still brings every pixel back, black included.
TEST_F(ControlsTest, AnExposureBringsBackTheWholeWindow) {
    TForm* form = ShowBlackForm();
    AddLabel(form, 100, 100, "OK", clLime);
    Settle();
    // The first painting is already settled here, so what is recorded from now on comes from the
    // Refresh alone.
    Window().ClearPresents();
    form->Refresh();
    Settle();
    for (const std::vector<TRect>& present : Window().Presents())
        for (const TRect& r : present)
            EXPECT_LT(r.Area(), 640 * 480 / 4) << "a repaint presented unchanged black";

    // A color that nothing on this form is drawn in: a screen pixel that is not presented again
    // keeps it and shows up as a difference from the surface.
    constexpr uint32_t Lost = 0x123456;
    Window().LoseScreen(Lost);
    platform::Event exposed{platform::EventType::Exposed};
    exposed.Target = &Window();
    desktop.Post(exposed);
    Settle();
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differ += Window().ScreenPixel(x, y) != Window().SurfacePixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(Window().ScreenPixel(600, 400), 0u);
    // Equal screen and surface would also be found if both had gone black, so the label's own
    // pixels are looked for too.
    EXPECT_GT(CountColor(Window(), {100, 100, 140, 120}, Lime), 5);
}

// A many-line label rising over a black form, as a scrolling message does, leaves the black
// around it known: a repaint of the whole form afterwards writes and presents what the label
// covers, not the black of the whole window, and the screen still ends up right.
TEST_F(ControlsTest, ARisingManyLineLabelLeavesTheBlackAroundItKnown) {
    TForm* form = ShowBlackForm();
    AnsiString lines;
    for (int i = 0; i < 23; ++i)
        lines += "line " + std::to_string(i) + "\n";
    TLabel* label = AddLabel(form, 300, 200, lines, clLime);
    Settle();
    // Taken before the label moves, because the bound below needs the place it started from as
    // well as the place it ends.
    const TRect started = label->BoundsRect();
    for (int tick = 0; tick < 12; ++tick) {
        // Settling after each step has every position painted by itself; otherwise the twelve
        // moves could run together into a single jump of 36 pixels, from 200 to 164.
        label->Top = label->Top - 3;
        Settle();
    }
    Window().ClearPresents();
    form->Refresh();
    Settle();
    long long presented = 0;
    for (const std::vector<TRect>& present : Window().Presents())
        for (const TRect& r : present)
            presented += r.Area();
    const TRect crossed = label->BoundsRect().Union(started);
    EXPECT_LE(presented, crossed.Area()) << "a repaint presented unchanged black";
    // Lime is counted only inside the label but black everywhere, so a lime trail left outside the
    // label would make the sum fall short of the window's pixels.
    EXPECT_EQ(CountColor(Window(), {0, 0, 640, 480}, Black) +
                  CountColor(Window(), label->BoundsRect(), Lime),
              640 * 480);
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differ += Window().ScreenPixel(x, y) != Window().SurfacePixel(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(ControlsTest, LabelIsOpaqueAndMovingItRepaintsOnlyItsOldAndNewPlace) {
    TForm* form = ShowBlackForm();
    form->Color = clWhite;  // so the label's black cell shows
    form->Refresh();
    TLabel* label = AddLabel(form, 100, 100, "OK\nOK", clLime);
    label->Color = clBlack;
    Settle();
    TRect cell = label->BoundsRect();
    EXPECT_GT(CountColor(Window(), cell, Lime), 10);
    // Lime and black together fill the cell, so none of the form's white shows through between the
    // letters.
    EXPECT_EQ(CountColor(Window(), cell, Lime) + CountColor(Window(), cell, Black), cell.Area());

    Window().ClearPresents();
    label->Top = 97;
    Settle();
    // The label is 12 by 26, so its old place ends at row 126 and its new one starts at row 97.
    // Both must arrive in one present, as the single joined rectangle from 97 to 126. The size is
    // asserted first because the next line indexes the list.
    ASSERT_EQ(Window().Presents().size(), 1u);
    EXPECT_EQ(Window().Presents()[0], (std::vector<TRect>{{100, 97, 112, 126}}));
    // Row 125 is the last of the old place; the new one ends before row 123.
    EXPECT_EQ(Window().SurfacePixel(105, 125), 0xFFFFFF);  // the old bottom row is background again
    EXPECT_EQ(Window().ScreenPixel(105, 125), 0xFFFFFF);
}

TEST_F(ControlsTest, LaterControlsCoverEarlierOnesAndHiddenOnesAreSkipped) {
    TForm* form = ShowBlackForm();
    // Both labels have the same caption and position, so the cell of one is the cell of the other
    // and only the color tells which is on top.
    TLabel* below = AddLabel(form, 10, 10, "\xAE\x79\xAE\x79", clLime);
    TLabel* above = AddLabel(form, 10, 10, "\xAE\x79\xAE\x79", clRed);
    Settle();
    TRect cell = below->BoundsRect();
    EXPECT_EQ(CountColor(Window(), cell, Lime), 0);
    EXPECT_GT(CountColor(Window(), cell, 0xFF0000), 10);
    // Hiding the upper label must also repaint the place it covered, or its red would stay there.
    above->Visible = false;
    Settle();
    EXPECT_GT(CountColor(Window(), cell, Lime), 10);
    EXPECT_EQ(CountColor(Window(), cell, 0xFF0000), 0);
}

TEST_F(ControlsTest, PanelIsAChildWindowThatCanvasDrawingNeverTouches) {
    TForm* form = ShowBlackForm();
    auto* box = new TPaintBox(form);
    box->SetParent(form);
    // The paint box spans the whole form, so the panel lies entirely over it and the line drawn
    // further down has to cross the panel.
    box->SetBounds(0, 0, 640, 480);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->BevelOuter = bvNone;
    panel->Font->Color = clSilver;
    panel->Color = clBlack;
    panel->SetBounds(100, 455, 449, 25);
    panel->Caption = "OK";
    Settle();
    // The caption is centered: 12 pixels of text in 449, 13 in 25.
    TRect text = Bounds(100 + (449 - 12) / 2, 455 + (25 - 13) / 2, 12, 13);
    EXPECT_GT(CountColor(Window(), text, Silver), 10);
    EXPECT_EQ(CountColor(Window(), panel->BoundsRect(), Silver),
              CountColor(Window(), text, Silver));

    box->Canvas->Pen->Color = clWhite;
    box->Canvas->MoveTo(0, 470);
    box->Canvas->LineTo(640, 470);
    // The panel takes columns 100 to 548. Columns 99 and 549 are its nearest neighbors and must
    // get the line, while its own first and last columns must not.
    for (int x : {0, 99, 549, 639})
        EXPECT_EQ(Pixel(x, 470), 0xFFFFFFu) << x;
    for (int x : {100, 300, 548})
        EXPECT_NE(Pixel(x, 470), 0xFFFFFFu) << x;

    // A new caption repaints the panel alone.
    Settle();
    // The line just drawn is settled first, so that its present is not taken for one caused by the
    // caption.
    Window().ClearPresents();
    panel->Caption = "OK OK";
    Settle();
    ASSERT_EQ(Window().Presents().size(), 1u);
    // A rectangle that equals its own intersection with the panel lies wholly inside it.
    for (const TRect& r : Window().Presents()[0])
        EXPECT_EQ(r.Intersect(panel->BoundsRect()), r);
}

TEST_F(ControlsTest, LinesLeaveOutTheirEndPointAndNotXorInverts) {
    TForm* form = ShowBlackForm();
    auto* box = new TPaintBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 100, 100);
    // As a TColor this is red 0x50, green 0xBB, blue 0x0F. Over black the mode leaves the inverse
    // of each: 0xAF, 0x44, 0xF0.
    box->Canvas->Pen->Color = static_cast<TColor>(0x0FBB50);
    box->Canvas->Pen->Mode = pmNotXor;
    box->Canvas->MoveTo(0, 5);
    box->Canvas->LineTo(20, 5);
    // Canvas coordinates start at the paint box's corner, so its point 0, 5 is the form's pixel
    // 10, 15.
    EXPECT_EQ(Pixel(10, 15), 0xAF44F0u);  // black under NOT(pen XOR destination)
    EXPECT_EQ(Pixel(29, 15), 0xAF44F0u);
    EXPECT_EQ(Pixel(30, 15), Black);  // the end point is not drawn
    // Drawing over the same pixels again with the same pen turns them back to black. Because the
    // end point is left out, the way back misses column 0, which stays lit, and lights column 20,
    // which the first line had skipped.
    box->Canvas->MoveTo(20, 5);
    box->Canvas->LineTo(0, 5);  // backwards: covers 20 down to 1
    EXPECT_EQ(Pixel(10, 15), 0xAF44F0u);
    EXPECT_EQ(Pixel(11, 15), Black);
    EXPECT_EQ(Pixel(30, 15), 0xAF44F0u);
    box->Canvas->MoveTo(0, 0);
    box->Canvas->LineTo(500, 0);  // clipped to the paint box
    // The box is 100 wide from column 10, so 109 is the last column the line may reach.
    EXPECT_EQ(Pixel(109, 10), 0xAF44F0u);
    EXPECT_EQ(Pixel(110, 10), Black);
}

class RoutingTest : public ControlsTest {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, which has to be called by hand and before the
        // form is made.
        ControlsTest::SetUp();
        form = ShowBlackForm();
        form->Cursor = crCross;
        // Handlers write to one log in order of arrival. The label and the panel get none, so
        // input they take leaves no entry, and a wrongly routed press shows up as an extra one.
        form->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
            log.push_back("form down " + std::to_string(x) + "," + std::to_string(y));
        };
        label = AddLabel(form, 300, 300, "label", clLime);
        box = new TPaintBox(form);
        box->SetParent(form);
        box->SetBounds(0, 0, 217, 169);
        box->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
            log.push_back("box down " + std::to_string(b) + " " + std::to_string(x) + "," +
                          std::to_string(y));
        };
        box->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
            log.push_back("box move " + std::to_string(x) + "," + std::to_string(y));
        };
        // The panel covers columns 100 to 199 and rows 150 to 174, partly over the paint box,
        // whose last row is 168.
        panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(100, 150, 100, 25);
        Settle();
    }
    void Send(platform::EventType type, int x, int y,
              platform::Button button = platform::Button::Left) {
        // Positions are the window's own. Settling before returning means the handlers have run
        // when the caller reads the log or the cursor.
        desktop.Post(platform::MouseEvent(type, x, y, button, 0, &Window()));
        Settle();
    }

    TForm* form = nullptr;
    TLabel* label = nullptr;
    TPaintBox* box = nullptr;
    TPanel* panel = nullptr;
    std::vector<std::string> log;
};

TEST_F(RoutingTest, InputGoesToThePanelTheTopmostControlOrTheWindow) {
    using platform::EventType;
    Send(EventType::MouseDown, 5, 6, platform::Button::Right);  // paint box
    Send(EventType::MouseUp, 5, 6, platform::Button::Right);
    Send(EventType::MouseDown, 110, 160);  // panel over the paint box
    Send(EventType::MouseUp, 110, 160);
    // The press ends at the label: it is not passed on to the form, whose own handler would have
    // logged it.
    Send(EventType::MouseDown, 305, 305);  // label: no handler
    Send(EventType::MouseUp, 305, 305);
    Send(EventType::MouseDown, 600, 400, platform::Button::Middle);  // bare window
    Send(EventType::MouseUp, 600, 400, platform::Button::Middle);
    Send(EventType::MouseMove, 216, 168);  // paint box's last pixel
    // This move falls on the bare form, which has no move handler, so the log must not grow.
    Send(EventType::MouseMove, 217, 168);  // just outside it
    EXPECT_EQ(
        log, (std::vector<std::string>{"box down 1 5,6", "form down 600,400", "box move 216,168"}));
}

TEST_F(RoutingTest, AGrownPaintBoxTakesEveryPressOutsideThePanel) {
    // The box was added after the label and now covers it, so the press at 305, 305 goes to the
    // box. The panel keeps its presses even though the box lies under all of it.
    box->SetBounds(0, 0, 640, 480);
    for (auto [x, y] : {std::pair{305, 305}, {600, 400}, {639, 479}}) {
        Send(platform::EventType::MouseDown, x, y);
        Send(platform::EventType::MouseUp, x, y);
    }
    Send(platform::EventType::MouseDown, 150, 160);
    EXPECT_EQ(log, (std::vector<std::string>{"box down 0 305,305", "box down 0 600,400",
                                             "box down 0 639,479"}));
}

TEST_F(RoutingTest, ThePointerIsACrossOverTheWindowAndAnArrowOverThePanel) {
    Send(platform::EventType::MouseMove, 50, 50);
    EXPECT_EQ(Window().CurrentCursor(), platform::Cursor::Cross);
    // The panel does not take over the cross of the form it sits on, whereas the paint box, with
    // no cursor set here, shows it.
    Send(platform::EventType::MouseMove, 150, 160);
    EXPECT_EQ(Window().CurrentCursor(), platform::Cursor::Arrow);
    Send(platform::EventType::MouseMove, 600, 400);
    EXPECT_EQ(Window().CurrentCursor(), platform::Cursor::Cross);
}

}  // namespace
