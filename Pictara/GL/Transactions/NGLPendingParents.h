// For each object that joined a posted sub-object list, the parents whose
// lists it joined: the parents whose pending lists may hold it. It may name
// more parents than hold the object now (a list that has dropped it since,
// an entry already applied), never fewer, so a question about an object's
// pending parent checks only the newest list of the parents named here,
// however many lists are pending (a named parent may have no list at all).
// Its owner empties it when no sub-object
// list is pending and builds it again from the pending lists once it has
// grown to twice what it held after the last build, so that it stays within
// a bound of the pending lists' members. Nothing here locks: the render
// manager's mutex guards it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "NArray.h"

class NGLObject;

class NGLPendingParents {
public:
    // Notes `parent` for the members of `list` from index `first` on.
    void note(NGLObject* parent, NArray* list, uint64_t first = 0)
    {
        if (!parent || !list)
            return;
        for (uint64_t i = first; i < list->count(); ++i) {
            std::vector<NGLObject*>& parents = m_parents[list->objectAtIndexNR(i)];
            if (std::find(parents.begin(), parents.end(), parent) != parents.end())
                continue;
            parents.push_back(parent);
            ++m_pairs;
        }
    }

    // The parents noted for `child`, or null.
    const std::vector<NGLObject*>* parentsOf(const NObject* child) const
    {
        auto found = m_parents.find(child);
        return found == m_parents.end() ? nullptr : &found->second;
    }

    // Whether the notes have doubled since the last build (or clearing).
    bool wantsRebuild() const
    {
        constexpr size_t kSmall = 4096;
        return m_pairs > std::max(kSmall, 2 * m_pairsAfterBuild);
    }
    // Marks the end of a build: what is noted now is the new base size.
    void built() { m_pairsAfterBuild = m_pairs; }

    // Forgets every note. The objects' places stay while there are not
    // many more of them than notes were taken, so that the same objects
    // noted again at every frame allocate nothing.
    void clear()
    {
        ++m_clearings;
        if (m_pairs == 0)
            return;
        if (m_parents.size() > 2 * m_pairs + kKeptPlaces) {
            m_parents.clear();
        } else {
            for (auto& [child, parents] : m_parents)
                parents.clear();
        }
        m_pairs = 0;
        m_pairsAfterBuild = 0;
    }
    // Counts the clearings: notes taken before a clearing may be gone.
    uint64_t clearings() const { return m_clearings; }

private:
    static constexpr size_t kKeptPlaces = 1024;
    std::unordered_map<const NObject*, std::vector<NGLObject*>> m_parents;
    size_t m_pairs = 0; // (child, parent) pairs noted
    size_t m_pairsAfterBuild = 0;
    uint64_t m_clearings = 0;
};
