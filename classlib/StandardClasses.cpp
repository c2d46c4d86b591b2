/*
 * Ties class-name strings to C++ types: five components by template argument, and one picture
 * format through a factory that hands its caller a new, uniquely owned object.
 */
#include "StandardClasses.h"

#include "ClassRegistry.h"
#include "Image.h"
#include "JPEGImage.h"
#include "Label.h"
#include "PaintBox.h"
#include "Panel.h"
#include "Timer.h"

void RegisterStandardClasses() {
    RegisterComponentClass<TLabel>("TLabel");
    RegisterComponentClass<TImage>("TImage");
    RegisterComponentClass<TPaintBox>("TPaintBox");
    RegisterComponentClass<TPanel>("TPanel");
    RegisterComponentClass<TTimer>("TTimer");
    TPicture::RegisterGraphicClass("TJPEGImage", [] { return std::make_unique<TJPEGImage>(); });
}
