// An anonymous pipe: what is written into one end is read from the other.
#pragma once

#include "NFileHandle.h"

N_DECLARE_CLASSNAME(NPipe);

class NPipe : public NInherits<NPipe, NObject, NPipe_className> {
public:
    // Null when the system cannot make a pipe.
    static NSmartPtr<NPipe> pipe();

    virtual NSmartPtr<NFileHandle> fileHandleForReading() = 0;
    virtual NSmartPtr<NFileHandle> fileHandleForWriting() = 0;

protected:
    NPipe() = default;
};
