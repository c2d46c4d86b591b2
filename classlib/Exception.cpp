#include "Exception.h"

namespace Msg {
AnsiString UnknownProperty(const AnsiString& name) {
    return "Property " + name + " does not exist";
}
AnsiString ClassNotFound(const AnsiString& name) {
    return "Class " + name + " not found";
}
AnsiString ErrorReading(const AnsiString& path, const AnsiString& cause) {
    return "Error reading " + path + ": " + cause;
}
}  // namespace Msg

EJPEG::EJPEG(int errorCode, const AnsiString& text)
    : Exception("JPEG error #" + std::to_string(errorCode) + ": " + text), ErrorCode(errorCode) {}
