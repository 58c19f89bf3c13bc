/*
 * Converts text between encoded bytes and UTF-16 units. decode() and encode() switch on the
 * encoding: ASCII is handled in place, UTF-16 and UTF-32 go through the byte-order helpers, UTF-8
 * through NStringUnicodeHelper and windows-1251 through an ICU converter opened for the one call.
 * The caller supplies the output buffer, with a capacity counted in units for decode() and in
 * bytes for encode(). Failure is false or -1, and the buffer may then already hold part of the
 * output. No state is kept between calls.
 */
#include "NStringCodecs.h"

#include <bit>
#include <cstring>
#include <unicode/ucnv.h>

#include "NStringUnicodeHelper.h"

namespace NStringCodecs {

// This list mirrors the cases of decode() and encode(). An encoding added here alone would be
// reported as supported and then fail in both.
bool isSupported(NStringEncoding encoding)
{
    switch (encoding) {
    case NASCIIStringEncoding:
    case NUTF8StringEncoding:
    case NUnicodeStringEncoding:
    case NWindowsCP1251StringEncoding:
    case NUTF16BigEndianStringEncoding:
    case NUTF16LittleEndianStringEncoding:
    case NUTF32BigEndianStringEncoding:
    case NUTF32LittleEndianStringEncoding:
        return true;
    default:
        return false;
    }
}

static inline uint16_t load16(const unsigned char* p, bool bigEndian)
{
    // The bytes 04 10 give 0x0410 in big-endian order and 0x1004 in little-endian order.
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

static inline uint32_t load32(const unsigned char* p, bool bigEndian)
{
    // Each byte is widened to uint32_t before a shift by 24, since a byte from 0x80 up would
    // otherwise be shifted into the sign bit of an int.
    return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

// Units are taken as they come, so lone surrogates pass through. All checks precede the loop, and
// a failure writes nothing.
static bool decodeUTF16(const unsigned char* bytes, uint64_t length, bool bigEndian, NUniChar* out, uint64_t capacity,
                        uint64_t* written)
{
    if (length % 2 != 0 || length / 2 > capacity)
        return false;
    uint64_t count = length / 2;
    for (uint64_t i = 0; i < count; ++i)
        out[i] = load16(bytes + 2 * i, bigEndian);
    *written = count;
    return true;
}

// Unlike decodeUTF16(), this rejects surrogate values. The number of units is known only as the
// loop goes, so room is checked for each code point and a failure can leave part of the output
// behind.
static bool decodeUTF32(const unsigned char* bytes, uint64_t length, bool bigEndian, NUniChar* out, uint64_t capacity,
                        uint64_t* written)
{
    if (length % 4 != 0)
        return false;
    uint64_t n = 0;
    for (uint64_t i = 0; i < length; i += 4) {
        uint32_t codePoint = load32(bytes + i, bigEndian);
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        if (codePoint >= 0x10000) {
            if (n + 2 > capacity)
                return false;
            // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, make the lead unit D83D.
            out[n++] = NUniChar(0xD800 + ((codePoint - 0x10000) >> 10));
            // The low ten bits need no subtraction, as 0x10000 has none set: U+1F600 gives 0x200
            // and the trail unit DE00.
            out[n++] = NUniChar(0xDC00 + (codePoint & 0x3FF));
        } else {
            if (n + 1 > capacity)
                return false;
            out[n++] = NUniChar(codePoint);
        }
    }
    *written = n;
    return true;
}

// The caller owns the converter and must close it. Null means that it could not be opened or set
// up.
static UConverter* openCP1251()
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1251", &status);
    if (U_FAILURE(status))
        return nullptr;
    // By default ICU puts a substitute in place of what it cannot convert. The stop callbacks turn
    // that into an error in both directions, so text is not altered silently.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return nullptr;
    }
    return converter;
}

// `*written` is set only on success; after a failure it keeps its old value.
bool decode(const unsigned char* bytes, uint64_t length, NStringEncoding encoding, NUniChar* out, uint64_t capacity,
            uint64_t* written)
{
    switch (encoding) {
    case NASCIIStringEncoding:
        if (length > capacity)
            return false;
        for (uint64_t i = 0; i < length; ++i) {
            // One byte outside ASCII fails the whole text.
            if (bytes[i] >= 0x80)
                return false;
            out[i] = bytes[i];
        }
        *written = length;
        return true;
    case NUTF8StringEncoding: {
        int64_t count = 0;
        if (!NStringUnicodeHelper::convertUTF8toUTF16(out, int64_t(capacity), reinterpret_cast<const char*>(bytes),
                                                      int64_t(length), &count))
            return false;
        *written = uint64_t(count);
        return true;
    }
    case NUnicodeStringEncoding: {
        // A leading byte-order mark decides the order and is dropped;
        // without one the bytes are in host order.
        bool bigEndian = false;
        // The bytes FE FF 04 10 lose their mark and decode in big-endian order to the single unit
        // 0x0410. A mark alone gives an empty text.
        if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            bytes += 2;
            length -= 2;
        } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            bigEndian = true;
            bytes += 2;
            length -= 2;
        }
        return decodeUTF16(bytes, length, bigEndian, out, capacity, written);
    }
    // With the order fixed by the encoding, a leading mark is not dropped but decoded as the unit
    // U+FEFF.
    case NUTF16BigEndianStringEncoding:
        return decodeUTF16(bytes, length, true, out, capacity, written);
    case NUTF16LittleEndianStringEncoding:
        return decodeUTF16(bytes, length, false, out, capacity, written);
    case NUTF32BigEndianStringEncoding:
        return decodeUTF32(bytes, length, true, out, capacity, written);
    case NUTF32LittleEndianStringEncoding:
        return decodeUTF32(bytes, length, false, out, capacity, written);
    case NWindowsCP1251StringEncoding: {
        // Empty input succeeds without opening a converter.
        if (length == 0) {
            *written = 0;
            return true;
        }
        UConverter* converter = openCP1251();
        if (!converter)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        int32_t count = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out), int32_t(capacity),
                                      reinterpret_cast<const char*>(bytes), int32_t(length), &status);
        // The converter is closed before the status is looked at, so that success and failure both
        // release it.
        ucnv_close(converter);
        if (U_FAILURE(status) || uint64_t(count) > capacity)
            return false;
        *written = uint64_t(count);
        return true;
    }
    default:
        return false;
    }
}

static inline void store16(char* p, uint16_t v, bool bigEndian)
{
    if (bigEndian) {
        p[0] = char(v >> 8);
        p[1] = char(v);
    } else {
        p[0] = char(v);
        p[1] = char(v >> 8);
    }
}

static inline void store32(char* p, uint32_t v, bool bigEndian)
{
    // Byte i counts from the lowest. 0x0001F600 is stored as 00 F6 01 00 in little-endian order
    // and as 00 01 F6 00 in big-endian order.
    for (int i = 0; i < 4; ++i)
        p[bigEndian ? 3 - i : i] = char(v >> (8 * i));
}

static int64_t encodeUTF16(const NUniChar* units, uint64_t length, bool bigEndian, bool withBOM, char* out,
                           uint64_t capacity)
{
    // Each unit takes two bytes and the mark two more: three units with a mark need 8 bytes. The
    // size is exact, so one check before writing is enough.
    uint64_t needed = length * 2 + (withBOM ? 2 : 0);
    if (needed > capacity)
        return -1;
    char* p = out;
    if (withBOM) {
        // The mark goes through the same byte order as the text, giving FE FF or FF FE, which is
        // how a reader can tell the order.
        store16(p, 0xFEFF, bigEndian);
        p += 2;
    }
    for (uint64_t i = 0; i < length; ++i, p += 2)
        store16(p, units[i], bigEndian);
    return int64_t(needed);
}

static int64_t encodeUTF32(const NUniChar* units, uint64_t length, bool bigEndian, char* out, uint64_t capacity)
{
    uint64_t n = 0;
    for (uint64_t i = 0; i < length; ++i) {
        uint32_t codePoint = units[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            // Reverses the split made in decodeUTF32(): D83D DE00 gives 0x10000 + 0xF400 + 0x200,
            // which is U+1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            // A surrogate without its partner has no UTF-32 form, so the whole text fails.
            return -1;
        }
        if (n + 4 > capacity)
            return -1;
        store32(out + n, codePoint, bigEndian);
        n += 4;
    }
    return int64_t(n);
}

// Returns the number of bytes written, or -1 when the text does not fit or cannot be expressed in
// the encoding. `withBOM` matters only for NUnicodeStringEncoding.
int64_t encode(const NUniChar* units, uint64_t length, NStringEncoding encoding, bool withBOM, char* out,
               uint64_t capacity)
{
    switch (encoding) {
    case NASCIIStringEncoding:
        if (length > capacity)
            return -1;
        for (uint64_t i = 0; i < length; ++i) {
            // A unit outside ASCII fails the text; the cast below would otherwise cut it down to
            // its low byte.
            if (units[i] >= 0x80)
                return -1;
            out[i] = char(units[i]);
        }
        return int64_t(length);
    case NUTF8StringEncoding: {
        int64_t written = 0;
        if (!NStringUnicodeHelper::convertUTF16toUTF8(out, int64_t(capacity), units, int64_t(length), nullptr, &written,
                                                      true))
            return -1;
        return written;
    }
    case NUnicodeStringEncoding:
        // Units are written in the byte order of the host.
        return encodeUTF16(units, length, std::endian::native == std::endian::big, withBOM, out, capacity);
    case NUTF16BigEndianStringEncoding:
        return encodeUTF16(units, length, true, false, out, capacity);
    case NUTF16LittleEndianStringEncoding:
        return encodeUTF16(units, length, false, false, out, capacity);
    case NUTF32BigEndianStringEncoding:
        return encodeUTF32(units, length, true, out, capacity);
    case NUTF32LittleEndianStringEncoding:
        return encodeUTF32(units, length, false, out, capacity);
    case NWindowsCP1251StringEncoding: {
        if (length == 0)
            return 0;
        UConverter* converter = openCP1251();
        if (!converter)
            return -1;
        UErrorCode status = U_ZERO_ERROR;
        int32_t count = ucnv_fromUChars(converter, out, int32_t(capacity), reinterpret_cast<const UChar*>(units),
                                        int32_t(length), &status);
        ucnv_close(converter);
        // Because of the stop callback, a character missing from windows-1251 ends up here, as
        // does an output buffer that is too small.
        if (U_FAILURE(status))
            return -1;
        return count;
    }
    default:
        return -1;
    }
}

} // namespace NStringCodecs
