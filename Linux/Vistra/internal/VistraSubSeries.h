// The sub-series lists of sankey and tree series: what addSubSeries
// accepts. A sub-series must be of the parent's kind (a sankey series
// under a sankey series, a tree or treemap series under a tree series),
// and must not contain the parent, directly or through its own
// sub-series, since the drawers walk the sub-series down from each node.
// A refused series is logged and changes nothing.
#pragma once

#include <memory>
#include <vector>

class NMutableArray;

namespace vistra {
class VistraSeries;
}

namespace vistra::internal {

typedef std::vector<std::shared_ptr<VistraSeries>> SubSeriesList;

// The sub-series of a sankey or tree series; null for other series.
const SubSeriesList* subSeriesOf(const VistraSeries& series);

// Whether `target` is `root` or lies under it.
bool containsSeries(const VistraSeries& root, const VistraSeries* target);

// Appends `child` to `list` and its core series to `list3D` when the
// child's core series is a `Core` and the child does not contain `parent`;
// false after logging otherwise.
template <class Core>
bool addSubSeries(VistraSeries& parent, SubSeriesList& list, NMutableArray* list3D,
                  const std::shared_ptr<VistraSeries>& child);
// Removes every entry of `child` from both lists.
template <class Core>
void removeSubSeries(SubSeriesList& list, NMutableArray* list3D, const std::shared_ptr<VistraSeries>& child);

} // namespace vistra::internal
