// The class library's exception family. Every failure the program reports is one of these.
#pragma once

#include <exception>

#include "System.h"

// The texts of the library's messages, all in one place.
namespace Msg {
constexpr const char* ReadError = "Stream read error";
constexpr const char* InvalidImage = "Invalid stream format";
constexpr const char* InvalidPropertyValue = "Invalid property value";
constexpr const char* OutOfMemory = "Out of memory";
// Raised out of Synchronize when the application ended before the call could run.
constexpr const char* ThreadSyncAbandoned = "Thread synchronization abandoned";
// The glyph table built into the program does not read as the build wrote it.
constexpr const char* GlyphTableDamaged = "The built-in glyph table is damaged";
// Nor does the code page table that text is converted with.
constexpr const char* CodePageTableDamaged = "The built-in code page table is damaged";
AnsiString UnknownProperty(const AnsiString& name);
AnsiString ClassNotFound(const AnsiString& name);
AnsiString ErrorReading(const AnsiString& path, const AnsiString& cause);
AnsiString DuplicateName(const AnsiString& name);
// The form's field `field` cannot hold the component of class `className` named like it.
AnsiString FieldClassMismatch(const AnsiString& field, const AnsiString& className);
AnsiString ResourceNotFound(const AnsiString& name);
AnsiString JpegError(int errorCode, const AnsiString& text);
// "Thread creation error: " followed by the system's text for the error.
AnsiString ThreadCreateError(const AnsiString& cause);
}  // namespace Msg

class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& message) : Message(message) {}
    const char* what() const noexcept override { return Message.c_str(); }

    AnsiString Message;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception(Msg::OutOfMemory) {}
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

// A failure of the desktop beneath the library, with the desktop's own text.
class EOSError : public Exception {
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
