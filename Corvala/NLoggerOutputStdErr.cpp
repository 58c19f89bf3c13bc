/*
 * Binds the stream output to a file stream over the standard error handle.
 */
#include "NLoggerOutputStdErr.h"

#include "NFileOutputStream.h"

N_DEFINE_CLASSNAME(NLoggerOutputStdErr);

NLoggerOutputStdErr::NLoggerOutputStdErr(NLogLevel level)
    : NInherits(level, NFileOutputStream::streamWithFileHandle(NFileHandle::fileHandleWithStandardError()))
{
}
