// The Wayland port is a module the saver loads only in a Wayland session: a run on an X display
// maps neither libwayland-client nor libffi, and a saver whose module is missing or broken
// still runs on the X display a Wayland session also offers, or names the module among the
// reasons it cannot start.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExpectedPixels.h"
#include "Subprocess.h"
#include "XClient.h"
#include "Xvfb.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Subprocess;

constexpr int Width = 1024, Height = 768;
constexpr const char* ModuleName = SAVER_WAYLAND_MODULE;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shared objects a process maps, one path a line.
std::string MappedFiles(pid_t pid) {
    return ReadText("/proc/" + std::to_string(pid) + "/maps");
}

bool Maps(const std::string& maps, const std::string& name) {
    return maps.find("/" + name) != std::string::npos;
}

// What a copy of the saver finds beside itself.
enum class Module { Beside, Missing, Broken, Stale };

const char* ToString(Module module) {
    switch (module) {
        case Module::Beside:
            return "the module beside it";
        case Module::Missing:
            return "no module";
        case Module::Broken:
            return "a broken module";
        case Module::Stale:
            return "a module of another build";
    }
    return "?";
}

// A copy of the saver in a folder of its own, with the module as a case asks.
class SaverCopy {
public:
    explicit SaverCopy(Module module) {
        char pattern[] = "/tmp/saver module XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a scratch folder");
        folder_ = pattern;
        fs::copy_file(SAVER_EXECUTABLE, Executable());
        if (module == Module::Beside)
            fs::copy_file(SAVER_MODULE_FILE, folder_ / ModuleName);
        if (module == Module::Broken)
            std::ofstream(folder_ / ModuleName) << "not a shared object\n";
        if (module == Module::Stale)
            fs::copy_file(SAVER_STALE_MODULE_FILE, folder_ / ModuleName);
    }
    ~SaverCopy() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    SaverCopy(const SaverCopy&) = delete;
    SaverCopy& operator=(const SaverCopy&) = delete;

    fs::path Executable() const { return folder_ / "TavroSave01"; }
    fs::path Folder() const { return folder_; }

private:
    fs::path folder_;
};

// Where the build installs the module: a copy of the saver looks there last, so an installed
// one would stand in for the one a case takes away.
bool InstalledModuleExists() {
    struct stat info {};
    return stat(SAVER_MODULE_INSTALL_DIR "/" SAVER_WAYLAND_MODULE, &info) == 0;
}

class WaylandModuleTest : public ::testing::Test {
protected:
    WaylandModuleTest() : xvfb(Width, Height), x(xvfb.Display()) {}

    // The saver's pictures show on the X display as the program draws them in memory.
    ::testing::AssertionResult ShowsItsPictures() {
        if (!x.WaitForTopLevel("TavroSaver01", 15000))
            return ::testing::AssertionFailure() << "the saver's window never showed";
        return e2e::FramesShowAsInMemory(x, inMemory, Width, 15000);
    }

    // Ends the saver with a press, as a user does.
    void EndWithAPress(Subprocess& saver) {
        x.MovePointer(Width / 2, Height / 3);
        x.ClickButton(1);
        const auto status = saver.Wait(10000);
        ASSERT_TRUE(status) << "the saver did not end on a press";
        EXPECT_TRUE(status->Exited && status->Code == 0) << status->ToString();
    }

    testsupport::Xvfb xvfb;
    testsupport::XClient x;
    const std::vector<uint32_t> inMemory = e2e::HeadlessScreens(Width, Height, {})[0];
};

// The saver as built, on an X display alone: the module is never loaded, nor what it needs.
TEST_F(WaylandModuleTest, AnX11RunMapsNoWaylandLibrary) {
    Subprocess::Options options;
    options.Argv = {SAVER_EXECUTABLE};
    options.SetEnv["DISPLAY"] = xvfb.Display();
    options.UnsetEnv = {"WAYLAND_DISPLAY"};
    Subprocess saver(options);
    ASSERT_TRUE(ShowsItsPictures());
    const std::string maps = MappedFiles(saver.Pid());
    ASSERT_TRUE(Maps(maps, "libX11.so")) << "these are not the saver's maps:\n" << maps;
    for (const char* library : {"libwayland-client.so", "libffi.so", ModuleName})
        EXPECT_FALSE(Maps(maps, library)) << "an X11 run maps " << library;
    EndWithAPress(saver);
}

// In a session whose compositor cannot be reached the saver goes on on its X display, as it
// did before the port became a module, whether the module is there (and loaded, which the
// maps show), missing, broken or from another build (loaded, and refused).
TEST_F(WaylandModuleTest, AWaylandSessionWithoutAPortFallsBackToTheXDisplay) {
    if (InstalledModuleExists())
        GTEST_SKIP() << "an installed module in " << SAVER_MODULE_INSTALL_DIR
                     << " stands in for the missing one";
    for (Module module : {Module::Beside, Module::Missing, Module::Broken, Module::Stale}) {
        SCOPED_TRACE(ToString(module));
        SaverCopy copy(module);
        Subprocess::Options options;
        options.Argv = {copy.Executable().string()};
        options.SetEnv["DISPLAY"] = xvfb.Display();
        options.SetEnv["WAYLAND_DISPLAY"] = "no-compositor-here";
        options.SetEnv["XDG_RUNTIME_DIR"] = copy.Folder().string();
        options.StderrPath = (copy.Folder() / "stderr").string();
        Subprocess saver(options);
        ASSERT_TRUE(ShowsItsPictures());
        const std::string maps = MappedFiles(saver.Pid());
        ASSERT_TRUE(Maps(maps, "libX11.so")) << "these are not the saver's maps:\n" << maps;
        EXPECT_EQ(Maps(maps, "libwayland-client.so"),
                  module == Module::Beside || module == Module::Stale)
            << maps;
        EndWithAPress(saver);
        EXPECT_EQ(ReadText(copy.Folder() / "stderr"), "");
    }
}

// With neither a display nor a compositor, a missing, broken or stale module is one more
// reason the saver gives, after the X display's.
TEST(WaylandModuleReasonTest, AMissingOrBrokenModuleIsOneOfTheReasons) {
    if (InstalledModuleExists())
        GTEST_SKIP() << "an installed module in " << SAVER_MODULE_INSTALL_DIR
                     << " stands in for the missing one";
    const struct {
        Module What;
        std::string Reason;
    } cases[] = {
        {Module::Missing, std::string("TavroSaver01: the Wayland port is not installed: no \"") +
                              ModuleName + "\" beside the program or in \"" +
                              SAVER_MODULE_INSTALL_DIR + "\"\n"},
        {Module::Broken, "TavroSaver01: the Wayland port cannot be loaded: "},
        {Module::Stale,
         "TavroSaver01: the Wayland port's module was built for another version "
         "of the program (0.9.0-stale)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.What));
        SaverCopy copy(c.What);
        Subprocess::Options options;
        options.Argv = {copy.Executable().string()};
        options.UnsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
        options.SetEnv["WAYLAND_DISPLAY"] = "no-compositor-here";
        options.StderrPath = (copy.Folder() / "stderr").string();
        Subprocess saver(options);
        const auto status = saver.Wait(30000);
        ASSERT_TRUE(status) << "the saver did not end without a display";
        EXPECT_TRUE(status->Exited && status->Code == 1) << status->ToString();
        const std::string told = ReadText(copy.Folder() / "stderr");
        const std::string first = "TavroSaver01: cannot open the X display: DISPLAY is not set\n";
        ASSERT_EQ(told.substr(0, first.size()), first) << told;
        const std::string second = told.substr(first.size());
        if (c.What != Module::Broken) {
            EXPECT_EQ(second, c.Reason);
        } else {
            EXPECT_EQ(second.substr(0, c.Reason.size()), c.Reason);
            EXPECT_NE(second.find(ModuleName), std::string::npos) << second;
            EXPECT_EQ(second.back(), '\n');
            EXPECT_EQ(second.find('\n'), second.size() - 1) << "one line: " << second;
        }
    }
}

}  // namespace
