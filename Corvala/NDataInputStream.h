// An input stream over bytes in memory: an NData it retains, or bytes the
// caller owns and keeps alive for the stream's life.
//
// Reads never wait. The first read at or past the length sets the end flag,
// after which reads answer -103 until a seek or new bytes clear it; a poll
// answers 0 while bytes remain and -103 when none do. Concurrent reads each
// get distinct bytes.
#pragma once

#include "MStreamSeeking.h"
#include "NInputStream.h"

class NData;

N_DECLARE_CLASSNAME(NDataInputStream);

class NDataInputStream
    : public NInheritsImplements1<NDataInputStream, NInputStream, MStreamSeeking, NDataInputStream_className> {
public:
    // The data must not be null (assertion "fail").
    static NSmartPtr<NDataInputStream> streamWithData(NData* data);
    static NSmartPtr<NDataInputStream> streamWithBytes(const void* bytes, uint64_t length);

    // Each starts over at position 0 with the end flag clear.
    void setData(NData* data);
    void setBytes(const void* bytes, uint64_t length);

    NResult pollReadWithTimeout(double seconds) override;
    // 0 with the bytes copied; -103 at the end (count 0 on the read that
    // found it); -1 for a stream without bytes.
    NResult read(void* buffer, uint64_t length, uint64_t* count) override;
    // 0, or -5 for an offset past the length or negative; clears the end flag.
    NResult seekToOffset(int64_t offset) override;
    int64_t offset() override;
    // The length.
    int64_t seekToEnd() override;

    NDataInputStream() = default;

private:
    NMutexInlineRec m_dataMutex;
    NSmartPtr<NData> m_data;
    const unsigned char* m_bytes = nullptr;
    bool m_hasBytes = false;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    bool m_atEnd = false;
};
