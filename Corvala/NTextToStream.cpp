/*
 * Encodes UTF-16 text as UTF-8 and hands the bytes to an output stream with synchronous writes.
 * Whole strings go through the substring path, which gathers characters in a small stack buffer;
 * raw unit buffers are converted a chunk at a time, and bytes already in UTF-8 are forwarded
 * unchanged. Nothing stays buffered between calls.
 */
#include "NTextToStream.h"

#include <cstring>

#include "NDebug.h"
#include "NStringUnicodeHelper.h"

N_DEFINE_CLASSNAME(NTextToStream);

NResult NTextToStream::setOutputStream(NOutputStream* stream)
{
    m_stream = stream;
    return 0;
}

NResult NTextToStream::appendBytesEncoding(const void* bytes, uint64_t length, NStringEncoding encoding)
{
    if (!m_stream)
        return NResultNotReady;
    NAssert(encoding == NUTF8StringEncoding, "");
    return m_stream->writeSynchronous(bytes, length);
}

NResult NTextToStream::appendCStringEncoding(const char* bytes, NStringEncoding encoding)
{
    if (!bytes)
        return NResultFail;
    return appendBytesEncoding(bytes, strlen(bytes), encoding);
}

NResult NTextToStream::appendBuffer(const char* bytes, uint64_t count)
{
    return appendBytesEncoding(bytes, count, NUTF8StringEncoding);
}

NResult NTextToStream::appendBuffer(const NUniChar* units, uint64_t count)
{
    if (!m_stream)
        return NResultNotReady;
    // Three bytes per unit is the worst case, since a surrogate pair takes 4 bytes for two units.
    // A chunk of 170 units thus needs at most 510 bytes, and lack of room never cuts it short.
    char bytes[kChunkUnits * 3];
    while (count > 0) {
        int64_t chunk = int64_t(count < kChunkUnits ? count : kChunkUnits);
        int64_t read = 0, written = 0;
        // A chunk converts as far as it can; a surrogate pair cut by the end
        // of the chunk starts the next one.
        NStringUnicodeHelper::convertUTF16toUTF8(bytes, sizeof(bytes), units, chunk, &read, &written, true);
        // The converter's own result is ignored, as a pair cut at the chunk's end is no error: if
        // unit 170 is a high surrogate, 169 are read and the next chunk starts with it. No
        // progress at all means the first unit cannot be encoded; without this exit the loop would
        // never end.
        if (read == 0 || written == 0)
            return NResultFail;
        NResult result = m_stream->writeSynchronous(bytes, uint64_t(written));
        if (result < 0)
            return result;
        units += read;
        count -= uint64_t(read);
    }
    return 0;
}

NResult NTextToStream::appendSubstring(NString* string, NRange range)
{
    // An empty range succeeds before anything else is looked at, even with no stream set.
    if (range.length == 0)
        return 0;
    if (!m_stream)
        return NResultNotReady;
    // The length is compared with what remains after the location instead of adding the two, so a
    // huge length cannot wrap around and pass.
    NAssert(string && range.location <= string->length() && range.length <= string->length() - range.location,
            "Range out of bounds");
    const NUniChar* units = string->UTF16String() + range.location;
    uint64_t end = range.length;
    // Characters are encoded one by one and collected; the collected bytes
    // are written before a failure is reported.
    char bytes[512];
    uint64_t pending = 0;
    NResult result = NResultOK;
    for (uint64_t i = 0; i < end;) {
        uint64_t take = 1;
        // A high surrogate is converted together with the unit after it. A low surrogate met here
        // has no partner and goes to the converter alone, which rejects it.
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
            if (i + 1 == end) {
                if (g_ndebugLoglevel >= NLogLevelDetail)
                    NLogImpl("string ends on high surrogate");
                result = NResultFail;
                break;
            }
            take = 2;
        }
        // One character takes up to 4 bytes, so the buffer is emptied when fewer are left: at 508
        // pending bytes another still fits, at 509 it might not.
        if (pending + 4 > sizeof(bytes)) {
            result = m_stream->writeSynchronous(bytes, pending);
            pending = 0;
            if (result < 0)
                return result;
        }
        int64_t written = 0;
        if (!NStringUnicodeHelper::convertUTF16toUTF8(bytes + pending, 4, units + i, int64_t(take), nullptr, &written,
                                                      true)) {
            result = NResultFail;
            break;
        }
        pending += uint64_t(written);
        i += take;
    }
    // Reached after a bad character too, so the text before it still gets out. A failed write here
    // takes precedence over the encoding failure.
    if (pending) {
        NResult written = m_stream->writeSynchronous(bytes, pending);
        if (written < 0)
            return written;
    }
    return result;
}

NResult NTextToStream::appendString(NString* string)
{
    if (!string)
        return 0;
    return appendSubstring(string, NMakeRange(0, string->length()));
}
