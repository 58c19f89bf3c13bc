// The logger: stamps each line with the time, the level, the module, the
// object and the calling thread, and hands it to each of its outputs in
// order. The default logger writes to the shared debug output (level 3),
// keeps the last 500 lines in memory, and sends errors (level 1) to the
// system log.
//
// A logger's recursive mutex is held for a whole line, through every
// output, and for every change of its outputs: lines reach all outputs in
// one order and never mix.
#pragma once

#include <cstdarg>

#include "NInherits.h"
#include "NModuleLog.h"
#include "NMutexInlineRec.h"
#include "NResult.h"

class NArray;
class NLoggerOutput;
class NMutableArray;
class NMutableSet;
class NOutputStream;
class NString;

N_DECLARE_CLASSNAME(NLogger);

class NLogger : public NInherits<NLogger, NObject, NLogger_className> {
public:
    // The process-wide logger, made on first use.
    static NSmartPtr<NLogger> defaultLogger();
    // A new, separate logger with the default outputs.
    static NSmartPtr<NLogger> logger();
    // Drops the default logger; the next line makes a new one.
    static void cleanDefaultLogger();

    NLogger();
    ~NLogger() override;

    void logV(NLogLevel level, const char* module, const void* object, const char* format, va_list args);
    void logA(NLogLevel level, const char* module, const void* object, const char* format, ...);
    // A level-2 line.
    void logInfoA(const char* module, const void* object, const char* format, ...);

    // Each replaces the output of its role (null removes it); a new output
    // goes to the end of the order.
    void setLogDebug(NLoggerOutput* output);
    void setLogStdErr(NLoggerOutput* output);
    void setLogStdOut(NLoggerOutput* output);
    // A new memory output keeping that many lines; 0 or less removes it.
    void setLogMemoryEnabled(int64_t lines);
    // A new system-log output of that level; 0 or less removes it.
    void setLogLevelMacOSX(NLogLevel level);
    // The system-log output's level, 0 without one.
    NLogLevel logLevelMacOSX();
    // Appends any output; returns 0.
    NResult addLogOutput(NLoggerOutput* output);
    // From now on the module's lines reach no output.
    void disableModuleLog(NString* module);
    // A copy of the memory output's lines, oldest first; null without a
    // memory output.
    NSmartPtr<NArray> lines();

    // Outputs for the caller to attach: lines into a stream, or into a
    // file (appended to when it exists, created when not; null when it
    // cannot be opened).
    static NSmartPtr<NLoggerOutput> loggerOutputStream(NLogLevel level, NOutputStream* stream);
    static NSmartPtr<NLoggerOutput> loggerOutputFile(NLogLevel level, NString* path);

private:
    void replaceOutput(NSmartPtr<NLoggerOutput>& role, NLoggerOutput* output);

    NMutexInlineRec m_mutex;
    NSmartPtr<NLoggerOutput> m_debugOutput;
    NSmartPtr<NLoggerOutput> m_stdErrOutput;
    NSmartPtr<NLoggerOutput> m_stdOutOutput;
    NSmartPtr<NLoggerOutput> m_osLogOutput;
    NSmartPtr<NLoggerOutput> m_memoryOutput;
    NSmartPtr<NMutableArray> m_outputs;
    NSmartPtr<NMutableSet> m_disabledModules;
};
