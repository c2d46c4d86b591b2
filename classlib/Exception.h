// The class library's exception family. Every failure the program reports is one of these.
#pragma once

#include <exception>

#include "System.h"

class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& message) : Message(message) {}
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

class EStreamError : public Exception {
    using Exception::Exception;
};
class EReadError : public EStreamError {
    using EStreamError::EStreamError;
};
class EClassNotFound : public EReadError {
    using EReadError::EReadError;
};

class EResNotFound : public Exception {
    using Exception::Exception;
};

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

class EThread : public Exception {
    using Exception::Exception;
};

// A JPEG picture libjpeg could not read; ErrorCode is libjpeg's message code.
class EJPEG : public Exception {
public:
    EJPEG(int errorCode, const AnsiString& text);
    const int ErrorCode;
};

// Standard texts of the library's messages.
namespace Msg {
constexpr const char* ReadError = "Stream read error";
constexpr const char* InvalidImage = "Invalid stream format";
constexpr const char* InvalidPropertyValue = "Invalid property value";
AnsiString UnknownProperty(const AnsiString& name);
AnsiString ClassNotFound(const AnsiString& name);
AnsiString ErrorReading(const AnsiString& path, const AnsiString& cause);
}  // namespace Msg
