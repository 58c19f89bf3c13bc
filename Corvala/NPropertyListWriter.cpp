#include "NPropertyListWriter.h"

#include <algorithm>
#include <cstring>

#include "NArray.h"
#include "NCollectionOrder.h"
#include "NData.h"
#include "NDate.h"
#include "NDebug.h"
#include "NDictionary.h"
#include "NNull.h"
#include "NNumber.h"
#include "NOutputStream.h"
#include "NSet.h"
#include "NString.h"
#include "NTHashTable.h"

N_DEFINE_CLASSNAME(NPropertyListWriter);

namespace {

// Bytes are handed to the stream in pieces of about this size.
constexpr size_t kChunk = 64 * 1024;

// Texts of more than this many units (data of more than twice as many
// bytes) take more than a few steps to hash.
constexpr uint64_t kShortLength = 64;

enum ValueClass {
    ValueString,
    ValueData,
    ValueDate,
    ValueNumber,
    ValueOther
};

ValueClass valueClass(NObject* object)
{
    if (NQueryClass<NString>(object))
        return ValueString;
    if (NQueryClass<NNumber>(object))
        return ValueNumber;
    if (NQueryClass<NDate>(object))
        return ValueDate;
    if (NQueryClass<NData>(object))
        return ValueData;
    return ValueOther;
}

// The bits a number is written from, which with its kind tells two numbers
// apart exactly.
uint64_t numberBits(NNumber* number)
{
    switch (number->type()) {
    case NNumberTypeBool:
        return number->boolValue() ? 1 : 0;
    case NNumberTypeFloat: {
        float value = number->floatValue();
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        return bits;
    }
    case NNumberTypeDouble: {
        double value = number->doubleValue();
        uint64_t bits;
        memcpy(&bits, &value, sizeof(bits));
        return bits;
    }
    case NNumberTypeUInt64:
        return number->uint64Value();
    default:
        return uint64_t(number->int64Value());
    }
}

} // namespace

size_t NPropertyListWriter::KeyHash::operator()(NObject* object) const
{
    switch (valueClass(object)) {
    case ValueNumber: {
        NNumber* number = NQueryClass<NNumber>(object);
        return size_t(NHashMix(numberBits(number) ^ (uint64_t(number->type()) << 56)));
    }
    case ValueOther:
        return size_t(NHashMix(uint64_t(reinterpret_cast<uintptr_t>(object))));
    default:
        return size_t(NHashMix(object->hash()));
    }
}

bool NPropertyListWriter::hashesSlowly(NObject* object)
{
    if (NString* text = NQueryClass<NString>(object))
        return text->length() > kShortLength;
    if (NData* data = NQueryClass<NData>(object))
        return data->length() > 2 * kShortLength;
    return false;
}

bool NPropertyListWriter::KeyEqual::operator()(NObject* a, NObject* b) const
{
    if (a == b)
        return true;
    ValueClass kind = valueClass(a);
    if (kind != valueClass(b) || kind == ValueOther)
        return false;
    if (kind == ValueNumber) {
        NNumber* x = NQueryClass<NNumber>(a);
        NNumber* y = NQueryClass<NNumber>(b);
        return x->type() == y->type() && numberBits(x) == numberBits(y);
    }
    return a->isEqual(b);
}

NPropertyListWriter::NPropertyListWriter(NOutputStream* stream) : m_stream(stream), m_byteCount(0), m_objectRefSize(1)
{
    NParameterAssert(stream);
}

uint8_t NPropertyListWriter::byteCount(uint64_t count)
{
    if (count < 256)
        return 1;
    if (count < 65537)
        return 2;
    if (count < (uint64_t(1) << 32))
        return 4;
    return 8;
}

uint64_t NPropertyListWriter::flatten(NObject* object, bool unique)
{
    // Values equal to one listed, and a container (or null) listed already,
    // are referred to rather than listed again: a tree that shares its
    // containers writes in time linear in its distinct objects.
    uint64_t number = m_objects.size();
    if (unique) {
        // A long text or data met again, the very object, is not hashed
        // again: a long string that keys a thousand dictionaries is hashed
        // once, not a thousand times.
        const bool slow = hashesSlowly(object);
        if (slow)
            if (auto same = m_numberOf.find(object); same != m_numberOf.end())
                return same->second;
        auto [listed, added] = m_numbers.try_emplace(object, number);
        if (slow)
            m_numberOf.emplace(object, listed->second);
        if (!added)
            return listed->second;
    } else {
        // An equal object listed before is from now on referred to by this one.
        m_numbers.insert_or_assign(object, number);
    }
    m_objects.push_back(object);

    // A container keeps what its members are as they come, in the order
    // they are written: with `unique` their numbers, final once listed, so
    // that it is written without looking them up again; without, the
    // objects, whose numbers are the last listings. Its run is set aside
    // before its members list their own, so the runs lie in the order of
    // the containers' numbers. Dictionaries and sets are walked in the
    // order of NCollectionOrder, the same in every run.
    size_t at = 0, end = 0;
    auto setAside = [&](uint64_t count) {
        at = unique ? m_memberNumbers.size() : m_memberObjects.size();
        end = at + size_t(count);
        if (unique)
            m_memberNumbers.resize(end);
        else
            m_memberObjects.resize(end);
    };
    auto keep = [&](NObject* member) {
        const uint64_t listed = flatten(member, unique);
        if (at < end) {
            if (unique)
                m_memberNumbers[at++] = listed;
            else
                m_memberObjects[at++] = member;
        }
    };
    if (NDictionary* dictionary = NQueryClass<NDictionary>(object)) {
        std::vector<NDictionary::Table::Node*> entries = NCollectionOrder::entriesOf(dictionary->buckets());
        setAside(2 * entries.size());
        for (NDictionary::Table::Node* node : entries)
            keep(node->m_key.get());
        for (NDictionary::Table::Node* node : entries)
            keep(node->m_value.get());
    } else if (NArray* array = NQueryClass<NArray>(object)) {
        uint64_t count = array->count();
        setAside(count);
        for (uint64_t i = 0; i < count; ++i)
            keep(array->objectAtIndexNR(i));
    } else if (NSet* set = NQueryClass<NSet>(object)) {
        std::vector<NSet::Table::Node*> members = NCollectionOrder::membersOf(set->buckets());
        setAside(members.size());
        for (NSet::Table::Node* node : members)
            keep(node->m_member.get());
    }
    return number;
}

NResult NPropertyListWriter::write(NObject* root, bool unique)
{
    NParameterAssert(root);
    m_byteCount = 0;
    m_offsets.clear();
    m_objects.clear();
    m_numbers.clear();
    m_numberOf.clear();
    m_memberNumbers.clear();
    m_memberObjects.clear();
    m_nextMember = 0;
    m_unique = unique;
    m_pending.clear();

    NResult result = writeBytes("bplist00", 8);
    flatten(root, unique);
    if (unique) {
        // The containers have kept what they refer to.
        m_numbers.clear();
        m_numberOf.clear();
    }
    uint64_t numObjects = m_objects.size();
    m_objectRefSize = byteCount(numObjects);
    m_offsets.reserve(numObjects);
    for (uint64_t i = 0; i < numObjects && result == NResultOK; ++i) {
        m_offsets.push_back(m_byteCount);
        result = writeObject(m_objects[i]);
    }
    if (result == NResultOK) {
        uint64_t offsetTableOffset = m_byteCount;
        uint8_t offsetIntSize = byteCount(offsetTableOffset);
        // Offsets of 2^31 and more have always been written 8 bytes wide.
        if (offsetTableOffset >= (uint64_t(1) << 31))
            offsetIntSize = 8;
        for (uint64_t i = 0; i < numObjects && result == NResultOK; ++i)
            result = writeSized(offsetIntSize, m_offsets[i]);
        static const unsigned char zeros[6] = {};
        if (result == NResultOK)
            result = writeBytes(zeros, sizeof(zeros));
        if (result == NResultOK)
            result = writeByte(offsetIntSize);
        if (result == NResultOK)
            result = writeByte(m_objectRefSize);
        if (result == NResultOK)
            result = writeSized(8, numObjects);
        if (result == NResultOK)
            result = writeSized(8, 0);
        if (result == NResultOK)
            result = writeSized(8, offsetTableOffset);
    }
    NResult flushed = flush();
    m_objects.clear();
    m_numbers.clear();
    m_memberNumbers.clear();
    m_memberObjects.clear();
    return result != NResultOK ? result : flushed;
}

NResult NPropertyListWriter::writeObject(NObject* object)
{
    if (NQueryClass<NNull>(object))
        return writeByte(0x00);
    if (NNumber* number = NQueryClass<NNumber>(object)) {
        switch (number->type()) {
        case NNumberTypeBool:
            return writeByte(number->boolValue() ? 0x09 : 0x08);
        case NNumberTypeFloat:
            return writeFloat(number->floatValue());
        case NNumberTypeDouble:
            return writeDouble(number->doubleValue());
        case NNumberTypeUInt64:
            return writeULongLong(number->uint64Value());
        case NNumberTypeInt32:
        case NNumberTypeInt64:
        case NNumberTypeUInt32:
            return writeLongLong(number->int64Value());
        default:
            NAssert(false, "NPropertyListWriter unknown number type");
        }
    }
    if (NData* data = NQueryClass<NData>(object)) {
        uint64_t length = data->length();
        NResult result = writeLength(0x40, length);
        return result != NResultOK ? result : writeBytes(data->bytes(), length);
    }
    if (NDate* date = NQueryClass<NDate>(object)) {
        double seconds = date->diffTimeIntervalSinceReferenceDate();
        uint64_t bits;
        memcpy(&bits, &seconds, sizeof(bits));
        NResult result = writeByte(0x33);
        return result != NResultOK ? result : writeSized(8, bits);
    }
    if (NString* string = NQueryClass<NString>(object)) {
        uint64_t length = string->length();
        const NUniChar* units = length ? string->UTF16String() : nullptr;
        bool ascii = true;
        for (uint64_t i = 0; i < length && ascii; ++i)
            ascii = units[i] < 128;
        NResult result = writeLength(ascii ? 0x50 : 0x60, length);
        if (result != NResultOK || length == 0)
            return result;
        // Into the pending bytes directly, a chunk at a time: one byte or
        // two a unit.
        const uint64_t width = ascii ? 1 : 2;
        for (uint64_t done = 0; done < length && result == NResultOK;) {
            const uint64_t piece = std::min<uint64_t>(length - done, kChunk / width);
            char* out = pendingRoom(size_t(piece * width));
            for (uint64_t i = 0; i < piece; ++i) {
                const NUniChar unit = units[done + i];
                if (ascii) {
                    out[i] = char(unit);
                } else {
                    out[2 * i] = char(unit >> 8);
                    out[2 * i + 1] = char(unit);
                }
            }
            done += piece;
            result = pended(piece * width);
        }
        return result;
    }
    // A container's references are the members it kept as it was listed.
    uint64_t refs = 0;
    NResult result = NResultOK;
    if (NArray* array = NQueryClass<NArray>(object)) {
        refs = array->count();
        result = writeLength(0xA0, refs);
    } else if (NSet* set = NQueryClass<NSet>(object)) {
        refs = set->count();
        result = writeLength(0xC0, refs);
    } else if (NDictionary* dictionary = NQueryClass<NDictionary>(object)) {
        refs = 2 * dictionary->count();
        result = writeLength(0xD0, dictionary->count());
    } else {
        NModuleLog("NPropertyList", this, NLogLevelWarning, "NPropertyListWriter: unsupported data type %s",
                   object->className());
        return NResultFail;
    }
    for (uint64_t i = 0; i < refs && result == NResultOK; ++i)
        result = writeNextRef();
    return result;
}

NResult NPropertyListWriter::writeNextRef()
{
    // With `unique`, the numbers the containers kept, in turn; otherwise the
    // number of the last equal object listed (of a container or the null
    // object, the last listing of that very object).
    const size_t kept = m_unique ? m_memberNumbers.size() : m_memberObjects.size();
    NAssert(m_nextMember < kept, "NPropertyListWriter: more members than were listed");
    if (m_nextMember >= kept)
        return NResultFail;
    if (m_unique)
        return writeSized(m_objectRefSize, m_memberNumbers[m_nextMember++]);
    auto found = m_numbers.find(m_memberObjects[m_nextMember++]);
    NAssert(found != m_numbers.end(), "epic fail");
    return writeSized(m_objectRefSize, found->second);
}

NResult NPropertyListWriter::writeLength(uint8_t marker, uint64_t length)
{
    if (length <= 14)
        return writeByte(uint8_t(marker | length));
    NResult result = writeByte(marker | 0x0F);
    return result != NResultOK ? result : writeLongLong(int64_t(length));
}

NResult NPropertyListWriter::writeSized(uint8_t width, uint64_t value)
{
    if (width != 1 && width != 2 && width != 4 && width != 8)
        return NResultFail;
    // Into the pending bytes directly: references and offsets are most of
    // what a large list writes.
    char* out = pendingRoom(width);
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char(value);
        value >>= 8;
    }
    return pended(width);
}

NResult NPropertyListWriter::writeByte(uint8_t byte)
{
    m_pending.push_back(char(byte));
    return pended(1);
}

NResult NPropertyListWriter::writeBytes(const void* bytes, uint64_t length)
{
    if (length >= kChunk) {
        // Large data goes to the stream as it is.
        NResult result = flush();
        m_byteCount += length;
        return result != NResultOK ? result : m_stream->writeSynchronous(bytes, length);
    }
    m_pending.append(static_cast<const char*>(bytes), length);
    return pended(length);
}

char* NPropertyListWriter::pendingRoom(size_t count)
{
    const size_t start = m_pending.size();
    m_pending.resize(start + count);
    return m_pending.data() + start;
}

NResult NPropertyListWriter::pended(uint64_t count)
{
    m_byteCount += count;
    return m_pending.size() >= kChunk ? flush() : NResultOK;
}

NResult NPropertyListWriter::flush()
{
    if (m_pending.empty())
        return NResultOK;
    NResult result = m_stream->writeSynchronous(m_pending.data(), m_pending.size());
    m_pending.clear();
    return result;
}

NResult NPropertyListWriter::writeLongLong(int64_t value)
{
    uint64_t v = uint64_t(value);
    if (v >> 32) {
        NResult result = writeByte(0x13);
        return result != NResultOK ? result : writeSized(8, v);
    }
    if (v > 65535) {
        NResult result = writeByte(0x12);
        return result != NResultOK ? result : writeSized(4, v);
    }
    if (v > 255) {
        NResult result = writeByte(0x11);
        return result != NResultOK ? result : writeSized(2, v);
    }
    NResult result = writeByte(0x10);
    return result != NResultOK ? result : writeSized(1, v);
}

NResult NPropertyListWriter::writeULongLong(uint64_t value)
{
    NResult result = writeByte(0x14);
    if (result == NResultOK)
        result = writeSized(8, 0);
    return result != NResultOK ? result : writeSized(8, value);
}

NResult NPropertyListWriter::writeFloat(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    NResult result = writeByte(0x22);
    return result != NResultOK ? result : writeSized(4, bits);
}

NResult NPropertyListWriter::writeDouble(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    NResult result = writeByte(0x23);
    return result != NResultOK ? result : writeSized(8, bits);
}
