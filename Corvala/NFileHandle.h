// A handle on an open file or any other descriptor (standard streams, pipe
// ends): unbuffered reads and writes, seeking, and a wait for readability
// that closing the handle from another thread interrupts.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

class NMutableData;
class NString;

N_DECLARE_CLASSNAME(NFileHandle);

class NFileHandle : public NInherits<NFileHandle, NObject, NFileHandle_className> {
public:
    // Read-only; null when the file cannot be opened.
    static NSmartPtr<NFileHandle> fileHandleForReadingAtPath(NString* path);
    // Write-only, created (permission bits 0644) when missing, truncated
    // when present.
    static NSmartPtr<NFileHandle> fileHandleForWritingAtPath(NString* path);
    // Write-only, every write appended at the end; not created when missing.
    static NSmartPtr<NFileHandle> fileHandleForUpdatingAtPath(NString* path);
    // The same, answering the system's error as a result code (-506 for a
    // missing path, -501 without permission ...); `out` is set only on success.
    static NResult fileHandleForReadingAtPath(NString* path, NSmartPtr<NFileHandle>& out);
    static NResult fileHandleForWritingAtPath(NString* path, NSmartPtr<NFileHandle>& out);
    static NResult fileHandleForUpdatingAtPath(NString* path, NSmartPtr<NFileHandle>& out);
    // Wraps a descriptor the caller has; with `owns` the handle closes it
    // when destroyed.
    static NSmartPtr<NFileHandle> fileHandleWithFileDescriptor(int descriptor, bool owns);
    static NResult fileHandleWithFileDescriptor(int descriptor, bool owns, NSmartPtr<NFileHandle>& out);
    // Descriptors 0, 1 and 2, never owned.
    static NSmartPtr<NFileHandle> fileHandleWithStandardInput();
    static NSmartPtr<NFileHandle> fileHandleWithStandardOutput();
    static NSmartPtr<NFileHandle> fileHandleWithStandardError();

    // Waits up to `seconds` (without limit when negative) until the handle
    // can be read: 0 readable, -102 timed out, -103 the writer hung up,
    // -3 closed meanwhile, -120 no descriptor.
    virtual NResult pollReadWithTimeout(double seconds) = 0;
    // Reads at most `length` bytes, waiting until some arrive: 0 with the
    // count, -103 at the end (count 0), -3 when the handle was closed while
    // waiting, -1 without a descriptor, else the system's error.
    virtual NResult read(void* buffer, uint64_t length, uint64_t* count) = 0;
    // Writes all `length` bytes: 0, or the system's error with the count of
    // the bytes written before it; -1 without a descriptor.
    virtual NResult write(const void* bytes, uint64_t length, uint64_t* count) = 0;
    // The new offset (the length of the file), -1 on failure.
    virtual int64_t seekToEndOfFile() = 0;
    virtual NResult seekToFileOffset(uint64_t offset) = 0;
    // The current offset, -1 on failure.
    virtual int64_t offsetInFile() = 0;
    // Not offered: always -1.
    virtual NResult truncateFileAtOffset(uint64_t offset) = 0;
    // Everything from the current offset to the end of the file (empty at
    // the end); null on a descriptor that cannot seek or when a read fails.
    virtual NSmartPtr<NMutableData> availableData();
    // Forces the file's data to the storage device.
    virtual NResult synchronizeFile() = 0;
    // Closes an owned descriptor, lets go of one that is not owned; -1 when
    // there is none.
    virtual NResult closeFile() = 0;
    // The descriptor, -1 when closed.
    virtual int64_t nativeHandle() = 0;

protected:
    NFileHandle() = default;
};
