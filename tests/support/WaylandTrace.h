// Reading a Wayland client's side of its connection, as libwayland logs it with
// WAYLAND_DEBUG=1: one line a message, "[time]  -> object@id.request(arguments)" for what the
// client sent, "[time] object@id.event(arguments)" for what came. For compositors that show
// tests no screenshot, and for what no screenshot can see (a buffer written while shown).
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace testsupport {

// What comes between `before` and `after` in `line`, or nothing.
inline std::string Between(const std::string& line, const std::string& before,
                           const std::string& after) {
    const size_t start = line.find(before);
    if (start == std::string::npos)
        return {};
    const size_t from = start + before.size();
    const size_t end = line.find(after, from);
    return end == std::string::npos ? std::string() : line.substr(from, end - from);
}

// How many times `what` is in `text`.
inline long CountOf(const std::string& text, const std::string& what) {
    long count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The outputs' names ("wl_output@7" -> "DP-2") as the compositor told them, through wl_output
// (version 4) or xdg-output.
inline std::map<std::string, std::string> OutputNames(const std::string& trace) {
    std::map<std::string, std::string> names, xdgOf;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const std::string xdg = Between(line, "get_xdg_output(new id ", ", ");
        if (!xdg.empty())
            xdgOf[xdg] = Between(line, ", ", ")");
        const std::string object = Between(line, "] ", ".name(\"");
        if (object.rfind("wl_output@", 0) == 0)
            names[object] = Between(line, ".name(\"", "\")");
        else if (xdgOf.count(object))
            names[xdgOf[object]] = Between(line, ".name(\"", "\")");
    }
    return names;
}

// Whether a buffer was attached again while the compositor still held it: between its
// attach and its release a client may not write it, and what it attaches it has written.
// Empty when none was; else the line that did.
inline std::string BufferReusedBeforeRelease(const std::string& trace) {
    std::map<std::string, bool> held;  // "wl_buffer@21": attached and not released since
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const std::string attached = Between(line, ".attach(", ",");
        if (attached.rfind("wl_buffer@", 0) == 0) {
            if (held[attached])
                return line;
            held[attached] = true;
            continue;
        }
        const std::string object = Between(line, "] ", ".");
        if (object.rfind("wl_buffer@", 0) == 0 && (line.find(".release()") != std::string::npos ||
                                                   line.find(".destroy()") != std::string::npos))
            held[object] = false;
    }
    return {};
}

}  // namespace testsupport
