// The node of the engine's scene graph: a local transform, a parent and an
// ordered list of sub-objects, two visibility switches, three display
// scales, a bounding box, layout data, optional gesture recognizers and
// the hooks through which render trees prepare and draw the object and
// the render manager hands it input events. Every drawable class derives
// from it.
//
// The graph is edited from any thread through the render manager's
// property transactions: the sub-object list is itself a property (key
// 1), replaced by a whole new copy on every edit, so a frame always sees a
// consistent list. The thread that edits already sees its edit in
// subObjects() and parent(); the render side sees it after the next
// main-thread tick and commit. Prepare, render, layout and event handling
// run on the main thread.
//
// The graph stays a tree: adding an object under itself or under one of
// its own sub-objects, or adding an object that another parent still
// holds, is a contract violation and asserts, on the thread-safe path
// (against the lists as the calling thread sees them) and on the render
// side. Move an object by removing it from its parent first.
//
// Properties (keys 1 to 9; setValueForProp answers false for any other
// key, getValueForProp asserts for keys it does not answer):
//   1 sub-object list (NArray; null ignored)   2 replace the list (NMutableArray, copied when posted)
//   3 visible internal (NNumber bool)          4 visible (NNumber bool)
//   5 transform (NGLTransformValue)            6, 7, 8 content, GUI and font scale (NNumber float)
//   9 bounding box (NGLBBoxValue)
// A null value for keys 3 to 9 resets the property (false, identity, 0,
// zero box). Key 2 is set only and never read back.
//
// Applying a new key-1 list N over the current list K keeps the common
// prefix untouched, removes every other child of K and appends the rest
// of N anew: reordering in the middle re-appends from that point on.
//
// Bounding box: the object's own extent in local coordinates. Adding a
// sub-object grows it by the child's box (unless the object's box does
// not follow its sub-objects); removing one leaves it as it is.
//
// Depth order: sortSubObjects puts the sub-objects farthest from the eye
// first (back to front); children at equal distances keep their order.
#pragma once

#include <atomic>
#include <cstdint>

#include "NArray.h"
#include "NDebug.h"
#include "NGLLayouter.h"
#include "NGLObject.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLTypes.h"
#include "NMutableArray.h"
#include "NTransform.h"

class NGLTouch;
class NGLEvent;
class NGLMultiTouchEvent;
class NGLMouseEvent;
class NGLTabletEvent;
class NGLHiLevelEvent;
class NGLKeyboardEvent;
class NGLGestureRecognizer;
class NGLMultiTouchRecognizer;

N_DECLARE_CLASSNAME(NGLSceneObject);

enum : int32_t {
    NGLSceneObjectSubObjectsPropKey = NGLSubObjectsPropKey,
    NGLSceneObjectReplaceSubObjectsPropKey = 2,
    NGLSceneObjectVisibleInternalPropKey = 3,
    NGLSceneObjectVisiblePropKey = 4,
    NGLSceneObjectTransformPropKey = 5,
    NGLSceneObjectContentScalePropKey = 6,
    NGLSceneObjectGUIScalePropKey = 7,
    NGLSceneObjectFontScalePropKey = 8,
    NGLSceneObjectBoundingBoxPropKey = 9,
    // The first key of a subclass.
    NGLSceneObjectLastPropKey = 9,
};

// Three reserved lengths a subclass keeps around itself.
struct NGLReservedSize {
    int64_t width = 0;
    int64_t height = 0;
    int64_t depth = 0;
};

class NGLSceneObject : public NInherits<NGLSceneObject, NGLObject, NGLSceneObject_className> {
public:
    NGLSceneObject();
    ~NGLSceneObject() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Sub-object list edits apply in posting order.
    bool keepsEveryChangeOfProp(int key) const override;
    // Also copies the manager's content, GUI and font scales (render side, no transaction).
    void setRenderManager(NGLRenderManager* renderManager) override;

    // ------------------------------------------------ the render side
    virtual void setParent(NGLSceneObject* parent);
    virtual NGLContentSize calculateContentSize();
    // Lays out when asked to, then ticks every sub-object. Called by the
    // render manager's main-thread tick, with its mutex held.
    virtual void mainThreadTick();
    // World transform = info's parent transform x local transform; keeps
    // the info's projection. Returns the world transform.
    virtual NTransform prepare(NGLPrepareInfo* info);
    virtual void render(NGLRenderInfo* info);
    virtual NGLBoundingBox boundingBox() const;
    // The box around the eight corners moved by the world transform; an
    // undefined box stays as it is.
    virtual NGLBoundingBox transformedBoundingBoxNonatomic() const;
    virtual void addSubObjectNonatomic(NGLSceneObject* child);
    virtual NSmartPtr<NGLSceneObject> subObjectForRenderingNonatomic(uint64_t index) const;

    // ------------------------------------------------------ visibility
    virtual bool visible() const;
    virtual void setVisible(bool visible);
    virtual void setVisibleNonatomic(bool visible);
    virtual void setVisibleInternalNonatomic(bool visible);
    bool visibleInternal() const;
    void setVisibleInternal(bool visible);
    bool shouldBeDisplayed() const;
    bool shouldBeDisplayedNonatomic() const { return m_visible && m_visibleInternal; }
    bool visibleNonatomic() const { return m_visible; }
    bool visibleInternalNonatomic() const { return m_visibleInternal; }
    // Set by the render tree in each prepare pass.
    bool displayed() const { return m_displayed; }
    void setDisplayed(bool displayed) { m_displayed = displayed; }

    // Stored at once, without a transaction.
    virtual void setUserInteractionsEnabled(bool enabled);
    bool userInteractionsEnabled() const { return m_userInteractionsEnabled; }

    // ---------------------------------------------------------- scales
    virtual void setContentScale(float scale);
    virtual void setContentScaleNonatomic(float scale);
    virtual void setGUIScale(float scale);
    virtual void setGUIScaleNonatomic(float scale);
    virtual void setFontScale(float scale);
    virtual void setFontScaleNonatomic(float scale);
    float contentScale() const;
    float guiScale() const;
    float fontScale() const;
    float contentScaleNonatomic() const { return m_contentScale; }
    float guiScaleNonatomic() const { return m_guiScale; }
    float fontScaleNonatomic() const { return m_fontScale; }
    // The object's setter, then the same for every element of subObjects().
    void setContentScaleForFamily(float scale);
    void setGUIScaleForFamily(float scale);
    void setFontScaleForFamily(float scale);

    // ---------------------------------------------------------- events
    // A plain scene object is never hit itself.
    virtual bool hitWithTouch(NGLTouch* touch) const;
    virtual bool hitWithMouseEvent(NGLMouseEvent* event) const;
    virtual bool hitWithTabletEvent(NGLTabletEvent* event) const;
    virtual bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const;
    // Pass the event to the parent's handler; without a parent the event
    // is marked not handled. A mouse-over-window event also ends the
    // pointer tracking of this object.
    virtual void handleMultiTouchEvent(NGLMultiTouchEvent* event);
    virtual void handleMouseEvent(NGLMouseEvent* event);
    virtual void handleTabletEvent(NGLTabletEvent* event);
    virtual void handleHiLevelEvent(NGLHiLevelEvent* event);
    virtual void handleKeyboardEvent(NGLKeyboardEvent* event);
    virtual void handlePointerTargetLoss();

    // ---------------------------------------------------------- layout
    // Asks the layouter, if any.
    virtual void layoutSubObjects();
    virtual NGLReservedSize reservedSize() const;
    // Any thread: the render manager sets needs layout (or, inside another
    // thread's transaction, when the transaction ends) and schedules a tick.
    void setNeedsLayout();
    // Under the render manager's mutex (the render manager and the tick).
    bool needsLayoutNonatomic() const { return m_needsLayout; }
    void setNeedsLayoutNonatomic(bool needsLayout) { m_needsLayout = needsLayout; }
    NGLContentSize contentSize();
    bool isContentSizeValid() const;
    NGLLayouter* layouter() const { return m_layouter; }
    void setLayouter(NGLLayouter* layouter) { m_layouter = layouter; }
    bool layoutFlag(int index) const { return m_layoutFlags[index]; }
    void setLayoutFlag(int index, bool flag) { m_layoutFlags[index] = flag; }
    // Width, height, depth.
    void setMinimumSize(double width, double height, double depth);
    void setMaximumSize(double width, double height, double depth);
    const double* minimumSize() const { return m_minimumSize; }
    const double* maximumSize() const { return m_maximumSize; }

    // ----------------------------------------------------- depth order
    // The larger squared length of the box's minimum and maximum corners
    // moved by M x local transform.
    virtual float distanceToEye(const NTransform& transform);
    // Render side: farthest first; equal distances keep their order.
    void sortSubObjects(const NTransform& transform);
    bool sortSubObjectsByDepth() const { return m_sortSubObjectsByDepth; }
    void setSortSubObjectsByDepth(bool sort) { m_sortSubObjectsByDepth = sort; }

    // ----------------------------------------- sub-objects, any thread
    void addSubObject(NGLSceneObject* child);
    // Every element must be a scene object.
    void addSubObjectsFromArray(NArray* children);
    void removeSubObject(NGLSceneObject* child);
    void removeAllSubObjects();
    // Posts a copy of the array as key 2: the caller may go on changing its array.
    void replaceSubObjects(NMutableArray* children);
    // The newest pending replacement, else the newest pending or current list.
    NSmartPtr<NArray> subObjects() const;
    // The parent once the pending lists are applied; null when none.
    NSmartPtr<NGLSceneObject> parent() const;
    void removeFromSuperObject();

    // -------------------------------------------- sub-objects, render side
    NGLSceneObject* parentNonatomic() const { return m_parent; }
    NArray* subObjectsNonatomic() const { return m_subObjects; }
    void removeSubObjectNonatomic(NGLSceneObject* child);
    void removeSubObjectsInRangeNonatomic(const NRange& range);
    void removeAllSubObjectsNonatomic();
    // The array (retained, not copied) becomes the list; null does nothing.
    void replaceSubObjectsNonatomic(NMutableArray* children);

    // -------------------------------------------------------- transform
    NTransform transform() const;
    void setTransform(const NTransform& transform);
    void setTransformAnimated(const NTransform& transform, float duration, float delay);
    const NTransform& transformNonatomic() const { return m_transform; }
    const NTransform& worldTransformNonatomic() const { return m_worldTransform; }
    const NTransform& projectionNonatomic() const { return m_projection; }

    // ---------------------------------------------------- bounding box
    void setBoundingBox(const NGLBoundingBox& box);
    void setBoundingBoxNonatomic(const NGLBoundingBox& box) { m_boundingBox = box; }
    const NGLBoundingBox& boundingBoxNonatomic() const { return m_boundingBox; }
    bool boundingBoxFollowsSubObjects() const { return m_boundingBoxFollowsSubObjects; }
    void setBoundingBoxFollowsSubObjects(bool follows) { m_boundingBoxFollowsSubObjects = follows; }

    // ---------------------------------------------- family operations
    // This object first, then subObjects() recursively.
    void setAtomicForFamily(NObject* value, int key);
    void setAtomicAnimatedForFamily(NObject* from, NObject* to, int key, float duration, float delay);
    // The sub-objects first (recursively), this object last; the plain
    // forms walk subObjects(), the Nonatomic forms the render-side list.
    void dropAnimationsForFamily();
    void cancelAnimationsForFamily();
    void stopAnimationsForFamily();
    void dropAnimatingPropForFamily(int key);
    void cancelAnimatingPropForFamily(int key);
    void stopAnimatingPropForFamily(int key);
    void dropAnimationsForFamilyNonatomic();
    void cancelAnimationsForFamilyNonatomic();
    void stopAnimationsForFamilyNonatomic();
    void dropAnimatingPropForFamilyNonatomic(int key);
    void cancelAnimatingPropForFamilyNonatomic(int key);
    void stopAnimatingPropForFamilyNonatomic(int key);

    // ----------------------------------------------------- recognizers
    // Render side. The array is kept in descending priority; equal
    // priorities keep the order they were added in.
    void addMultiTouchRecognizer(NGLMultiTouchRecognizer* recognizer);
    void removeMultiTouchRecognizer(NGLGestureRecognizer* recognizer);
    NArray* recognizers() const { return m_recognizers; }
    static void sortRecognizers(NMutableArray* recognizers);

    // ------------------------------------------------------------ misc
    int32_t tag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }
    bool takesWholeMultiTouchEvents() const { return m_takesWholeMultiTouchEvents; }
    void setTakesWholeMultiTouchEvents(bool whole) { m_takesWholeMultiTouchEvents = whole; }
    bool frustumCullingEnabled() const { return m_frustumCullingEnabled; }
    // Set under the render manager's mutex once a colour-picking
    // identifier is registered under the object: it then leaves the
    // render manager's table as it goes away.
    void setRegisteredForPicking(bool registered) { m_registeredForPicking = registered; }
    void setFrustumCullingEnabled(bool enabled) { m_frustumCullingEnabled = enabled; }

protected:
    // The value of a key through the render manager; asserts when nothing comes back.
    template <class T> NSmartPtr<T> requiredValue(int key) const;
    void invalidateContentSize() { m_contentSizeValid.store(false, std::memory_order_relaxed); }
    // Asserts unless the child may join this object's list, judged by
    // `parentOf` (the thread-safe or the render-side parent).
    template <class ParentOf> void assertMayAdopt(NGLSceneObject* child, ParentOf parentOf) const;

    NTransform m_transform;
    NTransform m_worldTransform;
    NTransform m_projection;
    NGLBoundingBox m_boundingBox{};
    NSmartPtr<NMutableArray> m_subObjects;
    NGLSceneObject* m_parent = nullptr; // not owned
    bool m_visible = true;
    bool m_visibleInternal = true;
    bool m_displayed = false;
    bool m_userInteractionsEnabled = true;
    bool m_boundingBoxFollowsSubObjects = true;
    float m_contentScale = 1;
    float m_guiScale = 1;
    float m_fontScale = 1;

private:
    void applySubObjectList(NArray* list);
    template <class Walk> void forEachSubObject(Walk walk) const;
    template <class Walk> void forEachSubObjectNonatomic(Walk walk) const;

    bool m_needsLayout = false;
    NGLContentSize m_cachedContentSize;
    std::atomic<bool> m_contentSizeValid{false};
    NSmartPtr<NGLLayouter> m_layouter;
    bool m_layoutFlags[3] = {false, false, false};
    double m_minimumSize[3] = {0, 0, 0};
    double m_maximumSize[3] = {0, 0, 0};
    int32_t m_tag = -1;
    bool m_takesWholeMultiTouchEvents = false;
    bool m_sortSubObjectsByDepth = false;
    NSmartPtr<NMutableArray> m_recognizers;
    bool m_frustumCullingEnabled = true;
    bool m_registeredForPicking = false;
};

// The message of a thread-safe getter that got nothing back.
#define NGL_NO_PROP_MESSAGE                                                                                          \
    "NGLRenderManager fatal error: no prop found by request, may be you forgot to add it to getValueForProp method " \
    "of your class"

template <class T> NSmartPtr<T> NGLSceneObject::requiredValue(int key) const
{
    NSmartPtr<T> value = m_renderManager->getAtomicValueFromObject<T>(this, key);
    NAssert(value != nullptr, NGL_NO_PROP_MESSAGE);
    return value;
}
