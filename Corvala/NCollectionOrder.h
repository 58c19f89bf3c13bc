// The order in which the writers (property lists, JSON) list a dictionary's
// entries and a set's members: by what they hold, so that one tree is
// written as the same bytes in every run. A table's own order follows its
// keys' hashes, which are keyed by a key each process draws at random
// (NHash.h), and so differs from run to run.
//
// Objects order first by kind: the null object, bools, integers, reals,
// dates, data, texts, arrays, sets, dictionaries, then objects of any other
// class by their class name. Within a kind: false before true; integers by
// value; reals in the IEEE total order (-0 before +0, NaNs at either end by
// their sign, then by their bits); dates by instant; data by their bytes and
// texts by their UTF-16 units, a prefix first; arrays element by element, a
// prefix first; sets and dictionaries by their count, then their members or
// entries in this order. Numbers of one value and two kinds (int32 and int64
// 5) order by kind. Entries whose keys tie (NaN keys of one bit pattern)
// order by their values. Two objects tie only when they are written alike.
#pragma once

#include <vector>

#include "NDictionary.h"
#include "NSet.h"

class NCollectionOrder {
public:
    // -1, 0 or 1.
    static int compare(NObject* a, NObject* b);
    // The nodes of a dictionary by their keys, then their values.
    static std::vector<NDictionary::Table::Node*> entriesOf(const NDictionary::Table& table);
    // The nodes of a set by their members.
    static std::vector<NSet::Table::Node*> membersOf(const NSet::Table& table);
};
