/*
 * Formats a line into a string, then either appends it to the recording array, if one is set, or
 * passes it to syslog.
 */
#include "NLoggerOutputOSLog.h"

#include <syslog.h>

#include "NMutexInlineRec.h"
#include "NTextToString.h"

N_DEFINE_CLASSNAME(NLoggerOutputOSLog);

namespace {
NMutexInlineRec& recorderMutex()
{
    // Allocated once and not deleted, so lines logged during static destruction still find a live
    // mutex.
    static NMutexInlineRec* const mutex = new NMutexInlineRec();
    return *mutex;
}
NMutableArray* s_recordedEntries = nullptr; // holds one reference while set
} // namespace

NLoggerOutputOSLog::NLoggerOutputOSLog(NLogLevel level) : NInherits(level, true, false, false, false, true) {}

void NLoggerOutputOSLog::recordEntries(NMutableArray* entries)
{
    NMutexLocker lock(recorderMutex());
    // Retained before the old array is released, so passing the current array again cannot free
    // it.
    if (entries)
        entries->retain();
    if (s_recordedEntries)
        s_recordedEntries->release();
    s_recordedEntries = entries;
}

void NLoggerOutputOSLog::addLine(NLoggerLine* line, const char* format, va_list args)
{
    if (line->level > m_level)
        return;
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    NSmartPtr<NTextToString> sink = NNew<NTextToString>();
    sink->setString(text);
    writeReadableLine(sink, line, format, args);
    {
        // Held across the append, so recordEntries cannot release the array meanwhile.
        NMutexLocker lock(recorderMutex());
        if (s_recordedEntries) {
            s_recordedEntries->addObject(text);
            return;
        }
    }
    const char* utf8 = text->UTF8String();
    syslog(LOG_NOTICE, "%s", utf8 ? utf8 : "");
}
