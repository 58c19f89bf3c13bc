// The node tree the tree and treemap drawers build from their series for
// one update, and the row partition the tree drawer lays it out by.
//
// Every tree series becomes a node; its points (those with a state at the
// drawer's time index) become leaf nodes under it, followed by the nodes
// of its sub-series. The top-level nodes hang under an invisible root. A
// node's weight is its point's value, or for the root and series nodes the
// sum of the weights of its children (accumulated by addChild) that are
// above zero: a weight of zero or below takes no area.
//
// Geometry is in content units: the unit square is the whole drawing area.
// rect is (x, y, width, height) with y downward from the top edge; insets
// (left, right, bottom, top) are in pixels and move each edge inward (a
// negative inset moves it outward); connection is the upper end of the
// node's connector line, with y upward.
//
// Children: an array exists for the root and for series nodes with
// something below them (a visible series with a points array, or
// sub-series); it is null for point nodes and empty series nodes, and
// addChild on such a node drops the child.
#pragma once

#include <cstdint>
#include <vector>

#include "NGLTypes.h"
#include "NGeometry.h"
#include "NMutableArray.h"

class GrafonPoint;
class GrafonPointState;
class GrafonTreeSeries;

N_DECLARE_CLASSNAME(GrafonTreeNode);

class GrafonTreeNode : public NInherits<GrafonTreeNode, NObject, GrafonTreeNode_className> {
public:
    // A root: no series, an empty children array, weight 0.
    static NSmartPtr<GrafonTreeNode> root();
    // A series node, weight 0.
    static NSmartPtr<GrafonTreeNode> node(GrafonTreeSeries* series);
    // A point node: the state's value as weight, no children array.
    static NSmartPtr<GrafonTreeNode> node(GrafonTreeSeries* series, GrafonPoint* point, GrafonPointState* state);
    GrafonTreeNode();
    ~GrafonTreeNode() override;

    // Parent set, weight added when above zero, child appended; nothing
    // without children array.
    void addChild(GrafonTreeNode* child);
    // Heaviest first; equal weights in no defined order.
    void sortChildrenByWeight();
    // Breakable children first; no defined order among equals.
    void sortChildrenByBreakability();
    // No children array, or an empty one.
    bool isBreakable() const;

    uint64_t childCount() const { return m_children ? m_children->count() : 0; }
    GrafonTreeNode* childAt(uint64_t index) const;
    NMutableArray* children() const { return m_children; }
    GrafonTreeNode* parent() const { return m_parent; }
    GrafonTreeSeries* series() const { return m_series; }
    GrafonPoint* point() const { return m_point; }
    GrafonPointState* state() const { return m_state; }

    double weight = 0;
    // The width of the node's label in points (0 without one), measured
    // by the tree layout.
    double labelWidth = 0;
    NRect rect{NPoint{0, 0}, NSize{0, 0}};
    NGLMargin insets{0, 0, 0, 0};
    NPoint connection{0, 0};

private:
    GrafonTreeNode* m_parent = nullptr; // not owned
    NSmartPtr<NMutableArray> m_children;
    NSmartPtr<GrafonTreeSeries> m_series;
    NSmartPtr<GrafonPoint> m_point;
    NSmartPtr<GrafonPointState> m_state;
};

namespace grafontree {

// The sizes of the rows a node's children fall into with at most `limit`
// children in a row (none for a limit not above 0): a child joins the open
// row, which closes once it holds at least `limit` children and the child
// is breakable, so a row may run past the limit. Empty for no children.
std::vector<uint64_t> partitionRows(const GrafonTreeNode* node, int32_t limit);

// How deep the conversion and the layout go below the root; deeper
// sub-series are left out with a log line.
constexpr uint64_t kDepthLimit = 1000;

} // namespace grafontree
