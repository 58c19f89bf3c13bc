// The file handle over a POSIX descriptor.
//
// Every operation holds the handle's mutex, so calls from several threads
// never interleave within one read or write, and the descriptor is never
// closed in the middle of one. Waiting is the exception: a read that has to
// wait for data, and the poll, wait in slices of at most half a second with
// the mutex free, so that closeFile from another thread ends the wait (-3).
#pragma once

#include "MRunLoopSourceNative.h"
#include "NFileHandle.h"
#include "NMutexInlineRec.h"

N_DECLARE_CLASSNAME(NFileHandlePosix);

class NFileHandlePosix
    : public NInheritsImplements1<NFileHandlePosix, NFileHandle, MRunLoopSourceNative, NFileHandlePosix_className> {
public:
    NFileHandlePosix();
    ~NFileHandlePosix() override;

    // Each opens its descriptor (close-on-exec) on a handle that has none
    // yet: 0, or the system's error as a result code.
    NResult initForRead(NString* path);
    NResult initForWrite(NString* path);
    NResult initForUpdate(NString* path);
    NResult initWithFileHandle(int descriptor, bool owns);

    NResult pollReadWithTimeout(double seconds) override;
    NResult read(void* buffer, uint64_t length, uint64_t* count) override;
    NResult write(const void* bytes, uint64_t length, uint64_t* count) override;
    int64_t seekToEndOfFile() override;
    NResult seekToFileOffset(uint64_t offset) override;
    int64_t offsetInFile() override;
    NResult truncateFileAtOffset(uint64_t offset) override;
    NResult synchronizeFile() override;
    NResult closeFile() override;
    int64_t nativeHandle() override;

    // The longest a wait lasts with the mutex free, in seconds.
    static constexpr double kWaitSlice = 0.5;

private:
    NResult openPath(NString* path, int flags);
    void setDescriptor(int descriptor);

    NMutexInlineRec m_mutex;
    bool m_ownsDescriptor;
    int m_descriptor;
    // False when a read never waits (regular files, block devices,
    // write-only descriptors).
    bool m_readMayWait;
};
