/*
 * Adds and removes sub-series of sankey and tree series, keeping the public list and the core
 * array in step. An addition passes the kind check and the cycle check before the core is asked,
 * and the public list grows only once the core has accepted.
 */
#include "VistraSubSeries.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>

#include "GrafonHierarchySeries.h"
#include "NMutableArray.h"
#include "VistraSankeySeries.h"
#include "VistraSeriesInternals.h"
#include "VistraTreeSeries.h"
#include "VistraTypesConverter.h"

namespace vistra::internal {

// Null for any other kind of series, which containsSeries takes as having no children.
const SubSeriesList* subSeriesOf(const VistraSeries& series)
{
    if (auto sankey = dynamic_cast<const VistraSankeySeries*>(&series))
        return &sankey->subSeries();
    if (auto tree = dynamic_cast<const VistraTreeSeries*>(&series))
        return &tree->subSeries();
    return nullptr;
}

// Searches depth first with its own stack instead of recursion. The root counts as contained in
// itself, which is how adding a series to itself gets refused.
bool containsSeries(const VistraSeries& root, const VistraSeries* target)
{
    std::vector<const VistraSeries*> pending{&root};
    std::unordered_set<const VistraSeries*> seen;
    while (!pending.empty()) {
        const VistraSeries* series = pending.back();
        pending.pop_back();
        if (series == target)
            return true;
        // A series reached by two paths is expanded once, which also ends the loop should the
        // links form a cycle.
        if (!seen.insert(series).second)
            continue;
        if (const SubSeriesList* children = subSeriesOf(*series)) {
            for (const std::shared_ptr<VistraSeries>& child : *children)
                if (child)
                    pending.push_back(child.get());
        }
    }
    return false;
}

template <class Core>
bool addSubSeries(VistraSeries& parent, SubSeriesList& list, NMutableArray* list3D,
                  const std::shared_ptr<VistraSeries>& child)
{
    if (!child) {
        log("Vistra: sub-series refused: none given.");
        return false;
    }
    Core* child3D = NQueryClass<Core>(SeriesAccess::series3D(*child));
    if (!child3D) {
        // Any Core other than GrafonSankeySeries is reported as a tree.
        const char* kind = std::is_same_v<Core, GrafonSankeySeries> ? "sankey" : "tree";
        log("Vistra: sub-series refused: a %s series takes only %s series as sub-series.", kind, kind);
        return false;
    }
    // If A already holds B, adding A to B searches A, finds B and refuses.
    if (containsSeries(*child, &parent)) {
        log("Vistra: sub-series refused: it contains the series it would be added to.");
        return false;
    }
    // The core series refuses what would make it own itself.
    Core* parent3D = NQueryClass<Core>(SeriesAccess::series3D(parent));
    // The append comes last because it changes the core; list3D must be the parent's own core
    // array, or nothing is added.
    if (!parent3D || parent3D->subSeries() != list3D || !parent3D->appendSubSeries(child3D))
        return false;
    list.push_back(child);
    return true;
}

template <class Core>
void removeSubSeries(SubSeriesList& list, NMutableArray* list3D, const std::shared_ptr<VistraSeries>& child)
{
    if (!child)
        return;
    // Removes every entry equal to the child; a child not in the list changes nothing here.
    std::erase(list, child);
    if (Core* child3D = NQueryClass<Core>(SeriesAccess::series3D(*child)))
        list3D->removeObject(child3D);
}

// The template bodies live in this source file, so a further core type needs its own
// instantiations here to link.
template bool addSubSeries<GrafonSankeySeries>(VistraSeries&, SubSeriesList&, NMutableArray*,
                                               const std::shared_ptr<VistraSeries>&);
template bool addSubSeries<GrafonTreeSeries>(VistraSeries&, SubSeriesList&, NMutableArray*,
                                             const std::shared_ptr<VistraSeries>&);
template void removeSubSeries<GrafonSankeySeries>(SubSeriesList&, NMutableArray*, const std::shared_ptr<VistraSeries>&);
template void removeSubSeries<GrafonTreeSeries>(SubSeriesList&, NMutableArray*, const std::shared_ptr<VistraSeries>&);

} // namespace vistra::internal
