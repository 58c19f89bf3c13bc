// The POSIX pipe. Both ends own their descriptors (close-on-exec). A write
// into a pipe whose reading end is closed fails with an error and never
// raises SIGPIPE (see NFileHandlePosix).
#pragma once

#include "NPipe.h"

N_DECLARE_CLASSNAME(NPipePosix);

class NPipePosix : public NInherits<NPipePosix, NPipe, NPipePosix_className> {
public:
    NPipePosix() = default;

    // 0, or -1 when the system cannot make a pipe.
    NResult init();

    NSmartPtr<NFileHandle> fileHandleForReading() override { return m_reading; }
    NSmartPtr<NFileHandle> fileHandleForWriting() override { return m_writing; }

private:
    NSmartPtr<NFileHandle> m_reading;
    NSmartPtr<NFileHandle> m_writing;
};
