// The common base of byte streams. Each stream class supplies cancel().
#pragma once

#include "MCancellable.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(NStream);

class NStream : public NInheritsImplements1<NStream, NObject, MCancellable, NStream_className> {
protected:
    NStream() = default;
};
