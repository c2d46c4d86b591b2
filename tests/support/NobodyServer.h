// What the tests' private desktop servers (sway, weston) share: they will not run as root,
// so each runs as the user nobody, in a folder of its own with a runtime folder only nobody
// may use, and a test skips where that cannot be done.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Why `server` cannot be run as nobody here (one of `programs` missing, not root, no user
// nobody), or nothing.
std::optional<std::string> NobodyCannotRun(const std::string& server,
                                           const std::vector<const char*>& programs);

// A folder for one server under /tmp, removed with the object: Dir() readable by all (the
// server reads its configuration there), Runtime() inside it nobody's alone.
class NobodyFolder {
public:
    // Throws std::runtime_error when the folders cannot be made.
    explicit NobodyFolder(const std::string& server);
    ~NobodyFolder();
    NobodyFolder(const NobodyFolder&) = delete;
    NobodyFolder& operator=(const NobodyFolder&) = delete;

    const std::string& Dir() const { return dir_; }
    const std::string& Runtime() const { return runtime_; }

private:
    std::string dir_;
    std::string runtime_;
};

// `argv` run as nobody, without our groups.
std::vector<std::string> AsNobody(const std::vector<std::string>& argv);

// The whole of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace testsupport
