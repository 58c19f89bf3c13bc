// Layouters arrange the sub-objects of a two-dimensional interface object.
// A scene object may hold one: its layoutSubObjects asks the layouter to
// place the sub-objects, and its calculateContentSize asks the layouter
// instead of measuring itself. The base places nothing and measures zero.
//
// - NGLLayouterSameAsParent gives every sprite sub-object the parent's size.
// - NGLLayouterBox holds what the queue and the stack read: an alignment,
//   margins (left, right, at y = 0, at y = height), the spacing between
//   neighbours, whether overflowing items are hidden, and the overflowed
//   flag that the last queue layout left (a toolbar shows its "more"
//   indicator by it).
// - NGLLayouterQueue lays the visible items out in one row along x, from
//   the left margin: stretch-width items share the free width equally;
//   when the natural widths do not fit, items with a minimum width are
//   compressed from the first that no longer fits; when even the minimum
//   widths do not fit, the object's reserved width is kept free, the
//   overflowed flag is set and the items ending beyond the room are
//   hidden. An invisible item takes no room.
// - NGLLayouterStack piles every item (visible or not) from the y = height
//   edge down, without gaps; stretch-height items share what the others
//   leave, never less than 0.
//
// Item sizes are their content sizes; a content size's first two flags
// are the stretch-width and stretch-height flags. Frames and visibility
// are set through the items' thread-safe setters.
#pragma once

#include "NGLTypes.h"
#include "NInherits.h"

class NGLSceneObject;

N_DECLARE_CLASSNAME(NGLLayouter);
N_DECLARE_CLASSNAME(NGLLayouterSameAsParent);
N_DECLARE_CLASSNAME(NGLLayouterBox);
N_DECLARE_CLASSNAME(NGLLayouterQueue);
N_DECLARE_CLASSNAME(NGLLayouterStack);

#define NGL_LAYOUTER_QUEUE_MESSAGE "NGLLayouterQueue only allowed for 2D interface components inherited of NGLSprite"
#define NGL_LAYOUTER_STACK_MESSAGE "NGLLayouterStack only allowed for 2D interface components inherited of NGLSprite"

class NGLLayouter : public NInherits<NGLLayouter, NObject, NGLLayouter_className> {
public:
    // Main thread: places the children of the object. Nothing in the base.
    virtual void layoutSubObjectsOfObject(NGLSceneObject* object);
    // A zero content size in the base.
    virtual NGLContentSize calculateContentSizeForObject(NGLSceneObject* object);

    // Raises each of width, height and depth to the object's positive
    // minimum, then lowers it to the object's positive maximum.
    void constrainObjectMinMaxSize(NGLSceneObject* object, NGLContentSize& size) const;
};

class NGLLayouterSameAsParent
    : public NInherits<NGLLayouterSameAsParent, NGLLayouter, NGLLayouterSameAsParent_className> {
public:
    void layoutSubObjectsOfObject(NGLSceneObject* object) override;
};

class NGLLayouterBox : public NInherits<NGLLayouterBox, NGLLayouter, NGLLayouterBox_className> {
public:
    // Queue: 0 centred across the row, 4 against y = height, others y = 0.
    // Stack: 0 centred, 2 against x = width, others x = 0.
    int32_t alignment() const { return m_alignment; }
    void setAlignment(int32_t alignment) { m_alignment = alignment; }
    const NGLMargin& margin() const { return m_margin; }
    void setMargin(const NGLMargin& margin) { m_margin = margin; }
    float spacing() const { return m_spacing; }
    void setSpacing(float spacing) { m_spacing = spacing; }
    bool hidesOverflowingItems() const { return m_hideOverflowingItems; }
    void setHidesOverflowingItems(bool hide) { m_hideOverflowingItems = hide; }
    bool overflowed() const { return m_overflowed; }

protected:
    int32_t m_alignment = 0;
    NGLMargin m_margin{0, 0, 0, 0};
    float m_spacing = 0;
    bool m_hideOverflowingItems = true;
    bool m_overflowed = false;
};

class NGLLayouterQueue : public NInherits<NGLLayouterQueue, NGLLayouterBox, NGLLayouterQueue_className> {
public:
    void layoutSubObjectsOfObject(NGLSceneObject* object) override;
    NGLContentSize calculateContentSizeForObject(NGLSceneObject* object) override;
};

class NGLLayouterStack : public NInherits<NGLLayouterStack, NGLLayouterBox, NGLLayouterStack_className> {
public:
    void layoutSubObjectsOfObject(NGLSceneObject* object) override;
    NGLContentSize calculateContentSizeForObject(NGLSceneObject* object) override;
};
