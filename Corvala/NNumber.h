// A boxed number that remembers the type it was stored as.
//
// Integers are narrowed to the smallest of the stored types that holds
// them (signed 32 bits whenever the value fits). The numbers false, true
// and 0 to 9 are shared: their factories hand out the same objects.
#pragma once

#include <cstdint>

#include "NInherits.h"

N_DECLARE_CLASSNAME(NNumber);

typedef int32_t NNumberType;
enum : int32_t {
    NNumberTypeBool = 0,
    NNumberTypeInt32 = 1,
    NNumberTypeInt64 = 2,
    NNumberTypeFloat = 3,
    NNumberTypeDouble = 4,
    NNumberTypeUInt32 = 5,
    NNumberTypeUInt64 = 6,
};

class NNumber : public NInherits<NNumber, NObject, NNumber_className> {
public:
    static NSmartPtr<NNumber> numberWithBool(bool value);
    static NSmartPtr<NNumber> numberTrue();
    static NSmartPtr<NNumber> numberFalse();
    static NSmartPtr<NNumber> numberWithUnsignedChar(uint8_t value);
    static NSmartPtr<NNumber> numberWithInt(int32_t value);
    static NSmartPtr<NNumber> numberWithUInt(uint32_t value);
    static NSmartPtr<NNumber> numberWithInteger(int64_t value);
    static NSmartPtr<NNumber> numberWithInt64(int64_t value);
    static NSmartPtr<NNumber> numberWithUInt64(uint64_t value);
    static NSmartPtr<NNumber> numberWithFloat(float value);
    static NSmartPtr<NNumber> numberWithDouble(double value);

    // Releases the shared numbers; the next factory call that needs one
    // makes them again.
    static void cleanNNumberCache();

    // The constructors narrow like the factories but never share.
    explicit NNumber(bool value);
    explicit NNumber(int32_t value);
    explicit NNumber(uint32_t value);
    explicit NNumber(int64_t value);
    explicit NNumber(uint64_t value);
    explicit NNumber(float value);
    explicit NNumber(double value);

    NNumberType type() const { return m_type; }
    static bool isIntegerType(NNumberType type);
    static bool isFloatType(NNumberType type);
    bool isIntegerType() const { return isIntegerType(m_type); }
    bool isFloatType() const { return isFloatType(m_type); }
    // Whether the value is a signed / unsigned 32-bit integer.
    bool fitsInt() const;
    bool fitsUInt() const;

    bool boolValue() const;
    int32_t intValue() const;
    uint32_t uintValue() const;
    int64_t integerValue() const { return int64Value(); }
    int64_t int64Value() const;
    uint64_t uint64Value() const;
    float floatValue() const;
    double doubleValue() const;
    NSmartPtr<NString> stringValue() const;
    // -1, 0 or 1 by numeric value; the other number must not be null.
    int compare(NNumber* other) const;

    bool isEqual(NObject* other) override;
    // A NaN equals no number but itself, so it hashes by its address: NaNs
    // of one bit pattern keyed or held in one table spread over it.
    uint64_t hash() override;
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

private:
    union Value {
        bool flag;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
        float f;
        double d;
    };

    void checkType() const;
    // An integer-typed value as a sign and a magnitude.
    void integerParts(bool* negative, uint64_t* magnitude) const;

    Value m_value;
    NNumberType m_type;
};
