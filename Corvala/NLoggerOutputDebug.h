// Lines of at most the output's level into a text output (the shared debug
// output by default): the bare time, the thread id and the module as chosen,
// the object, the message and a new line, each line as one piece.
#pragma once

#include "NLoggerOutputStream.h"

N_DECLARE_CLASSNAME(NLoggerOutputDebug);

class NLoggerOutputDebug : public NInherits<NLoggerOutputDebug, NLoggerOutputStream, NLoggerOutputDebug_className> {
public:
    // Retains the output.
    NLoggerOutputDebug(MTextOutput* output, NLogLevel level, bool withThreadId, bool withModule);
};
