// The pieces of a paged tree's navigation bar (see NGLPageRenderTree.h):
//
// - NGLPageButtonsMargin, boxed as NGLPageButtonsMarginValue: the space
//   left and right inside the bar, the gap between buttons and the
//   buttons' distance from the bottom, in points.
// - NGLPageButton: the round button of one page, its index in the scene
//   object's tag. It hits within half its hit radius of the centre of its
//   placed frame, whatever its bitmap or frame size (a small round button
//   is easy to miss with a finger).
// - NGLPageNavHolder: the bar's container. It keeps the bar's frame for
//   callers and places its sub-objects with a transform the tree gives it
//   before every prepare, so the bar stays where it is while the pages
//   scroll under it. It is hit where its frame lies on the screen as last
//   drawn, or where one of the controls of a shown control holder is hit,
//   so that events reach the controls and the rest of the tree keeps the
//   events elsewhere. Hit tests run where events are dispatched, the
//   render side's thread.
// - NGLPageControlHolder: the container of the page buttons and that of
//   the counter group; every hit test answers true.
//
// Properties:
//   NGLPageButton        41 hit radius (NNumber double; null: 0; 10 at first)
//   NGLPageNavHolder     10 frame (NGLRectValue; null: zero)
#pragma once

#include <cstdint>

#include "NGLButton.h"
#include "NGLSceneObject.h"

N_DECLARE_CLASSNAME(NGLPageButtonsMarginValue);
N_DECLARE_CLASSNAME(NGLPageButton);
N_DECLARE_CLASSNAME(NGLPageNavHolder);
N_DECLARE_CLASSNAME(NGLPageControlHolder);

enum : int32_t {
    NGLPageButtonHitRadiusPropKey = 41,
    NGLPageNavHolderFramePropKey = 10,
};

struct NGLPageButtonsMargin {
    double sideMargin = 0;
    double spacing = 0;
    double bottomMargin = 0;
};

class NGLPageButtonsMarginValue
    : public NInherits<NGLPageButtonsMarginValue, NObject, NGLPageButtonsMarginValue_className> {
public:
    explicit NGLPageButtonsMarginValue(const NGLPageButtonsMargin& margin) : m_value(margin) {}
    static NSmartPtr<NGLPageButtonsMarginValue> marginValue(const NGLPageButtonsMargin& margin);
    const NGLPageButtonsMargin& value() const { return m_value; }

private:
    NGLPageButtonsMargin m_value;
};

class NGLPageButton : public NInherits<NGLPageButton, NGLButton, NGLPageButton_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    bool pointInObject(const NPoint& point) const override;
    bool pointInObjectNonatomic(const NPoint& point) const override;

    double hitRadius() const;
    void setHitRadius(double radius);
    double hitRadiusNonatomic() const { return m_hitRadius; }
    void setHitRadiusNonatomic(double radius) { m_hitRadius = radius; }

private:
    double m_hitRadius = 10;
};

class NGLPageNavHolder : public NInherits<NGLPageNavHolder, NGLSceneObject, NGLPageNavHolder_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The given transform (times the holder's own) instead of the parent's.
    NTransform prepare(NGLPrepareInfo* info) override;
    bool hitWithTouch(NGLTouch* touch) const override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    bool hitWithTabletEvent(NGLTabletEvent* event) const override;
    // An event without location always hits.
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;
    bool pointInObjectNonatomic(const NPoint& point) const;

    NRect frame() const;
    void setFrame(const NRect& frame);
    const NRect& frameNonatomic() const { return m_frame; }
    void setFrameNonatomic(const NRect& frame) { m_frame = frame; }
    void setFixedTransformNonatomic(const NTransform& transform) { m_fixedTransform = transform; }

private:
    NRect m_frame{{0, 0}, {0, 0}};
    NTransform m_fixedTransform;
};

class NGLPageControlHolder : public NInherits<NGLPageControlHolder, NGLSceneObject, NGLPageControlHolder_className> {
public:
    bool hitWithTouch(NGLTouch* touch) const override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    bool hitWithTabletEvent(NGLTabletEvent* event) const override;
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;
};
