// NPropertyListWriter: serialises a tree of objects as a binary property
// list (layout in NPropertyList.h) to an output stream.
//
// Objects are numbered depth first, the root first: a dictionary's keys,
// then its values; an array's elements in order; a set's members.
// Dictionaries and sets are walked in the order of NCollectionOrder, by
// what they hold, not in their tables' order (which follows hashes keyed
// anew in each process): one tree is written as the same bytes in every
// run. With `unique`, a string, number, date
// or data equal to one already numbered takes that number (numbers are
// equal only with the same kind and the same bits, so int64 -1 and the
// unsigned 2^64 - 1 stay two objects), and so does a container or null
// object already numbered (the very same object): shared subtrees are
// written once. Without it every occurrence is written, and equal strings,
// numbers, dates and data, or the same container object seen twice, are
// all referred to by the number of the last one written.
//
// Encodings chosen: bool 0x08 / 0x09; integers of the int32, int64 and
// uint32 kinds in the fewest of 1, 2, 4 bytes that hold a value 0 ... 2^32-1
// (0x10, 0x11, 0x12), else 8 bytes (0x13, negatives included); every uint64
// number as 16 bytes (0x14: 8 zero bytes, then the value); float 0x22,
// double 0x23, date 0x33 (seconds since 2001-01-01); data 0x4n; a string
// that converts to ASCII (and the empty string) 0x5n, any other as UTF-16
// big-endian 0x6n counting code units; arrays 0xAn, sets 0xCn and
// dictionaries 0xDn (all keys' references, then all values'). Counts of 15
// or more follow the marker as an integer object. References are 1, 2, 4
// or 8 bytes as the object count needs, offsets 1, 2, 4 or 8 bytes as the
// byte count needs; counts and offsets are 64-bit throughout.
//
// Bytes are handed to the stream in chunks; the first failure of the
// stream ends the writing and is answered, and bytes already written stay.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "NInherits.h"
#include "NResult.h"

class NOutputStream;

N_DECLARE_CLASSNAME(NPropertyListWriter);

class NPropertyListWriter : public NInherits<NPropertyListWriter, NObject, NPropertyListWriter_className> {
public:
    // The stream is retained and must not be null.
    explicit NPropertyListWriter(NOutputStream* stream);

    // 0, the stream's first failure, or NResultFail for an object of a class
    // the format cannot hold ("NPropertyListWriter: unsupported data type").
    NResult write(NObject* root, bool unique);

    // The width that holds every value below `count`: 1, 2, 4 or 8 bytes.
    static uint8_t byteCount(uint64_t count);
    // Whether hashing the object takes more than a few steps: a text of
    // more than 64 units or data of more than 128 bytes. The writer and the
    // reader keep the numbers or hashes of these by their address.
    static bool hashesSlowly(NObject* object);

private:
    // Equality for numbering: by value for strings, data and dates, by kind
    // and bits for numbers, by identity for everything else.
    struct KeyHash {
        size_t operator()(NObject* object) const;
    };
    struct KeyEqual {
        bool operator()(NObject* a, NObject* b) const;
    };

    // Lists the object and what it holds, when not listed already;
    // answers its number.
    uint64_t flatten(NObject* object, bool unique);
    NResult writeObject(NObject* object);
    // The reference to the next member the containers kept.
    NResult writeNextRef();
    NResult writeLength(uint8_t marker, uint64_t length);
    NResult writeSized(uint8_t width, uint64_t value);
    NResult writeByte(uint8_t byte);
    NResult writeBytes(const void* bytes, uint64_t length);
    // Room for `count` bytes at the end of the pending bytes, to be filled
    // and then counted with pended().
    char* pendingRoom(size_t count);
    // Counts the `count` bytes just added to the pending bytes, which go to
    // the stream once a chunk of them is pending.
    NResult pended(uint64_t count);
    NResult writeLongLong(int64_t value);
    NResult writeULongLong(uint64_t value);
    NResult writeFloat(float value);
    NResult writeDouble(double value);
    NResult flush();

    NSmartPtr<NOutputStream> m_stream;
    uint64_t m_byteCount;
    uint8_t m_objectRefSize;
    std::vector<uint64_t> m_offsets;
    std::vector<NObject*> m_objects;
    std::unordered_map<NObject*, uint64_t, KeyHash, KeyEqual> m_numbers;
    // With `unique`, the number of each long text or data met, by its
    // address.
    std::unordered_map<NObject*, uint64_t> m_numberOf;
    // With `unique`, the numbers of the containers' members, container
    // after container in the order of their numbers, and the next one to
    // be written.
    std::vector<uint64_t> m_memberNumbers;
    // Without `unique`, the members themselves, kept the same way.
    std::vector<NObject*> m_memberObjects;
    size_t m_nextMember = 0;
    bool m_unique = false;
    std::string m_pending;
};
