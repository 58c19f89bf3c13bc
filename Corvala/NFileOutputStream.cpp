/*
 * Passes writes, flushes and seeks straight to a replaceable NFileHandle, with no buffer of its
 * own. Each of these calls takes one reference through fileHandle() and works on it with the mutex
 * free. A handle set during a long write thus counts from the next call on, while the old one
 * stays alive until the write ends.
 */
#include "NFileOutputStream.h"

N_DEFINE_CLASSNAME(NFileOutputStream);

NSmartPtr<NFileOutputStream> NFileOutputStream::stream() { return NNew<NFileOutputStream>(); }

NSmartPtr<NFileOutputStream> NFileOutputStream::streamWithFileHandle(NFileHandle* handle)
{
    if (!handle)
        return nullptr;
    NSmartPtr<NFileOutputStream> stream = NNew<NFileOutputStream>();
    stream->setFileHandle(handle);
    return stream;
}

NSmartPtr<NFileOutputStream> NFileOutputStream::stadardOutputStream()
{
    return streamWithFileHandle(NFileHandle::fileHandleWithStandardOutput());
}

NSmartPtr<NFileHandle> NFileOutputStream::fileHandle()
{
    NMutexLocker lock(m_handleMutex);
    return m_handle;
}

NResult NFileOutputStream::setFileHandle(NFileHandle* handle)
{
    NSmartPtr<NFileHandle> previous;
    {
        NMutexLocker lock(m_handleMutex);
        // Without this extra reference the assignment below could drop the last one and close the
        // file under the lock.
        previous = m_handle;
        m_handle = handle;
    }
    // The old handle goes after the lock: closing a file may take a while.
    previous = nullptr;
    return handle ? 0 : NResultFail;
}

NResult NFileOutputStream::setFile(NString* path)
{
    // The new file is opened, and so truncated, before the old handle is let go. If that fails,
    // the null still replaces the old handle.
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForWritingAtPath(path);
    return setFileHandle(handle);
}

NResult NFileOutputStream::writeSynchronous(const void* bytes, uint64_t length)
{
    NSmartPtr<NFileHandle> handle = fileHandle();
    if (!handle)
        return NResultFail;
    const unsigned char* next = static_cast<const unsigned char*>(bytes);
    uint64_t done = 0;
    while (done < length) {
        uint64_t count = 0;
        NResult result = handle->write(next + done, length - done, &count);
        // Keeps done from passing length, which would make the unsigned length - done wrap. Of 10
        // bytes, a count of 4 leaves 6 for the next round. The bytes are added up before the
        // result is checked, so a failed write's part is included.
        if (count > length - done)
            count = length - done;
        done += count;
        addBytesWritten(count);
        if (result < 0)
            return result;
        // Success without progress would repeat forever.
        if (count == 0)
            return NResultFail;
    }
    return 0;
}

NResult NFileOutputStream::flushSynchronous()
{
    NSmartPtr<NFileHandle> handle = fileHandle();
    return handle ? handle->synchronizeFile() : NResultFail;
}

NResult NFileOutputStream::seekToOffset(int64_t offset)
{
    NSmartPtr<NFileHandle> handle = fileHandle();
    // Tested before the cast, which would turn -1 into 2^64 - 1.
    if (!handle || offset < 0)
        return NResultFail;
    return handle->seekToFileOffset(uint64_t(offset));
}

int64_t NFileOutputStream::offset()
{
    NSmartPtr<NFileHandle> handle = fileHandle();
    return handle ? handle->offsetInFile() : -1;
}

int64_t NFileOutputStream::seekToEnd()
{
    NSmartPtr<NFileHandle> handle = fileHandle();
    return handle ? handle->seekToEndOfFile() : -1;
}
