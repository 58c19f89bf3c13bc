/*
 * Binds the stream output to the shared standard output stream.
 */
#include "NLoggerOutputStdOut.h"

#include "NFileOutputStream.h"

N_DEFINE_CLASSNAME(NLoggerOutputStdOut);

NLoggerOutputStdOut::NLoggerOutputStdOut(NLogLevel level) : NInherits(level, NFileOutputStream::stadardOutputStream())
{
}
