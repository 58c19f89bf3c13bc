// A boxed plain record: its bytes and the type-encoding string that
// describes them.
//
// Type encodings: "c", "C", "B" 1 byte; "s", "S" 2; "i", "I", "f" 4; "l",
// "L", "q", "Q", "d", "*" 8; "v" 0; "^" and a type is a pointer (8);
// "{Name=fields}" a structure, the plain sum of its fields (no padding).
#pragma once

#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"
#include "NTRawArray.h"

N_DECLARE_CLASSNAME(NValue);

class NValue : public NInherits<NValue, NObject, NValue_className> {
public:
    static NSmartPtr<NValue> valueWithBytes(const void* bytes, uint64_t length, const char* type);
    // A pointer, with type "^v".
    static NSmartPtr<NValue> valueWithPointer(const void* pointer);
    static NSmartPtr<NValue> valueWithRange(NRange range);
    static NSmartPtr<NValue> valueWithPoint(NPoint point);
    static NSmartPtr<NValue> valueWithSize(NSize size);
    static NSmartPtr<NValue> valueWithRect(NRect rect);
    static NSmartPtr<NValue> valueWithIntPoint(NIntPoint point);
    static NSmartPtr<NValue> valueWithIntSize(NIntSize size);
    static NSmartPtr<NValue> valueWithIntRect(NIntRect rect);

    // The size in bytes of one type encoding, or -1 when it is malformed or
    // followed by anything.
    static int64_t countSizeCType(const char* type);

    // Copies `length` bytes; the length must be the size of the type
    // (assertion "cType length mismatch").
    NValue(const void* bytes, uint64_t length, const char* type);
    // Copies as many bytes as the type needs; the type must be well formed.
    NValue(const void* bytes, const char* type);
    // Copies both arrays as they are: the record's bytes and the type string
    // with its terminating zero.
    NValue(const NTRawArray<unsigned char>& bytes, const NTRawArray<unsigned char>& cType);
    ~NValue() override;

    const char* cType() const { return reinterpret_cast<const char*>(m_cType.items()); }
    // Copies all stored bytes to the destination.
    void value(void* destination) const;
    // The typed accessors give zero (a null pointer, the zero record) when
    // the value holds another type.
    void* pointerValue() const;
    NPoint pointValue() const;
    NSize sizeValue() const;
    NRect rectValue() const;
    NIntPoint intPointValue() const;
    NIntSize intSizeValue() const;
    NIntRect intRectValue() const;
    NRange rangeValue() const;

    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;

private:
    void init(const void* bytes, uint64_t length, const char* type);
    // Copies the record out when the value holds exactly that type.
    bool read(const char* type, void* destination, uint64_t size) const;
    template <class Record> Record readRecord() const
    {
        Record record;
        read(Record::cType(), &record, sizeof(Record));
        return record;
    }

    NTRawArray<unsigned char> m_bytes;
    NTRawArray<unsigned char> m_cType; // zero-terminated
};
