// Colour-picking identifiers: the pool they are taken from and given back
// to, and their colours.
//
// A render tree that picks by colour draws each pickable object a second
// time, offscreen, in a colour that encodes a 24-bit identifier, and reads
// back the pixel under the pointer. Identifier 0 means "none" (black) and
// 0xFFFFFF is never given out: the picking pass clears to white, which
// thus matches no object. The pool hands out 1 to 0xFFFFFE.
//
// The pool keeps its free identifiers as ranges sorted by location, never
// overlapping and never touching: a range given back is joined with the
// free ranges it touches, so returning everything that was taken always
// leaves the one range it started with. Lookups and joins are logarithmic
// in the number of free ranges, however fragmented the returns leave it.
//
// Taking: identifiers come from the top of the last free range, ascending
// within a range; a request larger than that range goes on with the range
// below it, so one request may span several ranges. Slots the pool cannot
// fill (it ran out) are 0.
//
// Giving back: consecutive identifiers are joined into runs and each run is
// merged into the free ranges. 0 is skipped (the slots of a request the
// pool could not fill come back that way). An identifier that is free
// already, or lies outside 1 to 0xFFFFFE, was never taken from this pool:
// that is the caller's mistake and asserts in debug builds; release builds
// leave the pool as it is for that identifier and take back the others.
//
// The pool has no lock of its own: the render manager guards it with its
// mutex.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "NGeometry.h"
#include "NTRawArray.h"

enum : unsigned int {
    // No identifier: such elements draw in black and are never found.
    NGLColorIdNone = 0,
    NGLColorIdFirst = 1,
    NGLColorIdLast = 0xFFFFFE,
};

// The colour an identifier draws in: red its low byte, green the middle,
// blue the high byte, each over 255; alpha 1.
void NGLDecodeLookupColor(unsigned int id, float* rgba);
// The identifier of an RGBA pixel drawn in an identifier's colour: the
// first three bytes, low byte first. The fourth byte is not read.
unsigned int NGLColorKey(const unsigned char* pixel);

class NGLColorIdPool {
public:
    // One free range: 1 to 0xFFFFFE.
    NGLColorIdPool();

    // Resizes `ids` to `count` and fills it as described above; a count of
    // 0 leaves `ids` untouched.
    void takeIds(unsigned int count, NTRawArray<unsigned int>& ids);
    // Gives back the identifiers in `ids`, in runs of consecutive ones.
    void giveBackIds(const NTRawArray<unsigned int>& ids);
    // Merges the range into the free ranges, joining the ranges it touches.
    void mergeColorRange(NRange range);

    uint64_t rangeCount() const { return m_free.size(); }
    uint64_t freeCount() const;
    // The free ranges in ascending order.
    std::vector<NRange> freeRanges() const;

private:
    // Free parts of [location, end) that are not free yet, merged one by one.
    void mergeUncovered(uint64_t location, uint64_t end);
    // [location, end) is free nowhere and `next` is the first range after
    // it: insert it and join its neighbours.
    void insertDisjoint(uint64_t location, uint64_t end, std::map<uint64_t, uint64_t>::iterator next);

    std::map<uint64_t, uint64_t> m_free; // location -> length, never 0
};
