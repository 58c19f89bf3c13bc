/*
 * Serves a block of memory as a seekable input stream. Installing the bytes records a pointer, a
 * length and a start position; read copies from that position and moves it on, and polling and
 * seeking work on the same fields. All of them take m_dataMutex, so position and end flag change
 * together. Until bytes are installed, poll and read answer NResultFail.
 */
#include "NDataInputStream.h"

#include <cstring>

#include "NData.h"
#include "NDebug.h"

N_DEFINE_CLASSNAME(NDataInputStream);

NSmartPtr<NDataInputStream> NDataInputStream::streamWithData(NData* data)
{
    NSmartPtr<NDataInputStream> stream = NNew<NDataInputStream>();
    stream->setData(data);
    return stream;
}

NSmartPtr<NDataInputStream> NDataInputStream::streamWithBytes(const void* bytes, uint64_t length)
{
    NSmartPtr<NDataInputStream> stream = NNew<NDataInputStream>();
    stream->setBytes(bytes, length);
    return stream;
}

void NDataInputStream::setData(NData* data)
{
    NAssert(data != nullptr, "fail");
    NMutexLocker lock(m_dataMutex);
    // m_bytes points into the data's own buffer, so this reference keeps it valid. Pointer and
    // length are taken once; the data must not be resized while the stream uses it.
    m_data = data;
    m_bytes = static_cast<const unsigned char*>(data->bytes());
    m_hasBytes = true;
    m_length = data->length();
    m_position = 0;
    m_atEnd = false;
}

void NDataInputStream::setBytes(const void* bytes, uint64_t length)
{
    NMutexLocker lock(m_dataMutex);
    m_bytes = static_cast<const unsigned char*>(bytes);
    // Null with length 0 is an empty stream that answers NResultEOF; null with any other length is
    // a stream without bytes.
    m_hasBytes = bytes != nullptr || length == 0;
    m_length = bytes ? length : 0;
    m_position = 0;
    m_atEnd = false;
}

NResult NDataInputStream::pollReadWithTimeout(double)
{
    NMutexLocker lock(m_dataMutex);
    if (!m_hasBytes)
        return NResultFail;
    return m_atEnd || m_position >= m_length ? NResultEOF : 0;
}

NResult NDataInputStream::read(void* buffer, uint64_t length, uint64_t* count)
{
    uint64_t copied;
    {
        NMutexLocker lock(m_dataMutex);
        if (!m_hasBytes)
            return NResultFail;
        if (m_atEnd)
            return NResultEOF;
        if (m_position >= m_length) {
            m_atEnd = true;
            if (count)
                *count = 0;
            return NResultEOF;
        }
        // With 8 bytes, position 5 and a request for 10, this gives 3.
        copied = std::min(length, m_length - m_position);
        if (copied)
            memcpy(buffer, m_bytes + m_position, size_t(copied));
        m_position += copied;
    }
    if (count)
        *count = copied;
    addBytesRead(copied);
    return 0;
}

NResult NDataInputStream::seekToOffset(int64_t offset)
{
    NMutexLocker lock(m_dataMutex);
    // The cast turns -1 into the largest unsigned value, so one test refuses negative offsets too.
    // An offset equal to the length is allowed.
    if (uint64_t(offset) > m_length)
        return NResultInvalidArguments;
    m_position = uint64_t(offset);
    m_atEnd = false;
    return 0;
}

int64_t NDataInputStream::offset()
{
    NMutexLocker lock(m_dataMutex);
    return int64_t(m_position);
}

int64_t NDataInputStream::seekToEnd()
{
    NMutexLocker lock(m_dataMutex);
    m_position = m_length;
    return int64_t(m_length);
}
