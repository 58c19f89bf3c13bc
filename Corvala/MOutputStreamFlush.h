// An output stream that can push what it was given down to the device.
#pragma once

#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(MOutputStreamFlush);

class MOutputStreamFlush : public NMixin<MOutputStreamFlush, MOutputStreamFlush_className> {
public:
    virtual NResult flushSynchronous() = 0;
};
