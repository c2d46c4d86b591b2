// The Wayland port as the module the desktop's opener loads (WaylandModule.h): nothing but
// SaverWaylandOpen leaves it, and no exception crosses into the program from here.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "WaylandModule.h"
#include "WaylandPlatform.h"

namespace {

void SetReason(SaverWaylandRequest& request, const std::string& text) {
    std::snprintf(request.Reason, sizeof request.Reason, "%s", text.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SaverWaylandOpen(
    SaverWaylandRequest* request) {
    request->Platform = nullptr;
    request->Reason[0] = '\0';
    if (!request->Build || std::strcmp(request->Build, SAVER_MODULE_BUILD) != 0) {
        SetReason(*request, std::string("the Wayland port's module was built for another "
                                        "version of the program (") +
                                SAVER_MODULE_BUILD + ")");
        return SaverWaylandUnavailable;
    }
    try {
        platform::WaylandPlatform::Options options;
        if (request->ProgramName)
            options.ProgramName = request->ProgramName;
        if (request->MainOutput)
            options.MainOutput = request->MainOutput;
        request->Platform =
            static_cast<platform::Platform*>(new platform::WaylandPlatform(options));
        return SaverWaylandOpened;
    } catch (const platform::Error& error) {
        SetReason(*request, error.what());
        return SaverWaylandUnavailable;
    } catch (const std::exception& error) {
        SetReason(*request, error.what());
        return SaverWaylandFailed;
    }
}
