/*
 * Prepares the ground for running a server as the user nobody: checks that it can be done, makes
 * the folders, and builds the command line that switches user. NobodyCannotRun comes first, since
 * the folder's chown and the switch of user both rely on the root rights and the account it checks
 * for. ReadWholeFile stands apart and reads a file in binary.
 */
#include "NobodyServer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Without a PATH the two usual folders are searched; empty entries, which a shell takes as the
// current folder, are skipped.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

}  // namespace

std::optional<std::string> NobodyCannotRun(const std::string& server,
                                           const std::vector<const char*>& programs) {
    for (const char* program : programs)
        if (!OnPath(program))
            return std::string(program) + " is not installed";
    if (geteuid() != 0)
        return server + " is started as nobody, which needs root";
    if (!getpwnam("nobody"))
        return "there is no user nobody to run " + server + " as";
    return std::nullopt;
}

NobodyFolder::NobodyFolder(const std::string& server) {
    std::string pattern = "/tmp/" + server + "-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for " + server);
    dir_ = pattern;
    // mkdtemp makes the folder 0700 and owned by root, which would keep nobody out.
    chmod(dir_.c_str(), 0755);
    runtime_ = dir_ + "/runtime";
    const passwd* nobody = getpwnam("nobody");
    if (mkdir(runtime_.c_str(), 0700) != 0 || !nobody ||
        chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        // A constructor that throws gets no destructor call, so the folder is removed here.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        throw std::runtime_error("cannot make " + server + "'s runtime folder");
    }
}

NobodyFolder::~NobodyFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> AsNobody(const std::vector<std::string>& argv) {
    std::vector<std::string> run = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                    "--clear-groups"};
    run.insert(run.end(), argv.begin(), argv.end());
    return run;
}

// In one read: a screenshot is megabytes, read many times a test.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    // Opened at its end, the file gives its size as the read position.
    std::string text(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Keeps only what was really read, should the file have shrunk since it was measured.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

}  // namespace testsupport
