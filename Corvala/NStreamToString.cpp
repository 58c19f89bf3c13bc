#include "NStreamToString.h"

#include <cstring>

#include "NDebug.h"
#include "NStringUnicodeHelper.h"

N_DEFINE_CLASSNAME(NStreamToString);

static const uint32_t kReplacementCharacter = 0xFFFD;

// The number of bytes at the start of `bytes` that begin a well-formed UTF-8
// sequence (all of it when it is complete); 0 when the first byte cannot
// start one. Second bytes are checked against the ranges that rule out
// overlong forms, surrogates and values above U+10FFFF.
static uint64_t wellFormedPrefix(const unsigned char* bytes, uint64_t count, uint64_t* sequenceLength)
{
    unsigned char lead = bytes[0];
    unsigned char low = 0x80, high = 0xBF;
    uint64_t length;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        *sequenceLength = 1;
        return 0;
    }
    *sequenceLength = length;
    uint64_t good = 1;
    for (; good < length && good < count; ++good) {
        unsigned char c = bytes[good];
        if (good == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
            break;
    }
    return good;
}

NStreamToString::NStreamToString()
    : m_encoding(NUTF8StringEncoding), m_byteCount(0), m_queuedUnit(0), m_hasQueuedUnit(false)
{
}

NResult NStreamToString::setInputStream(NInputStream* stream, NStringEncoding encoding)
{
    NAssert(encoding == NASCIIStringEncoding || encoding == NUTF8StringEncoding, "Unsupported");
    m_stream = stream;
    m_encoding = encoding;
    m_byteCount = 0;
    m_hasQueuedUnit = false;
    return 0;
}

NResult NStreamToString::readBytes(uint64_t length)
{
    uint64_t count = 0;
    NResult result = m_stream->readSynchronous(m_bytes + m_byteCount, length, &count);
    m_byteCount += count < length ? count : length;
    if (result < 0 && g_ndebugLoglevel >= NLogLevelDetail)
        NLogImpl("Fail %s:%d with %d (%s)", __FILE__, __LINE__, result, NResult_string(result));
    return result;
}

// Makes sure the buffer holds a whole character, as far as the stream has
// one: one byte for ASCII, the bytes that the lead byte announces for UTF-8.
NResult NStreamToString::readBuffer()
{
    if (m_byteCount == 0) {
        NResult result = readBytes(1);
        if (result < 0)
            return result;
    }
    if (m_encoding != NUTF8StringEncoding)
        return 0;
    uint64_t length = 0;
    uint64_t good = wellFormedPrefix(m_bytes, m_byteCount, &length);
    if (good < m_byteCount || m_byteCount >= length)
        return 0; // broken already, or complete
    NResult result = readBytes(length - m_byteCount);
    // At the end of the stream a cut sequence reads as broken.
    return result == NResultEOF ? 0 : result;
}

void NStreamToString::dropBytes(uint64_t count)
{
    memmove(m_bytes, m_bytes + count, size_t(m_byteCount - count));
    m_byteCount -= count;
}

NResult NStreamToString::nextCodePoint(uint32_t* codePoint)
{
    NResult result = readBuffer();
    if (result < 0)
        return result;
    uint64_t length = 0;
    uint64_t good = wellFormedPrefix(m_bytes, m_byteCount, &length);
    if (good == length) {
        const char* error = nullptr;
        NStringUnicodeHelper::decodeUTF8Sequence(m_bytes, int64_t(length), codePoint, &error);
        dropBytes(length);
        return 0;
    }
    // The broken piece (at least its first byte) becomes one replacement
    // character; the bytes after it stay for the next character.
    *codePoint = kReplacementCharacter;
    dropBytes(good ? good : 1);
    return 0;
}

NResult NStreamToString::readChar(NUniChar* unit)
{
    if (m_hasQueuedUnit) {
        m_hasQueuedUnit = false;
        if (unit)
            *unit = m_queuedUnit;
        return 0;
    }
    if (!m_stream)
        return NResultNotReady;
    if (m_encoding != NUTF8StringEncoding) {
        NResult result = readBuffer();
        if (result < 0)
            return result;
        if (unit)
            *unit = m_bytes[0];
        dropBytes(1);
        return 0;
    }
    uint32_t codePoint = 0;
    NResult result = nextCodePoint(&codePoint);
    if (result < 0)
        return result;
    if (codePoint >= 0x10000) {
        m_queuedUnit = NUniChar(0xDC00 + (codePoint & 0x3FF));
        m_hasQueuedUnit = true;
        codePoint = 0xD800 + ((codePoint - 0x10000) >> 10);
    }
    if (unit)
        *unit = NUniChar(codePoint);
    return 0;
}

NResult NStreamToString::readUTF32(uint32_t* codePoint)
{
    NAssert(m_encoding == NUTF8StringEncoding, "FAIL");
    uint32_t value = 0;
    if (m_hasQueuedUnit) {
        // The second half of a pair that readChar started.
        m_hasQueuedUnit = false;
        value = m_queuedUnit;
    } else if (!m_stream) {
        return NResultNotReady;
    } else if (nextCodePoint(&value) < 0) {
        return NResultFail;
    }
    if (codePoint)
        *codePoint = value;
    return 0;
}
