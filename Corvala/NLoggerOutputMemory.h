// Keeps the last lines in memory: every line, whatever its level, as a
// blank, the thread id, the module, the object and the message.
#pragma once

#include "NLoggerOutput.h"
#include "NMutableArray.h"
#include "NTextToString.h"

N_DECLARE_CLASSNAME(NLoggerOutputMemory);

class NLoggerOutputMemory : public NInherits<NLoggerOutputMemory, NLoggerOutput, NLoggerOutputMemory_className> {
public:
    // Keeps at most `maxLines` lines (all when 0 or less).
    explicit NLoggerOutputMemory(int64_t maxLines);

    void addLine(NLoggerLine* line, const char* format, va_list args) override;

    // The live array of lines, oldest first; the logger hands out copies.
    NMutableArray* linesNR() const { return m_lines; }

private:
    int64_t m_maxLines;
    NSmartPtr<NMutableArray> m_lines;
    NSmartPtr<NTextToString> m_sink;
};
