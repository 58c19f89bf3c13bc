/*
 * Stores a boolean, integer or floating value in a union with a type tag, and converts, compares,
 * hashes and prints it by that tag. Integer constructors choose the stored type from the value, so
 * small values end up as signed 32-bit whatever type they came in; several queries rely on this.
 * The factories return shared objects for booleans and for integers 0 to 9, built on first use and
 * released at exit. Equality and hash are written as a pair: numbers that are equal must hash
 * alike, though unequal ones may share a hash.
 */
#include "NNumber.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "NDebug.h"
#include "NGeometry.h"
#include "NHash.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NNumber);

// ------------------------------------------------------------ shared numbers

namespace {

// false, true, then the signed 32-bit numbers 0 to 9.
constexpr int kSharedCount = 12;
constexpr int kSharedFalse = 0;
constexpr int kSharedTrue = 1;
// Slot of the number 0, so the number 7 sits in slot 2 + 7 = 9.
constexpr int kSharedZero = 2;

std::mutex s_cacheMutex;
std::atomic<bool> s_cacheReady{false};
NNumber* s_cache[kSharedCount];

// Releases the shared numbers when the process ends.
struct CacheCleaner {
    ~CacheCleaner() { NNumber::cleanNNumberCache(); }
} s_cacheCleaner;

// Returns the shared number in the slot, filling the cache on first use. The index must be from 0
// to 11.
NNumber* sharedNumber(int index)
{
    // Once the cache is filled, this acquire load is the whole cost. It pairs with the release
    // store below, so a thread that sees true also sees every filled slot.
    if (!s_cacheReady.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s_cacheMutex);
        // Checked again under the lock, since another thread may have filled the cache while this
        // one waited.
        if (!s_cacheReady.load(std::memory_order_relaxed)) {
            s_cache[kSharedFalse] = new NNumber(false);
            s_cache[kSharedTrue] = new NNumber(true);
            for (int32_t i = 0; i < 10; ++i)
                s_cache[kSharedZero + i] = new NNumber(i);
            // The array holds raw pointers, so the cache takes its own reference to each; without
            // it the first caller to let go would destroy a shared number.
            for (NNumber* number : s_cache)
                number->retain();
            // Must come last: setting it sooner would let other threads read empty slots without
            // the lock.
            s_cacheReady.store(true, std::memory_order_release);
        }
    }
    return s_cache[index];
}

} // namespace

void NNumber::cleanNNumberCache()
{
    std::lock_guard<std::mutex> lock(s_cacheMutex);
    // The cache may never have been filled, or may already be cleaned; the slots then hold nothing
    // to release.
    if (!s_cacheReady.load(std::memory_order_relaxed))
        return;
    s_cacheReady.store(false, std::memory_order_release);
    for (NNumber*& number : s_cache) {
        // Drops only the cache's reference, so a number still held elsewhere lives on. A later
        // request fills the cache anew.
        number->release();
        number = nullptr;
    }
}

// ----------------------------------------------------------------- factories

NSmartPtr<NNumber> NNumber::numberWithBool(bool value) { return sharedNumber(value ? kSharedTrue : kSharedFalse); }
NSmartPtr<NNumber> NNumber::numberTrue() { return sharedNumber(kSharedTrue); }
NSmartPtr<NNumber> NNumber::numberFalse() { return sharedNumber(kSharedFalse); }

NSmartPtr<NNumber> NNumber::numberWithUnsignedChar(uint8_t value)
{
    if (value <= 9)
        return sharedNumber(kSharedZero + value);
    return NNew<NNumber>(int32_t(value));
}

NSmartPtr<NNumber> NNumber::numberWithInt(int32_t value)
{
    if (value >= 0 && value <= 9)
        return sharedNumber(kSharedZero + value);
    return NNew<NNumber>(value);
}

NSmartPtr<NNumber> NNumber::numberWithUInt(uint32_t value)
{
    if (value <= 9)
        return sharedNumber(kSharedZero + int(value));
    return NNew<NNumber>(value);
}

NSmartPtr<NNumber> NNumber::numberWithInteger(int64_t value)
{
    if (value >= 0 && value <= 9)
        return sharedNumber(kSharedZero + int(value));
    // The constructor picks the stored type: 50 becomes signed 32-bit, 5000000000 stays 64-bit.
    return NNew<NNumber>(value);
}

NSmartPtr<NNumber> NNumber::numberWithInt64(int64_t value) { return numberWithInteger(value); }

NSmartPtr<NNumber> NNumber::numberWithUInt64(uint64_t value)
{
    if (value <= 9)
        return sharedNumber(kSharedZero + int(value));
    return NNew<NNumber>(value);
}

// Floating values are never shared, even integral ones such as 3.0, because their type must be
// kept.
NSmartPtr<NNumber> NNumber::numberWithFloat(float value) { return NNew<NNumber>(value); }
NSmartPtr<NNumber> NNumber::numberWithDouble(double value) { return NNew<NNumber>(value); }

// -------------------------------------------------------------- constructors

NNumber::NNumber(bool value) : m_type(NNumberTypeBool)
{
    // Clears all eight bytes first, as the flag fills only part of the union.
    m_value.u64 = 0;
    m_value.flag = value;
}

NNumber::NNumber(int32_t value) : m_type(NNumberTypeInt32)
{
    m_value.u64 = 0;
    m_value.i32 = value;
}

NNumber::NNumber(uint32_t value)
{
    m_value.u64 = 0;
    // 2147483647 is stored as signed, 2147483648 as unsigned.
    if (value > uint32_t(INT32_MAX)) {
        m_type = NNumberTypeUInt32;
        m_value.u32 = value;
    } else {
        m_type = NNumberTypeInt32;
        m_value.i32 = int32_t(value);
    }
}

NNumber::NNumber(int64_t value)
{
    m_value.u64 = 0;
    if (value >= INT32_MIN && value <= INT32_MAX) {
        m_type = NNumberTypeInt32;
        m_value.i32 = int32_t(value);
    } else {
        m_type = NNumberTypeInt64;
        m_value.i64 = value;
    }
}

// 4294967295 itself is kept as unsigned 64-bit.
NNumber::NNumber(uint64_t value)
{
    m_value.u64 = 0;
    // 7 becomes signed 32-bit, 3000000000 unsigned 32-bit and 5000000000 unsigned 64-bit.
    if (value <= uint64_t(INT32_MAX)) {
        m_type = NNumberTypeInt32;
        m_value.i32 = int32_t(value);
    } else if (value < uint64_t(UINT32_MAX)) {
        m_type = NNumberTypeUInt32;
        m_value.u32 = uint32_t(value);
    } else {
        m_type = NNumberTypeUInt64;
        m_value.u64 = value;
    }
}

NNumber::NNumber(float value) : m_type(NNumberTypeFloat)
{
    m_value.u64 = 0;
    m_value.f = value;
}

NNumber::NNumber(double value) : m_type(NNumberTypeDouble) { m_value.d = value; }

// ------------------------------------------------------------------- queries

bool NNumber::isIntegerType(NNumberType type)
{
    // Booleans are left out, so they count as neither integer nor floating.
    return type == NNumberTypeInt32 || type == NNumberTypeInt64 || type == NNumberTypeUInt32
        || type == NNumberTypeUInt64;
}

bool NNumber::isFloatType(NNumberType type) { return type == NNumberTypeFloat || type == NNumberTypeDouble; }

// Testing the tag is enough, because each integer constructor stores a value that fits 32 signed
// bits under this type.
bool NNumber::fitsInt() const { return m_type == NNumberTypeInt32; }

bool NNumber::fitsUInt() const
{
    // Must come before integerParts, which would read a floating value's bits as an integer.
    if (!isIntegerType())
        return false;
    bool negative;
    uint64_t magnitude;
    integerParts(&negative, &magnitude);
    return !negative && magnitude <= UINT32_MAX;
}

void NNumber::checkType() const { NAssert(m_type >= 0 && m_type <= NNumberTypeUInt64, "Bad conversion"); }

// Splits an integer or boolean into sign and magnitude, so that signed and unsigned 64-bit values
// can be compared without a common signed type. Floating types must be ruled out by the caller.
// Negation is done in unsigned arithmetic: the lowest 64-bit value gives 9223372036854775808
// without overflow.
void NNumber::integerParts(bool* negative, uint64_t* magnitude) const
{
    int64_t value;
    switch (m_type) {
    case NNumberTypeBool:
        *negative = false;
        *magnitude = m_value.flag ? 1 : 0;
        return;
    case NNumberTypeUInt32:
        *negative = false;
        *magnitude = m_value.u32;
        return;
    case NNumberTypeUInt64:
        *negative = false;
        *magnitude = m_value.u64;
        return;
    case NNumberTypeInt32:
        value = m_value.i32;
        break;
    default:
        value = m_value.i64;
        break;
    }
    *negative = value < 0;
    *magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
}

// A float or double truncated toward zero as an unsigned 64-bit value;
// negative values wrap as their signed truncation does.
static uint64_t truncateToUInt64(double value)
{
    // -3.7 truncates to -3, which wraps to 18446744073709551613.
    if (value < 0.0)
        return uint64_t(NTruncateToInt64(value));
    // NaN fails the comparison above and would fail the one below too, so it is caught before the
    // cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limit is 2^64, since the largest unsigned 64-bit value has no exact double. Reaching it
    // gives the maximum instead of an undefined cast.
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(value);
}

// ----------------------------------------------------------------- conversions

bool NNumber::boolValue() const
{
    switch (m_type) {
    case NNumberTypeBool:
        return m_value.flag;
    case NNumberTypeInt32:
        return m_value.i32 != 0;
    case NNumberTypeUInt32:
        return m_value.u32 != 0;
    case NNumberTypeInt64:
    case NNumberTypeUInt64:
        // Both 64-bit types share the same bytes, and only whether some bit is set matters.
        return m_value.u64 != 0;
    case NNumberTypeFloat:
        return m_value.f != 0.0f;
    case NNumberTypeDouble:
        // 0.5 is true although its integer conversion is 0; NaN is true as well, being unequal to
        // zero.
        return m_value.d != 0.0;
    default:
        checkType();
        return false;
    }
}

int64_t NNumber::int64Value() const
{
    switch (m_type) {
    case NNumberTypeBool:
        return m_value.flag ? 1 : 0;
    case NNumberTypeInt32:
        return m_value.i32;
    case NNumberTypeUInt32:
        return m_value.u32;
    case NNumberTypeInt64:
    case NNumberTypeUInt64:
        // Unsigned values above the signed range come out negative: 18446744073709551615 gives -1.
        return m_value.i64;
    case NNumberTypeFloat:
        return NTruncateToInt64(m_value.f);
    case NNumberTypeDouble:
        return NTruncateToInt64(m_value.d);
    default:
        checkType();
        return 0;
    }
}

uint64_t NNumber::uint64Value() const
{
    switch (m_type) {
    case NNumberTypeFloat:
        return truncateToUInt64(m_value.f);
    case NNumberTypeDouble:
        return truncateToUInt64(m_value.d);
    default:
        // Casting back restores unsigned 64-bit values exactly, and negative ones wrap.
        return uint64_t(int64Value());
    }
}

// The low 32 bits of the 64-bit conversion.
int32_t NNumber::intValue() const { return int32_t(uint32_t(uint64_t(int64Value()))); }
// 4294967301 gives 5, and -1 gives 4294967295.
uint32_t NNumber::uintValue() const { return uint32_t(uint64_t(int64Value())); }

double NNumber::doubleValue() const
{
    switch (m_type) {
    case NNumberTypeBool:
        return m_value.flag ? 1.0 : 0.0;
    case NNumberTypeInt32:
        return m_value.i32;
    case NNumberTypeUInt32:
        return m_value.u32;
    case NNumberTypeInt64:
        // Magnitudes above 2^53 may be rounded to the nearest double.
        return double(m_value.i64);
    case NNumberTypeUInt64:
        return double(m_value.u64);
    case NNumberTypeFloat:
        return m_value.f;
    case NNumberTypeDouble:
        return m_value.d;
    default:
        checkType();
        return 0.0;
    }
}

float NNumber::floatValue() const
{
    switch (m_type) {
    case NNumberTypeInt64:
        // 64-bit integers go straight to float; passing through double could round twice and give
        // a different result. The smaller integers handled by the default case are exact as
        // doubles.
        return float(m_value.i64);
    case NNumberTypeUInt64:
        return float(m_value.u64);
    case NNumberTypeFloat:
        return m_value.f;
    default:
        return float(doubleValue());
    }
}

NSmartPtr<NString> NNumber::stringValue() const
{
    switch (m_type) {
    case NNumberTypeBool:
        return NString::stringWithUTF8String(m_value.flag ? "true" : "false");
    case NNumberTypeInt32:
        return NString::stringWithFormat("%d", m_value.i32);
    case NNumberTypeInt64:
        return NString::stringWithFormat("%lld", static_cast<long long>(m_value.i64));
    case NNumberTypeFloat:
        // The format prints six decimals, so 2.5 becomes "2.500000" and smaller digits are rounded
        // away.
        return NString::stringWithFormat("%f", double(m_value.f));
    case NNumberTypeDouble:
        return NString::stringWithFormat("%f", m_value.d);
    case NNumberTypeUInt32:
        return NString::stringWithFormat("%u", m_value.u32);
    case NNumberTypeUInt64:
        return NString::stringWithFormat("%llu", static_cast<unsigned long long>(m_value.u64));
    default:
        checkType();
        return nullptr;
    }
}

// ------------------------------------------------------ comparison and identity

// -1, 0 or 1; a NaN orders after every number and equals another NaN.
static int compareDoubles(double a, double b)
{
    bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int NNumber::compare(NNumber* other) const
{
    NAssert(other != nullptr, "NULL!");
    // One floating operand makes both compare as doubles, so an integer beyond 2^53 is rounded
    // first: 9007199254740993 compares equal to the double 9007199254740992.
    if (isFloatType() || other->isFloatType())
        return compareDoubles(doubleValue(), other->doubleValue());
    bool negative, otherNegative;
    uint64_t magnitude, otherMagnitude;
    integerParts(&negative, &magnitude);
    other->integerParts(&otherNegative, &otherMagnitude);
    // Differing signs decide at once. Zero is never marked negative, so it cannot differ in sign
    // from another zero.
    if (negative != otherNegative)
        return negative ? -1 : 1;
    // With equal signs the magnitudes decide. For -7 against -3, 7 < 3 is false, which differs
    // from negative being true, so the result is -1.
    if (magnitude == otherMagnitude)
        return 0;
    // Among negative values the greater magnitude is the smaller number.
    return (magnitude < otherMagnitude) != negative ? -1 : 1;
}

bool NNumber::isEqual(NObject* other)
{
    NNumber* number = NQueryClass<NNumber>(other);
    if (!number)
        return false;
    // Comes before the value tests so that a NaN number equals itself.
    if (number == this)
        return true;
    // A boolean equals only a boolean: true and the integer 1 differ here, though compare returns
    // 0 for them.
    if (m_type == NNumberTypeBool && number->m_type == NNumberTypeBool)
        return m_value.flag == number->m_value.flag;
    // Stored types may differ: 4294967295 is unsigned 32-bit or unsigned 64-bit depending on the
    // constructor, yet both are equal.
    if (isIntegerType() && number->isIntegerType())
        return compare(number) == 0;
    // Floats widen exactly, so 0.5 as float equals 0.5 as double, while 0.1 does not, its two
    // roundings being different.
    if (isFloatType() && number->isFloatType())
        return doubleValue() == number->doubleValue();
    // Mixed kinds are never equal, so the integer 3 and the double 3.0 are two different keys in a
    // collection.
    return false;
}

// Equal numbers hash equal: integers hash by value whatever their stored
// type, and a float or double with an integral value hashes like that integer.
// A NaN equals no number but itself, and hashes by its address.
uint64_t NNumber::hash()
{
    if (m_type == NNumberTypeBool)
        return m_value.flag ? 1 : 0;
    if (isIntegerType()) {
        bool negative;
        uint64_t magnitude;
        integerParts(&negative, &magnitude);
        // Negative values wrap, so -5 hashes to 2^64 - 5.
        return negative ? 0 - magnitude : magnitude;
    }
    double value = doubleValue();
    if (std::isnan(value))
        return NHashOfIdentity(this);
    // The bounds keep both casts in range and send infinities on to the bit hash. Negative zero
    // takes the unsigned cast and hashes to 0 like positive zero, which it equals.
    if (value == std::floor(value) && value >= -9223372036854775808.0 && value < 18446744073709551616.0)
        return value < 0 ? uint64_t(int64_t(value)) : uint64_t(value);
    // Fractions hash by their bits as a double, so the float and double forms of 0.5 agree.
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

NSmartPtr<NString> NNumber::description() { return stringValue(); }

// Makes a new object even for values that the factories share. Running the constructor again on a
// stored value picks the same type, so the copy keeps its tag.
NSmartPtr<NObject> NNumber::copy()
{
    switch (m_type) {
    case NNumberTypeBool:
        return NNew<NNumber>(m_value.flag);
    case NNumberTypeInt32:
        return NNew<NNumber>(m_value.i32);
    case NNumberTypeInt64:
        return NNew<NNumber>(m_value.i64);
    case NNumberTypeFloat:
        return NNew<NNumber>(m_value.f);
    case NNumberTypeDouble:
        return NNew<NNumber>(m_value.d);
    case NNumberTypeUInt32:
        return NNew<NNumber>(m_value.u32);
    case NNumberTypeUInt64:
        return NNew<NNumber>(m_value.u64);
    default:
        checkType();
        return nullptr;
    }
}

NSmartPtr<NObject> NNumber::mutableCopy() { return copy(); }
