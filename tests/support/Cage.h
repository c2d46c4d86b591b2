// A private cage (a kiosk compositor: every toplevel full screen over the whole layout of its
// outputs, the newest on top) for one test, headless with outputs HEADLESS-1, HEADLESS-2, ...
// of 1280 x 720: started as `nobody` in a runtime folder of its own, and ready for clients
// when the constructor returns. cage has no virtual input; screenshots come from grim.
//
//   if (auto why = testsupport::Cage::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Cage cage(2);
//   options.SetEnv = cage.Environment();  // for a client
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Subprocess.h"
#include "Sway.h"

namespace testsupport {

class NobodyFolder;

class Cage {
public:
    static std::optional<std::string> Unavailable();

    // Throws std::runtime_error (with cage's log) when it does not come up in time.
    explicit Cage(int outputs, int startTimeoutMs = 15000);
    ~Cage();
    Cage(const Cage&) = delete;
    Cage& operator=(const Cage&) = delete;

    std::map<std::string, std::string> Environment() const;
    Shot Screenshot(const std::string& output) const;
    std::string Log() const;

private:
    std::unique_ptr<NobodyFolder> folder_;
    std::unique_ptr<Subprocess> server_;
};

}  // namespace testsupport
