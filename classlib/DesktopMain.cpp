// The executable's main on real desktops. The command line is not read.
#include "DesktopRun.h"

int main() {
    return RunOnDesktop();
}
