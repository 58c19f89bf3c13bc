// Binary property lists ("bplist00"): trees of numbers, strings, data,
// dates, arrays, sets, dictionaries and the null object, read from bytes,
// data or a file and written to a stream, a file or new data.
//
// Layout (integers big-endian): the header "bplist00", the objects one
// after another, the offset table (each object's offset from the start, in
// object-number order, offsetIntSize bytes each) and a 32-byte trailer:
// 6 unused bytes, offsetIntSize, objectRefSize, then numObjects, topObject
// and offsetTableOffset as 8-byte integers. An object's first byte holds
// its type in the high four bits and a size or count in the low four; a
// count of 15 means an integer object follows and holds it. Containers hold
// object numbers (references), objectRefSize bytes each.
//
// Reading takes files other programs wrote, so it trusts nothing: every
// offset, count and length is checked against the buffer, a reference to an
// object still being read (a cycle) fails, and nesting deeper than
// kMaxDepth fails, counted along the longest path of references, through
// shared objects too. An object that several containers refer to is read once
// and shared, so that a few bytes cannot make a tree of 2^60 objects; but a
// tree that a walk ignoring the sharing (hashing, comparing, describing)
// would find to hold more than kMaxExpandedObjects objects fails too, as
// do set members and dictionary keys that together hold more. Reading
// hashes a container or a long text or data once, however many sets and
// dictionaries it keys, and compares two equal keys of their own once,
// however many hold both. Any failure answers null and writes one log
// line that says why ("NPropertyList: out of bounds", "NPropertyList: bad
// int", "unknown encoding in bin plist" ...); a buffer too short for a
// list, or without the "bplist0" header, or with an impossible trailer,
// answers null without a line. A list whose tree (or whose table of
// objects) does not fit in memory fails so too, with the line
// "NPropertyList: out of memory", and what was read of it is freed. What reading produces:
// - integers of 1, 2 or 4 bytes: unsigned 32-bit numbers; of 8 bytes:
//   signed 64-bit; of 16 bytes: unsigned 64-bit from the last 8 bytes;
// - reals of 4 and 8 bytes: float and double numbers; dates: NDate;
// - ASCII (a byte above 127 fails) and UTF-16 big-endian strings: NString;
// - the null object and UIDs (keyed-archive references, which this library
//   does not resolve): the shared NNull;
// - arrays, sets and dictionaries: immutable NArray, NSet and NDictionary,
//   whose keys may be any object; an object referred to several times is
//   the same immutable object at each place.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

class NData;
class NMutableData;
class NOutputStream;
class NString;

class NPropertyList {
public:
    // Containers nested deeper than this, along any path, fail to read.
    static constexpr uint64_t kMaxDepth = 512;
    // Lists whose tree, counted without sharing, holds more objects fail.
    static constexpr uint64_t kMaxExpandedObjects = uint64_t(1) << 24;

    // The root object, or null (see above).
    static NSmartPtr<NObject> propertyListWithBytes(const void* bytes, uint64_t length);
    static NSmartPtr<NObject> propertyListWithData(NData* data);
    // Reads the whole file through a file handle first; null when it cannot
    // be read.
    static NSmartPtr<NObject> propertyListWithFile(NString* path);

    // Writes the tree through a new NPropertyListWriter: 0, the stream's
    // first failure, or NResultFail for an object of a class the format has
    // no type for (logged). With `unique`, equal strings, numbers, dates and
    // data, and containers met more than once, are written once and referred
    // to wherever they occur; numbers count as equal only with the same kind
    // and the same bits.
    static NResult writePropertyList(NObject* root, NOutputStream* stream, bool unique);
    // A file created or truncated; NResultFail when it cannot be opened.
    // The two-argument form writes unique.
    static NResult writePropertyListToFile(NObject* root, NString* path);
    static NResult writePropertyListToFile(NObject* root, NString* path, bool unique);
    // Appends the list to the data, unique.
    static NResult writePropertyListToData(NObject* root, NMutableData* data);
    // New data holding the whole list, or null when writing failed; the
    // one-argument form writes unique.
    static NSmartPtr<NMutableData> dataWithPropertyList(NObject* root);
    static NSmartPtr<NMutableData> dataWithPropertyList(NObject* root, bool unique);
};
