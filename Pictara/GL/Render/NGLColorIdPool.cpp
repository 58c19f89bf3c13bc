/*
 * Converts picking identifiers to and from colours, and hands them out from a map of free ranges
 * keyed by first identifier. takeIds shortens ranges from the top of the map. On the way back,
 * giveBackIds rebuilds runs and passes each through mergeColorRange, which clamps it, then
 * mergeUncovered, which leaves out what is free already, then insertDisjoint, which edits the map.
 * The order matters: insertDisjoint does not check for overlap itself, and it is the step that
 * keeps neighbouring ranges joined.
 */
#include "NGLColorIdPool.h"

#include <algorithm>
#include <iterator>

#include "NDebug.h"

namespace {
// One past the last identifier the pool hands out.
constexpr uint64_t kPoolEnd = uint64_t(NGLColorIdLast) + 1;
} // namespace

void NGLDecodeLookupColor(unsigned int id, float* rgba)
{
    // Identifier 0x010203 becomes red 3/255, green 2/255 and blue 1/255; the bytes 3, 2, 1 read
    // back give 0x010203 again in NGLColorKey.
    rgba[0] = static_cast<float>(id & 0xFF) / 255.0f;
    rgba[1] = static_cast<float>((id >> 8) & 0xFF) / 255.0f;
    rgba[2] = static_cast<float>((id >> 16) & 0xFF) / 255.0f;
    rgba[3] = 1.0f;
}

unsigned int NGLColorKey(const unsigned char* pixel)
{
    return unsigned(pixel[0]) | unsigned(pixel[1]) << 8 | unsigned(pixel[2]) << 16;
}

NGLColorIdPool::NGLColorIdPool() { m_free.emplace(NGLColorIdFirst, kPoolEnd - NGLColorIdFirst); }

void NGLColorIdPool::takeIds(unsigned int count, NTRawArray<unsigned int>& ids)
{
    if (count == 0)
        return;
    ids.resize(count);
    unsigned int* slots = ids.items();
    uint64_t filled = 0;
    uint64_t wanted = count;
    // Each pass takes the tail of the last range, and an emptied range is erased so that the next
    // pass sees the one below. With 1 to 10 and 20 to 22 free, a request for 5 gets 20, 21, 22,
    // then 9, 10, and leaves 1 to 8.
    while (wanted > 0 && !m_free.empty()) {
        auto last = std::prev(m_free.end());
        uint64_t taken = std::min(last->second, wanted);
        unsigned int first = static_cast<unsigned int>(last->first + last->second - taken);
        for (uint64_t j = 0; j < taken; ++j)
            slots[filled + j] = first + static_cast<unsigned int>(j);
        filled += taken;
        wanted -= taken;
        // Taking from the end leaves the range's start, its map key, unchanged, so only the length
        // needs editing.
        last->second -= taken;
        if (last->second == 0)
            m_free.erase(last);
    }
    // Nothing else reports a shortage: a caller learns of it from these trailing slots.
    for (; filled < count; ++filled)
        slots[filled] = NGLColorIdNone;
}

void NGLColorIdPool::giveBackIds(const NTRawArray<unsigned int>& ids)
{
    // A run length of 0 means that no run is open yet.
    uint64_t runStart = 0, runLength = 0;
    for (uint64_t i = 0; i < ids.count(); ++i) {
        unsigned int id = ids[i];
        // The unfilled slots of a request the pool could not serve.
        if (id == NGLColorIdNone)
            continue;
        // Only an ascending neighbour extends the run: 20, 21, 22, 9, 10 makes the runs 20 to 22
        // and 9 to 10, while a descending list costs one merge per identifier. A skipped 0 does
        // not close the run, so 5, 0, 6 is still one run.
        if (runLength > 0 && id == runStart + runLength) {
            ++runLength;
            continue;
        }
        if (runLength > 0)
            mergeColorRange(NMakeRange(runStart, runLength));
        runStart = id;
        runLength = 1;
    }
    // The loop merges a run only when the next one starts, so the last run is still pending here.
    if (runLength > 0)
        mergeColorRange(NMakeRange(runStart, runLength));
}

void NGLColorIdPool::mergeColorRange(NRange range)
{
    if (range.length == 0)
        return;
    uint64_t location = range.location;
    uint64_t end = location + range.length;
#ifndef NDEBUG
    NAssert(location >= NGLColorIdFirst && end <= kPoolEnd && end > location,
            "NGLColorIdPool: identifiers %llu to %llu were never given out", (unsigned long long)location,
            (unsigned long long)(end - 1));
    // Checking two neighbours is enough because the ranges are sorted and disjoint: only the range
    // before can cover the location, and if the next one starts at or after the end, so do all
    // later ones.
    auto next = m_free.upper_bound(location);
    bool overlaps = next != m_free.end() && next->first < end;
    if (next != m_free.begin()) {
        auto previous = std::prev(next);
        overlaps = overlaps || previous->first + previous->second > location;
    }
    NAssert(!overlaps, "NGLColorIdPool: identifiers %llu to %llu given back while some are free",
            (unsigned long long)location, (unsigned long long)(end - 1));
#endif
    // Release builds keep to what the pool can hand out again.
    location = std::max<uint64_t>(location, NGLColorIdFirst);
    // A range of 3 at location 0 is cut to the identifiers 1 and 2; one wholly outside the pool
    // ends up with location at or past end and is dropped.
    end = std::min(end, kPoolEnd);
    if (location < end)
        mergeUncovered(location, end);
}

void NGLColorIdPool::mergeUncovered(uint64_t location, uint64_t end)
{
    // The neighbours are looked up afresh in each pass, since insertDisjoint may erase the range
    // that `next` points to. Giving back [3, 10) with [5, 8) free first inserts [3, 5), which
    // joins to [3, 8); the next pass skips to 8, and [8, 10) then completes [3, 10).
    while (location < end) {
        auto next = m_free.upper_bound(location);
        if (next != m_free.begin()) {
            auto previous = std::prev(next);
            uint64_t previousEnd = previous->first + previous->second;
            if (previousEnd > location) {
                location = previousEnd; // free already
                continue;
            }
        }
        uint64_t pieceEnd = next == m_free.end() ? end : std::min(end, next->first);
        // No range starts at `location` (the one before would cover it), so
        // `next` is where the piece goes.
        insertDisjoint(location, pieceEnd, next);
        location = pieceEnd;
    }
}

void NGLColorIdPool::insertDisjoint(uint64_t location, uint64_t end, std::map<uint64_t, uint64_t>::iterator next)
{
    // With [1, 4) and [6, 9) free, the piece [4, 6) touches both: the first range grows from 3 to
    // 5, takes over the 3 of the second, which is erased, and [1, 9) remains.
    bool joinsNext = next != m_free.end() && next->first == end;
    if (next != m_free.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == location) {
            previous->second += end - location;
            if (joinsNext) {
                previous->second += next->second;
                m_free.erase(next);
            }
            return;
        }
    }
    if (joinsNext) {
        // The joined range starts earlier than the old one, and a map key cannot be changed in
        // place, so the entry is replaced.
        uint64_t length = next->second + (end - location);
        // The hint puts the node where the old one was.
        auto hint = m_free.erase(next);
        m_free.emplace_hint(hint, location, length);
        return;
    }
    m_free.emplace_hint(next, location, end - location);
}

uint64_t NGLColorIdPool::freeCount() const
{
    uint64_t total = 0;
    for (const auto& [location, length] : m_free)
        total += length;
    return total;
}

std::vector<NRange> NGLColorIdPool::freeRanges() const
{
    std::vector<NRange> ranges;
    ranges.reserve(m_free.size());
    for (const auto& [location, length] : m_free)
        ranges.push_back(NMakeRange(location, length));
    return ranges;
}
