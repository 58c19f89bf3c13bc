/*
 * Feeds the input-stream interface from a replaceable NFileHandle. Polls, reads, seeks and
 * cancel() take their own reference through handle(), which holds the mutex just for the pointer
 * copy, and then call the file with that mutex free. A waiting read therefore does not keep
 * cancel() or setFileHandle() in another thread from getting at the pointer, and a handle replaced
 * meanwhile stays alive until the call returns.
 */
#include "NFileInputStream.h"

#include "MRunLoopSourceNative.h"
#include "NFileHandle.h"

N_DEFINE_CLASSNAME(NFileInputStream);

NSmartPtr<NFileInputStream> NFileInputStream::stream() { return NNew<NFileInputStream>(); }

NSmartPtr<NFileInputStream> NFileInputStream::streamWithFilePath(NString* path)
{
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForReadingAtPath(path);
    return handle ? streamWithFileHandle(handle) : nullptr;
}

NSmartPtr<NFileInputStream> NFileInputStream::fileInputStreamWithFileHandle(NFileHandle* handle)
{
    if (!handle)
        return nullptr;
    NSmartPtr<NFileInputStream> stream = NNew<NFileInputStream>();
    stream->setFileHandle(handle);
    return stream;
}

NSmartPtr<NFileInputStream> NFileInputStream::streamWithFileHandle(NFileHandle* handle)
{
    return fileInputStreamWithFileHandle(handle);
}

NResult NFileInputStream::setFileHandle(NFileHandle* handle)
{
    NMutexLocker lock(m_handleMutex);
    m_handle = handle;
    return handle ? 0 : NResultFail;
}

NResult NFileInputStream::setFile(NString* path)
{
    // A failed open passes null on, so the stream also loses the handle it had.
    return setFileHandle(NFileHandle::fileHandleForReadingAtPath(path));
}

NSmartPtr<NFileHandle> NFileInputStream::handle()
{
    NMutexLocker lock(m_handleMutex);
    return m_handle;
}

NResult NFileInputStream::pollReadWithTimeout(double seconds)
{
    NSmartPtr<NFileHandle> file = handle();
    return file ? file->pollReadWithTimeout(seconds) : NResultNotReady;
}

NResult NFileInputStream::read(void* buffer, uint64_t length, uint64_t* count)
{
    NSmartPtr<NFileHandle> file = handle();
    if (!file)
        return NResultFail;
    // Starts at zero so that a read that fails without setting it adds nothing; bytes delivered
    // before an error are still counted. Without a handle *count is not written.
    uint64_t got = 0;
    NResult result = file->read(buffer, length, &got);
    if (count)
        *count = got;
    addBytesRead(got);
    return result;
}

NResult NFileInputStream::seekToOffset(int64_t offset)
{
    NSmartPtr<NFileHandle> file = handle();
    return file ? file->seekToFileOffset(uint64_t(offset)) : NResultFail;
}

int64_t NFileInputStream::offset()
{
    NSmartPtr<NFileHandle> file = handle();
    return file ? file->offsetInFile() : -1;
}

int64_t NFileInputStream::seekToEnd()
{
    NSmartPtr<NFileHandle> file = handle();
    return file ? file->seekToEndOfFile() : -1;
}

void NFileInputStream::cancel()
{
    // The flag comes before the close, so that a thread the close wakes already finds the stream
    // cancelled. m_handle stays set, but closed.
    setCancelled();
    if (NSmartPtr<NFileHandle> file = handle())
        file->closeFile();
}

NSmartPtr<MRunLoopSource> NFileInputStream::runLoopSource()
{
    NSmartPtr<NFileHandle> file = handle();
    // The handle itself serves as the source; one that does not offer this interface gives null.
    return file ? NSmartPtr<MRunLoopSource>(NQueryClass<MRunLoopSourceNative>(file.get())) : nullptr;
}
