/*
 * Decodes and encodes zig-zag integers and backs the write buffer. The reading side works in
 * locals and moves the cursor only once an integer is complete; the range-limited readers decode
 * through readVarInt and check the value afterwards. On the writing side every byte passes through
 * write, which keeps it inside the object or hands it to m_target, and bytes and length look in
 * whichever place is in use.
 */
#include "NByteBuffer.h"

#include "NDataOutputStream.h"
#include "NDebug.h"

N_DEFINE_CLASSNAME(NWriteByteBuffer);

namespace {

// A 64-bit value has ten groups of 7 bits.
constexpr uint64_t kMaxVarIntBytes = 10;

} // namespace

// ------------------------------------------------------------ reading

int64_t NReadByteBuffer::varintLength(const void* bytes, uint64_t length)
{
    // A byte below 128 ends the integer: the bytes 216, 4 give 2, while 216 alone gives -1. The
    // ten-byte limit of readVarInt is not applied here.
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (uint64_t i = 0; i < length; ++i)
        if (p[i] < 128)
            return int64_t(i + 1);
    return -1;
}

NResult NReadByteBuffer::readVarInt(int64_t* out)
{
    if (position >= length)
        return NResultInsufficientData;
    uint64_t u = 0;
    uint64_t used = 0;
    for (;;) {
        if (position + used >= length)
            return NResultInsufficientData;
        // An eleventh group would need a shift of 70, past the width of the word; stopping here
        // keeps the largest shift at 63.
        if (used == kMaxVarIntBytes)
            return NResultOverflow;
        unsigned char byte = bytes[position + used];
        // The bytes 216, 4 give 88 + (4 << 7) = 600, which the unmapping below turns into 300.
        u |= uint64_t(byte & 127) << (7 * used);
        ++used;
        if (byte < 128)
            break;
    }
    position += used;
    // For an odd u, 0 - (u & 1) is all ones and the XOR flips every bit: u = 5 gives 2 flipped,
    // which is -3.
    if (out)
        *out = int64_t((u >> 1) ^ (0 - (u & 1)));
    return NResultOK;
}

NResult NReadByteBuffer::readVarIntMaxInteger(int64_t* out) { return readVarInt(out); }

NResult NReadByteBuffer::readVarIntMaxU64(uint64_t* out)
{
    int64_t value;
    NResult result = readVarInt(&value);
    if (result != NResultOK)
        return result;
    if (value < 0)
        return NResultOverflow;
    if (out)
        *out = uint64_t(value);
    return NResultOK;
}

NResult NReadByteBuffer::readVarIntMaxU32(uint32_t* out)
{
    int64_t value;
    NResult result = readVarInt(&value);
    if (result != NResultOK)
        return result;
    if (value < 0 || value > int64_t(UINT32_MAX))
        return NResultOverflow;
    if (out)
        *out = uint32_t(value);
    return NResultOK;
}

// ------------------------------------------------------------ writing

NWriteByteBuffer::NWriteByteBuffer() : m_inPlace(true) {}

NWriteByteBuffer::NWriteByteBuffer(NOutputStream* stream) : m_inPlace(false), m_target(stream)
{
    NParameterAssert(stream);
}

void NWriteByteBuffer::leaveInPlace()
{
    m_buffer = NMutableData::mutableDataWithBytes(m_area.bytes(), m_area.count());
    // The stream is made over m_buffer itself, so that later writes show up in what bytes() and
    // length() answer. A pointer taken from bytes() before the move must be fetched again.
    m_target = NNew<NDataOutputStream>(m_buffer.get());
    m_inPlace = false;
}

NResult NWriteByteBuffer::write(const void* bytes, uint64_t length)
{
    // Comparing with the room left avoids a sum that could wrap. With 2040 bytes held, a write of
    // 8 still fits and one of 9 moves everything out first.
    if (m_inPlace && length > kInPlaceSize - m_area.count())
        leaveInPlace();
    if (m_inPlace) {
        if (bytes)
            m_area.appendBytes(bytes, length);
        else
            m_area.appendZeros(length);
        addBytesWritten(length);
        return NResultOK;
    }
    NResult result = NResultOK;
    if (bytes) {
        result = m_target->writeSynchronous(bytes, length);
    } else {
        static const unsigned char zero = 0;
        for (uint64_t i = 0; i < length; ++i) {
            result = m_target->writeSynchronous(&zero, 1);
            if (result < 0)
                return result;
        }
    }
    if (result >= 0)
        addBytesWritten(length);
    return result;
}

NResult NWriteByteBuffer::writeSynchronous(const void* bytes, uint64_t length) { return write(bytes, length); }

NResult NWriteByteBuffer::writeVarInt(int64_t value)
{
    // The signed shift gives all ones for a negative value and 0 otherwise, so -3 becomes 5 and
    // 300 becomes 600.
    uint64_t u = (uint64_t(value) << 1) ^ uint64_t(value >> 63);
    NResult result = NResultOK;
    // Testing at the end makes 0 take one byte. For u = 600 the first pass writes 88 with the top
    // bit set (216), the second writes 4.
    do {
        unsigned char byte = u & 127;
        u >>= 7;
        if (u)
            byte |= 128;
        result = write(&byte, 1);
        if (result < 0) {
            if (g_ndebugLoglevel >= 3)
                NLogImpl("Fail %s:%d with %d (%s)", __FILE__, __LINE__, result, NResult_string(result));
            return result;
        }
    } while (u);
    return result;
}

const void* NWriteByteBuffer::bytes()
{
    if (m_inPlace)
        return m_area.bytes();
    return m_buffer ? m_buffer->bytes() : nullptr;
}

uint64_t NWriteByteBuffer::length()
{
    if (m_inPlace)
        return m_area.count();
    return m_buffer ? m_buffer->length() : 0;
}
