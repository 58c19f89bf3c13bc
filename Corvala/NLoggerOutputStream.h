// Lines of at most the output's level, with the time in brackets, the
// object and a new line, into an output stream. Each line reaches the
// stream in one write, so lines of two writers never mix.
#pragma once

#include "MTextOutput.h"
#include "NLoggerOutput.h"
#include "NOutputStream.h"
#include "NTextToStream.h"

N_DECLARE_CLASSNAME(NLoggerOutputStream);

class NLoggerOutputStream : public NInherits<NLoggerOutputStream, NLoggerOutput, NLoggerOutputStream_className> {
public:
    NLoggerOutputStream(NLogLevel level, NSmartPtr<NOutputStream> stream);

    void addLine(NLoggerLine* line, const char* format, va_list args) override;

protected:
    // Lines into a text output instead of a stream; the stream stays empty.
    NLoggerOutputStream(MTextOutput* output, NLogLevel level, bool withThreadId, bool withModule);

    NSmartPtr<NOutputStream> m_stream;
    NSmartPtr<NTextToStream> m_streamText;
    // Where the lines go: the text sink over the stream, or the given output.
    NSmartPtr<MTextOutput> m_target;
};
