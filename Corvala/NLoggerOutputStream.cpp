/*
 * Builds each accepted line in a memory buffer and hands the finished bytes to a text output. That
 * target is either a text sink over the given stream or an output supplied by a subclass.
 */
#include "NLoggerOutputStream.h"

#include "NDataOutputStream.h"
#include "NMutableData.h"

N_DEFINE_CLASSNAME(NLoggerOutputStream);

NLoggerOutputStream::NLoggerOutputStream(NLogLevel level, NSmartPtr<NOutputStream> stream)
    : NInherits(level, true, false, false, false, true), m_stream(stream), m_streamText(NNew<NTextToStream>())
{
    m_streamText->setOutputStream(m_stream);
    m_target = m_streamText;
}

NLoggerOutputStream::NLoggerOutputStream(MTextOutput* output, NLogLevel level, bool withThreadId, bool withModule)
    : NInherits(level, true, false, withThreadId, withModule, true), m_target(output)
{
}

void NLoggerOutputStream::addLine(NLoggerLine* line, const char* format, va_list args)
{
    // The protected constructor may be given a null output; lines are then dropped.
    if (line->level > m_level || !m_target)
        return;
    // The line is made as UTF-8 first and then written as one piece.
    NSmartPtr<NMutableData> bytes = NMutableData::mutableDataWithCapacity(256);
    NSmartPtr<NTextToStream> text = NNew<NTextToStream>();
    text->setOutputStream(NNew<NDataOutputStream>(bytes));
    writeReadableLine(text, line, format, args);
    bytes->appendByte('\n');
    // The length is passed along, so a zero byte inside the message does not cut the line.
    m_target->appendBuffer(static_cast<const char*>(bytes->bytes()), bytes->length());
}
