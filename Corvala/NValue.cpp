#include "NValue.h"

#include <cstring>

#include "NChar.h"
#include "NData.h"
#include "NDebug.h"
#include "NHash.h"
#include "NMemoryManager.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NValue);

// ------------------------------------------------------------ type encodings

// Parses one type encoding at `p`, moves past it and gives its size, or -1.
static int64_t parseTypeEncoding(const char*& p)
{
    switch (*p) {
    case '*': case 'L': case 'Q': case 'd': case 'l': case 'q':
        ++p;
        return 8;
    case 'B': case 'C': case 'c':
        ++p;
        return 1;
    case 'I': case 'f': case 'i':
        ++p;
        return 4;
    case 'S': case 's':
        ++p;
        return 2;
    case 'v':
        ++p;
        return 0;
    case '^':
        ++p;
        return parseTypeEncoding(p) < 0 ? -1 : 8;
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
    return size < 0 || *p != '\0' ? -1 : size;
}

// ---------------------------------------------------------------- creation

NValue::NValue(const void* bytes, uint64_t length, const char* type)
{
    NAssert(countSizeCType(type) == int64_t(length), "cType length mismatch");
    init(bytes, length, type);
}

NValue::NValue(const void* bytes, const char* type)
{
    int64_t size = countSizeCType(type);
    NAssert(size >= 0, "malformed cType");
    init(bytes, uint64_t(size), type);
}

NValue::NValue(const NValue& other, CopyTag) { init(other.m_bytes, other.m_length, other.m_cType); }

void NValue::init(const void* bytes, uint64_t length, const char* type)
{
    NParameterAssert(bytes != nullptr || length == 0);
    m_length = length;
    m_bytes = length ? static_cast<unsigned char*>(NMalloc(length)) : nullptr;
    if (length)
        memcpy(m_bytes, bytes, length);
    size_t typeSize = strlen(type) + 1;
    m_cType = static_cast<char*>(NMalloc(typeSize));
    memcpy(m_cType, type, typeSize);
}

NValue::~NValue()
{
    NFree(m_bytes);
    NFree(m_cType);
}

NSmartPtr<NValue> NValue::valueWithBytes(const void* bytes, uint64_t length, const char* type)
{
    return NNew<NValue>(bytes, length, type);
}

NSmartPtr<NValue> NValue::valueWithPointer(const void* pointer) { return NNew<NValue>(&pointer, "^v"); }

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
    if (m_length)
        memcpy(destination, m_bytes, m_length);
}

bool NValue::read(const char* type, void* destination, uint64_t size) const
{
    if (m_length != size || strcmp(m_cType, type) != 0) {
        memset(destination, 0, size);
        return false;
    }
    memcpy(destination, m_bytes, size);
    return true;
}

void* NValue::pointerValue() const
{
    void* pointer = nullptr;
    if (m_length == sizeof(pointer) && (m_cType[0] == '^' || strcmp(m_cType, "*") == 0))
        memcpy(&pointer, m_bytes, sizeof(pointer));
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
    return value->m_length == m_length && (m_length == 0 || memcmp(value->m_bytes, m_bytes, m_length) == 0) &&
           strcmp(value->m_cType, m_cType) == 0;
}

// Up to 7 bytes: each byte shifted into a 32-bit word (bytes 4 to 6 fold
// onto bytes 0 to 2), sign-extended and OR-ed together; from 8 bytes on the
// XOR of the first (at most 16) little-endian 64-bit words and the count.
uint64_t NValue::hash() { return NByteArrayHash(m_bytes, m_length); }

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
    if (read(NRange::cType(), &range, sizeof(range)))
        return NString::stringWithFormat("<NValue: NRange %llu.%llu>", ull(range.location), ull(range.length));
    if (read(NPoint::cType(), &point, sizeof(point)))
        return NString::stringWithFormat("<NValue: NPoint %f.%f>", point.x, point.y);
    if (read(NSize::cType(), &size, sizeof(size)))
        return NString::stringWithFormat("<NValue: NSize %f.%f>", size.width, size.height);
    if (read(NRect::cType(), &rect, sizeof(rect)))
        return NString::stringWithFormat("<NValue: NRect %f.%f %f.%f>", rect.origin.x, rect.origin.y,
                                         rect.size.width, rect.size.height);
    if (read(NIntPoint::cType(), &intPoint, sizeof(intPoint)))
        return NString::stringWithFormat("<NValue: NIntPoint %lld.%lld>", ll(intPoint.x), ll(intPoint.y));
    if (read(NIntSize::cType(), &intSize, sizeof(intSize)))
        return NString::stringWithFormat("<NValue: NIntSize %lld.%lld>", ll(intSize.width), ll(intSize.height));
    if (read(NIntRect::cType(), &intRect, sizeof(intRect)))
        return NString::stringWithFormat("<NValue: NIntRect %lld.%lld %lld.%lld>", ll(intRect.origin.x),
                                         ll(intRect.origin.y), ll(intRect.size.width), ll(intRect.size.height));
    if (strcmp(m_cType, "^v") == 0)
        return NString::stringWithFormat("<NValue: ptr 0x%08llx>", ull(reinterpret_cast<uintptr_t>(pointerValue())));
    return NString::stringWithFormat("<NValue: type %s size %llu>", m_cType, ull(m_length));
}

NSmartPtr<NObject> NValue::copy() { return NSmartPtr<NValue>(new NValue(*this, CopyTag())); }
