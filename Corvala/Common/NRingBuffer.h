// NRingBuffer: a growable circular byte queue that its user may also fill
// and drain in place.
//
// The held bytes run from the reader position forward, wrapping from the end
// of the storage to its start; the writer position is where the next byte
// goes. Storage is made at the first setSize or non-empty write, grows to a
// power of two (at least 8) when a write does not fit, and never shrinks by
// itself. A plain class, not reference counted, used by one thread at a time.
//
// In place: a producer fills at most maxWriterBufferPart() bytes at
// writerPos() and then calls advanceWriter; a consumer reads at most
// maxReaderBufferPart() bytes at readerPos() and calls advanceReader.
// Reading or consuming more than is held, or advancing the writer past the
// free space, is a caller's error; a count of 0 or less advances nothing.
#pragma once

#include <cstdint>

class NRingBuffer {
public:
    NRingBuffer();
    // Storage of exactly `size` bytes (not rounded).
    explicit NRingBuffer(uint64_t size);
    ~NRingBuffer();
    NRingBuffer(const NRingBuffer&) = delete;
    NRingBuffer& operator=(const NRingBuffer&) = delete;

    // The smallest power of two that is at least 8 and at least `size`.
    static uint64_t optimalSize(uint64_t size);

    bool isSizeSet() const { return m_storage != nullptr; }
    // Empties the queue and keeps the storage.
    void clear();
    // Moves the held bytes, in order, into new storage of optimalSize(size)
    // bytes, which may be smaller than now as long as they fit; a size that
    // would lose bytes is logged and ignored.
    void setSize(uint64_t size);

    uint64_t bytesInBuffer() const { return m_count; }
    uint64_t freeSize() const { return m_capacity - m_count; }
    uint64_t capacity() const { return m_capacity; }

    // Appends the bytes, growing the storage when they do not fit.
    void write(const void* bytes, uint64_t length);
    // Takes `length` bytes out of the queue, which must hold them.
    void read(void* buffer, uint64_t length);

    unsigned char* writerPos() const { return m_storage + m_writer; }
    uint64_t maxWriterBufferPart() const;
    const unsigned char* readerPos() const { return m_storage + m_reader; }
    uint64_t maxReaderBufferPart() const;
    void advanceWriter(int64_t n);
    void advanceReader(int64_t n);

private:
    uint64_t m_capacity;
    unsigned char* m_storage;
    uint64_t m_reader;
    uint64_t m_writer;
    uint64_t m_count;
};
