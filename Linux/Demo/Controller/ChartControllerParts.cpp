/*
 * Small stateless helpers that turn the demo's plain colours, type numbers and node tags into
 * chart objects. Colours pass through toColor on their way into solid or gradient brushes, and the
 * tree border brushes are built by the same route. The tree data is one set of linked tables: a
 * row's position in kTreeNodes is its tag, the same tag picks leaves in treeLeaves, and nodes and
 * leaves draw their name indices from one shared range.
 */
#include "ChartControllerParts.h"

#include "DemoTables.h"
#include "VistraTooltip.h"

using namespace vistra;

namespace demo {

vistra::Color toColor(const demo::Color& color)
{
    return vistra::Color::rgb(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

std::shared_ptr<VistraBrush> solidBrush(const demo::Color& color)
{
    return VistraSolidColorBrush::create(toColor(color));
}

std::shared_ptr<VistraBrush> gradientBrush(const Gradient& gradient)
{
    return VistraLinearGradientBrush::create(toColor(gradient.from), toColor(gradient.to));
}

std::shared_ptr<VistraBrush> brushAt(const std::vector<std::shared_ptr<VistraBrush>>& brushes, int64_t k)
{
    if (brushes.empty())
        return nullptr;
    int64_t count = int64_t(brushes.size());
    // The second modulo brings negative indices into range, since % keeps the sign of k: with 3
    // brushes, k = -1 gives -1, then 2, so the last brush; k = 4 gives 1.
    return brushes[size_t(((k % count) + count) % count)];
}

const char* captionKey(int64_t type)
{
    static const char* const keys[] = {"Column",
                                       "Bar",
                                       "Area",
                                       "Line",
                                       "Step line",
                                       "Ribbon",
                                       "Pie",
                                       "Doughnut",
                                       "Bubble",
                                       "Scatter",
                                       "Surface",
                                       "Candlestick",
                                       "OHLC",
                                       "Band",
                                       "Sequence",
                                       "Radar",
                                       "Funnel",
                                       "Heatmap",
                                       "Tree",
                                       "Tree Map",
                                       "World Map",
                                       "Sankey",
                                       "Rotation of pie, tap play to see animation",
                                       "Multichart, tap point to see animation"};
    // The position in the table is the type number, so the order must not change. The 24 keys
    // cover types 0 to 23, and type 24 already gets null.
    if (type < 0 || type >= int64_t(std::size(keys)))
        return nullptr;
    return keys[type];
}

std::string utf8(NString* text) { return text ? std::string(text->UTF8String()) : std::string(); }

std::shared_ptr<VistraMarker> bubbleMarker(const std::shared_ptr<VistraBrush>& brush, float size, bool in3D,
                                           bool showBorder)
{
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    marker->setSize(size);
    marker->setShape(in3D ? 2 : 1);
    // Without a brush the marker still carries its size and shape, but no fill or border.
    if (!brush)
        return marker;
    // Work on a copy: the caller's brush may be shared with other points, and the shading and
    // opacity set here would reach them too.
    std::shared_ptr<VistraBrush> fill = brush->copy();
    fill->setShadingModel(in3D ? 1 : 0);
    if (!in3D)
        fill->setOpacity(0.8f);
    marker->setBrush(fill);
    if (!in3D && showBorder) {
        // Copied from the original brush rather than from fill, so the ring doesn't take on the
        // 0.8 opacity.
        std::shared_ptr<VistraBrush> ring = brush->copy();
        ring->scaleColor(0.85f, 0.85f, 0.85f);
        marker->setBorderBrush(ring);
        marker->setBorderThickness(2);
    }
    return marker;
}

// Parents are row numbers, -1 marking the root. Name indices 0, 1, 2 and 7 belong to nodes;
// treeLeaves uses 3 to 6 and 8 to 10, so a new entry needs an index outside both sets.
const TreeNode kTreeNodes[kTreeNodeCount] = {
    {-1, vistra::Color::gray(0.8f), 0, 2, 0},
    {0, vistra::Color::rgb(0.99f, 0.68f, 0.0f), 1, 1, 1},
    {0, vistra::Color::rgb(0.38f, 0.85f, 0.21f), 0, 1, 2},
    {2, vistra::Color::rgb(0.99f, 0.68f, 0.0f), 1, 1, 7},
};

std::vector<TreeLeaf> treeLeaves(int64_t tag)
{
    switch (tag) {
    case 1:
        return {{6, 3}, {5, 4}, {4, 5}, {3, 6}};
    case 2:
        return {{8, 8}};
    case 3:
        return {{9, 9}, {10, 10}};
    default:
        return {};
    }
}

std::shared_ptr<VistraTooltip> treeLabel(const std::string& text)
{
    std::shared_ptr<VistraTooltip> label = VistraTooltip::create();
    label->setVerticalAlignment(1);
    label->setAlwaysInPlotArea(false);
    label->setText(text);
    return label;
}

std::shared_ptr<VistraBrush> treeBorderBrush(const ColorScheme* scheme, int64_t index)
{
    if (!scheme)
        scheme = colorScheme(0);
    return solidBrush(scheme->treeBorders[((index % 2) + 2) % 2]);
}

std::optional<vistra::Color> brushColor(const std::shared_ptr<VistraBrush>& brush)
{
    // A null brush and one that isn't solid both fail the cast and give no colour.
    auto* solid = dynamic_cast<VistraSolidColorBrush*>(brush.get());
    return solid ? solid->color() : std::nullopt;
}

std::shared_ptr<VistraRim> treeMapRim(int64_t tag, bool showBorder)
{
    std::shared_ptr<VistraRim> rim = VistraRim::create();
    rim->setThickness(showBorder ? 5.0f : 0.0f);
    // Every tag except 2 takes the inset branch, tag 3 included.
    if (tag == 2)
        rim->outset(toColor(rgb255(29, 161, 0)));
    else
        rim->inset(toColor(rgb255(210, 114, 0)));
    return rim;
}

} // namespace demo
