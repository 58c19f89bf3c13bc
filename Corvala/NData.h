// Byte buffers: NData is the immutable interface, NConstData holds fixed
// bytes (owned or borrowed) and NMutableData grows.
#pragma once

#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(NData);

class NMutableData;
class NInputStream;

// Search options.
enum : uint64_t {
    NDataSearchBackwards = 1, // not supported: asserts
    NDataSearchAnchored = 2,  // only at the start or at the end of the range
};

class NData : public NInherits<NData, NObject, NData_className> {
public:
    // A copy of the bytes; a null pointer or no bytes give an empty object.
    static NSmartPtr<NData> dataWithBytes(const void* bytes, uint64_t length);
    // Takes over a buffer from NMalloc and frees it when destroyed.
    static NSmartPtr<NData> dataWithBytesNoCopy(void* bytes, uint64_t length);
    // The same; without `freeWhenDone` the buffer stays the caller's and
    // must outlive the object.
    static NSmartPtr<NData> dataWithBytesNoCopy(void* bytes, uint64_t length, bool freeWhenDone);
    // Bytes from pairs of hexadecimal digits (high nibble first, either
    // case); null for an odd count or any other character.
    static NSmartPtr<NData> dataWithHexCString(const char* hex);
    static NSmartPtr<NData> dataWithHexString(NString* hex);
    // The whole file, read in steps of 2048 bytes; null when it cannot be
    // opened or a read fails.
    static NSmartPtr<NData> dataWithContentsOfFile(NString* path);
    // Everything up to the end of the stream, which must not be null; null
    // when a read fails before the end.
    static NSmartPtr<NData> dataWithContentsOfStream(NInputStream* stream);

    // The first byte; may be null when the data is empty.
    virtual const void* bytes() = 0;
    // Copies min(length, this data's length) bytes; a null destination does nothing.
    virtual void getBytes(void* destination, uint64_t length);
    // A new immutable copy of the bytes of a range, which must lie within the data.
    virtual NSmartPtr<NData> subdataWithRange(NRange range);
    virtual uint64_t length() = 0;

    // The first place where the pattern occurs, as a range of this data's
    // bytes, or {NIndexNotFound, 0}. The short form searches the whole data.
    NRange rangeOfBytes(const void* pattern, uint64_t patternLength, uint64_t options);
    NRange rangeOfBytes(const void* pattern, uint64_t patternLength, uint64_t options, NRange range);
    NRange rangeOfData(NData* pattern, uint64_t options, NRange range);
    // Two lower-case hexadecimal digits a byte.
    NSmartPtr<NString> hexString();

    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

protected:
    NData() = default;
};
