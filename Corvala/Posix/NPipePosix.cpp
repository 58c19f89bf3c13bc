/*
 * Makes a close-on-exec pipe and wraps its reading end (index 0) and writing end (index 1) in
 * owning file handles.
 */
#include "NPipePosix.h"

#include <fcntl.h>
#include <unistd.h>

N_DEFINE_CLASSNAME(NPipePosix);

NResult NPipePosix::init()
{
    int descriptors[2];
    if (pipe2(descriptors, O_CLOEXEC) != 0)
        return NResultFail;
    m_reading = NFileHandle::fileHandleWithFileDescriptor(descriptors[0], true);
    m_writing = NFileHandle::fileHandleWithFileDescriptor(descriptors[1], true);
    return 0;
}
