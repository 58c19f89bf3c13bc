// Stream lines on the standard error.
#pragma once

#include "NLoggerOutputStream.h"

N_DECLARE_CLASSNAME(NLoggerOutputStdErr);

class NLoggerOutputStdErr : public NInherits<NLoggerOutputStdErr, NLoggerOutputStream, NLoggerOutputStdErr_className> {
public:
    explicit NLoggerOutputStdErr(NLogLevel level);
};
