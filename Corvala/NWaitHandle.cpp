/*
 * Creates the POSIX wait handle and hands it out only when init() succeeds.
 */
#include "NWaitHandle.h"

#include "Posix/NWaitHandlePosix.h"

N_DEFINE_CLASSNAME(NWaitHandle);

NSmartPtr<NWaitHandle> NWaitHandle::waitHandle()
{
    NSmartPtr<NWaitHandle> handle = NNew<NWaitHandlePosix>();
    return handle->init() == 0 ? handle : nullptr;
}
