// Anything a run loop can watch for events.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(MRunLoopSource);

class MRunLoopSource : public NMixin<MRunLoopSource, MRunLoopSource_className> {};
