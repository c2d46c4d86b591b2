// Monitors on a test's Xvfb: one screen split into heads through RandR, which the server
// also reports through Xinerama, so a program that reads either (Wine told not to use RandR
// reads Xinerama) sees the same monitors. Xvfb's own screens would all lie at the origin.
#pragma once

#include <vector>

#include "XClient.h"
#include "Xvfb.h"

namespace windowstest {

// A monitor in the screen's coordinates.
struct Head {
    int X, Y, Width, Height;
};

// A 24-bit server whose screen just holds the heads.
testsupport::Xvfb::Options ScreenAround(const std::vector<Head>& heads);

// Makes the screen's one output the first head, the primary one, and each other head a
// monitor on no output. Throws std::runtime_error unless the server then lists exactly these.
void SetHeads(testsupport::XClient& x, const std::vector<Head>& heads);

}  // namespace windowstest
