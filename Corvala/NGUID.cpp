/*
 * Makes, parses, prints and compares 16-byte identifiers. The text shows the first three groups
 * with their bytes reversed, so fromString and formatGuid share one index order, and a change to
 * either must be made in both. random() and fromString() can change an existing object; they fill
 * a local array first and store it just on success. Equality and hash follow the current bytes.
 */
#include "NGUID.h"

#include <cstdio>
#include <cstring>

#include "NData.h"
#include "NRandom.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NGUID);

NSmartPtr<NGUID> NGUID::randomGuid()
{
    NSmartPtr<NGUID> guid = NNew<NGUID>();
    if (guid->random() < 0)
        return nullptr;
    return guid;
}

NSmartPtr<NGUID> NGUID::guidWithInt(int value)
{
    NTGUIDBytes bytes = {};
    // Unsigned, so that -1 simply gives four FF bytes and the text ends in 0000FFFFFFFF; 258 sets
    // b14 to 1 and b15 to 2.
    uint32_t word = uint32_t(value);
    bytes.bytes[12] = uint8_t(word >> 24);
    bytes.bytes[13] = uint8_t(word >> 16);
    bytes.bytes[14] = uint8_t(word >> 8);
    bytes.bytes[15] = uint8_t(word);
    return NNew<NGUID>(bytes);
}

NSmartPtr<NGUID> NGUID::guid(NTGUIDBytes bytes) { return NNew<NGUID>(bytes); }

NSmartPtr<NGUID> NGUID::guid(NString* text)
{
    NSmartPtr<NGUID> guid = NNew<NGUID>();
    if (guid->fromString(text) < 0)
        return nullptr;
    return guid;
}

NGUID::NGUID() : m_bytes{} {}

// On a little-endian host data1 0x00112233 lies in memory as 33 22 11 00, which become b0..b3, so
// the text starts with 00112233.
NGUID::NGUID(const NTGUID& guid) { memcpy(m_bytes.bytes, &guid, sizeof(m_bytes)); }

NGUID::NGUID(const NTGUIDBytes& bytes) : m_bytes(bytes) {}

NResult NGUID::random()
{
    NTGUIDBytes bytes;
    NResult result = NRandom::randomBytes(bytes.bytes, sizeof(bytes.bytes));
    if (result < 0)
        return result;
    // Version 4 in the top bits of the third group (b7), variant 1 in the
    // top bits of the fourth (b8).
    bytes.bytes[7] = uint8_t((bytes.bytes[7] & 0x0F) | 0x40);
    // The masks keep the remaining bits random: 0xAB in b7 became 0x4B, and 0xFF in b8 becomes
    // 0xBF. The text's third group thus starts with 4, its fourth with 8, 9, A or B.
    bytes.bytes[8] = uint8_t((bytes.bytes[8] & 0x3F) | 0x80);
    m_bytes = bytes;
    return NResultOK;
}

NResult NGUID::fromString(NString* text)
{
    if (!text)
        return NResultFail;
    NSmartPtr<NString> trimmed = text->stringByTrimmingWhitespaces();
    const char* utf8 = trimmed ? trimmed->UTF8String() : nullptr;
    if (!utf8)
        return NResultFail;
    unsigned char* b = m_bytes.bytes;
    unsigned char read[16];
    int fields = sscanf(utf8,
                        "%02hhX%02hhX%02hhX%02hhX-%02hhX%02hhX-%02hhX%02hhX-%02hhX%02hhX-"
                        "%02hhX%02hhX%02hhX%02hhX%02hhX%02hhX",
                        &read[3], &read[2], &read[1], &read[0], &read[5], &read[4], &read[7], &read[6], &read[8],
                        &read[9], &read[10], &read[11], &read[12], &read[13], &read[14], &read[15]);
    // sscanf stops at the first mismatch and returns the fields stored so far: a leading brace
    // gives 0, a text without its last byte 15.
    if (fields != 16)
        return NResultFail;
    memcpy(b, read, sizeof(read));
    return NResultOK;
}

static NSmartPtr<NString> formatGuid(const unsigned char* b, const char* format)
{
    return NString::stringWithFormat(format, b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11],
                                     b[12], b[13], b[14], b[15]);
}

NSmartPtr<NString> NGUID::toString()
{
    return formatGuid(m_bytes.bytes, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X");
}

NSmartPtr<NString> NGUID::description()
{
    return formatGuid(m_bytes.bytes, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}");
}

NSmartPtr<NData> NGUID::data() { return NData::dataWithBytes(m_bytes.bytes, sizeof(m_bytes.bytes)); }

bool NGUID::isEqual(NObject* other)
{
    NGUID* guid = NQueryClass<NGUID>(other);
    return guid && memcmp(guid->m_bytes.bytes, m_bytes.bytes, sizeof(m_bytes.bytes)) == 0;
}

uint64_t NGUID::hash()
{
    uint32_t words[4];
    // Copied because a byte array need not be aligned for 32-bit access. Equal identifiers get
    // equal hashes, and the upper half of the result is zero; guidWithInt(1) gives 0x01000000 on a
    // little-endian host.
    memcpy(words, m_bytes.bytes, sizeof(words));
    return words[0] ^ words[1] ^ words[2] ^ words[3];
}

// A separate object: a later random() or fromString() on one leaves the other as it was.
NSmartPtr<NObject> NGUID::copy() { return NNew<NGUID>(m_bytes); }
