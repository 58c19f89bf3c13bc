// Where the logger's lines go. Each output decides by its level which lines
// it takes and lays them out as its switches say. An output is called under
// its logger's mutex; it belongs to one logger.
#pragma once

#include <cstdarg>

#include "NInherits.h"
#include "NLoggerLine.h"

N_DECLARE_CLASSNAME(NLoggerOutput);

class NLoggerOutput : public NInherits<NLoggerOutput, NObject, NLoggerOutput_className> {
public:
    // Takes one line with its format and arguments (a copy the output uses up).
    virtual void addLine(NLoggerLine* line, const char* format, va_list args) = 0;

    NLogLevel level() const { return m_level; }

protected:
    NLoggerOutput(NLogLevel level, bool withTime, bool withDate, bool withThreadId, bool withModule, bool withObject)
        : m_level(level), m_withTime(withTime), m_withDate(withDate), m_withThreadId(withThreadId),
          m_withModule(withModule), m_withObject(withObject)
    {
    }

    // The line laid out as this output's switches say.
    void writeReadableLine(MTextOutput* sink, NLoggerLine* line, const char* format, va_list args)
    {
        line->writeReadableLine(sink, m_withDate, m_withTime, m_withThreadId, m_withModule, m_withObject, format, args);
    }

    NLogLevel m_level;
    bool m_withTime;
    bool m_withDate;
    bool m_withThreadId;
    bool m_withModule;
    bool m_withObject;
};
