/*
 * Makes a POSIX pipe, handed out only once init() has succeeded.
 */
#include "NPipe.h"

#include "Posix/NPipePosix.h"

N_DEFINE_CLASSNAME(NPipe);

NSmartPtr<NPipe> NPipe::pipe()
{
    NSmartPtr<NPipePosix> pipe = NNew<NPipePosix>();
    if (pipe->init() < 0)
        return nullptr;
    return pipe;
}
