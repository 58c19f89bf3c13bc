// Assertions, debug log lines, hexadecimal dumps and the scope timer.
//
// A failed assertion writes "HH:MM:SS.mmm ASSERTION FAILED at <file>:<line>:"
// and the message on the next line to the debug output, then aborts the
// process, in every build type.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "NModuleLog.h"
#include "NSmartPtr.h"
#include "NTypes.h"

class NString;
class NObject;
class NData;
class MTextOutput;

// Process-wide debug verbosity, 3 at start. Optional debugging text is
// written only when this is at least the text's level.
extern int32_t g_ndebugLoglevel;

void NAssertDebug(bool condition, const char* file, int line, const char* format, ...);
void NParameterAssertDebug(bool condition, const char* file, int line);
[[noreturn]] void NAssertFailed(const char* file, int line, const char* format, ...);
[[noreturn]] void NAssertFailedV(const char* file, int line, const char* format, va_list args);
[[noreturn]] void NParameterAssertFailed(const char* file, int line);

// The assertion as the code writes it: the message and its arguments are
// only evaluated when the condition is false.
#define NAssert(condition, ...)                             \
    do {                                                    \
        if (N_UNLIKELY(!(condition)))                       \
            NAssertFailed(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
#define NParameterAssert(condition)                     \
    do {                                                \
        if (N_UNLIKELY(!(condition)))                   \
            NParameterAssertFailed(__FILE__, __LINE__); \
    } while (0)

// One debug line: the local time "HH:MM:SS.mmm ", the formatted message and
// a new line, written at once so that lines of two threads never mix.
void NLogImpl(const char* format, ...);
void NLogImpl(NString* format, ...);
void NLogVImpl(const char* format, va_list args);
void NLogVImpl(NString* format, va_list args);
// The string unchanged: no prefix, no new line.
void NLogString(NString* string);
// The UTF-8 text and a new line, no prefix.
void NLogCString(const char* text);
// The object's description, or "NULL"; no prefix, no new line.
void NDescribe(NObject* object);

// Hexadecimal dump in lines of 16 bytes; nothing when g_ndebugLoglevel is
// below the level.
void NPrintBytesLogLevel(const void* bytes, int length, NLogLevel level);
void NPrintBytes(const void* bytes, int length);
void NPrintData(NData* data);

// The shared debug output: UTF-8 text written straight to the standard
// output's file stream, made on first use and kept until the process ends.
NSmartPtr<MTextOutput> NDefaultDebugOutput();
// Writes UTF-8 bytes to the debug output as one piece, so that pieces of
// two threads never mix.
void NDebugOutputWrite(const char* bytes, size_t length);
// The file descriptor of the debug output: standard output (1) unless it
// was pointed elsewhere. The descriptor is not owned: the caller keeps it
// open while the debug output uses it.
void NSetDebugOutputFileDescriptor(int fd);
int NDebugOutputFileDescriptor();
// Appends UTF-16 text to bytes as UTF-8; a unit that does not convert (a
// lone surrogate) becomes U+FFFD.
void NDebugAppendUTF8(std::string& out, const NUniChar* units, uint64_t count);
// The lines of a hexadecimal dump (see NPrintBytesLogLevel), each handed to
// `line` without a new line.
void NDebugHexDumpLines(const void* bytes, uint64_t length, void (*line)(const char* text, void* context),
                        void* context);
// The time prefix of a debug line, "HH:MM:SS.mmm " in local time, into a
// buffer of at least 16 bytes; returns its length.
int NDebugTimePrefix(char* buffer, size_t size);

// Scope timer: reports "<name> timeout <seconds>" when it goes out of scope.
struct NDebugTimeout {
    const char* name;
    double start;

    explicit NDebugTimeout(const char* name);
    ~NDebugTimeout();
    NDebugTimeout(const NDebugTimeout&) = delete;
    NDebugTimeout& operator=(const NDebugTimeout&) = delete;
};
