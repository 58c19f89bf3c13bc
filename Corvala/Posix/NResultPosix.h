// Mapping of operating-system error numbers to result codes.
#pragma once

#include "NResult.h"

class NResultPosix {
public:
    // An error number without a mapping is logged and gives NResultFail.
    static NResult fromErrnoCode(int err);
    // The same for the calling thread's errno.
    static NResult fromErrno();
    // getaddrinfo status: 0 gives NResultOK, anything else NResultFail.
    static NResult fromGAI(int status);
};
