// An output stream into a file handle.
//
// Writes of two threads are serialised by the handle: a chunk given to
// writeSynchronous is never mixed with another thread's.
#pragma once

#include "MOutputStreamFlush.h"
#include "NFileHandle.h"
#include "NOutputStream.h"

N_DECLARE_CLASSNAME(NFileOutputStream);

class NFileOutputStream
    : public NInheritsImplements1<NFileOutputStream, NOutputStream, MOutputStreamFlush, NFileOutputStream_className> {
public:
    // A stream without a handle: set one before writing.
    static NSmartPtr<NFileOutputStream> stream();
    // Over the handle (retained); null for a null handle.
    static NSmartPtr<NFileOutputStream> streamWithFileHandle(NFileHandle* handle);
    // Over descriptor 1, which the stream never closes.
    static NSmartPtr<NFileOutputStream> stadardOutputStream();

    NFileOutputStream() = default;

    // Writes until every byte is written or the handle fails (its result);
    // -1 without a handle.
    NResult writeSynchronous(const void* bytes, uint64_t length) override;
    // Takes the new handle (null included): 0, or -1 for null.
    virtual NResult setFileHandle(NFileHandle* handle);
    // Opens the path for writing (created, or truncated) and takes that
    // handle: 0, or -1 with no handle left when the file cannot be opened.
    virtual NResult setFile(NString* path);
    // Forces the data to the storage device; -1 without a handle.
    NResult flushSynchronous() override;
    // A negative offset is -1 and leaves the position as it was.
    virtual NResult seekToOffset(int64_t offset);
    // The position, -1 on failure.
    virtual int64_t offset();
    // Moves to the end: the new position, -1 on failure.
    virtual int64_t seekToEnd();

    // The current handle, possibly null.
    NSmartPtr<NFileHandle> fileHandle();

private:
    NMutexInlineRec m_handleMutex;
    NSmartPtr<NFileHandle> m_handle;
};
