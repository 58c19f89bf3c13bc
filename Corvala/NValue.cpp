/*
 * Boxes plain records as raw bytes beside a type-encoding string. The factories lead to a
 * constructor, which relies on countSizeCType() to tie the byte count to the encoding, and init()
 * then fills m_bytes and m_cType. The typed record accessors come back through readRecord() and
 * read(), which compare both size and type string before copying. Equality, hash, description and
 * copying work on the same two arrays, which stay unchanged after construction.
 */
#include "NValue.h"

#include <cstring>

#include "NChar.h"
#include "NData.h"
#include "NDebug.h"
#include "NMemoryManager.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NValue);

// ------------------------------------------------------------ type encodings

// Parses one type encoding at `p`, moves past it and gives its size, or -1.
static int64_t parseTypeEncoding(const char*& p)
{
    switch (*p) {
    case '*':
    case 'L':
    case 'Q':
    case 'd':
    case 'l':
    case 'q':
        ++p;
        return 8;
    case 'B':
    case 'C':
    case 'c':
        ++p;
        return 1;
    case 'I':
    case 'f':
    case 'i':
        ++p;
        return 4;
    case 'S':
    case 's':
        ++p;
        return 2;
    case 'v':
        ++p;
        return 0;
    // The pointed-to type is parsed only to check it and move past it; its size is dropped.
    // "^{P=dd}" is 8, not 16, and "^v" is 8 although "v" alone is 0, while a lone "^" is -1.
    case '^':
        ++p;
        return parseTypeEncoding(p) < 0 ? -1 : 8;
    // The name must start with a letter or "_" and end at "=". "{P=dd}" gives 8 + 8 = 16, and
    // "{P=}" gives 0. Fields may be structures themselves, handled by the recursion.
    case '{': {
        ++p;
        if (!(NCharIsAlpha(NUniChar(*p)) || *p == '_'))
            return -1;
        while (NCharIsAlnum(NUniChar(*p)) || *p == '_')
            ++p;
        if (*p != '=')
            return -1;
        ++p;
        int64_t sum = 0;
        // An unclosed "{P=d" also ends: the next field starts at the terminating zero, which
        // parses as -1.
        while (*p != '}') {
            int64_t field = parseTypeEncoding(p);
            if (field < 0)
                return -1;
            sum += field;
        }
        ++p;
        return sum;
    }
    default:
        return -1;
    }
}

int64_t NValue::countSizeCType(const char* type)
{
    if (!type)
        return -1;
    const char* p = type;
    int64_t size = parseTypeEncoding(p);
    // Exactly one encoding may fill the string: "i" gives 4, but "ii" stops at the second letter
    // and gives -1.
    return size < 0 || *p != '\0' ? -1 : size;
}

// ---------------------------------------------------------------- creation

NValue::NValue(const void* bytes, uint64_t length, const char* type)
{
    // Since the encoding counts no padding, a record with padding fails here: "{R=ci}" counts 1 +
    // 4 = 5, while such a struct usually takes 8 bytes.
    NAssert(countSizeCType(type) == int64_t(length), "cType length mismatch");
    init(bytes, length, type);
}

NValue::NValue(const void* bytes, const char* type)
{
    int64_t size = countSizeCType(type);
    // Must come before the cast below, which would turn -1 into an enormous unsigned length.
    NAssert(size >= 0, "malformed cType");
    init(bytes, uint64_t(size), type);
}

NValue::NValue(const NTRawArray<unsigned char>& bytes, const NTRawArray<unsigned char>& cType)
    : m_bytes(bytes), m_cType(cType)
{
    // cType() hands these items out as a C string, so the last one has to be the terminator.
    NAssert(m_cType.count() > 0 && m_cType[m_cType.count() - 1] == 0, "malformed cType");
}

void NValue::init(const void* bytes, uint64_t length, const char* type)
{
    NParameterAssert(bytes != nullptr || length == 0);
    m_bytes.replaceItemsInRange(NMakeRange(0, 0), static_cast<const unsigned char*>(bytes), length);
    // The extra 1 stores the terminating zero, which strcmp() in the other methods depends on.
    m_cType.replaceItemsInRange(NMakeRange(0, 0), reinterpret_cast<const unsigned char*>(type), strlen(type) + 1);
}

NValue::~NValue() {}

NSmartPtr<NValue> NValue::valueWithBytes(const void* bytes, uint64_t length, const char* type)
{
    return NNew<NValue>(bytes, length, type);
}

// Boxes the pointer's own 8 bytes, hence the address of the parameter. What it points to is
// neither copied nor kept alive.
NSmartPtr<NValue> NValue::valueWithPointer(const void* pointer) { return NNew<NValue>(&pointer, "^v"); }

// Record must supply a static cType() whose counted size equals sizeof(Record), or the
// constructor's length check fails.
template <class Record> static NSmartPtr<NValue> boxRecord(const Record& record)
{
    return NNew<NValue>(&record, uint64_t(sizeof(Record)), Record::cType());
}

NSmartPtr<NValue> NValue::valueWithRange(NRange range) { return boxRecord(range); }
NSmartPtr<NValue> NValue::valueWithPoint(NPoint point) { return boxRecord(point); }
NSmartPtr<NValue> NValue::valueWithSize(NSize size) { return boxRecord(size); }
NSmartPtr<NValue> NValue::valueWithRect(NRect rect) { return boxRecord(rect); }
NSmartPtr<NValue> NValue::valueWithIntPoint(NIntPoint point) { return boxRecord(point); }
NSmartPtr<NValue> NValue::valueWithIntSize(NIntSize size) { return boxRecord(size); }
NSmartPtr<NValue> NValue::valueWithIntRect(NIntRect rect) { return boxRecord(rect); }

// ----------------------------------------------------------------- accessors

void NValue::value(void* destination) const
{
    // The destination needs room for the whole stored count; with type "v" and no bytes it is left
    // untouched.
    if (m_bytes.count())
        memcpy(destination, m_bytes.items(), m_bytes.count());
}

bool NValue::read(const char* type, void* destination, uint64_t size) const
{
    // The whole type string has to match, structure name included, so "{A=dd}" cannot be read as
    // "{B=dd}" though both hold 16 bytes. Zeroing on a mismatch is what gives readRecord(), whose
    // record starts uninitialised, its zero result.
    if (m_bytes.count() != size || strcmp(cType(), type) != 0) {
        memset(destination, 0, size);
        return false;
    }
    memcpy(destination, m_bytes.items(), size);
    return true;
}

void* NValue::pointerValue() const
{
    void* pointer = nullptr;
    // Accepts a pointer to any type as well as "*", unlike read(), which wants one exact string.
    // An 8-byte integer such as "Q" still gives null.
    if (m_bytes.count() == sizeof(pointer) && (cType()[0] == '^' || strcmp(cType(), "*") == 0))
        memcpy(&pointer, m_bytes.items(), sizeof(pointer));
    return pointer;
}

NPoint NValue::pointValue() const { return readRecord<NPoint>(); }
NSize NValue::sizeValue() const { return readRecord<NSize>(); }
NRect NValue::rectValue() const { return readRecord<NRect>(); }
NIntPoint NValue::intPointValue() const { return readRecord<NIntPoint>(); }
NIntSize NValue::intSizeValue() const { return readRecord<NIntSize>(); }
NIntRect NValue::intRectValue() const { return readRecord<NIntRect>(); }
NRange NValue::rangeValue() const { return readRecord<NRange>(); }

// ------------------------------------------------------ identity and text

bool NValue::isEqual(NObject* other)
{
    NValue* value = NQueryClass<NValue>(other);
    if (!value)
        return false;
    if (value == this)
        return true;
    uint64_t length = m_bytes.count();
    // Bytes are compared, not numbers: 0.0 and -0.0 in a record make two values unequal. Equal
    // values have equal bytes and so equal hashes; values that differ only in type share a hash
    // yet are unequal.
    return value->m_bytes.count() == length
        && (length == 0 || memcmp(value->m_bytes.items(), m_bytes.items(), length) == 0)
        && strcmp(value->cType(), cType()) == 0;
}

// The byte-array hash of the record's bytes.
uint64_t NValue::hash() { return m_bytes.hash(); }

NSmartPtr<NString> NValue::description()
{
    typedef long long ll;
    typedef unsigned long long ull;
    NRange range;
    NPoint point;
    NSize size;
    NRect rect;
    NIntPoint intPoint;
    NIntSize intSize;
    NIntRect intRect;
    // Tries each known record in turn; a failed read() only zeroes its own local. The dot in the
    // text separates two fields and is no decimal point: location 3 and length 5 print as "NRange
    // 3.5".
    if (read(NRange::cType(), &range, sizeof(range)))
        return NString::stringWithFormat("<NValue: NRange %llu.%llu>", ull(range.location), ull(range.length));
    if (read(NPoint::cType(), &point, sizeof(point)))
        return NString::stringWithFormat("<NValue: NPoint %f.%f>", point.x, point.y);
    if (read(NSize::cType(), &size, sizeof(size)))
        return NString::stringWithFormat("<NValue: NSize %f.%f>", size.width, size.height);
    if (read(NRect::cType(), &rect, sizeof(rect)))
        return NString::stringWithFormat("<NValue: NRect %f.%f %f.%f>", rect.origin.x, rect.origin.y, rect.size.width,
                                         rect.size.height);
    if (read(NIntPoint::cType(), &intPoint, sizeof(intPoint)))
        return NString::stringWithFormat("<NValue: NIntPoint %lld.%lld>", ll(intPoint.x), ll(intPoint.y));
    if (read(NIntSize::cType(), &intSize, sizeof(intSize)))
        return NString::stringWithFormat("<NValue: NIntSize %lld.%lld>", ll(intSize.width), ll(intSize.height));
    if (read(NIntRect::cType(), &intRect, sizeof(intRect)))
        return NString::stringWithFormat("<NValue: NIntRect %lld.%lld %lld.%lld>", ll(intRect.origin.x),
                                         ll(intRect.origin.y), ll(intRect.size.width), ll(intRect.size.height));
    // Only "^v" is shown as an address, padded to at least eight hex digits. Other pointer types,
    // such as "^i", fall through to the line with type and size.
    if (strcmp(cType(), "^v") == 0)
        return NString::stringWithFormat("<NValue: ptr 0x%08llx>", ull(reinterpret_cast<uintptr_t>(pointerValue())));
    return NString::stringWithFormat("<NValue: type %s size %llu>", cType(), ull(m_bytes.count()));
}

// Uses the array constructor, so the encoding is not parsed again.
NSmartPtr<NObject> NValue::copy() { return NSmartPtr<NValue>(new NValue(m_bytes, m_cType)); }
