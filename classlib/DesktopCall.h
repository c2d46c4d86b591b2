// The class library's edge towards the desktop: a call into the platform layer whose
// failure becomes EOSError with the platform's text, so the error box says what went wrong.
#pragma once

#include "Exception.h"
#include "Platform.h"

template <class Call>
decltype(auto) DesktopCall(Call&& call) {
    try {
        return call();
    } catch (const platform::Error& error) {
        throw EOSError(error.what());
    }
}
