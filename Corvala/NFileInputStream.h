// An input stream over a file handle (NFileHandle.h): a file, a pipe end, a
// standard stream.
//
// Reads go to the handle, whose read waits inside the system's read on a
// descriptor that blocks: on such a descriptor readSynchronous waits until
// data, the end or an error arrives, whatever the read timeout. cancel()
// closes the handle, which ends a poll waiting in another thread with -3
// within half a second. A stream without a handle answers -120 to polls,
// -1 to reads and seeks, and has no run-loop source (null).
#pragma once

#include "MStreamSeeking.h"
#include "NInputStream.h"

class NFileHandle;

N_DECLARE_CLASSNAME(NFileInputStream);

class NFileInputStream
    : public NInheritsImplements1<NFileInputStream, NInputStream, MStreamSeeking, NFileInputStream_className> {
public:
    // Without a handle.
    static NSmartPtr<NFileInputStream> stream();
    // Null when the path cannot be opened for reading.
    static NSmartPtr<NFileInputStream> streamWithFilePath(NString* path);
    // Null for a null handle; the handle is retained.
    static NSmartPtr<NFileInputStream> fileInputStreamWithFileHandle(NFileHandle* handle);
    static NSmartPtr<NFileInputStream> streamWithFileHandle(NFileHandle* handle);

    // 0 for a handle, -1 for null (the stream then has none).
    virtual NResult setFileHandle(NFileHandle* handle);
    // Opens the path for reading: 0, or -1 when it cannot be opened.
    virtual NResult setFile(NString* path);

    NResult pollReadWithTimeout(double seconds) override;
    NResult read(void* buffer, uint64_t length, uint64_t* count) override;
    // A negative offset fails (-1).
    NResult seekToOffset(int64_t offset) override;
    int64_t offset() override;
    int64_t seekToEnd() override;
    void cancel() override;
    NSmartPtr<MRunLoopSource> runLoopSource() override;

    NFileInputStream() = default;

private:
    NSmartPtr<NFileHandle> handle();

    NMutexInlineRec m_handleMutex;
    NSmartPtr<NFileHandle> m_handle;
};
