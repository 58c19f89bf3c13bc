/*
 * Keeps a queue of bytes in one heap block that is used circularly. The held bytes start at
 * m_reader and run for m_count bytes, going on at the start of the block when they reach its end;
 * m_writer is the place after them. The count tells a full buffer from an empty one, since both
 * have equal positions. write and read copy in contiguous pieces and advance after each, and write
 * grows the block first when room is short.
 */
#include "NRingBuffer.h"

#include <cstring>

#include "NDebug.h"
#include "NMemoryManager.h"
#include "NModuleLog.h"

NRingBuffer::NRingBuffer() : m_capacity(0), m_storage(nullptr), m_reader(0), m_writer(0), m_count(0) {}

// The size is taken as given, unlike in setSize, so the capacity need not be a power of two and
// positions cannot be wrapped with a mask.
NRingBuffer::NRingBuffer(uint64_t size) : NRingBuffer()
{
    if (size > 0) {
        m_storage = static_cast<unsigned char*>(NMalloc(size));
        m_capacity = size;
    }
}

NRingBuffer::~NRingBuffer() { NFree(m_storage); }

uint64_t NRingBuffer::optimalSize(uint64_t size)
{
    uint64_t rounded = 8;
    while (rounded < size) {
        // Doubling past the top bit would give 0 and the loop would never end. As an example, 20
        // is rounded to 32.
        NAssert(rounded <= (UINT64_MAX >> 1), "ring buffer size too large");
        rounded <<= 1;
    }
    return rounded;
}

void NRingBuffer::clear()
{
    m_reader = 0;
    m_writer = 0;
    m_count = 0;
}

void NRingBuffer::setSize(uint64_t size)
{
    uint64_t rounded = optimalSize(size);
    if (!m_storage) {
        m_storage = static_cast<unsigned char*>(NMalloc(rounded));
        m_capacity = rounded;
        clear();
        return;
    }
    if (rounded < m_count) {
        NModuleLog("NRingBuffer", nullptr, NLogLevelDetail, "trying to resize lower, ignoring");
        return;
    }
    unsigned char* fresh = static_cast<unsigned char*>(NMalloc(rounded));
    // read lowers m_count as it copies, so the count is saved first. The copy also straightens
    // wrapped contents, which is why the reader restarts at 0.
    uint64_t moved = m_count;
    read(fresh, moved);
    NFree(m_storage);
    m_storage = fresh;
    m_capacity = rounded;
    m_reader = 0;
    m_count = moved;
    // When the held bytes fill the new block exactly, the writer wraps to 0.
    m_writer = moved % rounded;
}

void NRingBuffer::write(const void* bytes, uint64_t length)
{
    if (length == 0)
        return;
    if (freeSize() < length)
        setSize(m_count + length);
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    while (length > 0) {
        uint64_t part = maxWriterBufferPart();
        uint64_t piece = length < part ? length : part;
        NAssert(piece > 0, "fail!");
        memcpy(writerPos(), source, piece);
        advanceWriter(int64_t(piece));
        source += piece;
        length -= piece;
    }
}

void NRingBuffer::read(void* buffer, uint64_t length)
{
    // The caller must ask for no more than is held: once the buffer is empty the piece is 0 and
    // the loop cannot advance.
    unsigned char* target = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        uint64_t part = maxReaderBufferPart();
        uint64_t piece = length < part ? length : part;
        NAssert(piece > 0, "fail!");
        memcpy(target, readerPos(), piece);
        advanceReader(int64_t(piece));
        target += piece;
        length -= piece;
    }
}

uint64_t NRingBuffer::maxWriterBufferPart() const
{
    // A writer below the count means that the contents have reached the end of the block, so the
    // free bytes form one run up to the reader. With capacity 8, reader 6 and count 4, the writer
    // is at 2 and 4 bytes are free.
    if (m_writer < m_count)
        return m_capacity - m_count;
    return m_capacity - m_writer;
}

uint64_t NRingBuffer::maxReaderBufferPart() const
{
    uint64_t end = m_reader + m_count;
    if (end > m_capacity)
        end = m_capacity;
    return end - m_reader;
}

void NRingBuffer::advanceReader(int64_t n)
{
    NAssert(n <= 0 || uint64_t(n) <= m_count, "overrun");
    if (n <= 0)
        return;
    m_reader += uint64_t(n);
    // One subtraction is enough, because neither the old position nor the step exceeds the
    // capacity.
    if (m_reader >= m_capacity)
        m_reader -= m_capacity;
    m_count -= uint64_t(n);
}

void NRingBuffer::advanceWriter(int64_t n)
{
    // A negative count would wind the writer back over bytes that are held.
    if (n <= 0)
        return;
    NAssert(uint64_t(n) <= freeSize(), "overrun");
    m_writer += uint64_t(n);
    if (m_writer >= m_capacity)
        m_writer -= m_capacity;
    m_count += uint64_t(n);
}
