// libFuzzer target for what the program reads from its own resources: form streams and
// the picture records inside them, down to decoding the pictures. The first byte picks
// which: even, a picture record; odd, a form stream.
//
// A form stream is read into a real form on the headless port, with the saver window's
// fields and handler names, so the reader gets past the form's own properties into its
// controls, fonts and pictures just as it does at start-up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Application.h"
#include "Events.h"
#include "Exception.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "HeadlessPlatform.h"
#include "Jpeg.h"
#include "Picture.h"
#include "Published.h"
#include "Reader.h"
#include "Screen.h"
#include "StandardClasses.h"
#include "StdCtrls.h"

namespace {

// Pictures larger than 128 x 128 are not decoded here, as libjpeg's own fuzzers do, so a
// run spends its time on parsing rather than on filling bitmaps; the small seeds are
// decoded whole, the full-size ones only have their headers read.
constexpr long long MaxFuzzPixels = 1 << 14;

// The saver window's published members, with handlers that do nothing.
class TFuzzForm : public TForm {
public:
    explicit TFuzzForm(TComponent* owner) : TForm(owner) {}

    TPanel* Panel1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TImage* Image3 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    TLabel* Label1 = nullptr;
    TTimer* Timer1 = nullptr;
    void OnNotify(TObject*) {}
    void OnClose(TObject*, TCloseAction&) {}
    void OnMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
    void OnMouseMove(TObject*, TShiftState, int, int) {}

    static const TPublished<TFuzzForm> Published;
};

const TPublished<TFuzzForm> TFuzzForm::Published(
    "TForm1", {
                  PublishedField("Panel1", &TFuzzForm::Panel1),
                  PublishedField("Image1", &TFuzzForm::Image1),
                  PublishedField("Image2", &TFuzzForm::Image2),
                  PublishedField("Image3", &TFuzzForm::Image3),
                  PublishedField("PaintBox1", &TFuzzForm::PaintBox1),
                  PublishedField("Label1", &TFuzzForm::Label1),
                  PublishedField("Timer1", &TFuzzForm::Timer1),
                  PublishedMethod("FormClose", &TFuzzForm::OnClose),
                  PublishedMethod("FormMouseMove", &TFuzzForm::OnMouseMove),
                  PublishedMethod("FormActivate", &TFuzzForm::OnNotify),
                  PublishedMethod("FormMouseDown", &TFuzzForm::OnMouseDown),
                  PublishedMethod("FormResize", &TFuzzForm::OnNotify),
                  PublishedMethod("PaintBox1MouseDown", &TFuzzForm::OnMouseDown),
                  PublishedMethod("PaintBox1MouseMove", &TFuzzForm::OnMouseMove),
                  PublishedMethod("PaintBox1Paint", &TFuzzForm::OnNotify),
                  PublishedMethod("Timer1Timer", &TFuzzForm::OnNotify),
              });

void DecodeIfSmall(TPicture& picture) {
    auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
    if (jpeg && static_cast<long long>(jpeg->Width) * jpeg->Height <= MaxFuzzPixels)
        jpeg->GetBitmap();
}

void ReadPicture(const uint8_t* data, size_t size) {
    TPicture picture;
    picture.ReadData(std::vector<uint8_t>(data, data + size));
    DecodeIfSmall(picture);
}

void ReadForm(const uint8_t* data, size_t size) {
    auto* form = new TFuzzForm(Application);
    try {
        TReader reader(data, size);
        reader.ReadRootComponent(
            form, TFuzzForm::Published.ClassName(),
            [form](const AnsiString& name, TComponent* component) {
                return TFuzzForm::Published.BindField(*form, name, component);
            },
            [form](const AnsiString& name) {
                return TFuzzForm::Published.FindMethod(*form, name);
            });
        for (TImage* image : {form->Image1, form->Image2, form->Image3})
            if (image)
                DecodeIfSmall(*image->Picture);
    } catch (...) {
        delete form;
        throw;
    }
    delete form;
}

void SetUpOnce() {
    // A tiny screen: a maximized form gets a window of its size, allocated on every input.
    static platform::HeadlessPlatform desktop(16, 16);
    RegisterStandardClasses();
    Screen = new TScreen(desktop);
    Application = new TApplication(desktop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (SetUpOnce(), true);
    (void)ready;
    if (size == 0)
        return 0;
    try {
        if (data[0] % 2 == 0)
            ReadPicture(data + 1, size - 1);
        else
            ReadForm(data + 1, size - 1);
    } catch (const Exception&) {
        // Refusing broken input is the expected outcome; crashes and leaks are the faults.
    }
    return 0;
}
