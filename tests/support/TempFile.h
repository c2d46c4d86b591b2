// An empty file of its own under /tmp for a test to hand to a child (its standard error, a
// trace) and read back; removed when the object goes away.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testsupport {

// The whole of a file, empty if it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempFile {
public:
    explicit TempFile(const std::string& prefix = "saver-test") {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw std::runtime_error("cannot make a file under /tmp");
        close(fd);
        path_ = pattern;
    }
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Read() const { return ReadFile(path_); }

private:
    std::string path_;
};

}  // namespace testsupport
