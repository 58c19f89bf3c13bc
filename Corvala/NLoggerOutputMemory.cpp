/*
 * Formats each log line into its own string, appends that string to an array and drops the oldest
 * entries beyond the limit.
 */
#include "NLoggerOutputMemory.h"

N_DEFINE_CLASSNAME(NLoggerOutputMemory);

NLoggerOutputMemory::NLoggerOutputMemory(int64_t maxLines)
    : NInherits(NLogLevelDetail, false, true, true, true, true), m_maxLines(maxLines),
      m_lines(NMutableArray::mutableArray()), m_sink(NNew<NTextToString>())
{
    m_sink->setString(NMutableString::mutableString());
}

void NLoggerOutputMemory::addLine(NLoggerLine* line, const char* format, va_list args)
{
    // Each line is formatted once, into the string that is then kept.
    writeReadableLine(m_sink, line, format, args);
    m_lines->addObject(m_sink->string());
    while (m_maxLines > 0 && m_lines->count() > uint64_t(m_maxLines))
        m_lines->removeFirstObject();
    // The string just stored now belongs to the array, so the next line needs a new one to write
    // into.
    m_sink->setString(NMutableString::mutableString());
}
