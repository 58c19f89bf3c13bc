/*
 * Writes are noted piece by piece until the failure index, and reads copy what remains before the
 * end or the failure point.
 */
#include "MemoryStreams.h"

#include <algorithm>
#include <cstring>

N_DEFINE_CLASSNAME(MemoryOutputStream);
N_DEFINE_CLASSNAME(MemoryInputStream);

NResult MemoryOutputStream::writeSynchronous(const void* data, uint64_t length)
{
    std::string piece(static_cast<const char*>(data), size_t(length));
    if (writes.size() >= failFromWrite) {
        writes.push_back("<failed>");
        return failure;
    }
    writes.push_back(piece);
    bytes += piece;
    return 0;
}

NResult MemoryInputStream::readSynchronous(void* buffer, uint64_t length, uint64_t* count)
{
    ++calls;
    // failAt must not be set below the position already reached, or this unsigned subtraction
    // wraps.
    size_t available = std::min(m_data.size(), failAt) - m_position;
    size_t n = std::min(size_t(length), available);
    memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    if (count)
        *count = n;
    if (n == length)
        return 0;
    // Running out of data counts as end of file even when failAt equals the size.
    return m_position >= m_data.size() ? NResultEOF : failure;
}
