/*
 * Formats diagnostic text and sends it to one shared text output over a file stream. Log calls and
 * failed assertions build a complete string, usually with a local-time prefix, and hand it over in
 * one NDebugOutputWrite call; assertions then abort the process. Formatting produces UTF-16, which
 * NDebugAppendUTF8 turns into UTF-8 before writing. Hex dumps reach the same output line by line,
 * and they and the timer are filtered by g_ndebugLoglevel.
 */
#include "NDebug.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "NData.h"
#include "NFileOutputStream.h"
#include "NObject.h"
#include "NString.h"
#include "NStringUnicodeHelper.h"
#include "NTextToStream.h"

// Higher values print more: a dump appears when this is at least its level, and NDebugTimeout
// reports from 3 upward.
int32_t g_ndebugLoglevel = 3;

namespace {
// The shared debug output and the file stream under it. Both live until the
// process ends: exit handlers and destructors of static objects may still
// write lines.
struct DebugOutput {
    NFileOutputStream* stream;
    MTextOutput* text;
};

DebugOutput& debugOutput()
{
    // Built on first use, once even with several threads. The object is heap-allocated and the
    // detached references are never released, so no destructor runs at exit.
    static DebugOutput* const output = [] {
        NSmartPtr<NFileOutputStream> stream = NFileOutputStream::stadardOutputStream();
        NSmartPtr<NTextToStream> text = NNew<NTextToStream>();
        text->setOutputStream(stream);
        MTextOutput* sink = text.detach();
        return new DebugOutput{stream.detach(), sink};
    }();
    return *output;
}
} // namespace

NSmartPtr<MTextOutput> NDefaultDebugOutput() { return debugOutput().text; }

void NSetDebugOutputFileDescriptor(int fd)
{
    // Only the handle under the stream is replaced, so a text output already obtained from
    // NDefaultDebugOutput follows to the new descriptor.
    debugOutput().stream->setFileHandle(fd == 1 ? NFileHandle::fileHandleWithStandardOutput()
                                                : NFileHandle::fileHandleWithFileDescriptor(fd, false));
}

int NDebugOutputFileDescriptor()
{
    NSmartPtr<NFileHandle> handle = debugOutput().stream->fileHandle();
    return handle ? int(handle->nativeHandle()) : -1;
}

void NDebugOutputWrite(const char* bytes, size_t length) { debugOutput().text->appendBuffer(bytes, length); }

int NDebugTimePrefix(char* buffer, size_t size)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    time_t seconds = now.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    int milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    // Gives for example "08:05:09.042 ", 13 characters. Callers use the result as the length to
    // append, so the buffer must hold the whole prefix and its terminator.
    return snprintf(buffer, size, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
}

void NDebugAppendUTF8(std::string& out, const NUniChar* units, uint64_t count)
{
    size_t start = out.size();
    // Reserves the worst case: a single UTF-16 unit needs at most 3 bytes, and a surrogate pair
    // needs 4 for its two units. The final resize drops what was not used.
    out.resize(start + size_t(count) * 3);
    char* bytes = out.data() + start;
    int64_t room = int64_t(count) * 3;
    while (count > 0) {
        int64_t read = 0, written = 0;
        bool converted =
            NStringUnicodeHelper::convertUTF16toUTF8(bytes, room, units, int64_t(count), &read, &written, true);
        bytes += written;
        room -= written;
        units += read;
        count -= uint64_t(read);
        // Conversion stopped at a unit it could not convert. That unit becomes U+FFFD, which fits
        // in the 3 bytes reserved for it, and the loop resumes after it: "a", a lone surrogate and
        // "b" give 5 bytes. Skipping the unit is also what lets the loop end.
        if (!converted) {
            memcpy(bytes, "\xEF\xBF\xBD", 3);
            bytes += 3;
            room -= 3;
            ++units;
            --count;
        }
    }
    out.resize(size_t(bytes - out.data()));
}

// Formats a message with the foundation's format engine and appends it to
// `out` as UTF-8.
template <class Format> static void formatInto(std::string& out, Format format, va_list args)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendFormatV(format, args);
    NDebugAppendUTF8(out, text->UTF16String(), text->length());
}

template <class Format> static void writeLine(Format format, va_list args, bool withPrefix)
{
    std::string line;
    if (withPrefix) {
        char prefix[32];
        int n = NDebugTimePrefix(prefix, sizeof(prefix));
        line.append(prefix, static_cast<size_t>(n));
    }
    formatInto(line, format, args);
    line.push_back('\n');
    // The line, with prefix and newline, goes out in one call rather than in pieces.
    NDebugOutputWrite(line.data(), line.size());
}

void NLogVImpl(const char* format, va_list args) { writeLine(format ? format : "", args, true); }

void NLogVImpl(NString* format, va_list args)
{
    // A null format still writes a line, holding only the time prefix.
    if (format)
        writeLine(format, args, true);
    else
        writeLine("", args, true);
}

void NLogImpl(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NLogVImpl(format, args);
    va_end(args);
}

void NLogImpl(NString* format, ...)
{
    va_list args;
    va_start(args, format);
    NLogVImpl(format, args);
    va_end(args);
}

// Writes the text as it is, with neither prefix nor newline, unlike NLogCString. The length comes
// from strlen, so output stops at an embedded zero character.
void NLogString(NString* string)
{
    if (!string)
        return;
    const char* text = string->UTF8String();
    if (text)
        NDebugOutputWrite(text, strlen(text));
}

void NLogCString(const char* text)
{
    std::string line(text ? text : "");
    line.push_back('\n');
    NDebugOutputWrite(line.data(), line.size());
}

void NDescribe(NObject* object)
{
    if (!object) {
        NDebugOutputWrite("NULL", 4);
        return;
    }
    // The temporary description lives until the end of this statement, long enough for the call to
    // use it.
    NLogString(object->description());
}

[[noreturn]] void NAssertFailedV(const char* file, int line, const char* format, va_list args)
{
    std::string report;
    char prefix[32];
    int n = NDebugTimePrefix(prefix, sizeof(prefix));
    report.append(prefix, static_cast<size_t>(n));
    char location[64];
    report += "ASSERTION FAILED at ";
    report += file ? file : "";
    // Only the line number goes through the fixed buffer; the file name and message are appended
    // to the string, so their length is not limited by it.
    snprintf(location, sizeof(location), ":%d:\n", line);
    report += location;
    formatInto(report, format ? format : "", args);
    report.push_back('\n');
    // The report must be written before abort, which does not return; that is also why args needs
    // no va_end.
    NDebugOutputWrite(report.data(), report.size());
    abort();
}

[[noreturn]] void NAssertFailed(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NAssertFailedV(file, line, format, args);
}

void NAssertDebug(bool condition, const char* file, int line, const char* format, ...)
{
    // The argument list is started only on failure, so a condition that holds costs one test.
    if (N_LIKELY(condition))
        return;
    va_list args;
    va_start(args, format);
    NAssertFailedV(file, line, format, args);
}

[[noreturn]] void NParameterAssertFailed(const char* file, int line)
{
    std::string report;
    char prefix[32];
    int n = NDebugTimePrefix(prefix, sizeof(prefix));
    report.append(prefix, static_cast<size_t>(n));
    report += "ASSERTION FAILED at ";
    report += file ? file : "";
    char location[32];
    snprintf(location, sizeof(location), ":%d\n", line);
    report += location;
    NDebugOutputWrite(report.data(), report.size());
    abort();
}

void NParameterAssertDebug(bool condition, const char* file, int line)
{
    if (N_LIKELY(condition))
        return;
    NParameterAssertFailed(file, line);
}

void NDebugHexDumpLines(const void* bytes, uint64_t length, void (*emit)(const char* text, void* context),
                        void* context)
{
    if (length == 0 || bytes == nullptr)
        return;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    char line[128];
    memset(line, ' ', sizeof(line));
    for (uint64_t offset = 0; offset < length; offset += 16) {
        int count = length - offset < 16 ? int(length - offset) : 16;
        // The offset takes four digits and two spaces, so the bytes start at column 6. snprintf
        // ends with a zero byte, which the next statement turns back into a space, or the line
        // would stop there.
        snprintf(line, sizeof(line), "%4.4llX  ", (unsigned long long)offset);
        line[6] = ' ';
        int column = 6;
        for (int i = 0; i < count; ++i) {
            snprintf(line + column, sizeof(line) - static_cast<size_t>(column), "%2.2X  ", data[offset + i]);
            line[column + 4] = ' ';
            // Each byte moves on by 2 columns, or 3 after every fourth, which forms groups of
            // four. A full row ends at column 6 + 12 * 2 + 4 * 3 = 42, so its characters start at
            // 43.
            column += (i % 4 == 3) ? 3 : 2;
        }
        // The characters start one column after where the next byte would go.
        int end = column + 1;
        for (int i = 0; i < count; ++i) {
            // Unsigned, because isprint is undefined for negative values other than EOF.
            unsigned char c = data[offset + i];
            if (isprint(c)) {
                line[end] = static_cast<char>(c);
                line[end + 1] = ' ';
                end += 1;
                if (i == count - 1)
                    end += 1;
            } else {
                line[end] = '.';
                end += 1;
            }
        }
        line[end] = '\0';
        // The text is this function's reused buffer, so emit must copy anything it wants to keep.
        emit(line, context);
        line[end] = ' ';
    }
}

void NPrintBytesLogLevel(const void* bytes, int length, NLogLevel level)
{
    if (length <= 0 || g_ndebugLoglevel < level)
        return;
    NDebugHexDumpLines(
        bytes, uint64_t(length), [](const char* text, void*) { NLogCString(text); }, nullptr);
}

void NPrintBytes(const void* bytes, int length) { NPrintBytesLogLevel(bytes, length, NLogLevelWarning); }

void NPrintData(NData* data)
{
    if (!data)
        return;
    uint64_t length = data->length();
    // The length is capped before narrowing to int; a larger value could turn negative and print
    // nothing.
    NPrintBytes(data->bytes(), length > uint64_t(INT32_MAX) ? INT32_MAX : int(length));
}

// Only the pointer is kept, so the name must outlive this object, whose destructor prints it.
NDebugTimeout::NDebugTimeout(const char* timerName) : name(timerName)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The destructor subtracts the same 978307200, so the constant cancels out of the elapsed
    // time.
    start = static_cast<double>(now.tv_sec - 978307200) + now.tv_nsec / 1e9;
}

NDebugTimeout::~NDebugTimeout()
{
    if (g_ndebugLoglevel <= 2)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    double end = static_cast<double>(now.tv_sec - 978307200) + now.tv_nsec / 1e9;
    NLogImpl("%s timeout %f", name ? name : "", end - start);
}
