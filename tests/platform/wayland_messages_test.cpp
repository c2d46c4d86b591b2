// What the Wayland port says when it cannot start, before any compositor answers: the
// display's name comes from outside the program and is shown quoted, its control characters
// written out, so a name cannot clear the terminal or forge a line of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "Platform.h"
#include "WaylandPlatform.h"

namespace {

// WAYLAND_DISPLAY as the case sets it, given back afterwards.
class WaylandDisplayName {
public:
    explicit WaylandDisplayName(const char* value) {
        if (const char* old = getenv("WAYLAND_DISPLAY"))
            old_ = old;
        setenv("WAYLAND_DISPLAY", value, 1);
    }
    ~WaylandDisplayName() {
        if (old_.empty())
            unsetenv("WAYLAND_DISPLAY");
        else
            setenv("WAYLAND_DISPLAY", old_.c_str(), 1);
    }

private:
    std::string old_;
};

TEST(WaylandPortMessages, ADisplayThatCannotBeReachedIsNamedWithItsControlCharactersWrittenOut) {
    WaylandDisplayName name("no-such-display\x1b[2J\n\"x\"");
    try {
        platform::WaylandPlatform port(platform::WaylandPlatform::Options{});
        FAIL() << "a display that does not exist was connected to";
    } catch (const platform::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot connect to the Wayland display "
                  "\"no-such-display\\x1b[2J\\x0a\\\"x\\\"\"");
    }
}

}  // namespace
