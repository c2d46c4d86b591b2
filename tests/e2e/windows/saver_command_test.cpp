// How the .scr reads the command line Windows starts a screen saver with: the spellings the
// screen-saver settings and their users write, and what is taken as no window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Win32Command.h"

namespace {

using platform::ReadSaverCommand;
using platform::SaverCommand;
using Mode = SaverCommand::Mode;

struct CommandCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* Name;
    // The switch comes first: the program's own name is not among them.
    std::vector<std::string> Arguments;
    Mode Kind;
    // 0 means no usable window, whether the number is missing, malformed, too large or really 0.
    uint64_t Window;
    // The window as it was written, kept even when Window is 0: "0x1234" gives 0 here but stays
    // readable as text.
    const char* WindowText;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in CommandCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.Name;
}

class SaverCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SaverCommandTest, ReadsTheModeAndTheWindow) {
    const CommandCase& c = GetParam();
    const SaverCommand command = ReadSaverCommand(c.Arguments);
    // EXPECT, not ASSERT, so a wrong mode does not hide what was read as the window.
    EXPECT_EQ(command.Kind, c.Kind);
    EXPECT_EQ(command.Window, c.Window);
    EXPECT_EQ(command.WindowText, c.WindowText);
}

// The largest window taken is 4294967295, 32 bits all set; one more gives 0. A colon with nothing
// after it does not reach for the next argument: "/p:" "12" gives 0 and no text, while "/p" "1234"
// gives 1234.
INSTANTIATE_TEST_SUITE_P(
    Spellings, SaverCommandTest,
    ::testing::Values(
        CommandCase{"Nothing", {}, Mode::Run, 0, ""}, CommandCase{"Run", {"/s"}, Mode::Run, 0, ""},
        CommandCase{"RunUpperCase", {"/S"}, Mode::Run, 0, ""},
        CommandCase{"Unknown", {"/x", "12"}, Mode::Run, 0, ""},
        CommandCase{"LongerSwitch", {"/preview", "12"}, Mode::Run, 0, ""},
        CommandCase{"NoSwitchSign", {"p", "12"}, Mode::Run, 0, ""},
        CommandCase{"PreviewApart", {"/p", "1234"}, Mode::Preview, 1234, "1234"},
        CommandCase{"PreviewWithColon", {"/p:65574"}, Mode::Preview, 65574, "65574"},
        CommandCase{"PreviewDashUpperCase", {"-P", "42"}, Mode::Preview, 42, "42"},
        CommandCase{
            "PreviewLargestHandle", {"/p", "4294967295"}, Mode::Preview, 4294967295u, "4294967295"},
        CommandCase{"PreviewBeyondAHandle", {"/p", "4294967296"}, Mode::Preview, 0, "4294967296"},
        CommandCase{"PreviewHexadecimal", {"/p", "0x1234"}, Mode::Preview, 0, "0x1234"},
        CommandCase{"PreviewNegative", {"/p", "-5"}, Mode::Preview, 0, "-5"},
        CommandCase{"PreviewZero", {"/p", "0"}, Mode::Preview, 0, "0"},
        CommandCase{"PreviewWithoutWindow", {"/p"}, Mode::Preview, 0, ""},
        CommandCase{"PreviewEmptyAfterColon", {"/p:", "12"}, Mode::Preview, 0, ""},
        CommandCase{"Settings", {"/c"}, Mode::Settings, 0, ""},
        CommandCase{"SettingsWithColon", {"/c:3344"}, Mode::Settings, 3344, "3344"},
        CommandCase{"SettingsDashUpperCase", {"-C:77"}, Mode::Settings, 77, "77"},
        CommandCase{"SettingsApart", {"/c", "88"}, Mode::Settings, 88, "88"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

}  // namespace
