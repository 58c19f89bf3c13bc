/*
 * Gives the base enumerator an empty walk: nextObject answers null until a subclass overrides it.
 */
#include "NEnumerator.h"

N_DEFINE_CLASSNAME(NEnumerator);

NSmartPtr<NObject> NEnumerator::nextObject() { return nullptr; }
