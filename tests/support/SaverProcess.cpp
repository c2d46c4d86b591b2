/*
 * Turns a description of a saver run into a Subprocess command line and, when the object goes,
 * stops the saver and copies its kept standard error to the test's log if asked.
 */
#include "SaverProcess.h"

#include <iostream>
#include <utility>

namespace testsupport {

namespace {

Subprocess::Options ForSaver(const SaverProcess::Options& saver, const std::string& errorsPath) {
    Subprocess::Options options;
    // The wrapper leads, so it is the program started: {"strace", "-f"} with saver "./s" and "/s"
    // gives strace -f ./s /s.
    options.Argv = saver.Wrapper;
    options.Argv.push_back(saver.Program);
    options.Argv.insert(options.Argv.end(), saver.Arguments.begin(), saver.Arguments.end());
    options.SetEnv = saver.SetEnv;
    options.UnsetEnv = saver.UnsetEnv;
    options.StdoutPath = saver.StdoutPath;
    options.StderrPath = errorsPath;
    return options;
}

}  // namespace

SaverProcess::Options SaverProcess::OnDisplay(const std::string& program,
                                              const std::string& display,
                                              std::vector<std::string> arguments) {
    Options options;
    options.Program = program;
    options.Arguments = std::move(arguments);
    options.SetEnv["DISPLAY"] = display;
    return options;
}

// The errors path can be used here because the base holding errors_ is constructed before
// Subprocess, which starts the saver.
SaverProcess::SaverProcess(const Options& options)
    : Subprocess(ForSaver(options, errors_.Path())), echoErrors_(options.EchoErrors) {}

SaverProcess::~SaverProcess() {
    // The saver first: until it has ended it may still write.
    Stop();
    if (!echoErrors_)
        return;
    const std::string errors = Errors();
    if (!errors.empty())
        std::cerr << "Standard error of " << Describe() << ":\n"
                  << errors << (errors.back() == '\n' ? "" : "\n");
}

}  // namespace testsupport
