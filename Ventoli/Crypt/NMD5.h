// MD5 digests of RFC 1321, as raw bytes or as hexadecimal text.
//
// The static routines work on a caller's context; an NMD5 object holds one
// context, starts in the initial state and yields one digest: `finish`
// writes it and clears the state. Feeding the bytes in one piece or in any
// number of pieces gives the same digest.
#pragma once

#include <cstdint>

#include "NInherits.h"

class NString;

// The state of RFC 1321: the chaining words, the message length in bits
// (low word first) and the partial input block.
struct NMD5Context {
    uint32_t state[4];
    uint32_t count[2];
    unsigned char buffer[64];
};
static_assert(sizeof(NMD5Context) == 88, "the MD5 context is 88 bytes");

N_DECLARE_CLASSNAME(NMD5);

class NMD5 : public NInherits<NMD5, NObject, NMD5_className> {
public:
    NMD5();

    // The digest of `length` bytes.
    static void md5(const unsigned char* bytes, uint64_t length, unsigned char digest[16]);
    // 32 hexadecimal digits of the digest of the text's UTF-8 bytes, all of
    // them (zero units included); upper case when asked. The text must not
    // be null; a text without a UTF-8 form (a lone surrogate) gives null.
    static NSmartPtr<NString> md5string(NString* text, bool upperCase);

    static void startInternal(NMD5Context* context);
    static void updateInternal(NMD5Context* context, const unsigned char* bytes, uint64_t length);
    // Pads, writes the digest and clears the whole context to zero bytes.
    static void finishInternal(NMD5Context* context, unsigned char digest[16]);

    void update(const unsigned char* bytes, uint64_t length) { updateInternal(&m_context, bytes, length); }
    // The digest of everything fed to this object; the context argument is
    // not used.
    void finish(NMD5Context* context, unsigned char digest[16]);

private:
    NMD5Context m_context;
};
