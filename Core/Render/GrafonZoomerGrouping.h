// How a 2D chart hangs its zoomers under its render trees during layout.
//
// Without antialiasing every zoomer goes under the rotate tree. With it,
// the zoomers are visited in list order with a current group flag (at
// first the antialiasing request in wheel mode, else false) and a current
// parent (at first the rotate tree): a zoomer whose first grouping flag
// equals the group flag goes under the current parent; one with the other
// flag starts a new cloning tree (mode 2 for flag true, else 0) that
// becomes the parent of the zoomers after it. Zoomers already attached are
// skipped and keep their tree; each placed zoomer is marked attached.
//
// A new cloning tree copies the rotate tree's view (the source), has the
// orthographic projection (-1, 1, -1, 1, -5, 5) and the chart's frame
// truncated to whole points, and joins the render manager's renderers and
// the chart's list of cloning trees. When any was made the overlay trees
// are removed and added again, so the frame draws the rotate tree, then
// the cloning trees in creation order, then the overlays. Every existing
// cloning tree gets the truncated frame first.
#pragma once

#include <functional>

#include "GrafonCloningRenderTree.h"
#include "GrafonZoomer.h"
#include "NArray.h"
#include "NMutableArray.h"

struct GrafonZoomerPlacement {
    NGLRenderManager* renderManager = nullptr;
    // The chart's rotate tree, as the parent of the first group and as the
    // source of the cloning trees.
    NGLSceneObject* rotateTree = nullptr;
    GrafonCloningSource* source = nullptr;
    bool shouldAntialias = false;
    bool wheelMode = false;
    NRect frame{};
    // The chart's overlay trees in drawing order (may be null).
    NArray* overlayTrees = nullptr;
    // Called with each new cloning tree before it is added as a renderer
    // (the chart connects its colour-picking notification there); may be empty.
    std::function<void(GrafonCloningRenderTree*)> treeCreated;
};

// Places the zoomers as above; answers whether a cloning tree was made (the
// chart then brings its legend to the front). `cloningTrees` is the chart's
// list, to which new trees are appended.
bool GrafonPlaceZoomers(const GrafonZoomerPlacement& placement, NArray* zoomers, NMutableArray* cloningTrees);
