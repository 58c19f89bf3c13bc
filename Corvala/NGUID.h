// NGUID: a 16-byte identifier in the little-endian GUID layout, and its text
// form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
//
// Bytes b0..b15 are stored in that order. The text's first group is
// b3 b2 b1 b0, the second b5 b4, the third b7 b6, the fourth b8 b9 and the
// fifth b10..b15: the same bytes as a Windows GUID structure, or Python's
// uuid.UUID(bytes_le=...). Random identifiers take their bytes from the
// kernel's random source only and are never made from the seedable
// generator.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(NGUID);

class NData;
class NString;

// The GUID structure: data1..data3 in host (little-endian) order.
struct NTGUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    unsigned char data4[8];
};
// The same 16 bytes as a plain array.
struct NTGUIDBytes {
    unsigned char bytes[16];
};
static_assert(sizeof(NTGUID) == 16 && sizeof(NTGUIDBytes) == 16, "GUID records are 16 bytes");

class NGUID : public NInherits<NGUID, NObject, NGUID_className> {
public:
    // A random identifier (version 4, variant 1 bits set); null when the
    // system gives no random bytes (logged).
    static NSmartPtr<NGUID> randomGuid();
    // b0..b11 zero and b12..b15 the integer in big-endian order:
    // guidWithInt(1) is 00000000-0000-0000-0000-000000000001.
    static NSmartPtr<NGUID> guidWithInt(int value);
    static NSmartPtr<NGUID> guid(NTGUIDBytes bytes);
    // The identifier read by fromString; null when the text is not one.
    static NSmartPtr<NGUID> guid(NString* text);

    // 16 zero bytes.
    NGUID();
    explicit NGUID(const NTGUID& guid);
    explicit NGUID(const NTGUIDBytes& bytes);

    // Fills the bytes from the kernel's random source and marks them as a
    // random identifier (version 4, variant 1). On failure the bytes are
    // left as they were and the result is NResultFail.
    NResult random();
    // Reads the text form after trimming white space: hexadecimal digits of
    // either case, no braces; anything after the last group is ignored.
    // NResultOK when all sixteen bytes were read, NResultFail otherwise.
    NResult fromString(NString* text);
    // The text form in upper-case digits.
    NSmartPtr<NString> toString();
    // The 16 bytes in storage order.
    NSmartPtr<NData> data();
    const unsigned char* bytes() const { return m_bytes.bytes; }

    // The text form in braces.
    NSmartPtr<NString> description() override;
    bool isEqual(NObject* other) override;
    // The exclusive-or of the four 32-bit words.
    uint64_t hash() override;
    NSmartPtr<NObject> copy() override;

private:
    NTGUIDBytes m_bytes;
};
