// The ring buffer, the variable-length integer reader and the write buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MemoryStreams.h"
#include "NByteBuffer.h"
#include "NRingBuffer.h"
#include "NTStackData.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;

namespace {

// The size comes from the ring itself, so the read asks for exactly what is held and leaves the
// ring empty. Asking for more would trip the ring's assertion.
std::vector<unsigned char> drain(NRingBuffer& ring)
{
    std::vector<unsigned char> out(ring.bytesInBuffer());
    ring.read(out.data(), out.size());
    return out;
}

// Values wrap modulo 256 through the cast; sequence(20, 5) gives 20, 21, 22, 23, 24.
std::vector<unsigned char> sequence(unsigned char first, size_t count)
{
    std::vector<unsigned char> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// Returns a copy, so the result stays good after a later write moves the buffer's storage.
std::vector<unsigned char> collected(NWriteByteBuffer* buffer)
{
    const unsigned char* p = static_cast<const unsigned char*>(buffer->bytes());
    return std::vector<unsigned char>(p, p + buffer->length());
}

} // namespace

TEST(RingBuffer, GrowsToPowersOfTwoAndKeepsTheHeldBytesFirst)
{
    NRingBuffer ring;
    EXPECT_FALSE(ring.isSizeSet());
    // Five bytes fit the smallest size, 8. Adding six makes 11, which forces a growth to 16 while
    // the first five are still unread.
    std::vector<unsigned char> first = sequence(1, 5), second = sequence(10, 6);
    ring.write(first.data(), first.size());
    EXPECT_EQ(ring.capacity(), 8u);
    ring.write(second.data(), second.size());
    EXPECT_EQ(ring.capacity(), 16u);
    std::vector<unsigned char> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(drain(ring), expected);
    EXPECT_EQ(ring.capacity(), 16u) << "reading never shrinks the storage";

    // Sizes round up to a power of two with a floor of 8: 0 gives 8, 9 gives 16, and 64 is already
    // a power and stays.
    EXPECT_EQ(NRingBuffer::optimalSize(0), 8u);
    EXPECT_EQ(NRingBuffer::optimalSize(9), 16u);
    EXPECT_EQ(NRingBuffer::optimalSize(64), 64u);
    EXPECT_EQ(NRingBuffer(5).capacity(), 5u) << "an explicit size is not rounded";
}

TEST(RingBuffer, WrapsTheWriterAndReadsBackInOrder)
{
    NRingBuffer ring(8);
    // After 6 bytes in and 4 out, the writer stands at 6 and the reader at 4, with 2 bytes left
    // before the end. The next 5 bytes split into 2 at the end and 3 at the start, making 7 held,
    // so 8 still suffices. The reader can then take positions 4 to 7 in one piece.
    std::vector<unsigned char> first = sequence(1, 6), taken(4), second = sequence(20, 5);
    ring.write(first.data(), first.size());
    ring.read(taken.data(), taken.size());
    EXPECT_EQ(taken, sequence(1, 4));
    EXPECT_EQ(ring.maxWriterBufferPart(), 2u);
    ring.write(second.data(), second.size());
    EXPECT_EQ(ring.capacity(), 8u);
    EXPECT_EQ(ring.maxReaderBufferPart(), 4u) << "the held bytes run to the end of the storage, then wrap";
    std::vector<unsigned char> expected = {5, 6, 20, 21, 22, 23, 24};
    EXPECT_EQ(drain(ring), expected);
}

TEST(RingBuffer, InPlaceAccessFillsAndDrainsTheStorageDirectly)
{
    NRingBuffer ring(8);
    std::vector<unsigned char> four = sequence(1, 4), out(4);
    ring.write(four.data(), 4);
    ring.read(out.data(), 2);
    // Writer at 4, reader at 2: 4 bytes to the end, then 2 more at the start.
    EXPECT_EQ(ring.maxWriterBufferPart(), 4u);
    // Writing through writerPos() must stay within maxWriterBufferPart(), and the bytes do not
    // count as held until advanceWriter() is told about them.
    memset(ring.writerPos(), 9, 4);
    ring.advanceWriter(4);
    // The writer has wrapped to position 0. Positions 0 and 1 were freed by the earlier read, so 2
    // bytes are left before it meets the reader.
    EXPECT_EQ(ring.maxWriterBufferPart(), 2u);
    ring.advanceWriter(0);
    ring.advanceWriter(-3);
    ring.advanceReader(0);
    ring.advanceReader(-3);
    EXPECT_EQ(ring.bytesInBuffer(), 6u) << "counts of 0 or less advance nothing";
    EXPECT_EQ(ring.maxWriterBufferPart(), 2u);
    // A read of 0 bytes must take nothing, or the drain below would miss its first bytes.
    ring.read(out.data(), 0);
    std::vector<unsigned char> expected = {3, 4, 9, 9, 9, 9};
    EXPECT_EQ(drain(ring), expected);
}

TEST(RingBuffer, SetSizeKeepsTheBytesOrLogsAndIgnoresALossyShrink)
{
    std::vector<unsigned char> ten = sequence(1, 10);
    NRingBuffer shrinking;
    shrinking.write(ten.data(), ten.size());
    // A request for 3 cannot hold the ten bytes, even rounded up to 8, so capacity and content
    // both stay as they were.
    std::string log = captureDebugOutput([&] { shrinking.setSize(3); });
    EXPECT_NE(log.find("trying to resize lower, ignoring"), std::string::npos) << log;
    EXPECT_EQ(shrinking.capacity(), 16u);
    EXPECT_EQ(drain(shrinking), ten);

    NRingBuffer large(64);
    // Passing 30 bytes through first moves both positions to 30, so the ten held bytes do not
    // begin at the start of the storage and the resize has to relocate them.
    std::vector<unsigned char> skip(30);
    large.write(skip.data(), skip.size());
    large.read(skip.data(), skip.size());
    large.write(ten.data(), ten.size());
    // 9 is less than the ten bytes held, yet this shrink is accepted: the size is rounded up to 16
    // before it counts, and 16 is enough.
    large.setSize(9);
    EXPECT_EQ(large.capacity(), 16u);
    EXPECT_EQ(large.bytesInBuffer(), 10u);
    EXPECT_EQ(drain(large), ten);
}

TEST(ByteBufferDeathTest, MisuseAssertsWithItsMessage)
{
    // EXPECT_DEATH matches what the dying child process writes to stderr, so the assertion text
    // has to be sent there.
    testsupport::routeDebugOutputToStderr();
    // The file and message fields are pasted into a regular expression, so a new row must escape
    // any special characters it wants matched literally.
    struct Case {
        const char* file;
        const char* message;
        std::function<void()> misuse;
    } cases[] = {
        {"NRingBuffer.cpp", "fail!",
         [] {
             // Two bytes are held and three are asked for.
             NRingBuffer ring(8);
             unsigned char b[4] = {};
             ring.write(b, 2);
             ring.read(b, 3);
         }},
        {"NRingBuffer.cpp", "overrun",
         [] {
             NRingBuffer ring(8);
             ring.advanceReader(1);
         }},
        {"NRingBuffer.cpp", "overrun",
         [] {
             NRingBuffer ring(8);
             ring.advanceWriter(9);
         }},
        {"NTStackData.h", "Out of range",
         [] {
             // Three zeros leave room for one byte in an area of four, so appending two goes past
             // the end.
             NTStackData<4> area;
             area.appendZeros(3);
             area.appendBytes("ab", 2);
         }},
        {"NTStackData.h", "Null buffer!",
         [] {
             // There is room for the byte here, so it is the null pointer itself that asserts.
             NTStackData<4> area;
             area.appendBytes(nullptr, 1);
         }},
    };
    // The line number is matched as any digits, so edits to the asserting source do not break the
    // test.
    for (const Case& c : cases)
        EXPECT_DEATH(c.misuse(), std::string("ASSERTION FAILED at .*Common/") + c.file + ":[0-9]+:\n" + c.message);
}

// A value v of 0 or more is stored as 2v and a negative one as -2v - 1, lowest seven bits first,
// with 128 added to a byte when more follow. So -65 becomes 129, written as 129, 1; and 300
// becomes 600, which is 4 * 128 + 88, written as 216, 4.
TEST(VarInt, WriterProducesZigZagGroupsOfSevenBits)
{
    NSmartPtr<NWriteByteBuffer> buffer = NNew<NWriteByteBuffer>();
    for (int64_t value : {0, -1, 1, 63, -65, 300})
        ASSERT_EQ(buffer->writeVarInt(value), NResultOK);
    std::vector<unsigned char> expected = {0, 1, 2, 126, 129, 1, 216, 4};
    EXPECT_EQ(collected(buffer.get()), expected);
}

TEST(VarInt, EveryValueReadsBackAsWritten)
{
    // 63 and -64 are the last values to fit one byte, 64 and -65 the first to need two. The 64-bit
    // extremes exercise the longest encodings.
    const int64_t values[] = {
        0,    1,       -1,        63,        64,        -64,       -65,           127,           128,           300,
        -300, 1 << 20, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1, 0x123456789ALL};
    NSmartPtr<NWriteByteBuffer> buffer = NNew<NWriteByteBuffer>();
    for (int64_t value : values)
        ASSERT_EQ(buffer->writeVarInt(value), NResultOK);
    NReadByteBuffer reader(buffer->bytes(), buffer->length());
    for (int64_t value : values) {
        int64_t read = 0;
        ASSERT_EQ(reader.readVarInt(&read), NResultOK);
        EXPECT_EQ(read, value);
    }
    // Reading consumed exactly what was written. At the end of the data even a null destination
    // gets the plain insufficient-data answer.
    EXPECT_EQ(reader.position, buffer->length());
    EXPECT_EQ(reader.readVarInt(nullptr), NResultInsufficientData);
}

TEST(VarInt, ReaderDecodesRejectsAndKeepsItsPlace)
{
    struct Case {
        std::vector<unsigned char> bytes;
        NResult result;
        int64_t value;
        // Where the reader must stand afterwards. Failed rows expect 0, so a caller that ran short
        // can retry from the same place with more data; the row ending in 7 shows that trailing
        // bytes stay unread.
        uint64_t position;
    } cases[] = {
        {{129, 1}, NResultOK, -65, 2},
        {{129}, NResultInsufficientData, 0, 0},
        {{}, NResultInsufficientData, 0, 0},
        {{216, 4, 7}, NResultOK, 300, 2},
        // The largest value takes ten bytes; an eleventh group is malformed.
        {{254, 255, 255, 255, 255, 255, 255, 255, 255, 1}, NResultOK, INT64_MAX, 10},
        {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1}, NResultOverflow, 0, 0},
        {std::vector<unsigned char>(40, 128), NResultOverflow, 0, 0},
    };
    for (const Case& c : cases) {
        // For the empty row data() may be null, which the reader has to accept together with a
        // size of 0.
        NReadByteBuffer reader(c.bytes.data(), c.bytes.size());
        int64_t value = 0;
        EXPECT_EQ(reader.readVarInt(&value), c.result) << testsupport::toHex(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.position, c.position);
    }
    // varintLength looks for the first byte below 128 and does not apply the ten-byte limit, so it
    // answers 11 here although readVarInt rejects such a value. Given ten bytes it finds no last
    // byte and answers -1.
    unsigned char eleven[11] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 0};
    EXPECT_EQ(NReadByteBuffer::varintLength(eleven, 11), 11);
    EXPECT_EQ(NReadByteBuffer::varintLength(eleven, 10), -1);
}

TEST(VarInt, RangeLimitedReadsRejectAndStillAdvance)
{
    NSmartPtr<NWriteByteBuffer> buffer = NNew<NWriteByteBuffer>();
    for (int64_t value : {int64_t(4294967296LL), int64_t(4294967295LL), int64_t(-1), int64_t(7)})
        buffer->writeVarInt(value);
    NReadByteBuffer reader(buffer->bytes(), buffer->length());
    // 99 is a marker: a rejected read must leave the destination untouched.
    uint32_t u32 = 99;
    EXPECT_EQ(reader.readVarIntMaxU32(&u32), NResultOverflow);
    EXPECT_EQ(u32, 99u);
    // Unlike an overflow in readVarInt, a value that is well formed but out of range is skipped.
    // The next read therefore gets the following value: 4294967296 is one too large for 32 bits,
    // then 4294967295 just fits.
    uint64_t afterFirst = reader.position;
    EXPECT_GT(afterFirst, 0u);
    EXPECT_EQ(reader.readVarIntMaxU32(&u32), NResultOK);
    EXPECT_EQ(u32, 4294967295u);
    uint64_t u64 = 99;
    // The value here is -1, which an unsigned result cannot hold.
    EXPECT_EQ(reader.readVarIntMaxU64(&u64), NResultOverflow);
    EXPECT_EQ(u64, 99u);
    EXPECT_EQ(reader.readVarIntMaxU64(&u64), NResultOK);
    EXPECT_EQ(u64, 7u);
    EXPECT_EQ(reader.position, buffer->length());
}

TEST(WriteByteBuffer, StaysInPlaceUpTo2048BytesThenMovesEverythingInOrder)
{
    NSmartPtr<NWriteByteBuffer> buffer = NNew<NWriteByteBuffer>();
    // Kept to compare addresses. Once the buffer has moved, this pointer no longer leads to its
    // content, so callers must ask for bytes() again after a write.
    const void* area = buffer->bytes();
    std::vector<unsigned char> bytes(2049);
    // Multiplying by 7 gives a pattern that repeats after 256 bytes, so bytes lost or shifted in
    // the move show up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(buffer->write(bytes.data(), 2000), NResultOK);
    ASSERT_EQ(buffer->write(bytes.data() + 2000, 48), NResultOK);
    EXPECT_EQ(buffer->length(), 2048u);
    EXPECT_EQ(buffer->bytes(), area) << "exactly 2048 bytes stay in place";
    ASSERT_EQ(buffer->write(bytes.data() + 2048, 1), NResultOK);
    EXPECT_NE(buffer->bytes(), area);
    EXPECT_EQ(collected(buffer.get()), bytes);
    EXPECT_EQ(buffer->totalBytesWritten(), 2049u);
}

TEST(WriteByteBuffer, NullBytesWriteZeros)
{
    NSmartPtr<NWriteByteBuffer> buffer = NNew<NWriteByteBuffer>();
    unsigned char one = 5;
    buffer->write(&one, 1);
    EXPECT_EQ(buffer->write(nullptr, 3), NResultOK);
    EXPECT_EQ(collected(buffer.get()), (std::vector<unsigned char>{5, 0, 0, 0}));

    // With a target stream the bytes go straight through and the buffer keeps nothing itself,
    // hence the null bytes() and zero length below.
    NSmartPtr<MemoryOutputStream> target = NNew<MemoryOutputStream>();
    NSmartPtr<NWriteByteBuffer> over = NNew<NWriteByteBuffer>(target.get());
    EXPECT_EQ(over->write(nullptr, 3), NResultOK);
    EXPECT_EQ(target->bytes, std::string(3, '\0'));
    EXPECT_EQ(target->writes.size(), 3u) << "one byte a call";
    EXPECT_EQ(over->bytes(), nullptr);
    EXPECT_EQ(over->length(), 0u);
}

TEST(WriteByteBuffer, OverAStreamAnswersTheStreamsResult)
{
    NSmartPtr<MemoryOutputStream> target = NNew<MemoryOutputStream>();
    // Writes are counted from 0: "ab" and the integer 5 succeed as writes 0 and 1, and "cd" is the
    // first to fail.
    target->failFromWrite = 2;
    target->failure = NResultFileNoSpace;
    NSmartPtr<NWriteByteBuffer> buffer = NNew<NWriteByteBuffer>(target.get());
    NOutputStream* stream = buffer.get();
    EXPECT_EQ(stream->writeSynchronous("ab", 2), NResultOK);
    EXPECT_EQ(buffer->writeVarInt(5), NResultOK);
    EXPECT_EQ(stream->writeSynchronous("cd", 2), NResultFileNoSpace);
    EXPECT_EQ(buffer->write(nullptr, 2), NResultFileNoSpace);
    // Here the failure is both returned and logged. The target still holds just what it took
    // before failing: "ab" and 0x0a, which is 5 stored as 10.
    std::string log = captureDebugOutput([&] { EXPECT_EQ(buffer->writeVarInt(300), NResultFileNoSpace); });
    EXPECT_EQ(target->bytes, std::string("ab\x0a", 3));
    EXPECT_NE(log.find("NByteBuffer.cpp"), std::string::npos) << log;
}
