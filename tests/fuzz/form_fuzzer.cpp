// libFuzzer target for what the program reads from its own resources: form streams and
// the picture records inside them, down to decoding the pictures. The first byte picks
// which: even, a picture record; odd, a form stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Exception.h"
#include "Jpeg.h"
#include "Picture.h"
#include "Reader.h"
#include "StandardClasses.h"

namespace {

// Pictures larger than this are not decoded here, as libjpeg's own fuzzers do, so a run
// spends its time on parsing rather than on filling huge bitmaps.
constexpr long long MaxFuzzPixels = 1 << 20;

void ReadPicture(const uint8_t* data, size_t size) {
    TPicture picture;
    picture.ReadData(std::vector<uint8_t>(data, data + size));
    auto* jpeg = dynamic_cast<TJPEGImage*>(picture.Graphic());
    if (jpeg && static_cast<long long>(jpeg->Width) * jpeg->Height <= MaxFuzzPixels)
        jpeg->GetBitmap();
}

void ReadForm(const uint8_t* data, size_t size) {
    TComponent root(nullptr);
    TReader reader(data, size);
    reader.ReadRootComponent(
        &root, "TForm1", [](const AnsiString&, TComponent*) { return true; },
        [](const AnsiString&) { return std::any(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (RegisterStandardClasses(), true);
    (void)registered;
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
