// What `cmake --install` puts in place for a desktop user, installed from this build into
// a scratch folder whose path holds spaces: once under DESTDIR with the prefix /usr, once
// straight into a prefix of its own.
#include <gtest/gtest.h>
#include <png.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Icon.h"
#include "Resources.h"
#include "Subprocess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Subprocess;

constexpr const char* AppId = SAVER_APP_ID;
// The sides in pixels of the theme icons that are installed. Three tests walk this list, so a size
// added here must also be installed as a PNG in its own hicolor folder, with the main icon's
// pixels scaled to it.
constexpr int IconSides[] = {32, 48, 64, 128, 256};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RunResult {
    // Stays -1 when the program timed out or ended other than by exiting, so a check against 0
    // fails in those cases too.
    int Code = -1;
    std::string Output;  // standard output and error together
};

// Runs a program to its end (within a minute) and collects what it printed.
RunResult RunToEnd(const std::vector<std::string>& argv, const fs::path& scratch,
                   const std::map<std::string, std::string>& env = {}) {
    // The log has one fixed name in the scratch folder, so runs must follow one another and the
    // text has to be read before the next run starts.
    const fs::path log = scratch / "output.log";
    Subprocess::Options options;
    options.Argv = argv;
    options.SetEnv = env;
    options.StdoutPath = log.string();
    options.StderrPath = log.string();
    Subprocess child(options);
    RunResult result;
    const auto status = child.Wait(60000);
    // An empty status means the minute ran out. The child is stopped here, and a sentence naming
    // it takes the place of its output, so a failing test shows which command hung.
    if (!status) {
        child.Stop();
        result.Output = child.Describe() + " did not end within a minute";
        return result;
    }
    result.Code = status->Exited ? status->Code : -1;
    result.Output = ReadText(log);
    return result;
}

// The installed trees, made once for all the tests.
struct Installed {
    fs::path Scratch;
    std::map<std::string, fs::path> Prefixes;  // how it was installed -> where the files are
    std::string Failure;
};
// Owned by the fixture: made in SetUpTestSuite, deleted in TearDownTestSuite. It stands outside
// the class because XPathValue, a free function, takes its scratch folder from it; that helper may
// therefore run only while the suite is up.
Installed* installed = nullptr;

class InstallTest : public ::testing::Test {
protected:
    // Installs twice from the same build tree and records the outcome instead of asserting. A
    // fault found here lands in Failure, and SetUp then fails every test with that text before its
    // body runs, so the bodies may count on both entries of Prefixes being there.
    static void SetUpTestSuite() {
        installed = new Installed;
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/saver install XXXXXX";
        if (!mkdtemp(pattern)) {
            installed->Failure = "cannot make a scratch folder";
            return;
        }
        installed->Scratch = pattern;
        const fs::path destdir = installed->Scratch / "dest dir";
        const fs::path prefix = installed->Scratch / "opt" / "Tavro Saver";
        const RunResult withDestdir =
            RunToEnd({CMAKE_COMMAND, "--install", SAVER_BUILD_DIR, "--prefix", "/usr"},
                     installed->Scratch, {{"DESTDIR", destdir.string() + "/"}});
        const RunResult withPrefix =
            RunToEnd({CMAKE_COMMAND, "--install", SAVER_BUILD_DIR, "--prefix", prefix.string()},
                     installed->Scratch);
        for (const RunResult* result : {&withDestdir, &withPrefix})
            if (result->Code != 0)
                installed->Failure += result->Output;
        // CMake puts DESTDIR in front of the prefix /usr. The path is joined here with a relative
        // "usr", because joining an absolute "/usr" with the / operator would drop destdir and
        // point at the real system folder.
        installed->Prefixes["DESTDIR"] = destdir / "usr";
        installed->Prefixes["--prefix"] = prefix;
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        // Scratch is still empty if mkdtemp failed, and then there is nothing to remove. The error
        // code overload keeps a failed removal from throwing during teardown.
        if (!installed->Scratch.empty())
            fs::remove_all(installed->Scratch, ignored);
        delete installed;
        installed = nullptr;
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, which is what keeps the bodies
    // from looking up prefixes that were never recorded.
    void SetUp() override { ASSERT_EQ(installed->Failure, "") << "cmake --install failed"; }

    static fs::path DesktopEntry(const fs::path& prefix) {
        // The inner parentheses are needed: / binds tighter than +, so without them the suffix
        // would be added to a path. AppId is a plain pointer and becomes a string first so that
        // the suffix can be appended.
        return prefix / "share/applications" / (std::string(AppId) + ".desktop");
    }
    static fs::path Metainfo(const fs::path& prefix) {
        return prefix / "share/metainfo" / (std::string(AppId) + ".metainfo.xml");
    }
    static fs::path Icon(const fs::path& prefix, int side) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        return prefix / "share/icons/hicolor" / size / "apps" / (std::string(AppId) + ".png");
    }
    static fs::path ManPage(const fs::path& prefix) {
        return prefix / "share/man/man6/TavroSave01.6.gz";
    }
    // The listing in the screen-saver hosts' settings.
    static fs::path HostEntry(const fs::path& prefix) {
        return prefix / "share/applications/screensavers/TavroSave01.desktop";
    }
    static fs::path DaemonConfig(const fs::path& prefix) {
        return prefix / "share/xscreensaver/config/TavroSave01.xml";
    }
    static fs::path HackLink(const fs::path& prefix) {
        // A symbolic link, not a second copy of the program. One test checks the link's own text,
        // others follow it to the file it names.
        return prefix / "libexec/xscreensaver/TavroSave01";
    }
};

TEST_F(InstallTest, PutsEveryFileInPlaceAndNothingElse) {
    for (const auto& [how, prefix] : installed->Prefixes) {
        SCOPED_TRACE(how);
        std::set<fs::path> expected = {
            prefix / "bin/TavroSave01",
            DesktopEntry(prefix),
            Metainfo(prefix),
            ManPage(prefix),
            prefix / "share/doc" / SAVER_PACKAGE_NAME / "LICENSE",
            prefix / "share/doc" / SAVER_PACKAGE_NAME / "copyright",
            HostEntry(prefix),
            DaemonConfig(prefix),
            HackLink(prefix),  // a link, counted here as the file it names
        };
        for (int side : IconSides)
            expected.insert(Icon(prefix, side));
#ifdef SAVER_HAVE_GNOME_IDLE
        expected.insert(prefix / "bin/TavroSave01-gnome-idle");
#endif
#ifdef SAVER_WAYLAND_MODULE
        expected.insert(prefix / SAVER_MODULE_DIR / SAVER_WAYLAND_MODULE);
#endif
        std::set<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(installed->Scratch))
            if (entry.is_regular_file() && entry.path().filename() != "output.log")
                found.insert(entry.path());
        // Both trees lie in the scratch folder; keep this one's.
        std::set<fs::path> mine;
        for (const fs::path& path : found)
            if (path.string().rfind(prefix.string() + "/", 0) == 0)
                mine.insert(path);
        EXPECT_EQ(mine, expected);
        struct stat info {};
        ASSERT_EQ(stat((prefix / "bin/TavroSave01").c_str(), &info), 0);
        EXPECT_TRUE(info.st_mode & S_IXOTH) << "the saver is not executable for everyone";
        EXPECT_NE(ReadText(prefix / "share/doc" / SAVER_PACKAGE_NAME / "LICENSE").find("MIT"),
                  std::string::npos);
    }
}

// The license file in Debian's copyright format: our license whole, and the Arphic Public
// License of the glyph table built into the program from its first line to its last.
#ifdef SAVER_WAYLAND_MODULE
// The installed saver loads the Wayland port installed with it, wherever the tree was put: in
// a session whose compositor cannot be reached, and without an X display, the reasons it gives
// are the port's own, not a missing module.
TEST_F(InstallTest, TheInstalledSaverFindsItsWaylandPort) {
    for (const auto& [how, prefix] : installed->Prefixes) {
        SCOPED_TRACE(how);
        const RunResult result = RunToEnd(
            {"env", "-u", "DISPLAY", "-u", "XSCREENSAVER_WINDOW", "WAYLAND_DISPLAY=no-compositor",
             "XDG_RUNTIME_DIR=" + installed->Scratch.string(),
             (prefix / "bin/TavroSave01").string()},
            installed->Scratch);
        EXPECT_EQ(result.Code, 1) << result.Output;
        EXPECT_EQ(result.Output,
                  "TavroSaver01: cannot open the X display: DISPLAY is not set\n"
                  "TavroSaver01: cannot connect to the Wayland display \"no-compositor\"\n");
    }
}
#endif

TEST_F(InstallTest, CopyrightCarriesOurLicenseAndTheGlyphTables) {
    for (const auto& [how, prefix] : installed->Prefixes) {
        SCOPED_TRACE(how);
        const fs::path doc = prefix / "share/doc" / SAVER_PACKAGE_NAME;
        const std::string copyright = ReadText(doc / "copyright");
        // A license as a field of the format: each line indented by a space, an empty one
        // as " .".
        std::string ours = "License: Expat\n";
        std::istringstream license(ReadText(doc / "LICENSE"));
        for (std::string line; std::getline(license, line);)
            ours += line.empty() ? " .\n" : " " + line + "\n";
        // With an empty LICENSE the text to look for would shrink to its heading alone, and the
        // search below would prove next to nothing.
        ASSERT_GT(ours.size(), 500u) << "the installed LICENSE is nearly empty";
        const struct {
            const char* What;
            std::string Text;
        } parts[] = {
            {"the format",
             "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"},
            {"which part is under which", "License: Expat and Arphic-1999\n"},
            {"our license", ours},
            {"the glyph table's license", "License: Arphic-1999\n ARPHIC PUBLIC LICENSE\n"},
            {"the end of the glyph table's license",
             "ADVISED OF THE POSSIBILITY OF SUCH DAMAGES.\n"},
        };
        // The parts must come in this order: each search starts where the last match ended. A
        // missing part leaves the position alone, so the later ones are still looked for and
        // reported on their own.
        size_t at = 0;
        for (const auto& part : parts) {
            const size_t found = copyright.find(part.Text, at);
            EXPECT_NE(found, std::string::npos) << part.What << " is missing or out of place";
            if (found != std::string::npos)
                at = found + part.Text.size();
        }
    }
}

// Whether a program of that name is on PATH, as the checkers are looked up.
bool OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    // Walks the colon-separated list, with the end of the string standing in for a last colon.
    // "/usr/bin:/bin" has 13 characters: the first pass takes 0 to 8, the second 9 to 13, then
    // start is 14 and the loop ends. An unset PATH gives one empty entry, which is skipped, and
    // the answer is false.
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs outside validators on the files installed under DESTDIR. A checker that is not on PATH is a
// failure and not a skip, but the loop goes on so that the others still report.
TEST_F(InstallTest, DesktopFilesAndManPagePassTheirCheckers) {
    const fs::path prefix = installed->Prefixes.at("DESTDIR");
    struct Check {
        std::vector<std::string> Command;
        bool QuietWhenGood;   // any output is a complaint
        const char* Package;  // the Debian package of the checker
    };
    // The paths hold spaces, so they are passed as single arguments. In the shell command the man
    // page arrives as $0 and is quoted there. The pipeline's exit code is groff's, so a complaint
    // from gzip is caught by the demand for silence; -z drops the formatted page and leaves just
    // the warnings.
    const Check checks[] = {
        {{"desktop-file-validate", DesktopEntry(prefix).string()}, true, "desktop-file-utils"},
        // Screensaver is the hosts' own category; the hint that it is no main category of
        // the application menu does not apply to an entry the application menu never shows.
        {{"desktop-file-validate", "--no-hints", HostEntry(prefix).string()},
         true,
         "desktop-file-utils"},
        {{"xmllint", "--noout", DaemonConfig(prefix).string()}, true, "libxml2-utils"},
        {{"appstreamcli", "validate", "--no-net", Metainfo(prefix).string()}, false, "appstream"},
        {{"sh", "-c", "gzip -dc \"$0\" | groff -man -ww -z", ManPage(prefix).string()},
         true,
         "groff-base"},
    };
    for (const Check& check : checks) {
        if (!OnPath(check.Command[0])) {
            ADD_FAILURE() << check.Command[0] << " is missing (Debian package " << check.Package
                          << ")";
            continue;
        }
        const RunResult result = RunToEnd(check.Command, installed->Scratch);
        EXPECT_EQ(result.Code, 0) << check.Command[0] << ":\n" << result.Output;
        if (check.QuietWhenGood) {
            EXPECT_EQ(result.Output, "") << check.Command[0];
        }
    }
}

// The value of a key in the [Desktop Entry] group, its escapes undone.
std::string DesktopValue(const std::string& entry, const std::string& key) {
    // The line break in front and the equals sign behind make the key match whole: "Exec" does not
    // match inside "TryExec=", nor "Name" in "Name[de]=". The first match in the text wins, and a
    // key on the very first line is not seen.
    const size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos)
        return "<no " + key + ">";
    // The 2 stands for the line break and the equals sign around the key. If the value is on a
    // last line without a line break, the length comes out larger than the rest, and substr stops
    // at the end.
    const size_t start = at + key.size() + 2;
    const std::string raw = entry.substr(start, entry.find('\n', start) - start);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Escapes are undone in one pass from left to right, so a doubled backslash followed by s
        // gives a backslash and an s, not a space. A lone backslash at the end is kept; an unknown
        // escape loses its backslash.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const char escaped = raw[++i];
        const std::map<char, char> escapes = {
            {'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
        value += escapes.count(escaped) ? escapes.at(escaped) : escaped;
    }
    return value;
}

// The text of the first element of that name, its character entities undone.
std::string XmlText(const std::string& xml, const std::string& element) {
    size_t start = 0;
    // A hit counts only if the name ends there, with > or a space before attributes. Looking for
    // "name", the loop passes over "<names>" and goes on from the next character.
    do {
        start = xml.find("<" + element, start + 1);
    } while (start != std::string::npos && xml[start + 1 + element.size()] != '>' &&
             xml[start + 1 + element.size()] != ' ');
    if (start == std::string::npos)
        return "<no " + element + ">";
    const size_t from = xml.find('>', start) + 1;
    const std::string raw = xml.substr(from, xml.find("</" + element + ">", from) - from);
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    std::string text;
    // Each entity is replaced once and then stepped over, so its result is never read again:
    // "&amp;lt;" becomes "&lt;" and not "<".
    for (size_t i = 0; i < raw.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : entities) {
            if (raw.compare(i, std::string(entity).size(), entity) == 0) {
                text += character;
                i += std::string(entity).size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            text += raw[i++];
    }
    return text;
}

// Entry 1 of the string table the executable carries, as UTF-8.
std::string DescriptionInTheExecutable() {
    // A string table block holds sixteen strings, each a length word followed by that many UTF-16
    // units with no terminator. Block 1 covers the ids 0 to 15, so entry 1 is the second string in
    // it.
    const TResourceData block = FindResourceData("STRING", "1");
    if (!block)
        return "<no string table block 1>";
    auto unit = [&](size_t index) {
        return static_cast<char32_t>(block.Data[2 * index] | block.Data[2 * index + 1] << 8);
    };
    size_t at = 0;
    // Steps over the length word and the text of entry 0. If that entry is empty, this moves on by
    // one unit, the length of entry 1 is read at unit 1 and its text starts at unit 2.
    at += 1 + unit(at);  // entry 0
    const size_t length = unit(at++);
    std::string utf8;
    for (size_t i = at; i < at + length; ++i) {
        char32_t c = unit(i);
        // A high surrogate takes the next unit along, hence the extra ++i. D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00)
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// What an XPath expression of xmllint's yields for an XML file: a real parser's reading,
// entities undone.
std::string XPathValue(const fs::path& xml, const std::string& expression) {
    if (!OnPath("xmllint"))
        return "<xmllint is missing (Debian package libxml2-utils)>";
    const RunResult result =
        RunToEnd({"xmllint", "--xpath", expression, xml.string()}, installed->Scratch);
    if (result.Code != 0)
        return "<" + expression + " failed: " + result.Output + ">";
    // xmllint ends a string result with a newline of its own.
    const std::string& value = result.Output;
    // Takes off one line break at most, so one that belongs to the value itself stays and would
    // show in a comparison.
    return value.size() && value.back() == '\n' ? value.substr(0, value.size() - 1) : value;
}

TEST_F(InstallTest, EveryListingNamesTheSaverByItsDescription) {
    const std::string description = DescriptionInTheExecutable();
    // Guards against an empty or stunted entry. The text returned for a missing block is long
    // enough to pass, but then fails the comparisons below.
    ASSERT_GT(description.size(), 10u) << description;
    const fs::path prefix = installed->Prefixes.at("DESTDIR");
    const std::string entry = ReadText(DesktopEntry(prefix));
    const std::string metainfo = ReadText(Metainfo(prefix));
    EXPECT_EQ(DesktopValue(entry, "Name"), description);
    EXPECT_EQ(XmlText(metainfo, "name"), description);
    EXPECT_EQ(DesktopValue(ReadText(HostEntry(prefix)), "Name"), description);
    EXPECT_EQ(XPathValue(DaemonConfig(prefix), "string(/screensaver/@_label)"), description);
}

// The hosts run display modes from their own folder only: the link there is the installed
// saver under either prefix, named as the hosts' listings name it, and relative, so the
// tree can move.
TEST_F(InstallTest, TheHostsListingsLeadToTheInstalledSaver) {
    for (const auto& [how, prefix] : installed->Prefixes) {
        SCOPED_TRACE(how);
        const fs::path saver = prefix / "bin/TavroSave01";
        // Asserted first because read_symlink throws on anything that is not a link. It gives the
        // link's text as stored, which from libexec/xscreensaver climbs two folders to the prefix;
        // equivalent then resolves both paths and compares the files themselves.
        ASSERT_TRUE(fs::is_symlink(HackLink(prefix)));
        EXPECT_EQ(fs::read_symlink(HackLink(prefix)), "../../bin/TavroSave01");
        EXPECT_TRUE(fs::equivalent(HackLink(prefix), saver));

        const std::string entry = ReadText(HostEntry(prefix));
        EXPECT_NE(entry.find("\n[Desktop Entry]\n"), std::string::npos);
        EXPECT_EQ(DesktopValue(entry, "Type"), "Application");
        for (const char* key : {"Exec", "TryExec"}) {
            const std::string program = DesktopValue(entry, key);
            // The whole value is joined to the hosts' folder, so it has to be a bare program name:
            // with arguments behind it no such file would exist. exists is asked first because
            // equivalent can throw on a missing path.
            const fs::path found = HackLink(prefix).parent_path() / program;
            EXPECT_TRUE(fs::exists(found) && fs::equivalent(found, saver)) << key << "=" << program;
        }
        EXPECT_EQ(DesktopValue(entry, "Categories"), "Screensaver;");
        // DesktopValue's answer for a key that is absent, so even NoDisplay=false would fail here.
        EXPECT_EQ(DesktopValue(entry, "NoDisplay"), "<no NoDisplay>")
            << "the hosts' list leaves out entries not to be displayed";

        EXPECT_EQ(XPathValue(DaemonConfig(prefix), "string(/screensaver/@name)"),
                  HackLink(prefix).filename().string());
        EXPECT_EQ(XPathValue(DaemonConfig(prefix), "string(/screensaver/command/@arg)"), "--root");
        EXPECT_NE(XPathValue(DaemonConfig(prefix), "normalize-space(/screensaver/_description)"),
                  "");
    }
}

TEST_F(InstallTest, DesktopEntryAndMetainfoPointAtTheInstalledFiles) {
    const fs::path prefix = installed->Prefixes.at("DESTDIR");
    const std::string entry = ReadText(DesktopEntry(prefix));
    const std::string metainfo = ReadText(Metainfo(prefix));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(DesktopValue(entry, "Type"), "Application");
    EXPECT_TRUE(fs::exists(prefix / "bin" / DesktopValue(entry, "Exec")));
    for (int side : IconSides)
        EXPECT_EQ(Icon(prefix, side).stem(), DesktopValue(entry, "Icon")) << side;
    EXPECT_EQ(XmlText(metainfo, "id"), AppId);
    EXPECT_EQ(XmlText(metainfo, "launchable"), DesktopEntry(prefix).filename().string());
    EXPECT_EQ(XmlText(metainfo, "binary"), DesktopValue(entry, "Exec"));
    EXPECT_EQ(XmlText(metainfo, "project_license"), "MIT");
}

// RGBA pixels of a PNG file, top row first; empty when libpng cannot read it.
std::vector<uint8_t> ReadPng(const fs::path& path, int& width, int& height) {
    png_image image{};
    // libpng's simplified reader refuses an image whose version is not set. The format has to be
    // chosen between the begin and finish calls: it makes libpng convert whatever the file holds
    // to four bytes a pixel, and PNG_IMAGE_SIZE depends on it.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// Every theme icon is MAINICON as the executable carries it: each pixel the icon pixel
// nearest its center (k x k blocks at k times the size), clear where the mask is.
TEST_F(InstallTest, ThemeIconsHoldTheMainIconsPixels) {
    const std::vector<uint32_t> mainIcon = LoadIconResource("MAINICON");
    // The pixel lookups below index this vector without a check of their own, so its size is
    // settled first.
    ASSERT_EQ(mainIcon.size(), static_cast<size_t>(IconSize * IconSize));
    const fs::path prefix = installed->Prefixes.at("DESTDIR");
    for (int side : IconSides) {
        SCOPED_TRACE(side);
        int width = 0, height = 0;
        const std::vector<uint8_t> png = ReadPng(Icon(prefix, side), width, height);
        ASSERT_FALSE(png.empty()) << "libpng cannot read " << Icon(prefix, side);
        ASSERT_EQ(width, side);
        ASSERT_EQ(height, side);
        int wrong = 0, clear = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // The center of pixel x lies at (x + 1/2) * IconSize / side; doubling both parts
                // keeps it in whole numbers. Were IconSize 32, side 48 would map x = 0, 1, 2, 3 to
                // 0, 1, 1, 2. As 2x + 1 is less than 2 * side, the result stays below IconSize.
                const int iconX = (2 * x + 1) * IconSize / (2 * side);
                const int iconY = (2 * y + 1) * IconSize / (2 * side);
                const uint32_t want = mainIcon[static_cast<size_t>(iconY) * IconSize + iconX];
                const uint8_t* got = &png[(static_cast<size_t>(y) * side + x) * 4];
                // The PNG gives bytes in the order R, G, B, A, while the icon resource has alpha
                // in the top byte of a word. Alpha is widened to unsigned before the shift, as a
                // value of 128 or more would not fit a signed int.
                const uint32_t gotArgb =
                    uint32_t{got[3]} << 24 | got[0] << 16 | got[1] << 8 | got[2];
                const bool wantClear = want >> 24 == 0;
                clear += wantClear;
                // Where the icon is clear only alpha is compared, since a color under zero alpha
                // cannot be seen and may differ.
                const bool same = wantClear ? got[3] == 0 : gotArgb == want;
                // Every wrong pixel is counted, but the first five alone are printed, so a wholly
                // wrong icon does not flood the log.
                if (!same && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << gotArgb
                                  << " instead of " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(clear, 0) << "the rounded corners should be clear";
    }
}

}  // namespace
