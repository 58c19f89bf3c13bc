/*
 * Opens file handles and reads the rest of a file into memory. Each factory comes in two forms:
 * one returns a result code and fills an out parameter, the other calls it and turns a failure
 * into null, losing the code. Both end in makeHandle, which creates the POSIX handle and runs the
 * matching initialiser.
 */
#include "NFileHandle.h"

#include "NMutableData.h"
#include "Posix/NFileHandlePosix.h"

N_DEFINE_CLASSNAME(NFileHandle);

namespace {
// Makes a POSIX handle and runs one of its initialisers on it.
template <class Init> NResult makeHandle(Init init, NSmartPtr<NFileHandle>& out)
{
    NSmartPtr<NFileHandlePosix> handle = NNew<NFileHandlePosix>();
    NResult result = init(handle.get());
    // On failure `out` keeps its old value and the new handle is released on return. Only negative
    // results count as failure; others are reported as 0.
    if (result < 0)
        return result;
    out = handle;
    return 0;
}

// The handle must come by reference: callers fill it in the call that forms the first argument,
// and a copy could be taken before that call ran.
NSmartPtr<NFileHandle> handleOrNull(NResult result, NSmartPtr<NFileHandle>& handle)
{
    return result < 0 ? nullptr : handle;
}
} // namespace

NResult NFileHandle::fileHandleForReadingAtPath(NString* path, NSmartPtr<NFileHandle>& out)
{
    // The lambda may capture the bare pointer because makeHandle runs it before returning.
    return makeHandle([path](NFileHandlePosix* handle) { return handle->initForRead(path); }, out);
}

NResult NFileHandle::fileHandleForWritingAtPath(NString* path, NSmartPtr<NFileHandle>& out)
{
    return makeHandle([path](NFileHandlePosix* handle) { return handle->initForWrite(path); }, out);
}

NResult NFileHandle::fileHandleForUpdatingAtPath(NString* path, NSmartPtr<NFileHandle>& out)
{
    return makeHandle([path](NFileHandlePosix* handle) { return handle->initForUpdate(path); }, out);
}

NResult NFileHandle::fileHandleWithFileDescriptor(int descriptor, bool owns, NSmartPtr<NFileHandle>& out)
{
    return makeHandle(
        [descriptor, owns](NFileHandlePosix* handle) { return handle->initWithFileHandle(descriptor, owns); }, out);
}

NSmartPtr<NFileHandle> NFileHandle::fileHandleForReadingAtPath(NString* path)
{
    NSmartPtr<NFileHandle> handle;
    return handleOrNull(fileHandleForReadingAtPath(path, handle), handle);
}

NSmartPtr<NFileHandle> NFileHandle::fileHandleForWritingAtPath(NString* path)
{
    NSmartPtr<NFileHandle> handle;
    return handleOrNull(fileHandleForWritingAtPath(path, handle), handle);
}

NSmartPtr<NFileHandle> NFileHandle::fileHandleForUpdatingAtPath(NString* path)
{
    NSmartPtr<NFileHandle> handle;
    return handleOrNull(fileHandleForUpdatingAtPath(path, handle), handle);
}

NSmartPtr<NFileHandle> NFileHandle::fileHandleWithFileDescriptor(int descriptor, bool owns)
{
    NSmartPtr<NFileHandle> handle;
    return handleOrNull(fileHandleWithFileDescriptor(descriptor, owns, handle), handle);
}

// Descriptors 0, 1 and 2 are the process's shared standard streams, so these three handles are
// made with `owns` false.
NSmartPtr<NFileHandle> NFileHandle::fileHandleWithStandardInput() { return fileHandleWithFileDescriptor(0, false); }

NSmartPtr<NFileHandle> NFileHandle::fileHandleWithStandardOutput() { return fileHandleWithFileDescriptor(1, false); }

NSmartPtr<NFileHandle> NFileHandle::fileHandleWithStandardError() { return fileHandleWithFileDescriptor(2, false); }

// Reads from the current position to the end. A failure on the way gives null and drops what was
// already read.
NSmartPtr<NMutableData> NFileHandle::availableData()
{
    int64_t offset = offsetInFile();
    if (offset < 0)
        return nullptr;
    int64_t end = seekToEndOfFile();
    if (end < 0)
        return nullptr;
    // Measuring the length moved the position to the end, so it goes back before the first read.
    seekToFileOffset(uint64_t(offset));
    // The file is read to its end, however long it is and even when it grew
    // since its length was taken.
    uint64_t expected = end > offset ? uint64_t(end - offset) : 0;
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithCapacity(expected);
    constexpr uint64_t kMaxStep = uint64_t(1) << 30;
    for (;;) {
        uint64_t length = data->length();
        // With offset 100 and end 300, 200 bytes are expected: a first read of 150 leaves a step
        // of 50. From 200 on, steps of 65536 look for added bytes until the read reports the end.
        uint64_t step = expected > length ? expected - length : 65536;
        if (step > kMaxStep)
            step = kMaxStep;
        // The buffer grows before the read, and mutableBytes is asked again each round, so storage
        // moved by the resize does no harm.
        data->setLength(length + step);
        uint64_t count = 0;
        NResult result = read(static_cast<unsigned char*>(data->mutableBytes()) + length, step, &count);
        // Cuts off the part of the step that was not filled; at the end of the file or on failure
        // that is the whole step.
        data->setLength(length + (result == 0 ? count : 0));
        // Reaching the end is the successful way out, so it is tested before the general failure
        // check.
        if (result == NResultEOF)
            return data;
        if (result < 0)
            return nullptr;
    }
}
