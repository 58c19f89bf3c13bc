// Failures reported by the GPU layer, and its log.
//
// The layer's error policy:
// - A caller's contract violation (a null where the interface forbids it, an
//   index or region out of range, a render pass whose attachments cannot go
//   together) aborts with a message that names it, before anything reaches
//   Vulkan (fatal, VMTL_REQUIRE, in the layer's own files).
// - A failure the caller can meet in normal use (no device, memory or a size
//   the device refuses, bytes that are not a library, a swapchain that
//   cannot be made) returns null or false with an Error, through the
//   operation's Ref<Error>* out-parameter when the caller gave one, and is
//   written to the log once, as it is reported.
// - Nothing else prints: there is no third way of printing and returning
//   null.
//
// The log is one function, log(). The layer links no library of the
// program, so by default it writes each line ("vmtl: " and the message) to
// standard error; setLogHandler sends the lines elsewhere instead (tests
// capture them with it). Messages of the Vulkan validation layer go through
// it too.
#pragma once

#include <string>

#include "VmtlObject.h"

namespace vmtl {

class Error : public Object {
public:
    enum Code : int {
        Internal = 1,        // the Vulkan implementation refused an operation
        NoDevice = 2,        // no usable graphics device
        InvalidLibrary = 3,  // bytes that are not a shader library
        InvalidPipeline = 4, // a pipeline descriptor that cannot be built
        Unsupported = 5,     // a size, format or surface the device cannot take
        OutOfMemory = 6,     // the device has no memory for the object
        NoDrawable = 7,      // no image of a layer came free or could be made
    };

    Error(Code code, std::string description);

    Code code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }

    // Writes the description to the log, and stores a new error in *out
    // when out is not null.
    static void report(Ref<Error>* out, Code code, std::string description);

private:
    Code m_code;
    std::string m_description;
};

// Writes a line to the layer's log.
void log(const std::string& message);

// Sends the log's lines (without the "vmtl: " prefix) to the handler from
// now on, or back to standard error for null; returns the handler it
// replaces. The handler may be called from any thread, one call at a time.
using LogHandler = void (*)(const std::string& message);
LogHandler setLogHandler(LogHandler handler);

} // namespace vmtl
