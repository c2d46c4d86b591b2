// The published properties of every class, read from form streams: each has its effect,
// each refuses a value of another kind, the values a property refuses and the names a class
// does not have fail with their texts, and the cases reach every row of every table.
#include <gtest/gtest.h>

#include <set>

#include "ExtCtrls.h"
#include "JPEGImage.h"
#include "Published.h"
#include "Reader.h"
#include "StdCtrls.h"
#include "TypInfo.h"
#include "gfx/FontFace.h"
#include "support/AppFixture.h"
#include "support/JpegSamples.h"
#include "support/StreamBuilder.h"

namespace {

// These match the window's pixels, with red in the high byte. The cl constants keep red in the low
// one: a Color of 255 equals clRed, while Red here is 0xFF0000.
constexpr uint32_t Black = 0x000000, White = 0xFFFFFF, Gray = 0x808080, Red = 0xFF0000;

// The form the streams are read into. Its handlers, one of each event shape, record the call.
class TTestForm : public TForm {
public:
    using TForm::TForm;
    // The last handler to run, with the coordinates it was given. It is empty until one runs, so
    // an event wired to nothing shows.
    std::string Called;
    void Notify(TObject*) { Called = "Notify"; }
    void Mouse(TObject*, TMouseButton, TShiftState, int X, int Y) {
        Called = "Mouse " + std::to_string(X) + "," + std::to_string(Y);
    }
    void MouseMove(TObject*, TShiftState, int X, int Y) {
        Called = "MouseMove " + std::to_string(X) + "," + std::to_string(Y);
    }
    void FormClose(TObject*, TCloseAction& Action) {
        Called = "FormClose";
        // Changing the argument shows whether the event hands the action back to its caller.
        Action = caFree;
    }
    static const TPublished<TTestForm> Published;
};

// The reader finds a handler by its name in this table, so a method that is not listed, like the
// Missing of a refused case below, cannot be assigned to an event.
const TPublished<TTestForm> TTestForm::Published(
    "TTestForm", {
                     PublishedMethod("Notify", &TTestForm::Notify),
                     PublishedMethod("Mouse", &TTestForm::Mouse),
                     PublishedMethod("MouseMove", &TTestForm::MouseMove),
                     PublishedMethod("FormClose", &TTestForm::FormClose),
                 });

// Writes one property with its value.
using TWrite = std::function<void(StreamBuilder&, const std::string& name)>;

TWrite Int(int value) {
    return [value](StreamBuilder& s, const std::string& name) {
        // The smaller size that fits is written: -20 goes out as one byte, but 200 as two because
        // it is past 127. The cast would cut a value beyond 16 bits, so the cases must stay within
        // them.
        if (value >= -128 && value < 128)
            s.Int8(name, static_cast<int8_t>(value));
        else
            s.Int16(name, static_cast<int16_t>(value));
    };
}
TWrite Bool(bool value) {
    return [value](StreamBuilder& s, const std::string& name) { s.Bool(name, value); };
}
TWrite Str(const std::string& value) {
    // The closure keeps its own copy, since it runs after the argument, often a temporary, is
    // gone.
    return [value](StreamBuilder& s, const std::string& name) { s.String(name, value); };
}
TWrite Wide(const std::u16string& value) {
    return [value](StreamBuilder& s, const std::string& name) { s.Wide(name, value); };
}
TWrite Ident(const std::string& value) {
    return [value](StreamBuilder& s, const std::string& name) { s.Ident(name, value); };
}
TWrite Set(const std::vector<std::string>& items) {
    return [items](StreamBuilder& s, const std::string& name) { s.Set(name, items); };
}
TWrite Bytes(const std::vector<uint8_t>& data) {
    return [data](StreamBuilder& s, const std::string& name) { s.Binary(name, data); };
}

using TEffect = std::function<void(TComponent& thing, TTestForm& form)>;

// An effect checked on the component as the class it was read as.
template <class T>
TEffect On(std::function<void(T&, TTestForm&)> check) {
    // T has to be named at the call, since it cannot be deduced from a lambda passed for a
    // std::function.
    return [check](TComponent& thing, TTestForm& form) {
        T* typed = dynamic_cast<T*>(&thing);
        // ASSERT leaves just this closure: a component of the wrong class is reported and its
        // check skipped, while the loop over the cases goes on.
        ASSERT_NE(typed, nullptr);
        check(*typed, form);
    };
}

// A design-time property: read without an error, and nothing to see.
const TEffect Accepted = [](TComponent&, TTestForm&) {};

constexpr const char* OnTheForm = "TTestForm";

struct PropertyCase {
    const char* ClassName;  // OnTheForm: a property of the form; else of a component "Thing"
    // A dotted name such as Font.Color reaches into an object that the component holds.
    const char* Property;
    TWrite Value;
    // Runs after the value was read, and may change the component or the form further to bring the
    // effect out.
    TEffect Effect;
};

// The form shown on the desktop with its first paint done, black where nothing covers it.
platform::HeadlessWindow& Show(TTestForm& form) {
    // Without a border the client area starts at the window's corner, so a control's bounds serve
    // as window coordinates. These settings replace what the stream gave the form, so this suits
    // the cases about components.
    form.BorderStyle = bsNone;
    form.SetBounds(0, 0, 320, 200);
    form.Color = clBlack;
    form.Show();
    Application->ProcessMessages();
    return static_cast<platform::HeadlessWindow&>(*form.DesktopWindow());
}

int CountColor(const platform::HeadlessWindow& window, const TRect& r, uint32_t color) {
    int count = 0;
    // Right and Bottom lie outside the rectangle, so an empty one counts 0 and one of 16 x 16 at
    // most 256.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            count += window.SurfacePixel(x, y) == color;
    return count;
}

int LineHeight(int fontHeight) {
    return TFontFace::ForHeight(fontHeight).LineHeight();
}

// Whether the label measures its text with its own font rather than its parent's: the
// form's font is given another strike, and the label lays out a caption again.
bool MeasuresWithItsOwnFont(TLabel& label, TTestForm& form) {
    int own = label.Font->Height;
    // The form's height must differ from the label's: a label at -13 faces a form at -16, and one
    // at -16 a form at -11. A label still following its parent would then take the form's line
    // height.
    form.Font->Height = own == -16 ? -11 : -16;
    label.Caption = "x";
    return label.Height == LineHeight(own);
}

std::vector<PropertyCase> Cases() {
    // Three tests walk this list: for the effects, for values of another kind, and for coverage. A
    // new row in a property table needs a case here or the coverage test fails, and the value of
    // each case must be one that reads without an error.
    std::vector<uint8_t> picture = jpeg_samples::Record(jpeg_samples::Flat(16, 8, White));
    return {
        // TCustomForm
        {OnTheForm, "BorderStyle", Ident("bsNone"),
         On<TTestForm>([](auto& f, auto&) { EXPECT_EQ(f.BorderStyle, bsNone); })},
        {OnTheForm, "BorderStyle", Ident("bsSizeToolWin"),
         On<TTestForm>([](auto& f, auto&) { EXPECT_EQ(f.BorderStyle, bsSizeToolWin); })},
        {OnTheForm, "WindowState", Ident("wsMaximized"),
         On<TTestForm>([](auto& f, auto&) { EXPECT_EQ(f.WindowState, wsMaximized); })},
        {OnTheForm, "WindowState", Ident("wsMinimized"),
         On<TTestForm>([](auto& f, auto&) { EXPECT_EQ(f.WindowState, wsMinimized); })},
        {OnTheForm, "ClientWidth", Int(648), On<TTestForm>([](auto& f, auto&) {
             // 648 does not fit in one byte, so this also reads a 16-bit value. Width comes out
             // the same, with nothing added for a frame.
             EXPECT_EQ(f.ClientWidth, 648);
             EXPECT_EQ(f.Width, 648);
         })},
        {OnTheForm, "ClientHeight", Int(485), On<TTestForm>([](auto& f, auto&) {
             EXPECT_EQ(f.ClientHeight, 485);
             EXPECT_EQ(f.Height, 485);
         })},
        {OnTheForm, "OldCreateOrder", Bool(false), Accepted},
        {OnTheForm, "PixelsPerInch", Int(96), Accepted},
        {OnTheForm, "TextHeight", Int(13), Accepted},
        {OnTheForm, "OnActivate", Ident("Notify"), On<TTestForm>([](auto& f, auto&) {
             ASSERT_TRUE(f.OnActivate);
             f.OnActivate(&f);
             EXPECT_EQ(f.Called, "Notify");
         })},
        {OnTheForm, "OnResize", Ident("Notify"), On<TTestForm>([](auto& f, auto&) {
             ASSERT_TRUE(f.OnResize);
             f.OnResize(&f);
             EXPECT_EQ(f.Called, "Notify");
         })},
        {OnTheForm, "OnClose", Ident("FormClose"), On<TTestForm>([](auto& f, auto&) {
             ASSERT_TRUE(f.OnClose);
             // Starts as something other than caFree, so the value checked at the end must have
             // come from the handler.
             TCloseAction action = caHide;
             f.OnClose(&f, action);
             EXPECT_EQ(f.Called, "FormClose");
             EXPECT_EQ(action, caFree);
         })},

        // TControl
        {"TLabel", "Left", Int(37), On<TLabel>([](auto& l, auto&) { EXPECT_EQ(l.Left, 37); })},
        {"TLabel", "Top", Int(-20), On<TLabel>([](auto& l, auto&) { EXPECT_EQ(l.Top, -20); })},
        {"TPaintBox", "Width", Int(300),
         On<TPaintBox>([](auto& p, auto&) { EXPECT_EQ(p.Width, 300); })},
        {"TPaintBox", "Height", Int(7),
         On<TPaintBox>([](auto& p, auto&) { EXPECT_EQ(p.Height, 7); })},
        {"TPanel", "Visible", Bool(false),
         On<TPanel>([](auto& p, auto&) { EXPECT_FALSE(p.Visible); })},
        {"TLabel", "Enabled", Bool(false),
         On<TLabel>([](auto& l, auto&) { EXPECT_FALSE(l.Enabled); })},
        {"TPanel", "Caption", Str("Hello"),
         On<TPanel>([](auto& p, auto&) { EXPECT_EQ(p.Caption(), "Hello"); })},
        {"TPanel", "Caption", Wide(u"\u5EA7\u6A19"),
         On<TPanel>([](auto& p, auto&) { EXPECT_EQ(p.Caption(), "\xAE\x79\xBC\xD0"); })},
        {"TPanel", "Color", Ident("clLime"),
         On<TPanel>([](auto& p, auto&) { EXPECT_EQ(p.Color, clLime); })},
        {"TPanel", "Color", Int(255),
         On<TPanel>([](auto& p, auto&) { EXPECT_EQ(p.Color, clRed); })},
        {"TLabel", "ParentColor", Bool(false), On<TLabel>([](auto& l, auto& f) {
             // The form changes color after the read. A label still following its parent would
             // turn black, so keeping clBtnFace shows that the property took hold.
             f.Color = clBlack;
             EXPECT_EQ(l.Color, clBtnFace) << "took its parent's color";
         })},
        {"TLabel", "ParentFont", Bool(false),
         On<TLabel>([](auto& l, auto& f) { EXPECT_TRUE(MeasuresWithItsOwnFont(l, f)); })},
        {"TLabel", "Cursor", Ident("crCross"),
         On<TLabel>([](auto& l, auto&) { EXPECT_EQ(l.Cursor, crCross); })},
        {"TLabel", "Cursor", Ident("crArrow"),
         On<TLabel>([](auto& l, auto&) { EXPECT_EQ(l.Cursor, crArrow); })},
        // TFont, as the control's Font: any of its properties makes the font the control's own.
        {"TLabel", "Font.Color", Ident("clRed"), On<TLabel>([](auto& l, auto& f) {
             EXPECT_EQ(l.Font->Color, clRed);
             EXPECT_TRUE(MeasuresWithItsOwnFont(l, f));
         })},
        {"TLabel", "Font.Height", Int(-13), On<TLabel>([](auto& l, auto& f) {
             EXPECT_EQ(l.Font->Height, -13);
             EXPECT_TRUE(MeasuresWithItsOwnFont(l, f));
         })},
        {"TLabel", "Font.Name", Str("Arial"), On<TLabel>([](auto& l, auto& f) {
             EXPECT_EQ(l.Font->Name(), "Arial");
             EXPECT_TRUE(MeasuresWithItsOwnFont(l, f));
         })},
        {"TLabel", "Font.Charset", Ident("CHINESEBIG5_CHARSET"),
         On<TLabel>([](auto& l, auto& f) { EXPECT_TRUE(MeasuresWithItsOwnFont(l, f)); })},
        {"TLabel", "Font.Charset", Int(136),
         On<TLabel>([](auto& l, auto& f) { EXPECT_TRUE(MeasuresWithItsOwnFont(l, f)); })},
        {"TLabel", "Font.Style", Set({"fsBold"}),
         On<TLabel>([](auto& l, auto& f) { EXPECT_TRUE(MeasuresWithItsOwnFont(l, f)); })},
        {"TLabel", "OnMouseDown", Ident("Mouse"), On<TLabel>([](auto& l, auto& f) {
             // The event is raised directly, without the desktop. Unequal coordinates would show a
             // swap of X and Y.
             l.MouseDown(mbLeft, 0, 3, 4);
             EXPECT_EQ(f.Called, "Mouse 3,4");
         })},
        {"TLabel", "OnMouseUp", Ident("Mouse"), On<TLabel>([](auto& l, auto& f) {
             l.MouseUp(mbLeft, 0, 5, 6);
             EXPECT_EQ(f.Called, "Mouse 5,6");
         })},
        {"TLabel", "OnMouseMove", Ident("MouseMove"), On<TLabel>([](auto& l, auto& f) {
             l.MouseMove(0, 7, 8);
             EXPECT_EQ(f.Called, "MouseMove 7,8");
         })},

        // TWinControl
        {"TPanel", "TabOrder", Int(3), Accepted},

        // TLabel
        {"TLabel", "AutoSize", Bool(false), On<TLabel>([](auto& l, auto&) {
             EXPECT_FALSE(l.AutoSize);
             l.Caption = "Hello";
             // With AutoSize on, the caption would have given the label a width.
             EXPECT_EQ(l.Width, 0) << "sized itself";
         })},
        {"TLabel", "Transparent", Bool(true), On<TLabel>([](auto& l, auto& f) {
             l.Color = clRed;
             l.Caption = "x";
             // A label without width covers no pixels, and the count below would pass without
             // testing anything.
             ASSERT_GT(l.Width, 0);
             // The label's color is red and its text is not, so a red pixel within its bounds
             // means a painted background.
             EXPECT_EQ(CountColor(Show(f), l.BoundsRect(), Red), 0) << "filled its background";
         })},
        {"TLabel", "ShowAccelChar", Bool(false), On<TLabel>([](auto& l, auto&) {
             // Read as a shortcut mark, the pair would come out as one ampersand; with the
             // property off, both are measured.
             l.Caption = "&&";
             EXPECT_EQ(l.Width, TFontFace::ForHeight(-11).TextWidth(U"&&"));
         })},
        {"TLabel", "WordWrap", Bool(false), Accepted},

        // TImage, and its TPicture
        {"TImage", "Picture.Data", Bytes(picture), On<TImage>([](auto& i, auto&) {
             auto* jpeg = dynamic_cast<TJPEGImage*>(i.Picture->Graphic());
             ASSERT_NE(jpeg, nullptr);
             EXPECT_EQ(jpeg->Width(), 16);
             EXPECT_EQ(jpeg->Height(), 8);
         })},
        {"TImage", "Stretch", Bool(true),
         On<TImage>([](auto& i, auto&) { EXPECT_TRUE(i.Stretch); })},
        {"TImage", "Center", Bool(true), On<TImage>([](auto& i, auto& f) {
             i.Picture->ReadData(jpeg_samples::Record(jpeg_samples::Flat(16, 16, White)));
             platform::HeadlessWindow& window = Show(f);
             // The margins are halves rounded down: an image 105 wide, for example, would give
             // (105 - 16) / 2 = 44. The picture must then fill its 256 pixels exactly, as a shift
             // by one column would leave 240 white.
             int left = (i.Width - 16) / 2, top = (i.Height - 16) / 2;
             EXPECT_EQ(CountColor(window, Bounds(left, top, 16, 16), White), 256);
             EXPECT_EQ(window.SurfacePixel(0, 0), Black);
         })},
        {"TImage", "Proportional", Bool(true), Accepted},
        {"TImage", "Transparent", Bool(true), Accepted},

        // TPaintBox
        {"TPaintBox", "OnPaint", Ident("Notify"), On<TPaintBox>([](auto& p, auto& f) {
             ASSERT_TRUE(p.OnPaint);
             p.OnPaint(&p);
             EXPECT_EQ(f.Called, "Notify");
         })},

        // TPanel
        {"TPanel", "BevelOuter", Ident("bvLowered"),
         On<TPanel>([](auto& p, auto&) { EXPECT_EQ(p.BevelOuter, bvLowered); })},
        {"TPanel", "BevelOuter", Ident("bvSpace"),
         On<TPanel>([](auto& p, auto&) { EXPECT_EQ(p.BevelOuter, bvSpace); })},
        {"TPanel", "BevelInner", Ident("bvRaised"), On<TPanel>([](auto& p, auto& f) {
             // With the outer bevel off, the frame drawn at the very edge is the inner one.
             p.BevelOuter = bvNone;
             platform::HeadlessWindow& window = Show(f);
             p.Invalidate();  // a child window made before the showing waits for an exposure
             Application->ProcessMessages();
             // A raised edge is light at the top left and dark at the bottom right; a lowered one
             // is the other way round.
             EXPECT_EQ(window.SurfacePixel(0, 0), White);
             EXPECT_EQ(window.SurfacePixel(p.Width - 1, p.Height - 1), Gray);
         })},

        // TTimer
        {"TTimer", "Enabled", Bool(false),
         On<TTimer>([](auto& t, auto&) { EXPECT_FALSE(t.Enabled); })},
        {"TTimer", "Interval", Int(200),
         On<TTimer>([](auto& t, auto&) { EXPECT_EQ(t.Interval, 200u); })},
        {"TTimer", "OnTimer", Ident("Notify"), On<TTimer>([](auto& t, auto& f) {
             t.Tick();
             EXPECT_EQ(f.Called, "Notify");
         })},
        {"TTimer", "Left", Int(368), Accepted},
        {"TTimer", "Top", Int(24), Accepted},
    };
}

class PropertiesTest : public AppFixture {
protected:
    static std::vector<uint8_t> Stream(const char* className, const std::string& name,
                                       const TWrite& write) {
        bool onForm = std::string(className) == OnTheForm;
        StreamBuilder s;
        s.Signature().Object("TTestForm", "Form");
        if (onForm)
            write(s, name);
        // Closes the form's property list, which is why the form's own property is written before
        // this and the component after it.
        s.End();
        if (!onForm) {
            s.Object(className, "Thing");
            write(s, name);
            // The first End closes the component's properties, the second its empty list of
            // children. The one after the branch closes the form's children.
            s.End().End();
        }
        s.End();
        return s.Bytes();
    }

    static void Read(TTestForm& form, const std::vector<uint8_t>& bytes) {
        TReader reader(bytes.data(), bytes.size());
        reader.ReadRootComponent(
            &form, "TTestForm", [](const AnsiString&, TComponent*) { return true; },
            [&form](const AnsiString& name) {
                // An event's value in the stream is a method name, which is looked up in the
                // form's table and bound to this form object.
                return TTestForm::Published.FindMethod(form, name);
            });
    }

    // The message reading the property fails with; empty when it is read.
    static std::string ReadError(const char* className, const std::string& name,
                                 const TWrite& write) {
        // A new form for each read, so one value cannot affect the reading of another.
        TTestForm form(nullptr);
        try {
            Read(form, Stream(className, name, write));
        } catch (const EReadError& error) {
            return error.Message;
        }
        return {};
    }

    static TComponent* Thing(TTestForm& form, const char* className) {
        return std::string(className) == OnTheForm ? &form : form.FindComponent("Thing");
    }
};

TEST_F(PropertiesTest, EveryPropertyHasItsEffect) {
    for (const PropertyCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.ClassName) + " " + c.Property);
        TTestForm form(nullptr);
        try {
            Read(form, Stream(c.ClassName, c.Property, c.Value));
        } catch (const EReadError& error) {
            ADD_FAILURE() << error.Message;
            continue;
        }
        TComponent* thing = Thing(form, c.ClassName);
        ASSERT_NE(thing, nullptr);
        c.Effect(*thing, form);
    }
}

TEST_F(PropertiesTest, EveryPropertyRefusesAValueOfAnotherKind) {
    for (const PropertyCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.ClassName) + " " + c.Property);
        TTestForm form(nullptr);
        // The good value is read first, just to have an object of the class whose table can be
        // searched.
        Read(form, Stream(c.ClassName, c.Property, c.Value));
        const TPropInfo* info = GetPropInfo(Thing(form, c.ClassName)->ClassTypeInfo(), c.Property);
        ASSERT_NE(info, nullptr);
        // A Boolean serves as the wrong kind except for Boolean properties, which get the number
        // 1. Properties that are accepted without an effect thus have their kind checked as well.
        TWrite other = info->Kind == tkBoolean ? Int(1) : Bool(true);
        // The stream names the form Form and the component Thing, and the message leads with that
        // name, as in Thing.Font.Color.
        std::string path =
            std::string(std::string(c.ClassName) == OnTheForm ? "Form." : "Thing.") + c.Property;
        EXPECT_EQ(ReadError(c.ClassName, c.Property, other),
                  "Error reading " + path + ": Invalid property value");
    }
}

TEST_F(PropertiesTest, RefusedValuesAndUnknownPropertiesFailWithTheirTexts) {
    struct ErrorCase {
        const char* ClassName;
        const char* Property;
        TWrite Value;
        const char* Message;
    };
    // Some of these stand close to a value that is accepted: WordWrap may be False, and crCross is
    // read by name. Notify exists but has another shape than a mouse event, and Missing is not in
    // the form's table. Font is an object with no value of its own, so just the names below it can
    // be read, and "Font." ends in an empty name.
    const ErrorCase cases[] = {
        // Values of the right kind that the property refuses.
        {"TLabel", "WordWrap", Bool(true), "Error reading Thing.WordWrap: Invalid property value"},
        {"TTimer", "Interval", Int(-1), "Error reading Thing.Interval: Invalid property value"},
        {OnTheForm, "BorderStyle", Ident("bsBogus"),
         "Error reading Form.BorderStyle: Invalid property value"},
        {"TLabel", "Cursor", Int(-3), "Error reading Thing.Cursor: Invalid property value"},
        {"TLabel", "Color", Ident("clPlaid"), "Error reading Thing.Color: Invalid property value"},
        {"TLabel", "Font.Charset", Ident("KLINGON_CHARSET"),
         "Error reading Thing.Font.Charset: Invalid property value"},
        {"TLabel", "OnMouseDown", Ident("Notify"),
         "Error reading Thing.OnMouseDown: Invalid property value"},
        {"TLabel", "OnMouseDown", Ident("Missing"),
         "Error reading Thing.OnMouseDown: Invalid property value"},
        // Names the class does not have.
        {"TTimer", "Width", Int(5), "Error reading Thing.Width: Property Width does not exist"},
        {"TLabel", "TabOrder", Int(0),
         "Error reading Thing.TabOrder: Property TabOrder does not exist"},
        {"TLabel", "Font", Int(1), "Error reading Thing.Font: Property Font does not exist"},
        {"TLabel", "Font.", Int(1), "Error reading Thing.Font.: Property Font. does not exist"},
        {"TLabel", "Font.Bogus", Int(1),
         "Error reading Thing.Font.Bogus: Property Font.Bogus does not exist"},
        {"TImage", "Picture.Width", Int(1),
         "Error reading Thing.Picture.Width: Property Picture.Width does not exist"},
        {OnTheForm, "Stretch", Bool(true),
         "Error reading Form.Stretch: Property Stretch does not exist"},
    };
    // ReadError gives an empty text when the value is read, so a property that accepts one of
    // these values fails the comparison too.
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ReadError(c.ClassName, c.Property, c.Value), c.Message)
            << c.ClassName << " " << c.Property;
}

// Rows of a table and of its ancestors' and nested objects' tables, but the nested objects'
// own rows.
void CollectRows(const TTypeInfo& type, std::set<const TPropInfo*>& rows) {
    // Climbs until a class has no parent. A row of kind tkClass gives way to the rows of its
    // object: a label's Font row is left out and the rows of TFont come in instead.
    for (const TTypeInfo* t = &type; t; t = t->Parent ? &t->Parent() : nullptr)
        for (const TPropInfo* row = t->Props; row != t->Props + t->Count; ++row)
            if (row->Kind == tkClass)
                CollectRows(row->Access.ObjectType(), rows);
            else
                rows.insert(row);
}

TEST_F(PropertiesTest, TheCasesReachEveryProperty) {
    std::set<const TPropInfo*> covered;
    for (const PropertyCase& c : Cases()) {
        TTestForm form(nullptr);
        Read(form, Stream(c.ClassName, c.Property, c.Value));
        // Rows are compared by address. Classes share the tables of their ancestors, so the case
        // for Left on a label covers Left on a panel or an image too.
        covered.insert(GetPropInfo(Thing(form, c.ClassName)->ClassTypeInfo(), c.Property));
    }
    const std::pair<const char*, const TTypeInfo*> classes[] = {
        {"TForm", &TForm::StaticTypeInfo()},   {"TLabel", &TLabel::StaticTypeInfo()},
        {"TImage", &TImage::StaticTypeInfo()}, {"TPaintBox", &TPaintBox::StaticTypeInfo()},
        {"TPanel", &TPanel::StaticTypeInfo()}, {"TTimer", &TTimer::StaticTypeInfo()},
    };
    for (auto [className, type] : classes) {
        std::set<const TPropInfo*> rows;
        CollectRows(*type, rows);
        // An empty table would pass the loop below without a single check.
        EXPECT_GT(rows.size(), 0u) << className;
        for (const TPropInfo* row : rows)
            EXPECT_TRUE(covered.count(row)) << className << " " << row->Name << " has no case";
    }
}

}  // namespace
