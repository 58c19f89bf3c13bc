/*
 * Builds searching, comparing, hashing and printing on the virtual bytes() and length(), so a
 * subclass only has to supply storage. The factories return NConstData, except that the two
 * reading ones fill an NMutableData and return that. Range checks subtract instead of adding, so
 * large values cannot wrap. An empty object may have a null bytes pointer, hence the tests for
 * zero length before memcpy and memcmp.
 */
#include "NData.h"

#include <cstring>
#include <string>

#include "NChar.h"
#include "NConstData.h"
#include "NDebug.h"
#include "NFileHandle.h"
#include "NHash.h"
#include "NInputStream.h"
#include "NMemoryManager.h"
#include "NMutableData.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NData);

// ----------------------------------------------------------------- factories

NSmartPtr<NData> NData::dataWithBytes(const void* bytes, uint64_t length) { return NNew<NConstData>(bytes, length); }

NSmartPtr<NData> NData::dataWithBytesNoCopy(void* bytes, uint64_t length)
{
    // Hands the buffer over: it will be released with NFree, so the caller must not free it as
    // well.
    return NNew<NConstData>(bytes, length, true);
}

NSmartPtr<NData> NData::dataWithBytesNoCopy(void* bytes, uint64_t length, bool freeWhenDone)
{
    return NNew<NConstData>(bytes, length, freeWhenDone);
}

// Reads in steps of 2048 bytes until `read` answers -103 (the end): the
// bytes read, or null on any other failure.
template <class Read> static NSmartPtr<NData> readToEnd(Read read)
{
    constexpr uint64_t kStep = 2048;
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    for (;;) {
        uint64_t length = data->length();
        data->setLength(length + kStep);
        uint64_t count = 0;
        // The pointer is asked for anew in each round, after setLength, because growing may move
        // the buffer.
        NResult result = read(static_cast<unsigned char*>(data->mutableBytes()) + length, kStep, &count);
        bool usable = result == 0 || result == NResultEOF;
        // Cuts off what the read did not fill: 2048 bytes grown to 4096 with 100 read end at 2148.
        // Bytes that arrive together with the end are kept; a count above the step is not
        // believed.
        data->setLength(length + (usable && count <= kStep ? count : 0));
        // Tested before the failure check, as this code is negative too.
        if (result == NResultEOF)
            return data;
        if (result < 0)
            return nullptr;
    }
}

NSmartPtr<NData> NData::dataWithContentsOfFile(NString* path)
{
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForReadingAtPath(path);
    if (!handle)
        return nullptr;
    return readToEnd(
        [&](void* buffer, uint64_t length, uint64_t* count) { return handle->read(buffer, length, count); });
}

NSmartPtr<NData> NData::dataWithContentsOfStream(NInputStream* stream)
{
    NAssert(stream != nullptr, "NULL stream");
    return readToEnd(
        [&](void* buffer, uint64_t length, uint64_t* count) { return stream->readSynchronous(buffer, length, count); });
}

template <class Unit> static NSmartPtr<NData> dataFromHexUnits(const Unit* units, uint64_t count)
{
    if (count % 2 != 0)
        return nullptr;
    if (count == 0)
        return NNew<NConstData>();
    unsigned char* bytes = static_cast<unsigned char*>(NMalloc(count / 2));
    for (uint64_t i = 0; i < count; i += 2) {
        int byte = NCharHex2ToUInt8(NUniChar(units[i]), NUniChar(units[i + 1]));
        // One bad pair spoils the whole input, so the buffer is freed here, before an NConstData
        // owns it.
        if (byte < 0) {
            NFree(bytes);
            return nullptr;
        }
        bytes[i / 2] = static_cast<unsigned char>(byte);
    }
    return NNew<NConstData>(bytes, count / 2, true);
}

NSmartPtr<NData> NData::dataWithHexCString(const char* hex)
{
    NParameterAssert(hex != nullptr);
    // Read as unsigned, so that a byte such as 0xE9 widens to 0x00E9 and not, where char is
    // signed, to 0xFFE9.
    return dataFromHexUnits(reinterpret_cast<const unsigned char*>(hex), strlen(hex));
}

NSmartPtr<NData> NData::dataWithHexString(NString* hex)
{
    if (!hex)
        return nullptr;
    return dataFromHexUnits(hex->cfStringRef(), hex->length());
}

// ---------------------------------------------------------------- accessors

void NData::getBytes(void* destination, uint64_t length)
{
    // A request beyond the end is cut to what there is; the rest of the destination stays
    // untouched.
    uint64_t count = length < this->length() ? length : this->length();
    if (destination && count)
        memcpy(destination, bytes(), count);
}

NSmartPtr<NData> NData::subdataWithRange(NRange range)
{
    uint64_t count = length();
    // The location is checked first, so the subtraction cannot wrap. With 10 bytes, location 8
    // allows a length of at most 2, and location 10 only an empty range.
    NAssert(range.location <= count && range.length <= count - range.location, "Range out of bounds");
    if (range.length == 0)
        return NNew<NConstData>();
    return NNew<NConstData>(static_cast<const unsigned char*>(bytes()) + range.location, range.length);
}

// ------------------------------------------------------------------ search

NRange NData::rangeOfBytes(const void* pattern, uint64_t patternLength, uint64_t options)
{
    return rangeOfBytes(pattern, patternLength, options, NMakeRange(0, length()));
}

NRange NData::rangeOfBytes(const void* pattern, uint64_t patternLength, uint64_t options, NRange range)
{
    NAssert(!(options & NDataSearchBackwards), "");
    const NRange notFound = {NIndexNotFound, 0};
    uint64_t count = length();
    // A range outside the data counts as not found here, where subdataWithRange asserts.
    if (range.location > count || range.length > count - range.location || patternLength > range.length)
        return notFound;
    // An empty pattern matches at the start of the range. This comes before the null check, so an
    // empty pattern may have a null pointer.
    if (patternLength == 0)
        return NMakeRange(range.location, 0);
    NParameterAssert(pattern != nullptr);
    const unsigned char* data = static_cast<const unsigned char*>(bytes()) + range.location;
    // Anchored accepts a match at either end of the range, the start first: "ab" in "xxab" fails
    // at 0 and matches at last = 4 - 2 = 2.
    if (options & NDataSearchAnchored) {
        if (memcmp(data, pattern, patternLength) == 0)
            return NMakeRange(range.location, patternLength);
        uint64_t last = range.length - patternLength;
        if (memcmp(data + last, pattern, patternLength) == 0)
            return NMakeRange(range.location + last, patternLength);
        return notFound;
    }
    const void* found = memmem(data, range.length, pattern, patternLength);
    if (!found)
        return notFound;
    // The match is relative to the range, so its start is added back: 3 bytes into a range at 4
    // gives 7.
    return NMakeRange(range.location + uint64_t(static_cast<const unsigned char*>(found) - data), patternLength);
}

NRange NData::rangeOfData(NData* pattern, uint64_t options, NRange range)
{
    NParameterAssert(pattern != nullptr);
    return rangeOfBytes(pattern->bytes(), pattern->length(), options, range);
}

// --------------------------------------------------------------------- text

NSmartPtr<NString> NData::hexString()
{
    uint64_t count = length();
    if (count == 0)
        return NString::string();
    const unsigned char* data = static_cast<const unsigned char*>(bytes());
    std::u16string units(count * 2, u'\0');
    for (uint64_t i = 0; i < count; ++i)
        NCharUInt8ToHex(data[i], &units[i * 2], false);
    return NString::stringWithCharacters(units.data(), units.size());
}

NSmartPtr<NString> NData::description()
{
    uint64_t count = length();
    // Up to 63 bytes are printed in full, from 64 on only the count.
    if (count > 63)
        return NString::stringWithFormat("<data: huge amount (%llu) of uninteresting bytes>",
                                         static_cast<unsigned long long>(count));
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char* data = static_cast<const unsigned char*>(bytes());
    std::string text = "<data: ";
    for (uint64_t i = 0; i < count; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 15]);
    }
    text.push_back('>');
    return NString::stringWithUTF8String(text.c_str());
}

// -------------------------------------------------------- identity and copies

bool NData::isEqual(NObject* other)
{
    NData* data = NQueryClass<NData>(other);
    if (!data)
        return false;
    if (data == this)
        return true;
    uint64_t count = length();
    if (data->length() != count)
        return false;
    // The class of the other data doesn't matter, only its bytes, so constant and mutable data can
    // be equal.
    return count == 0 || memcmp(data->bytes(), bytes(), count) == 0;
}

uint64_t NData::hash()
{
    const void* data = bytes();
    uint64_t count = length();
    // Built from the bytes alone, so data that isEqual calls equal hash alike; empty data gives 0
    // whether or not its pointer is null.
    return data && count ? NHashBytes(data, count) : 0;
}

// Copies the bytes even when this object only borrows them, so the copy doesn't depend on the
// borrowed buffer.
NSmartPtr<NObject> NData::copy() { return NNew<NConstData>(bytes(), length()); }

NSmartPtr<NObject> NData::mutableCopy() { return NMutableData::mutableDataWithBytes(bytes(), length()); }
