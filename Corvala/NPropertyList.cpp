#include "NPropertyList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "NArray.h"
#include "NDataOutputStream.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NFileHandle.h"
#include "NHash.h"
#include "NMemoryManager.h"
#include "NModuleLog.h"
#include "NMutableData.h"
#include "NNull.h"
#include "NNumber.h"
#include "NOutputStream.h"
#include "NPropertyListWriter.h"
#include "NSet.h"
#include "NString.h"

namespace {

constexpr uint64_t kHeaderLength = 8;
constexpr uint64_t kTrailerLength = 32;

void logFailure(const char* message) { NModuleLog("NPropertyList", nullptr, NLogLevelWarning, "%s", message); }

// Reads one list. Every read is checked against the buffer; objects are
// read once and kept by number, and an object met again while it is still
// being read (a reference cycle) fails.
//
// Sets and dictionaries are filled with the hashes of their members and
// keys worked out once for each object, from its own members' (what
// hash() answers, without walking a shared object again at every place it
// is met), and two containers or long texts or data of one hash are
// compared once, however many containers hold both: a string of a megabyte that keys a thousand
// dictionaries is hashed once, not a thousand times.
class BinaryReader {
public:
    BinaryReader(const unsigned char* bytes, uint64_t length) : m_bytes(bytes), m_length(length) {}

    NSmartPtr<NObject> read();

private:
    enum State : uint8_t {
        Unread,
        Active,
        Done
    };

    bool readBigEndian(uint64_t offset, uint64_t width, uint64_t* value) const;
    bool inside(uint64_t offset, uint64_t length) const { return offset <= m_length && length <= m_length - offset; }
    NSmartPtr<NObject> objectNumbered(uint64_t number, uint64_t depth);
    NSmartPtr<NObject> objectAt(uint64_t offset, uint64_t depth, uint64_t* expanded, uint16_t* nesting);
    bool readCount(uint8_t marker, uint64_t* position, uint64_t* count);
    NSmartPtr<NObject> readInteger(uint8_t marker, uint64_t position);
    NSmartPtr<NObject> readReal(uint8_t marker, uint64_t position);
    NSmartPtr<NObject> readContainer(uint8_t marker, uint64_t position, uint64_t depth, uint64_t* expanded,
                                     uint16_t* nesting);
    bool readRefs(uint64_t position, uint64_t count, uint64_t depth, std::vector<NSmartPtr<NObject>>& out,
                  uint64_t* expanded, uint16_t* nesting);
    bool withinExpansionLimit(uint64_t expanded);
    uint64_t hashOf(NObject* object);
    template <class Table> typename Table::Node* equalNode(const Table& table, NObject* object, uint64_t hash);

    const unsigned char* m_bytes;
    uint64_t m_length;
    uint64_t m_offsetIntSize = 0;
    uint64_t m_objectRefSize = 0;
    uint64_t m_numObjects = 0;
    uint64_t m_offsetTableOffset = 0;
    std::vector<State> m_states;
    std::vector<NSmartPtr<NObject>> m_read;
    // Per object, how many objects a walk that does not notice sharing meets
    // below and at it (at most kMaxExpandedObjects + 1).
    std::vector<uint64_t> m_expanded;
    // Per object, the longest run of references below it: 0 for all but a
    // container with members. Read once, a shared object is met at the depth
    // of the first path that reaches it, which depends on the order of the
    // references; the longest path through it does not, and is what is
    // held to kMaxDepth, so that a list reads or fails whatever that order
    // (a set's or a dictionary's written back is its own).
    std::vector<uint16_t> m_nesting;
    // The objects met by hashing set members and dictionary keys so far.
    uint64_t m_hashWork = 0;
    // The hashes worked out so far, by object.
    std::unordered_map<NObject*, uint64_t> m_hashes;
    // Whether the first object of a pair is equal to the second, for the
    // pairs of containers and long texts and data compared so far. Both
    // addresses are spread over all bits: objects made one after another lie
    // at even steps, and a sum of the two would give many pairs one hash.
    struct PairHash {
        size_t operator()(const std::pair<NObject*, NObject*>& pair) const
        {
            return size_t(NHashMix(NHashMix(uint64_t(reinterpret_cast<uintptr_t>(pair.first)))
                                   ^ uint64_t(reinterpret_cast<uintptr_t>(pair.second))));
        }
    };
    std::unordered_map<std::pair<NObject*, NObject*>, bool, PairHash> m_equal;
};

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum = a + b;
    return sum < a || sum > NPropertyList::kMaxExpandedObjects ? NPropertyList::kMaxExpandedObjects + 1 : sum;
}

bool BinaryReader::withinExpansionLimit(uint64_t expanded)
{
    if (expanded <= NPropertyList::kMaxExpandedObjects)
        return true;
    logFailure("NPropertyList: out of bounds");
    return false;
}

// Whether hashing or comparing the object takes more than a few steps: a
// container, or a long text or data.
bool worksSlowly(NObject* object)
{
    return NQueryClass<NArray>(object) || NQueryClass<NDictionary>(object) || NQueryClass<NSet>(object)
        || NPropertyListWriter::hashesSlowly(object);
}

uint64_t BinaryReader::hashOf(NObject* object)
{
    // Numbers, dates, the null object and short texts and data hash in a
    // few steps each time they are met: they are not kept, so that a
    // million short keys of their own cost no table. Sets are (each hash
    // sums a hash of every member).
    if (!worksSlowly(object))
        return object->hash();
    NArray* array = NQueryClass<NArray>(object);
    NDictionary* dictionary = array ? nullptr : NQueryClass<NDictionary>(object);
    if (auto known = m_hashes.find(object); known != m_hashes.end())
        return known->second;
    // A set's hash is its members' stored hashes, which it already holds;
    // arrays and dictionaries hash their elements and values again. Nesting
    // is at most kMaxDepth deep.
    uint64_t hash;
    if (array)
        hash = NArray::hashOfElements(array->count(), [&](uint64_t i) { return hashOf(array->objectAtIndexNR(i)); });
    else if (dictionary)
        hash = NDictionary::hashOfTable(dictionary->buckets(), [&](NObject* value) { return hashOf(value); });
    else
        hash = object->hash();
    m_hashes.emplace(object, hash);
    return hash;
}

// The node of a table being filled whose key is the object or equal to
// it, or null. Keys of another hash are passed over unread; a stored key
// that compares slowly is compared with the object once for all tables,
// others each time (a few steps, and no pair kept). How slowly they compare
// is asked only of keys of the same hash, which most keys never meet.
template <class Table> typename Table::Node* BinaryReader::equalNode(const Table& table, NObject* object, uint64_t hash)
{
    typename Table::Node* node = table.bucketHead(Table::bucketIndex(hash, table.bucketCount()));
    for (; node; node = node->m_next) {
        if (node->m_hash != hash)
            continue;
        NObject* stored = NTHashKeyObject(node->key());
        if (stored == object)
            return node;
        if (!worksSlowly(stored) || !worksSlowly(object)) {
            if (stored->isEqual(object))
                return node;
            continue;
        }
        auto [known, fresh] = m_equal.try_emplace({stored, object}, false);
        if (fresh)
            known->second = stored->isEqual(object);
        if (known->second)
            return node;
    }
    return nullptr;
}

bool BinaryReader::readBigEndian(uint64_t offset, uint64_t width, uint64_t* value) const
{
    if (!inside(offset, width))
        return false;
    // Wider integers keep their low 64 bits.
    uint64_t v = 0;
    for (uint64_t i = 0; i < width; ++i)
        v = (v << 8) | m_bytes[offset + i];
    *value = v;
    return true;
}

NSmartPtr<NObject> BinaryReader::read()
{
    if (m_length <= 38 || memcmp(m_bytes, "bplist0", 7) != 0)
        return nullptr;
    const unsigned char* trailer = m_bytes + m_length - kTrailerLength;
    m_offsetIntSize = trailer[6];
    m_objectRefSize = trailer[7];
    uint64_t topObject = 0;
    readBigEndian(m_length - 24, 8, &m_numObjects);
    readBigEndian(m_length - 16, 8, &topObject);
    readBigEndian(m_length - 8, 8, &m_offsetTableOffset);
    if (int64_t(m_numObjects) < 0 || int64_t(m_offsetTableOffset) < 0 || m_numObjects == 0 || topObject >= m_numObjects
        || m_offsetTableOffset <= kHeaderLength || m_offsetTableOffset >= m_length - kTrailerLength
        || m_offsetIntSize == 0 || m_objectRefSize == 0)
        return nullptr;
    // The whole offset table lies before the trailer.
    uint64_t tableRoom = m_length - kTrailerLength - m_offsetTableOffset;
    if (m_numObjects > tableRoom / m_offsetIntSize) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    m_states.assign(m_numObjects, Unread);
    m_read.resize(m_numObjects);
    m_expanded.assign(m_numObjects, 1);
    m_nesting.assign(m_numObjects, 0);
    return objectNumbered(topObject, 0);
}

NSmartPtr<NObject> BinaryReader::objectNumbered(uint64_t number, uint64_t depth)
{
    if (number >= m_numObjects || m_states[number] == Active || depth > NPropertyList::kMaxDepth) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    if (m_states[number] == Done)
        return m_read[number];
    uint64_t offset = 0;
    readBigEndian(m_offsetTableOffset + number * m_offsetIntSize, m_offsetIntSize, &offset);
    m_states[number] = Active;
    uint64_t expanded = 1;
    uint16_t nesting = 0;
    NSmartPtr<NObject> object = objectAt(offset, depth, &expanded, &nesting);
    if (!object)
        return nullptr;
    if (depth + nesting > NPropertyList::kMaxDepth) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    m_states[number] = Done;
    m_expanded[number] = expanded;
    m_nesting[number] = nesting;
    m_read[number] = object;
    return object;
}

bool BinaryReader::readCount(uint8_t marker, uint64_t* position, uint64_t* count)
{
    if ((marker & 0x0F) != 0x0F) {
        *count = marker & 0x0F;
        return true;
    }
    if (!inside(*position, 1)) {
        logFailure("NPropertyList: out of bounds");
        return false;
    }
    uint8_t intMarker = m_bytes[*position];
    if ((intMarker & 0xF0) != 0x10) {
        logFailure("NPropertyList: bad int");
        return false;
    }
    uint64_t width = uint64_t(1) << (intMarker & 0x0F);
    if (!readBigEndian(*position + 1, width, count)) {
        logFailure("NPropertyList: out of bounds");
        return false;
    }
    *position += 1 + width;
    return true;
}

NSmartPtr<NObject> BinaryReader::readInteger(uint8_t marker, uint64_t position)
{
    uint64_t sizeCode = marker & 0x0F;
    if (sizeCode > 4) {
        logFailure("int bigger than 16 bytes in bin plist");
        return nullptr;
    }
    uint64_t width = uint64_t(1) << sizeCode;
    uint64_t value = 0;
    if (!readBigEndian(position, width, &value)) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    if (width == 16)
        return NNumber::numberWithUInt64(value);
    if (width == 8)
        return NNumber::numberWithInt64(int64_t(value));
    return NNumber::numberWithUInt(uint32_t(value));
}

NSmartPtr<NObject> BinaryReader::readReal(uint8_t marker, uint64_t position)
{
    if (marker != 0x22 && marker != 0x23) {
        logFailure("float less than 4 or bigger than 8 bytes in bin plist");
        return nullptr;
    }
    uint64_t bits = 0;
    if (!readBigEndian(position, marker == 0x22 ? 4 : 8, &bits)) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    if (marker == 0x22) {
        uint32_t narrow = uint32_t(bits);
        float value;
        memcpy(&value, &narrow, sizeof(value));
        return NNumber::numberWithFloat(value);
    }
    double value;
    memcpy(&value, &bits, sizeof(value));
    return NNumber::numberWithDouble(value);
}

bool BinaryReader::readRefs(uint64_t position, uint64_t count, uint64_t depth, std::vector<NSmartPtr<NObject>>& out,
                            uint64_t* expanded, uint16_t* nesting)
{
    out.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t ref = 0;
        readBigEndian(position + i * m_objectRefSize, m_objectRefSize, &ref);
        NSmartPtr<NObject> object = objectNumbered(ref, depth + 1);
        if (!object)
            return false;
        *expanded = saturatingAdd(*expanded, m_expanded[ref]);
        *nesting = std::max<uint16_t>(*nesting, uint16_t(m_nesting[ref] + 1));
        out.push_back(std::move(object));
    }
    return true;
}

NSmartPtr<NObject> BinaryReader::readContainer(uint8_t marker, uint64_t position, uint64_t depth, uint64_t* expanded,
                                               uint16_t* nesting)
{
    uint64_t count = 0;
    if (!readCount(marker, &position, &count))
        return nullptr;
    uint8_t type = marker & 0xF0;
    uint64_t refs = type == 0xD0 ? 2 : 1;
    uint64_t room = position <= m_length ? m_length - position : 0;
    if (count > room / m_objectRefSize / refs) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    if (type == 0xD0) {
        std::vector<NSmartPtr<NObject>> keys;
        uint64_t keyObjects = 0;
        if (!readRefs(position, count, depth, keys, &keyObjects, nesting))
            return nullptr;
        std::vector<NSmartPtr<NObject>> values;
        uint64_t valueObjects = 0;
        if (!readRefs(position + count * m_objectRefSize, count, depth, values, &valueObjects, nesting)) {
            logFailure("NPropertyList: fail");
            return nullptr;
        }
        *expanded = saturatingAdd(1, saturatingAdd(keyObjects, valueObjects));
        m_hashWork = saturatingAdd(m_hashWork, keyObjects);
        if (!withinExpansionLimit(*expanded) || !withinExpansionLimit(m_hashWork))
            return nullptr;
        // Of equal keys the first stays, with the last one's value.
        NDictionary::Table table;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t hash = hashOf(keys[i].get());
            if (NDictionary::Table::Node* node = equalNode(table, keys[i].get(), hash))
                node->m_value = values[i];
            else
                table.setObjectForKey(values[i], keys[i], hash);
        }
        return NNew<NDictionary>(table);
    }
    std::vector<NSmartPtr<NObject>> members;
    uint64_t memberObjects = 0;
    if (!readRefs(position, count, depth, members, &memberObjects, nesting))
        return nullptr;
    *expanded = saturatingAdd(1, memberObjects);
    if (type == 0xC0)
        m_hashWork = saturatingAdd(m_hashWork, memberObjects);
    if (!withinExpansionLimit(*expanded) || !withinExpansionLimit(m_hashWork))
        return nullptr;
    if (type == 0xA0) {
        NTArray<NSmartPtr<NObject>> list;
        list.reserve(members.size());
        for (NSmartPtr<NObject>& member : members)
            list.addObject(std::move(member));
        return NNew<NArray>(list);
    }
    // Of equal members the last one stays, where the first one was.
    NSet::Table table;
    for (NSmartPtr<NObject>& member : members) {
        uint64_t hash = hashOf(member.get());
        if (NSet::Table::Node* node = equalNode(table, member.get(), hash))
            node->m_member = member;
        else
            table.addObject(member, hash);
    }
    return NNew<NSet>(table);
}

NSmartPtr<NObject> BinaryReader::objectAt(uint64_t offset, uint64_t depth, uint64_t* expanded, uint16_t* nesting)
{
    if (!inside(offset, 1)) {
        logFailure("NPropertyList: out of bounds");
        return nullptr;
    }
    uint8_t marker = m_bytes[offset];
    uint64_t position = offset + 1;
    switch (marker & 0xF0) {
    case 0x00:
        if (marker == 0x00)
            return NNull::null();
        if (marker == 0x08 || marker == 0x09)
            return NNumber::numberWithBool(marker == 0x09);
        break;
    case 0x10:
        return readInteger(marker, position);
    case 0x20:
        return readReal(marker, position);
    case 0x30: {
        if (marker != 0x33)
            break;
        uint64_t bits = 0;
        if (!readBigEndian(position, 8, &bits)) {
            logFailure("NPropertyList: out of bounds");
            return nullptr;
        }
        double seconds;
        memcpy(&seconds, &bits, sizeof(seconds));
        return NDate::dateWithTimeIntervalSinceReferenceDate(seconds);
    }
    case 0x40:
    case 0x50:
    case 0x60: {
        uint64_t count = 0;
        if (!readCount(marker, &position, &count))
            return nullptr;
        uint64_t unit = (marker & 0xF0) == 0x60 ? 2 : 1;
        uint64_t room = position <= m_length ? m_length - position : 0;
        if (count > room / unit) {
            logFailure("NPropertyList: out of bounds");
            return nullptr;
        }
        const unsigned char* start = m_bytes + position;
        if ((marker & 0xF0) == 0x40)
            return NData::dataWithBytes(start, count);
        if ((marker & 0xF0) == 0x50) {
            for (uint64_t i = 0; i < count; ++i) {
                if (start[i] > 127) {
                    logFailure("NPropertyList: fail");
                    return nullptr;
                }
            }
            return NString::stringWithBytes(start, count, NASCIIStringEncoding);
        }
        std::vector<NUniChar> units(count);
        for (uint64_t i = 0; i < count; ++i)
            units[i] = NUniChar((start[2 * i] << 8) | start[2 * i + 1]);
        return NString::stringWithCharacters(units.data(), count);
    }
    case 0x80: {
        // A keyed archive's reference: kept as the null object, so that the
        // containers around it still read.
        if (!inside(position, (marker & 0x0F) + 1)) {
            logFailure("NPropertyList: out of bounds");
            return nullptr;
        }
        return NNull::null();
    }
    case 0xA0:
    case 0xC0:
    case 0xD0:
        return readContainer(marker, position, depth, expanded, nesting);
    default:
        break;
    }
    logFailure("unknown encoding in bin plist");
    return nullptr;
}

} // namespace

NSmartPtr<NObject> NPropertyList::propertyListWithBytes(const void* bytes, uint64_t length)
{
    if (!bytes)
        return nullptr;
    {
        // The list decides how many objects, and how large a table of them,
        // reading builds, which may not fit in memory: the read then fails
        // rather than the process. The reader goes with everything it read
        // as the exception leaves it (containers nested at most kMaxDepth
        // deep), so that the line below has room.
        NMallocFailureThrows outOfMemoryThrows;
        try {
            return BinaryReader(static_cast<const unsigned char*>(bytes), length).read();
        } catch (const std::bad_alloc&) {
            // Reported below, once what was built is gone.
        }
    }
    logFailure("NPropertyList: out of memory");
    return nullptr;
}

NSmartPtr<NObject> NPropertyList::propertyListWithData(NData* data)
{
    if (!data)
        return nullptr;
    return propertyListWithBytes(data->bytes(), data->length());
}

NSmartPtr<NObject> NPropertyList::propertyListWithFile(NString* path)
{
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForReadingAtPath(path);
    if (!handle)
        return nullptr;
    NSmartPtr<NMutableData> contents = handle->availableData();
    handle->closeFile();
    return propertyListWithData(contents.get());
}

NResult NPropertyList::writePropertyList(NObject* root, NOutputStream* stream, bool unique)
{
    return NNew<NPropertyListWriter>(stream)->write(root, unique);
}

NResult NPropertyList::writePropertyListToFile(NObject* root, NString* path)
{
    return writePropertyListToFile(root, path, true);
}

NResult NPropertyList::writePropertyListToFile(NObject* root, NString* path, bool unique)
{
    NSmartPtr<NOutputStream> stream = NOutputStream::outputStreamWithFile(path);
    if (!stream)
        return NResultFail;
    return writePropertyList(root, stream.get(), unique);
}

NResult NPropertyList::writePropertyListToData(NObject* root, NMutableData* data)
{
    NSmartPtr<NDataOutputStream> stream = NNew<NDataOutputStream>(data);
    return writePropertyList(root, stream.get(), true);
}

NSmartPtr<NMutableData> NPropertyList::dataWithPropertyList(NObject* root) { return dataWithPropertyList(root, true); }

NSmartPtr<NMutableData> NPropertyList::dataWithPropertyList(NObject* root, bool unique)
{
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    NSmartPtr<NDataOutputStream> stream = NNew<NDataOutputStream>(data.get());
    if (writePropertyList(root, stream.get(), unique) < 0)
        return nullptr;
    return data;
}
