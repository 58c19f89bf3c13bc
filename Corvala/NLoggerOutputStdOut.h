// Stream lines on the standard output.
#pragma once

#include "NLoggerOutputStream.h"

N_DECLARE_CLASSNAME(NLoggerOutputStdOut);

class NLoggerOutputStdOut : public NInherits<NLoggerOutputStdOut, NLoggerOutputStream, NLoggerOutputStdOut_className> {
public:
    explicit NLoggerOutputStdOut(NLogLevel level);
};
