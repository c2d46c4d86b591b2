// A private KDE Plasma compositor (kwin_wayland, virtual backend) for one test, with outputs
// Virtual-0, Virtual-1, ... of the size asked for: started as `nobody` in a runtime folder of
// its own, without a session bus, rendering in software, and ready for clients when
// the constructor returns. Debian's binary carries file capabilities, which a process whose
// privileges were dropped may not take on at exec: a copy without them runs instead.
//
//   if (auto why = testsupport::Kwin::Unavailable()) GTEST_SKIP() << *why;
//   testsupport::Kwin kwin(1280, 720, 2);
//   options.SetEnv = kwin.Environment();  // for a client
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Subprocess.h"

namespace testsupport {

class NobodyFolder;

class Kwin {
public:
    static std::optional<std::string> Unavailable();

    // Throws std::runtime_error (with kwin's log) when it does not come up in time.
    Kwin(int width, int height, int outputs, int startTimeoutMs = 30000);
    ~Kwin();
    Kwin(const Kwin&) = delete;
    Kwin& operator=(const Kwin&) = delete;

    std::map<std::string, std::string> Environment() const;
    std::string Log() const;

private:
    std::unique_ptr<NobodyFolder> folder_;
    std::unique_ptr<Subprocess> server_;
};

}  // namespace testsupport
