// The common base of the chart's coordinate systems (the cartesian system
// and the polar one): a scene node under the chart's main render tree that
// holds everything the system draws, the box and the rectangle its content
// occupies, the margin kept free around it, and the data-update hook.
//
// - The node is made by setChart through the chart's render manager and
//   added under the chart's viewport; its visibility follows visible, its
//   internal visibility follows displayAllowed. Before setChart there is
//   no node and both setters only store their flags. setChart(null)
//   takes the node out of its parent and drops it.
// - The content box (GrafonContentBox corner order) and the content
//   rectangle (normalised: (0, 0, 1, 1) is the whole plot) are written by
//   the subclasses' updateData; a new system has zeros (corners (0, 0, 0,
//   1)).
// - The margin (left, right, bottom, top; 10 each) has no setter: the
//   public layer writes the fields in place; writing asks for no layout.
//
// Dictionary: "visible", then "margin.left", "margin.right",
// "margin.bottom", "margin.top". Reading takes the margin only when all
// four are numbers, each through a float (a stored margin keeps single
// precision); otherwise the whole margin stays.
#pragma once

#include "GrafonContentBox.h"
#include "GrafonObject.h"
#include "NGLSceneObject.h"
#include "NGLTypes.h"

class NGLRenderManager;

N_DECLARE_CLASSNAME(GrafonCoordSystem);

class GrafonCoordSystem : public NInherits<GrafonCoordSystem, GrafonObject, GrafonCoordSystem_className> {
public:
    ~GrafonCoordSystem() override;

    void setChart(Grafon* chart) override;
    void setVisible(bool visible) override;
    void setDisplayAllowed(bool allowed) override;
    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

    // True when the range of some axis changed; the base changes nothing.
    virtual bool updateData();

    NGLMargin margin() const { return m_margin; }
    NGLSceneObject* sceneObject() const { return m_sceneObject; }
    const GrafonContentBox& contentBox() const { return m_contentBox; }
    const NRect& contentRect() const { return m_contentRect; }

    NGLMargin m_margin = {10, 10, 10, 10};

protected:
    // The node setChart makes for the system (a plain scene node); a
    // system with a node of its own kind overrides it.
    virtual NSmartPtr<NGLSceneObject> createSceneObject(NGLRenderManager* manager);

    NSmartPtr<NGLSceneObject> m_sceneObject;
    GrafonContentBox m_contentBox;
    NRect m_contentRect{{0, 0}, {0, 0}};
};
