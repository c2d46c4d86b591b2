// TScreen: the primary screen's metrics, read afresh at each use.
#pragma once

#include "Component.h"
#include "Platform.h"
#include "Property.h"

// Keeps only a reference to the platform, which must therefore outlive this object.
class TScreen : public TComponent {
public:
    explicit TScreen(platform::Platform& desktop) : TComponent(nullptr), desktop_(desktop) {}

    // Width and height are separate queries, so the screen size may change between the two.
    int GetWidth() const { return desktop_.ScreenSize().X; }
    int GetHeight() const { return desktop_.ScreenSize().Y; }
    READONLY_PROPERTY(int, Width, TScreen, GetWidth);
    READONLY_PROPERTY(int, Height, TScreen, GetHeight);

private:
    platform::Platform& desktop_;
};

extern TScreen* Screen;
