// The chart controller's small parts that its builds, colour schemes and
// data-source answers share: brushes from the demo's plain colours, the
// caption of each type, bubble markers and the four nodes of the tree and
// tree-map charts with their leaves, labels, borders and rims. Internal to
// the controller's library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoColorSchemes.h"
#include "NString.h"
#include "VistraBrush.h"
#include "VistraMarker.h"
#include "VistraTooltip.h"
#include "VistraTreeSeries.h"
#include "VistraTypes.h"

namespace demo {

vistra::Color toColor(const demo::Color& color);
std::shared_ptr<vistra::VistraBrush> solidBrush(const demo::Color& color);
std::shared_ptr<vistra::VistraBrush> gradientBrush(const Gradient& gradient);

// B[k] of a brush array, indexed modulo its count; null for no brushes.
std::shared_ptr<vistra::VistraBrush> brushAt(const std::vector<std::shared_ptr<vistra::VistraBrush>>& brushes,
                                             int64_t k);

// The caption key of each demo type (null past the table); the streaming
// types set theirs in the build's tail.
const char* captionKey(int64_t type);

std::string utf8(NString* text);

// The marker of one state of a bubble or scatter point: in 3D a lit sphere
// in a copy of the brush; in 2D a flat circle in a see-through copy,
// ringed in a darker copy of the colour while borders are shown.
std::shared_ptr<vistra::VistraMarker> bubbleMarker(const std::shared_ptr<vistra::VistraBrush>& brush, float size,
                                                   bool in3D, bool showBorder);

// The four nodes of the tree and tree-map charts, by tag: the root (tag 0)
// over tags 1 and 2, tag 3 under tag 2. Each has a fill, the index of its
// border brush in a pair (the scheme's tree brushes for the tree, a fixed
// pair for the tree map), a border thickness and the index of its name.
struct TreeNode {
    int64_t parent;
    vistra::Color fill;
    size_t border;
    float thickness;
    size_t name;
};
constexpr size_t kTreeNodeCount = 4;
extern const TreeNode kTreeNodes[kTreeNodeCount];

// The leaves of a tree node: each point's value and the index of its name
// (tag 0 has none).
struct TreeLeaf {
    double value;
    size_t name;
};
std::vector<TreeLeaf> treeLeaves(int64_t tag);

// A node's or leaf's label: a tooltip over its place, free to leave the
// plot area.
std::shared_ptr<vistra::VistraTooltip> treeLabel(const std::string& text);

// Border brush `index` (modulo 2) of the tree's nodes: the scheme's pair
// (scheme 0's while none is applied).
std::shared_ptr<vistra::VistraBrush> treeBorderBrush(const ColorScheme* scheme, int64_t index);

std::optional<vistra::Color> brushColor(const std::shared_ptr<vistra::VistraBrush>& brush);

// The rim of a tree-map leaf: the first node's leaves sunk in orange, the
// second's raised in green; as thick as borders are shown.
std::shared_ptr<vistra::VistraRim> treeMapRim(int64_t tag, bool showBorder);

} // namespace demo
