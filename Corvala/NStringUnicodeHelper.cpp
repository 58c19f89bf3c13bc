/*
 * Converts text between UTF-8, UTF-16 and UTF-32 in buffers supplied by the caller. Everything
 * that reads UTF-8 goes through one strict decoder, which takes a single sequence and returns its
 * byte count, or 0 with a message that the caller logs. The UTF-8 readers stop at the first bad
 * sequence and give no count, while the UTF-16 to UTF-8 direction reports how far it got even on
 * failure. No terminator is written, and the functions share no state.
 */
#include "NStringUnicodeHelper.h"

#include "NDebug.h"

// Failed conversions dump at most this many bytes of their input.
static const int kMaxDumpBytes = 64;

static void reportFailure(const char* in, int64_t length, const char* message)
{
    if (g_ndebugLoglevel < NLogLevelDetail)
        return;
    // The length is capped before the cast, so a 64-bit length cannot be truncated to a wrong int.
    NPrintBytesLogLevel(in, static_cast<int>(length < kMaxDumpBytes ? length : kMaxDumpBytes), NLogLevelDetail);
    NLogImpl("%s", message);
}

// Judges by the lead byte alone and still accepts the 5 and 6 byte forms that decodeUTF8Sequence
// rejects, so a positive result does not mean the sequence is valid. Continuation bytes and 0xFE
// or 0xFF give -1.
int NStringUnicodeHelper::UTF8SequenceLength(char lead)
{
    unsigned char c = static_cast<unsigned char>(lead);
    if (c < 0x80)
        return 1;
    if (c < 0xC0)
        return -1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    if (c < 0xF8)
        return 4;
    if (c < 0xFC)
        return 5;
    if (c < 0xFE)
        return 6;
    return -1;
}

static inline bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Needs at least one available byte, since in[0] is read unchecked. On failure it returns 0, sets
// only the error and leaves the code point unset, so callers must test the result before using it.
int NStringUnicodeHelper::decodeUTF8Sequence(const unsigned char* in, int64_t available, uint32_t* codePoint,
                                             const char** error)
{
    unsigned char c = in[0];
    if (c < 0x80) {
        *codePoint = c;
        return 1;
    }
    // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
    // must take one byte.
    if (c >= 0xC2 && c <= 0xDF) {
        if (available < 2 || !isContinuation(in[1])) {
            *error = "conv utf8 fail1";
            return 0;
        }
        *codePoint = (uint32_t(c & 0x1F) << 6) | (in[1] & 0x3F);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        // The available count is tested first, so short-circuiting keeps a truncated sequence from
        // being read past its end.
        if (available < 3 || !isContinuation(in[1]) || !isContinuation(in[2])) {
            *error = "conv utf8 fail2";
            return 0;
        }
        // For example, E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        uint32_t value = (uint32_t(c & 0x0F) << 12) | (uint32_t(in[1] & 0x3F) << 6) | (in[2] & 0x3F);
        // Rejects overlong forms: E0 9F BF would give 0x7FF, which fits in two bytes.
        if (value < 0x800) {
            *error = "conv utf8 fail2";
            return 0;
        }
        if (value >= 0xD800 && value <= 0xDFFF) {
            *error = "conv utf8 fail surrogate1";
            return 0;
        }
        *codePoint = value;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (available < 4 || !isContinuation(in[1]) || !isContinuation(in[2]) || !isContinuation(in[3])) {
            *error = "conv utf8 fail2";
            return 0;
        }
        uint32_t value = (uint32_t(c & 0x07) << 18) | (uint32_t(in[1] & 0x3F) << 12) | (uint32_t(in[2] & 0x3F) << 6)
            | (in[3] & 0x3F);
        if (value < 0x10000) {
            *error = "conv utf8 fail2";
            return 0;
        }
        // Lead 0xF4 can still exceed the Unicode range: F4 90 80 80 gives 0x110000.
        if (value > 0x10FFFF) {
            *error = "utf8 fail surrogate1";
            return 0;
        }
        *codePoint = value;
        return 4;
    }
    *error = "conv utf8 fail3";
    return 0;
}

// Counts code points, not UTF-16 units, so a four-byte sequence adds 1 here but takes two units in
// convertUTF8toUTF16. Returns -1 on malformed input and 0 when the length is 0 or less.
int64_t NStringUnicodeHelper::utf8StringCharLength(const char* bytes, int64_t length)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    int64_t count = 0;
    int64_t i = 0;
    while (i < length) {
        uint32_t codePoint;
        const char* error = nullptr;
        int used = decodeUTF8Sequence(in + i, length - i, &codePoint, &error);
        if (used == 0) {
            // The announced length only selects the log message; the decoder has already rejected
            // the sequence.
            int announced = UTF8SequenceLength(static_cast<char>(in[i]));
            const char* message = announced == 2     ? "len utf8 fail1"
                : (announced == 3 || announced == 4) ? "len utf8 fail2"
                                                     : "len utf8 fail3";
            reportFailure(bytes, length, message);
            return -1;
        }
        i += used;
        ++count;
    }
    return count;
}

// On failure, units written so far stay in the output but unitCount is left untouched, so the
// caller cannot tell how many are valid.
bool NStringUnicodeHelper::convertUTF8toUTF16(NUniChar* out, int64_t outCapacity, const char* in, int64_t length,
                                              int64_t* unitCount)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
    int64_t written = 0;
    int64_t i = 0;
    while (i < length) {
        unsigned char c = bytes[i];
        // ASCII bypasses the decoder; the result is the same as decoding a one-byte sequence.
        if (c < 0x80) {
            if (written >= outCapacity) {
                reportFailure(in, length, "conv utf8 fail output full");
                return false;
            }
            out[written++] = c;
            ++i;
            continue;
        }
        uint32_t codePoint;
        const char* error = nullptr;
        int used = decodeUTF8Sequence(bytes + i, length - i, &codePoint, &error);
        if (used == 0) {
            reportFailure(in, length, error);
            return false;
        }
        int needed = codePoint >= 0x10000 ? 2 : 1;
        // Room for the whole code point is checked before writing, so a surrogate pair is never
        // split at the end of the buffer.
        if (written + needed > outCapacity) {
            reportFailure(in, length, "conv utf8 fail output full");
            return false;
        }
        if (needed == 2) {
            // For 0x1F600 the high unit is 0xD800 + (0xF600 >> 10) = 0xD83D and the low one is
            // 0xDC00 + 0x200 = 0xDE00. The low half needs no subtraction because 0x10000 has its
            // low ten bits clear.
            out[written++] = static_cast<NUniChar>(0xD800 + ((codePoint - 0x10000) >> 10));
            out[written++] = static_cast<NUniChar>(0xDC00 + (codePoint & 0x3FF));
        } else {
            out[written++] = static_cast<NUniChar>(codePoint);
        }
        i += used;
    }
    if (unitCount)
        *unitCount = written;
    return true;
}

bool NStringUnicodeHelper::convertUTF8toUTF32(uint32_t* out, int64_t outCapacity, const char* in, int64_t length,
                                              int64_t* count)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(in);
    int64_t written = 0;
    int64_t i = 0;
    while (i < length) {
        uint32_t codePoint;
        const char* error = nullptr;
        int used = decodeUTF8Sequence(bytes + i, length - i, &codePoint, &error);
        if (used == 0) {
            reportFailure(in, length, error);
            return false;
        }
        // One slot per code point is enough here, as UTF-32 needs no pairs.
        if (written >= outCapacity) {
            reportFailure(in, length, "conv utf8 fail output full");
            return false;
        }
        out[written++] = codePoint;
        i += used;
    }
    if (count)
        *count = written;
    return true;
}

// Stops before the first unit it cannot convert: a full output, a non-ASCII unit when those are
// not allowed, or an unpaired surrogate. The return value does not tell these apart, and nothing
// is logged.
bool NStringUnicodeHelper::convertUTF16toUTF8(char* out, int64_t outCapacity, const NUniChar* in, int64_t unitCount,
                                              int64_t* unitsRead, int64_t* bytesWritten, bool allowNonASCII)
{
    int64_t i = 0;
    int64_t written = 0;
    bool ok = true;
    while (i < unitCount) {
        uint32_t unit = in[i];
        if (unit < 0x80) {
            if (written + 1 > outCapacity) {
                ok = false;
                break;
            }
            out[written++] = static_cast<char>(unit);
            ++i;
            continue;
        }
        if (!allowNonASCII) {
            ok = false;
            break;
        }
        if (unit < 0x800) {
            if (written + 2 > outCapacity) {
                ok = false;
                break;
            }
            out[written++] = static_cast<char>(0xC0 | (unit >> 6));
            out[written++] = static_cast<char>(0x80 | (unit & 0x3F));
            ++i;
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            if (written + 3 > outCapacity) {
                ok = false;
                break;
            }
            out[written++] = static_cast<char>(0xE0 | (unit >> 12));
            out[written++] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (unit & 0x3F));
            // Advances only after all bytes of the character are stored, so the two counts always
            // describe the same converted prefix.
            ++i;
        } else if (unit <= 0xDBFF && i + 1 < unitCount && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            if (written + 4 > outCapacity) {
                ok = false;
                break;
            }
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, stored as F0 9F 98 80.
            uint32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            out[written++] = static_cast<char>(0xF0 | (codePoint >> 18));
            out[written++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            out[written++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (codePoint & 0x3F));
            i += 2;
        } else {
            // Reached by a low surrogate with no high one before it, or a high one not followed by
            // a low one, including a high surrogate that is the last unit of the input.
            ok = false;
            break;
        }
    }
    // Set on failure as well, so a caller can see where conversion stopped and how many output
    // bytes are valid.
    if (unitsRead)
        *unitsRead = i;
    if (bytesWritten)
        *bytesWritten = written;
    return ok;
}
