// Lines of at most the output's level to the system log (syslog(3), at
// notice priority): the time in brackets, the object and the message.
//
// A process can have the entries recorded instead (tests, benchmarks).
#pragma once

#include "NLoggerOutput.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(NLoggerOutputOSLog);

class NLoggerOutputOSLog : public NInherits<NLoggerOutputOSLog, NLoggerOutput, NLoggerOutputOSLog_className> {
public:
    explicit NLoggerOutputOSLog(NLogLevel level);

    void addLine(NLoggerLine* line, const char* format, va_list args) override;

    // From now on every output of the process appends its entries (NString)
    // to `entries` instead of sending them; null sends them again.
    static void recordEntries(NMutableArray* entries);
};
