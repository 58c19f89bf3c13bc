// One line of the logger, made for each call, and its readable layout.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "NModuleLog.h"

class MTextOutput;

struct NLoggerLine {
    // Seconds since 2001-01-01 00:00:00 UTC.
    double time;
    NLogLevel level;
    // Not copied; may be null.
    const char* module;
    const void* object;
    uint64_t threadID;
    // Recorded, printed by no output.
    const char* threadName;

    // Lays the line out into the sink, in this order, each part as chosen:
    // the time ("[...] " without the module part, bare and a blank with
    // it), the thread id ("%08x "), the module in brackets padded or cut to
    // 16 characters, the object ("[%p] "), and the message. No new line.
    void writeReadableLine(MTextOutput* sink, bool withDate, bool withTime, bool withThreadId, bool withModule,
                           bool withObject, const char* format, va_list args);
    // The local time "YYYY-MM-DD HH:MM:SS.mmm" with date and time,
    // "HH:MM:SS.mmm" with the time alone, nothing with the date alone.
    static void writeTimeString(MTextOutput* sink, double time, bool withDate, bool withTime);
};
