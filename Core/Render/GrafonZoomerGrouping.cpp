/*
 * Distributes a chart's zoomers over its rotate tree and, when antialiasing, over extra cloning
 * trees. One pass over the list carries the current group flag and parent along, so list order
 * decides both the grouping and the order in which trees are added.
 */
#include "GrafonZoomerGrouping.h"

#include <cmath>

#include "NDebug.h"
#include "NForeachContainer.h"

namespace {

// Cuts toward zero, origin and size separately: origin 10.7 with width 20.6 becomes 10 and 20, so
// the right edge moves from 31.3 to 30.
NRect truncated(const NRect& rect)
{
    return NRect{{std::trunc(rect.origin.x), std::trunc(rect.origin.y)},
                 {std::trunc(rect.size.width), std::trunc(rect.size.height)}};
}

} // namespace

bool GrafonPlaceZoomers(const GrafonZoomerPlacement& placement, NArray* zoomers, NMutableArray* cloningTrees)
{
    NParameterAssert(placement.renderManager != nullptr);
    NParameterAssert(placement.rotateTree != nullptr);
    NParameterAssert(cloningTrees != nullptr);
    const NRect frame = truncated(placement.frame);
    // Done before the null check on the zoomers, so existing trees follow the frame even without a
    // list.
    for (GrafonCloningRenderTree* tree : NForeach<GrafonCloningRenderTree>(cloningTrees))
        tree->setFrame(frame);
    if (!zoomers)
        return false;
    bool created = false;
    bool groupFlag = placement.shouldAntialias && placement.wheelMode;
    NSmartPtr<NGLSceneObject> parent(placement.rotateTree);
    for (GrafonZoomer* zoomer : NForeach<GrafonZoomer>(zoomers)) {
        // A skipped zoomer changes neither the group flag nor the parent.
        if (!zoomer || zoomer->attached())
            continue;
        // An earlier group is never resumed: starting from false, the flags false, true, false
        // make two trees, and the third zoomer goes into the second of them.
        if (placement.shouldAntialias && zoomer->firstGroupingFlag() != groupFlag) {
            groupFlag = zoomer->firstGroupingFlag();
            NSmartPtr<GrafonCloningRenderTree> tree =
                placement.renderManager->createDefaultGLObject<GrafonCloningRenderTree>();
            tree->setSourceTree(placement.source);
            tree->setOrtho(-1, 1, -1, 1, -5, 5);
            tree->setFrame(frame);
            tree->setAntialiasingMode(groupFlag ? GrafonAntialiasingModeSupersample : GrafonAntialiasingModeOff);
            if (placement.treeCreated)
                placement.treeCreated(tree);
            placement.renderManager->addRenderer(tree);
            cloningTrees->addObject(tree);
            parent = tree;
            created = true;
        }
        parent->addSubObject(zoomer);
        zoomer->setAttached(true);
    }
    if (created && placement.overlayTrees) {
        for (NObject* overlay : NForeach<NObject>(placement.overlayTrees))
            placement.renderManager->removeRenderer(overlay);
        for (NObject* overlay : NForeach<NObject>(placement.overlayTrees))
            placement.renderManager->addRenderer(overlay);
    }
    return created;
}
