/*
 * Makes the Posix loader, so callers need only the abstract class.
 */
#include "NDLL.h"

#include "Posix/NDLLPosix.h"

N_DEFINE_CLASSNAME(NDLL);

NSmartPtr<NDLL> NDLL::dll() { return NNew<NDLLPosix>(); }
