/*
 * Builds the messages that carry a name, path, cause or number by joining fixed text around the
 * arguments, which go in unchanged.
 */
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
AnsiString DuplicateName(const AnsiString& name) {
    return "A component named " + name + " already exists";
}
AnsiString FieldClassMismatch(const AnsiString& field, const AnsiString& className) {
    return "Field " + field + " does not fit class " + className;
}
AnsiString ResourceNotFound(const AnsiString& name) {
    return "Resource " + name + " not found";
}
// The number must become a string first: added to the literal directly, it would move the pointer.
// Code 53 gives "JPEG error #53: " and the text.
AnsiString JpegError(int errorCode, const AnsiString& text) {
    return "JPEG error #" + std::to_string(errorCode) + ": " + text;
}
AnsiString ThreadCreateError(const AnsiString& cause) {
    return "Thread creation error: " + cause;
}
}  // namespace Msg

// ErrorCode repeats the number in the message, so a handler can test it without parsing.
EJPEG::EJPEG(int errorCode, const AnsiString& text)
    : Exception(Msg::JpegError(errorCode, text)), ErrorCode(errorCode) {}
