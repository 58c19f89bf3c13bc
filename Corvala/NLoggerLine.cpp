/*
 * Lays a line out piece by piece into a text sink. Each prefix part is formatted in a small local
 * buffer, while the message goes straight to the sink and may have any length.
 */
#include "NLoggerLine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "MTextOutput.h"
#include "NDate.h"

namespace {
void appendText(MTextOutput* sink, const char* text, int length)
{
    // snprintf answers a negative number on failure, which would turn into a huge unsigned length.
    if (length > 0)
        sink->appendBuffer(text, uint64_t(length));
}
} // namespace

void NLoggerLine::writeTimeString(MTextOutput* sink, double time, bool withDate, bool withTime)
{
    if (!withTime)
        return;
    // Rounding down keeps the fraction positive before 2001 too: -0.25 gives -1 and 750
    // milliseconds.
    double whole = std::floor(time);
    int milliseconds = int((time - whole) * 1000.0);
    int32_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    NDate::componentsFromTimeInterval(whole, false, &day, &month, &year, &hour, &minute, &second, nullptr);
    char text[64];
    int length = withDate ? snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                                     minute, second, milliseconds)
                          : snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", hour, minute, second, milliseconds);
    appendText(sink, text, length);
}

void NLoggerLine::writeReadableLine(MTextOutput* sink, bool withDate, bool withTime, bool withThreadId, bool withModule,
                                    bool withObject, const char* format, va_list args)
{
    if (withDate || withTime) {
        bool bracketed = !withModule;
        if (bracketed)
            sink->appendBuffer("[", 1);
        writeTimeString(sink, time, withDate, withTime);
        sink->appendBuffer(bracketed ? "] " : " ", bracketed ? 2 : 1);
    }
    char text[64];
    // The cast keeps the low 32 bits: 0x100000abc prints as "00000abc".
    if (withThreadId)
        appendText(sink, text, snprintf(text, sizeof(text), "%08x ", unsigned(threadID)));
    if (withModule && module) {
        // Cut after 16 bytes or filled with blanks to 16; an empty name
        // stays empty.
        char field[17] = {0};
        // strncpy adds no terminator when the name fills all 16 bytes; the zeroed 17th byte ends
        // it. "Net" gets 13 blanks.
        strncpy(field, module, 16);
        for (int i = 15; i >= 1 && field[i] == 0; --i)
            field[i] = ' ';
        appendText(sink, text, snprintf(text, sizeof(text), "[%s] ", field));
    }
    // The object as the foundation's "%p" prints it: lower-case hexadecimal
    // digits without a prefix.
    if (withObject && object)
        appendText(sink, text,
                   snprintf(text, sizeof(text), "[%llx] ", (unsigned long long)reinterpret_cast<uintptr_t>(object)));
    // This uses up args, so the caller cannot read them again.
    sink->appendFormatV(format ? format : "", args);
}
