// A stream that takes bytes.
//
// The stream's mutex guards only its cancelled flag, its count of bytes
// written and its timeout; it is not held while bytes are written.
#pragma once

#include <cstdint>

#include "NMutexInlineRec.h"
#include "NResult.h"
#include "NStream.h"

class NMutableData;
class NString;

N_DECLARE_CLASSNAME(NOutputStream);

class NOutputStream : public NInherits<NOutputStream, NStream, NOutputStream_className> {
public:
    // A file stream on a file opened for writing (created, or truncated),
    // or null when it cannot be opened.
    static NSmartPtr<NOutputStream> outputStreamWithFile(NString* path);
    // The same, answering 0 with the stream in `out`, or -1 with `out`
    // untouched.
    static NResult openOutputStreamWithFile(NString* path, NSmartPtr<NOutputStream>& out);
    // A stream appending to the data (retained); null for null data.
    static NSmartPtr<NOutputStream> outputStreamWithMutableData(NMutableData* data);

    // Writes the whole chunk before returning: 0, or a negative code when
    // the bytes could not all be written.
    virtual NResult writeSynchronous(const void* bytes, uint64_t length) = 0;
    // Marks the stream cancelled. Writes go on regardless.
    void cancel() override;
    // Kept for writers that wait; 60 seconds at start.
    virtual void setWriteTimeout(double seconds);

    // The bytes the stream has written so far.
    uint64_t totalBytesWritten();

protected:
    NOutputStream();
    void addBytesWritten(uint64_t count);

private:
    NMutexInlineRec m_mutex;
    bool m_cancelled;
    uint64_t m_bytesWritten;
    double m_writeTimeout;
};
