/*
 * Keeps a tree of scene objects that can be edited from outside the render side while that side
 * works on plain members. Public setters for shared state post values to the render manager's
 * transactions, and setValueForProp applies them by key; the matching getters ask the manager for
 * the calling thread's view. The Nonatomic methods work on the members directly. A sub-object's
 * m_parent and its entry in m_subObjects belong together, so the adding, removing and replacing
 * paths change both. Layout starts from mainThreadTick, while prepare and the depth sort run on
 * the render side.
 */
#include "NGLSceneObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NDebug.h"
#include "NGLEvent.h"
#include "NGLGestureRecognizer.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLSceneObject);

namespace {

// Null reads as false; any other value has to be an NNumber, as the cast result is used directly.
bool boolOf(NObject* value) { return value ? NQueryClass<NNumber>(value)->boolValue() : false; }

// Null and a value that is not a number both read as 0.
float floatOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : 0.0f;
}

// Children of a list, cast; a list of anything else is a programming error.
NGLSceneObject* childAt(NArray* list, uint64_t index)
{
    // The returned pointer is not an owning one, so it is good only as long as the list or another
    // holder keeps the child.
    NGLSceneObject* child = NQueryClass<NGLSceneObject>(list->objectAtIndexNR(index));
    NAssert(child != nullptr, "NGLSceneObject: a sub-object list holds an object that is not a scene object");
    return child;
}

// A sub-object edit made while a replacement of the object's list is still
// pending edits that replacement: it is posted again, edited, after the
// first, so that the commit applies both in posting order. An edit of the
// committed list would otherwise follow the replacement and undo it. False
// when no replacement is pending. Called under the render manager's mutex.
template <class Edit> bool editPendingReplacement(NGLRenderManager* manager, NGLSceneObject* object, Edit edit)
{
    NSmartPtr<NArray> pending = manager->valueFromTransaction<NArray>(object, NGLSceneObjectReplaceSubObjectsPropKey);
    if (!pending)
        return false;
    // The edit goes into a copy, because subObjects may have handed the pending array to a caller
    // who is still walking it.
    NSmartPtr<NMutableArray> list = NMutableArray::mutableArrayWithArray(pending);
    edit(list.get());
    manager->addToTransaction(object, list, NGLSceneObjectReplaceSubObjectsPropKey);
    return true;
}

// Stable bubble passes that move an element before its predecessor when
// `before(later, earlier)` holds: equal elements keep their order. Each
// pass ends where the previous one last exchanged.
template <class Before> void bubbleSort(NMutableArray* array, Before before)
{
    // With higher numbers first, 1 3 2 becomes 3 1 2 and then 3 2 1 in the first pass. The last
    // exchange was at index 2, so the second pass compares only the first two, exchanges nothing
    // and ends the loop.
    uint64_t end = array->count();
    while (end > 1) {
        uint64_t lastExchange = 0;
        for (uint64_t i = 1; i < end; ++i) {
            if (before(array->objectAtIndexNR(i), array->objectAtIndexNR(i - 1))) {
                array->exchangeObjectsWithIndexes(i - 1, i);
                lastExchange = i;
            }
        }
        // Elements from the last exchange onwards are in their final places. A pass without an
        // exchange sets this to 0, which stops the loop.
        end = lastExchange;
    }
}

} // namespace

NGLSceneObject::NGLSceneObject() : m_subObjects(NMutableArray::mutableArray()) { m_boundingBox.zero(); }

NGLSceneObject::~NGLSceneObject()
{
    // Nothing may find this object by colour any more.
    if (m_registeredForPicking && m_renderManager)
        m_renderManager->forgetLookupObject(this);
    // Sub-objects held elsewhere outlive this object, so their parent link is cleared before it
    // could lead to a destroyed parent.
    for (uint64_t i = 0; i < m_subObjects->count(); ++i)
        childAt(m_subObjects, i)->setParent(nullptr);
    if (m_recognizers) {
        // Recognizers can outlive this object as well. One that has been given another target
        // since it was added keeps that target.
        for (uint64_t i = 0; i < m_recognizers->count(); ++i)
            if (auto* recognizer = NQueryClass<NGLGestureRecognizer>(m_recognizers->objectAtIndexNR(i)))
                if (recognizer->targetObject() == this)
                    recognizer->setTargetObject(nullptr);
    }
}

// ------------------------------------------------------------- properties

bool NGLSceneObject::setValueForProp(NObject* value, int key)
{
    // True means that the key is known here, even when a list value has the wrong class and
    // nothing changes. False lets a derived class or the caller see that the key was not taken.
    switch (key) {
    case NGLSceneObjectSubObjectsPropKey:
        if (NArray* list = NQueryClass<NArray>(value))
            applySubObjectList(list);
        return true;
    // This key makes the posted array the object's own list, so it takes only a mutable array; the
    // key above merges a list into the existing array instead.
    case NGLSceneObjectReplaceSubObjectsPropKey:
        if (NMutableArray* list = NQueryClass<NMutableArray>(value))
            replaceSubObjectsNonatomic(list);
        return true;
    case NGLSceneObjectVisibleInternalPropKey:
        setVisibleInternalNonatomic(boolOf(value));
        return true;
    case NGLSceneObjectVisiblePropKey:
        setVisibleNonatomic(boolOf(value));
        return true;
    case NGLSceneObjectTransformPropKey: {
        NGLTransformValue* transform = NQueryClass<NGLTransformValue>(value);
        // A null value, or one of another class, resets the transform to the identity.
        m_transform = transform ? transform->value() : NTransform();
        return true;
    }
    case NGLSceneObjectContentScalePropKey:
        setContentScaleNonatomic(floatOf(value));
        return true;
    case NGLSceneObjectGUIScalePropKey:
        setGUIScaleNonatomic(floatOf(value));
        return true;
    case NGLSceneObjectFontScalePropKey:
        setFontScaleNonatomic(floatOf(value));
        return true;
    case NGLSceneObjectBoundingBoxPropKey: {
        NGLBBoxValue* box = NQueryClass<NGLBBoxValue>(value);
        if (box)
            m_boundingBox = box->value();
        else
            m_boundingBox.zero();
        return true;
    }
    default:
        return false;
    }
}

// The list keys ask for more than the latest value, because list changes build on one another.
// editPendingReplacement counts on this when it posts an edited replacement behind the first one.
bool NGLSceneObject::keepsEveryChangeOfProp(int key) const
{
    return key == NGLSceneObjectSubObjectsPropKey || key == NGLSceneObjectReplaceSubObjectsPropKey
        || NGLObject::keepsEveryChangeOfProp(key);
}

// The replacement key has no case here, so asking for it ends in the assertion. Its pending value
// is looked up in the transaction, as subObjects does.
NSmartPtr<NObject> NGLSceneObject::getValueForProp(int key) const
{
    switch (key) {
    case NGLSceneObjectSubObjectsPropKey:
        return m_subObjects;
    case NGLSceneObjectVisibleInternalPropKey:
        return NNumber::numberWithBool(m_visibleInternal);
    case NGLSceneObjectVisiblePropKey:
        return NNumber::numberWithBool(m_visible);
    case NGLSceneObjectTransformPropKey:
        return NGLTransformValue::transformValue(m_transform);
    case NGLSceneObjectContentScalePropKey:
        return NNumber::numberWithFloat(m_contentScale);
    case NGLSceneObjectGUIScalePropKey:
        return NNumber::numberWithFloat(m_guiScale);
    case NGLSceneObjectFontScalePropKey:
        return NNumber::numberWithFloat(m_fontScale);
    case NGLSceneObjectBoundingBoxPropKey:
        return NGLBBoxValue::bBoxValue(m_boundingBox);
    default:
        NAssert(false, "NGLSceneObject fatal error: prop requested that is not in getValueForProp.");
        return nullptr;
    }
}

void NGLSceneObject::setRenderManager(NGLRenderManager* renderManager)
{
    NGLObject::setRenderManager(renderManager);
    if (!renderManager)
        return;
    // The scales are written straight into the members, so an object starts with the manager's
    // current scales without a transaction. Passing a null manager leaves the last scales in
    // place.
    m_contentScale = renderManager->contentScale();
    m_fontScale = renderManager->fontScale();
    m_guiScale = renderManager->guiScale();
}

// --------------------------------------------------------- the render side

void NGLSceneObject::setParent(NGLSceneObject* parent) { m_parent = parent; }

NGLContentSize NGLSceneObject::calculateContentSize()
{
    if (m_layouter)
        return m_layouter->calculateContentSizeForObject(this);
    // boundingBox() is virtual, so a derived class supplies its own measure here; NGLPolyObject
    // answers with its model's box.
    NGLBoundingBox box = boundingBox();
    const double extents[3] = {box.width, box.height, box.depth};
    double sizes[3];
    // A positive maximum takes the place of the measured extent, whichever is larger: extent 30
    // with maximum 50 gives 50, and with maximum 0 gives 30. The minimum is not applied here but
    // travels in the min fields, where a layouter can use it.
    for (int i = 0; i < 3; ++i)
        sizes[i] = m_maximumSize[i] > 0 ? m_maximumSize[i] : extents[i];
    NGLContentSize size;
    size.width = sizes[0];
    size.height = sizes[1];
    size.depth = sizes[2];
    size.minWidth = m_minimumSize[0];
    size.minHeight = m_minimumSize[1];
    size.minDepth = m_minimumSize[2];
    for (int i = 0; i < 3; ++i)
        size.flags[i] = m_layoutFlags[i];
    return size;
}

void NGLSceneObject::mainThreadTick()
{
    if (m_needsLayout) {
        // The flag is cleared before the layout runs, so that a flag raised again during the
        // layout survives until the next tick.
        m_needsLayout = false;
        layoutSubObjects();
    }
    // Sub-objects tick after their parent's layout, so a child that this layout flags can still be
    // laid out in the same tick.
    forEachSubObject([](NGLSceneObject* child) { child->mainThreadTick(); });
}

// The parent has to be prepared first, because its world transform arrives in info. The result is
// this object's world transform, which the sub-objects need as their parentTransform. The base
// does not go down to them itself; the stored projection serves the later render.
NTransform NGLSceneObject::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform * m_transform;
    m_projection = info->projection;
    return m_worldTransform;
}

void NGLSceneObject::render(NGLRenderInfo*) {}

NGLBoundingBox NGLSceneObject::boundingBox() const { return m_boundingBox; }

NGLBoundingBox NGLSceneObject::transformedBoundingBoxNonatomic() const
{
    // The render side's own box: no lock, no table scan.
    NGLBoundingBox box = m_boundingBox;
    // The world transform is the one that the last prepare stored. An undefined box has nothing to
    // transform and is returned as it is.
    if (!box.undefined())
        box.applyTransform(m_worldTransform);
    return box;
}

// Checks the two rules of the tree: no cycles and one parent at a time. parentOf chooses the view,
// m_parent for the render side or parent() for the calling thread. If A holds B, adding A to B
// walks up from B, meets A and asserts. A child that already belongs to this object passes, so
// callers deal with that case themselves.
template <class ParentOf> void NGLSceneObject::assertMayAdopt(NGLSceneObject* child, ParentOf parentOf) const
{
    NParameterAssert(child != nullptr);
    for (NSmartPtr<NGLSceneObject> ancestor(const_cast<NGLSceneObject*>(this)); ancestor;
         ancestor = parentOf(ancestor.get()))
        NAssert(ancestor.get() != child,
                "NGLSceneObject: an object cannot become a sub-object of itself or of one of its sub-objects");
    NSmartPtr<NGLSceneObject> current = parentOf(child);
    NAssert(!current || current.get() == this,
            "NGLSceneObject: the object is already a sub-object of another parent; remove it from there first");
}

void NGLSceneObject::addSubObjectNonatomic(NGLSceneObject* child)
{
    assertMayAdopt(child, [](NGLSceneObject* object) { return NSmartPtr<NGLSceneObject>(object->m_parent); });
    // Already here: the list keeps its one entry.
    if (child->m_parent == this && m_subObjects->containsObject(child))
        return;
    child->setParent(this);
    m_subObjects->addObject(child);
    if (m_boundingBoxFollowsSubObjects)
        m_boundingBox.addBoundingBox(child->boundingBoxNonatomic());
}

// The index must be within the list. The result holds its own reference, so the child stays alive
// for the caller even if it leaves the list meanwhile.
NSmartPtr<NGLSceneObject> NGLSceneObject::subObjectForRenderingNonatomic(uint64_t index) const
{
    return NSmartPtr<NGLSceneObject>(childAt(m_subObjects, index));
}

void NGLSceneObject::applySubObjectList(NArray* list)
{
    NSmartPtr<NArray> keep(list); // the list may be this object's own array
    // One walk over both lists: a current sub-object stays when it is the
    // list's next element and leaves otherwise; once the list is used up
    // the rest leave, and once the current ones are used up the rest of the
    // list joins. The array is compacted once, so replacing thousands of
    // sub-objects costs linear time rather than one shift per removal.
    const uint64_t oldCount = m_subObjects->count();
    const uint64_t newCount = list->count();
    std::vector<NSmartPtr<NGLSceneObject>> staying;
    // These references keep the leaving children alive while the array below overwrites and drops
    // its entries.
    std::vector<NSmartPtr<NGLSceneObject>> leaving;
    uint64_t i = 0;
    // With A B C D here and A C E in the list, A and C stay, B and D leave and E joins. With A B
    // here and B A in the list, A leaves, B stays, and A joins again behind it, so a new order is
    // reached as well.
    for (uint64_t k = 0; k < oldCount; ++k) {
        NGLSceneObject* child = childAt(m_subObjects, k);
        if (i < newCount && child == list->objectAtIndexNR(i)) {
            staying.emplace_back(child);
            ++i;
        } else {
            leaving.emplace_back(child);
        }
    }
    if (!leaving.empty()) {
        // A leaving child must lose its parent, or assertMayAdopt would refuse it to another
        // parent.
        for (const NSmartPtr<NGLSceneObject>& child : leaving)
            child->setParent(nullptr);
        // Removing leaves the box as it is: a parent's box only grows.
        for (uint64_t w = 0; w < staying.size(); ++w)
            if (m_subObjects->objectAtIndexNR(w) != staying[w].get())
                m_subObjects->replaceObjectAtIndexWithObject(w, staying[w].get());
        // The staying children now fill the front, so the rest is cut off in one go: with 2 of 4
        // staying, entries 2 and 3 go.
        m_subObjects->removeObjectsInRange(NMakeRange(staying.size(), oldCount - staying.size()));
        leaving.clear();
    }
    // i stopped at the first list element that no current child matched. Newcomers go through
    // addSubObjectNonatomic, so they are checked, get their parent and can enlarge the box.
    for (uint64_t j = i; j < newCount; ++j)
        addSubObjectNonatomic(childAt(list, j));
}

void NGLSceneObject::removeSubObjectNonatomic(NGLSceneObject* child)
{
    uint64_t index = m_subObjects->indexOfObject(child);
    if (index == NIndexNotFound)
        return;
    // The parent link is cleared while the list still holds the child, because the removal may
    // release the last reference to it.
    child->setParent(nullptr);
    // Removing leaves the box as it is: a parent's box only grows.
    m_subObjects->removeObjectAtIndex(index);
}

void NGLSceneObject::removeSubObjectsInRangeNonatomic(const NRange& range)
{
    // The range must lie within the list. The links are cleared first, while the indexes still
    // name the children that are about to leave.
    for (uint64_t i = range.location; i < range.location + range.length; ++i)
        childAt(m_subObjects, i)->setParent(nullptr);
    m_subObjects->removeObjectsInRange(range);
}

void NGLSceneObject::removeAllSubObjectsNonatomic()
{
    // The links have to be cleared before the array is emptied, since afterwards the children can
    // no longer be reached from here.
    for (uint64_t i = 0; i < m_subObjects->count(); ++i)
        childAt(m_subObjects, i)->setParent(nullptr);
    m_subObjects->removeAllObjects();
}

void NGLSceneObject::replaceSubObjectsNonatomic(NMutableArray* children)
{
    // A null array changes nothing, while an empty one removes all sub-objects.
    if (!children)
        return;
    NSmartPtr<NMutableArray> keep(children);
    // The old links are cleared before the new ones are set, so that a child in both lists ends up
    // with this parent. In the opposite order it would stay in the list without one.
    for (uint64_t i = 0; i < m_subObjects->count(); ++i)
        childAt(m_subObjects, i)->setParent(nullptr);
    for (uint64_t i = 0; i < children->count(); ++i) {
        NGLSceneObject* child = childAt(children, i);
        assertMayAdopt(child, [](NGLSceneObject* object) { return NSmartPtr<NGLSceneObject>(object->m_parent); });
        child->setParent(this);
    }
    m_subObjects = children;
}

// -------------------------------------------------------------- visibility

bool NGLSceneObject::visible() const { return requiredValue<NNumber>(NGLSceneObjectVisiblePropKey)->boolValue(); }

void NGLSceneObject::setVisible(bool visible)
{
    // Visibility counts in layout: a queue gives an invisible item no room, so a size measured
    // before the change cannot be reused.
    invalidateContentSize();
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(visible), NGLSceneObjectVisiblePropKey);
}

void NGLSceneObject::setVisibleNonatomic(bool visible) { m_visible = visible; }

void NGLSceneObject::setVisibleInternalNonatomic(bool visible) { m_visibleInternal = visible; }

bool NGLSceneObject::visibleInternal() const
{
    return requiredValue<NNumber>(NGLSceneObjectVisibleInternalPropKey)->boolValue();
}

void NGLSceneObject::setVisibleInternal(bool visible)
{
    invalidateContentSize();
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(visible), NGLSceneObjectVisibleInternalPropKey);
}

// Both switches have to be on, so turning one on does not show an object that the other still
// hides.
bool NGLSceneObject::shouldBeDisplayed() const { return visible() && visibleInternal(); }

void NGLSceneObject::setUserInteractionsEnabled(bool enabled) { m_userInteractionsEnabled = enabled; }

// ------------------------------------------------------------------ scales

void NGLSceneObject::setContentScale(float scale)
{
    invalidateContentSize();
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(scale), NGLSceneObjectContentScalePropKey);
}
void NGLSceneObject::setContentScaleNonatomic(float scale) { m_contentScale = scale; }
void NGLSceneObject::setGUIScale(float scale)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(scale), NGLSceneObjectGUIScalePropKey);
}
void NGLSceneObject::setGUIScaleNonatomic(float scale) { m_guiScale = scale; }
void NGLSceneObject::setFontScale(float scale)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(scale), NGLSceneObjectFontScalePropKey);
}
void NGLSceneObject::setFontScaleNonatomic(float scale) { m_fontScale = scale; }

float NGLSceneObject::contentScale() const
{
    return requiredValue<NNumber>(NGLSceneObjectContentScalePropKey)->floatValue();
}
float NGLSceneObject::guiScale() const { return requiredValue<NNumber>(NGLSceneObjectGUIScalePropKey)->floatValue(); }
float NGLSceneObject::fontScale() const { return requiredValue<NNumber>(NGLSceneObjectFontScalePropKey)->floatValue(); }

void NGLSceneObject::setContentScaleForFamily(float scale)
{
    // Each object in the family gets its own posted change. The walk follows the lists as the
    // calling thread sees them, so a sub-object added in a pending change is reached too.
    setContentScale(scale);
    forEachSubObject([scale](NGLSceneObject* child) { child->setContentScaleForFamily(scale); });
}
void NGLSceneObject::setGUIScaleForFamily(float scale)
{
    setGUIScale(scale);
    forEachSubObject([scale](NGLSceneObject* child) { child->setGUIScaleForFamily(scale); });
}
void NGLSceneObject::setFontScaleForFamily(float scale)
{
    setFontScale(scale);
    forEachSubObject([scale](NGLSceneObject* child) { child->setFontScaleForFamily(scale); });
}

// ------------------------------------------------------------------ events

bool NGLSceneObject::hitWithTouch(NGLTouch*) const { return false; }
// The base has no surface of its own to hit; a class that wants pointer input has to override the
// matching test.
bool NGLSceneObject::hitWithMouseEvent(NGLMouseEvent*) const { return false; }
bool NGLSceneObject::hitWithTabletEvent(NGLTabletEvent*) const { return false; }
bool NGLSceneObject::hitWithHiLevelEvent(NGLHiLevelEvent*) const { return false; }

// The base consumes nothing. The event climbs from parent to parent until an override stops
// passing it on, and an object without a parent marks it as not handled. The mouse, tablet and
// high-level handlers below climb in the same way.
void NGLSceneObject::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    if (NSmartPtr<NGLSceneObject> up = parent())
        up->handleMultiTouchEvent(event);
    else
        event->setNotHandled(true);
}

void NGLSceneObject::handleMouseEvent(NGLMouseEvent* event)
{
    if (NSmartPtr<NGLSceneObject> up = parent())
        up->handleMouseEvent(event);
    else
        event->setNotHandled(true);
}

void NGLSceneObject::handleTabletEvent(NGLTabletEvent* event)
{
    if (NSmartPtr<NGLSceneObject> up = parent())
        up->handleTabletEvent(event);
    else
        event->setNotHandled(true);
}

// The check after the climb runs in each object that the event passes through with this base
// version, so tracking also ends when the tracked object is an ancestor of the one that first got
// the event. An override that does not call the base leaves the tracking alone.
void NGLSceneObject::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (NSmartPtr<NGLSceneObject> up = parent())
        up->handleHiLevelEvent(event);
    else
        event->setNotHandled(true);
    // The pointer left or entered the window: tracking ends, handled or not.
    if (NQueryClass<NGLMouseOverWindowEvent>(event) && m_renderManager
        && m_renderManager->pointerTrackingObject() == this)
        m_renderManager->trackPointerForObject(nullptr);
}

void NGLSceneObject::handleKeyboardEvent(NGLKeyboardEvent*) {}

void NGLSceneObject::handlePointerTargetLoss() {}

// ------------------------------------------------------------------ layout

void NGLSceneObject::layoutSubObjects()
{
    // Without a layouter the sub-objects stay where they are.
    if (m_layouter)
        m_layouter->layoutSubObjectsOfObject(this);
}

NGLReservedSize NGLSceneObject::reservedSize() const { return NGLReservedSize(); }

void NGLSceneObject::setNeedsLayout() { m_renderManager->setNeedsLayoutAtomic(this); }

NGLContentSize NGLSceneObject::contentSize()
{
    // The test covers the whole subtree, so a change deep down makes each ancestor measure again,
    // even though the ancestor's own flag may still be set.
    if (isContentSizeValid())
        return m_cachedContentSize;
    m_cachedContentSize = calculateContentSize();
    m_contentSizeValid.store(true, std::memory_order_relaxed);
    return m_cachedContentSize;
}

bool NGLSceneObject::isContentSizeValid() const
{
    if (!m_contentSizeValid.load(std::memory_order_relaxed))
        return false;
    bool valid = true;
    // Once one child is out of date, && keeps the remaining children from searching their own
    // subtrees, although the walk still visits them.
    forEachSubObject([&valid](NGLSceneObject* child) { valid = valid && child->isContentSizeValid(); });
    return valid;
}

void NGLSceneObject::setMinimumSize(double width, double height, double depth)
{
    m_minimumSize[0] = width;
    m_minimumSize[1] = height;
    m_minimumSize[2] = depth;
}

// A maximum of 0 or less sets no limit, since calculateContentSize uses only positive ones.
void NGLSceneObject::setMaximumSize(double width, double height, double depth)
{
    m_maximumSize[0] = width;
    m_maximumSize[1] = height;
    m_maximumSize[2] = depth;
}

// ------------------------------------------------------------- depth order

float NGLSceneObject::distanceToEye(const NTransform& transform)
{
    // (M x local) c as M (local c): two corners need four matrix-vector
    // products instead of a matrix product and two more.
    const NGLBoundingBox& box = m_boundingBox;
    // Two opposite corners stand for the whole box. The fourth component of 1 makes the
    // translation part of the transforms count.
    NVector low(float(box.x), float(box.y), float(box.z), 1.0f);
    NVector high(float(box.x + box.width), float(box.y + box.height), float(box.z + box.depth), 1.0f);
    // The local transform has to come first and the caller's second. The lengths below are then
    // taken from the origin of the space that the caller's transform leads to.
    m_transform.transform(low);
    m_transform.transform(high);
    transform.transform(low);
    transform.transform(high);
    // The squared length keeps the order and saves the root: (3, 4, 0) gives 25 and (0, 0, 6)
    // gives 36. The result is therefore meant for comparing and is not a distance in scene units.
    float lowLength = low.x * low.x + low.y * low.y + low.z * low.z;
    float highLength = high.x * high.x + high.y * high.y + high.z * high.z;
    return std::max(lowLength, highLength);
}

// Puts the farthest sub-object first and the nearest last; equal distances keep their order.
// m_subObjects itself is rearranged, so an index taken before the call may name another child
// afterwards.
void NGLSceneObject::sortSubObjects(const NTransform& transform)
{
    uint64_t count = m_subObjects->count();
    if (count < 2)
        return;
    struct Keyed {
        float distance;
        uint64_t from;
    };
    // Marks a position that has its final element. It cannot be mistaken for an index, as no list
    // is that long.
    constexpr uint64_t kPlaced = ~uint64_t(0);
    // Reused from frame to frame: the sort runs on the render side only.
    static thread_local std::vector<Keyed> keyed;
    // A vector keeps its memory when it is resized, so a frame with no more children than an
    // earlier one allocates nothing here.
    keyed.resize(count);
    NObject* const* objects = m_subObjects->objects();
    bool sorted = true;
    // Children lie anywhere in memory: asking for the next ones early hides
    // most of the wait for their transform and box.
    constexpr uint64_t kAhead = 8;
    // Prefetching is only a hint to the processor and has no effect on the result.
    auto prefetch = [](const NObject* object) {
        const char* bytes = reinterpret_cast<const char*>(static_cast<const NGLSceneObject*>(object));
        for (size_t line = 0; line < sizeof(NGLSceneObject); line += 64)
            __builtin_prefetch(bytes + line);
    };
    // The loop below asks for the child eight places ahead, so the first eight have to be
    // requested here. With 20 children, child 0 requests child 8, child 11 requests child 19, and
    // the later ones request nothing.
    for (uint64_t i = 0; i < std::min(count, kAhead); ++i)
        prefetch(objects[i]);
    for (uint64_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetch(objects[i + kAhead]);
        // Every element was checked to be a scene object when it joined.
        auto* child = static_cast<NGLSceneObject*>(objects[i]);
        keyed[i] = {child->distanceToEye(transform), uint64_t(i)};
        // Comparing neighbours is enough: when no child is farther away than the one before it,
        // the whole list is in order.
        if (i > 0 && keyed[i].distance > keyed[i - 1].distance)
            sorted = false;
    }
    // Frames of a still scene find the order already right.
    if (sorted)
        return;
    // Stability keeps children at equal distances from changing places from one frame to the next.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.distance > b.distance; });
    // Position i takes the element at keyed[i].from. The permutation is
    // applied cycle by cycle with exchanges, which move the pointers
    // without touching reference counts.
    for (uint64_t start = 0; start < count; ++start) {
        // A position that is already right, or was settled by an earlier cycle, is skipped; the
        // mark in a settled one is not an index and must not be followed.
        if (keyed[start].from == start || keyed[start].from == kPlaced)
            continue;
        // Distances 1 5 3 sort to 5 3 1, so the from values are 1 2 0. Starting at 0, exchanging 0
        // and 1 gives 5 1 3, and exchanging 1 and 2 gives 5 3 1. Position 2 then names the start,
        // which closes the cycle.
        uint64_t at = start;
        while (keyed[at].from != start) {
            uint64_t from = keyed[at].from;
            // The exchange settles position at and moves the displaced element to position from,
            // which the next step settles in turn.
            m_subObjects->exchangeObjectsWithIndexes(at, from);
            keyed[at].from = kPlaced;
            at = from;
        }
        // The last position of a cycle got its element from the final exchange and only needs its
        // mark.
        keyed[at].from = kPlaced;
    }
}

// ------------------------------------------------- sub-objects, any thread

void NGLSceneObject::addSubObject(NGLSceneObject* child)
{
    NParameterAssert(child != nullptr);
    // The lock is held from the check to the post, so that no other holder of this mutex can
    // change the child's parent in between.
    NMutexLocker lock(m_renderManager->mutex());
    assertMayAdopt(child, [](NGLSceneObject* object) { return object->parent(); });
    // Already here (as the calling thread sees the lists): it keeps its one
    // entry and its place.
    if (child->parent().get() == this)
        return;
    invalidateContentSize();
    // Without a pending replacement the manager edits the ordinary list.
    if (!editPendingReplacement(m_renderManager, this, [child](NMutableArray* list) { list->addObject(child); }))
        m_renderManager->addSubObjectAtomic(this, child);
}

void NGLSceneObject::addSubObjectsFromArray(NArray* children)
{
    NParameterAssert(children != nullptr);
    NMutexLocker lock(m_renderManager->mutex());
    // Collects each child of the array, including those already here, so that the duplicate check
    // below covers them all.
    std::vector<NObject*> seen;
    seen.reserve(children->count());
    NSmartPtr<NMutableArray> newcomers;
    for (uint64_t i = 0; i < children->count(); ++i) {
        NGLSceneObject* child = childAt(children, i);
        assertMayAdopt(child, [](NGLSceneObject* object) { return object->parent(); });
        seen.push_back(child);
        // Objects already here keep their one entry and their place; the
        // array is copied without them only when there are any.
        if (child->parent().get() == this) {
            // With A B C given and B already here, the copy is started at B with A in it, and C is
            // added on the next step, which leaves A C.
            if (!newcomers) {
                newcomers = NMutableArray::mutableArray();
                for (uint64_t j = 0; j < i; ++j)
                    newcomers->addObject(children->objectAtIndexNR(j));
            }
        } else if (newcomers) {
            newcomers->addObject(child);
        }
    }
    // The same object twice in the array would join the list twice.
    std::sort(seen.begin(), seen.end());
    // After sorting by address equal pointers are neighbours, so one pass finds a duplicate
    // without comparing each pair.
    NAssert(std::adjacent_find(seen.begin(), seen.end()) == seen.end(),
            "NGLSceneObject: the object is already a sub-object of another parent; remove it from there first");
    // A null newcomers means that nobody was here already, and the caller's array is used as it
    // is. An empty one means that all of them were, so nothing is posted and the cached size
    // stays.
    if (newcomers) {
        if (newcomers->count() == 0)
            return;
        // newcomers holds the array until the end of the method, so the plain pointer stays good
        // for the post below.
        children = newcomers;
    }
    invalidateContentSize();
    if (!editPendingReplacement(m_renderManager, this,
                                [children](NMutableArray* list) { list->addObjectsFromArray(children); }))
        m_renderManager->addSubObjectsFromArrayAtomic(this, children);
}

void NGLSceneObject::removeSubObject(NGLSceneObject* child)
{
    NParameterAssert(child != nullptr);
    NMutexLocker lock(m_renderManager->mutex());
    if (!editPendingReplacement(m_renderManager, this, [child](NMutableArray* list) { list->removeObject(child); }))
        m_renderManager->removeSubObjectAtomic(this, child);
}

void NGLSceneObject::removeAllSubObjects()
{
    NMutexLocker lock(m_renderManager->mutex());
    // With a replacement pending, an empty list is posted behind it, so the children that it named
    // do not come back.
    if (!editPendingReplacement(m_renderManager, this, [](NMutableArray* list) { list->removeAllObjects(); }))
        m_renderManager->removeAllSubObjectsAtomic(this);
}

void NGLSceneObject::replaceSubObjects(NMutableArray* children)
{
    // A copy: the render side adopts the posted array as its own list, and
    // the caller's array may change after the post.
    NSmartPtr<NMutableArray> copy = children ? NMutableArray::mutableArrayWithArray(children) : nullptr;
    // A null array is posted as null, and setValueForProp then leaves the list as it is; an empty
    // array is the way to remove all sub-objects.
    m_renderManager->addToTransaction(this, copy, NGLSceneObjectReplaceSubObjectsPropKey);
}

NSmartPtr<NArray> NGLSceneObject::subObjects() const
{
    // A pending replacement takes precedence, as it decides what the list will be once the changes
    // are committed.
    if (NSmartPtr<NArray> replacement =
            m_renderManager->valueFromTransaction<NArray>(this, NGLSceneObjectReplaceSubObjectsPropKey))
        return replacement;
    NSmartPtr<NArray> list = m_renderManager->getAtomicValueFromObject<NArray>(this, NGLSceneObjectSubObjectsPropKey);
    // Callers such as forEachSubObject walk the result without a null check, so an empty array
    // stands in for a missing list.
    return list ? list : NSmartPtr<NArray>(NNew<NArray>());
}

NSmartPtr<NGLSceneObject> NGLSceneObject::parent() const
{
    return m_renderManager->parentFromTransaction(const_cast<NGLSceneObject*>(this));
}

void NGLSceneObject::removeFromSuperObject()
{
    // The smart pointer keeps the parent alive during the removal. An object without a parent is
    // left alone.
    if (NSmartPtr<NGLSceneObject> up = parent())
        up->removeSubObject(this);
}

template <class Walk> void NGLSceneObject::forEachSubObject(Walk walk) const
{
    // Takes the list as the calling thread sees it and holds it for the whole walk.
    NSmartPtr<NArray> list = subObjects();
    for (uint64_t i = 0; i < list->count(); ++i)
        walk(childAt(list, i));
}

template <class Walk> void NGLSceneObject::forEachSubObjectNonatomic(Walk walk) const
{
    // Holding the array keeps it alive if the walk makes replaceSubObjectsNonatomic swap
    // m_subObjects. It is not a copy, though: edits made in place show up during the walk.
    NSmartPtr<NArray> list(m_subObjects.get());
    for (uint64_t i = 0; i < list->count(); ++i)
        walk(childAt(list, i));
}

// --------------------------------------------------------------- transform

NTransform NGLSceneObject::transform() const
{
    return requiredValue<NGLTransformValue>(NGLSceneObjectTransformPropKey)->value();
}

void NGLSceneObject::setTransform(const NTransform& transform)
{
    m_renderManager->addToTransaction(this, NGLTransformValue::transformValue(transform),
                                      NGLSceneObjectTransformPropKey);
}

void NGLSceneObject::setTransformAnimated(const NTransform& transform, float duration, float delay)
{
    m_renderManager->addToTransaction(this, nullptr, NGLTransformValue::transformValue(transform),
                                      NGLSceneObjectTransformPropKey, duration, delay, true, false);
}

void NGLSceneObject::setBoundingBox(const NGLBoundingBox& box)
{
    m_renderManager->addToTransaction(this, NGLBBoxValue::bBoxValue(box), NGLSceneObjectBoundingBoxPropKey);
}

// ------------------------------------------------------- family operations

void NGLSceneObject::setAtomicForFamily(NObject* value, int key)
{
    // The same value object is posted for each member of the family, so it must not be changed
    // afterwards, and the key has to mean the same thing to all of them.
    m_renderManager->addToTransaction(this, value, key);
    forEachSubObject([value, key](NGLSceneObject* child) { child->setAtomicForFamily(value, key); });
}

void NGLSceneObject::setAtomicAnimatedForFamily(NObject* from, NObject* to, int key, float duration, float delay)
{
    // The whole family shares the end values, duration and delay; the start is not staggered by
    // depth.
    m_renderManager->addToTransaction(this, from, to, key, duration, delay, false, false);
    forEachSubObject([=](NGLSceneObject* child) { child->setAtomicAnimatedForFamily(from, to, key, duration, delay); });
}

// Defines a recursive operation: the walk calls the same family method on the sub-objects, and
// this object's own operation runs last. The walk argument decides which view of the tree is
// followed.
#define N_FAMILY_OPERATION(name, walk, call)                \
    void NGLSceneObject::name()                             \
    {                                                       \
        walk([](NGLSceneObject* child) { child->name(); }); \
        call();                                             \
    }
// The same pattern for operations on a single property, with the key handed down unchanged.
#define N_FAMILY_KEY_OPERATION(name, walk, call)                  \
    void NGLSceneObject::name(int key)                            \
    {                                                             \
        walk([key](NGLSceneObject* child) { child->name(key); }); \
        call(key);                                                \
    }

// The walk and the operation have to match: plain names follow the calling thread's lists, and
// Nonatomic names follow m_subObjects and call the Nonatomic operation.
N_FAMILY_OPERATION(dropAnimationsForFamily, forEachSubObject, dropAnimations)
N_FAMILY_OPERATION(cancelAnimationsForFamily, forEachSubObject, cancelAnimations)
N_FAMILY_OPERATION(stopAnimationsForFamily, forEachSubObject, stopAnimations)
N_FAMILY_KEY_OPERATION(dropAnimatingPropForFamily, forEachSubObject, dropAnimatingProp)
N_FAMILY_KEY_OPERATION(cancelAnimatingPropForFamily, forEachSubObject, cancelAnimatingProp)
N_FAMILY_KEY_OPERATION(stopAnimatingPropForFamily, forEachSubObject, stopAnimatingProp)
N_FAMILY_OPERATION(dropAnimationsForFamilyNonatomic, forEachSubObjectNonatomic, dropAnimationsNonatomic)
N_FAMILY_OPERATION(cancelAnimationsForFamilyNonatomic, forEachSubObjectNonatomic, cancelAnimationsNonatomic)
N_FAMILY_OPERATION(stopAnimationsForFamilyNonatomic, forEachSubObjectNonatomic, stopAnimationsNonatomic)
N_FAMILY_KEY_OPERATION(dropAnimatingPropForFamilyNonatomic, forEachSubObjectNonatomic, dropAnimatingPropNonatomic)
N_FAMILY_KEY_OPERATION(cancelAnimatingPropForFamilyNonatomic, forEachSubObjectNonatomic, cancelAnimatingPropNonatomic)
N_FAMILY_KEY_OPERATION(stopAnimatingPropForFamilyNonatomic, forEachSubObjectNonatomic, stopAnimatingPropNonatomic)

#undef N_FAMILY_OPERATION
#undef N_FAMILY_KEY_OPERATION

// ------------------------------------------------------------- recognizers

void NGLSceneObject::addMultiTouchRecognizer(NGLMultiTouchRecognizer* recognizer)
{
    NParameterAssert(recognizer != nullptr);
    // The array is made with the first recognizer, so objects without any have a null array, which
    // the destructor and the removal check for.
    if (!m_recognizers)
        m_recognizers = NMutableArray::mutableArray();
    recognizer->setTargetObject(this);
    m_recognizers->addObject(recognizer);
    // Sorting after each addition keeps the highest priority first. Adding a 5 to 5 3 gives 5 5 3,
    // with the new 5 behind the older one.
    sortRecognizers(m_recognizers);
}

void NGLSceneObject::removeMultiTouchRecognizer(NGLGestureRecognizer* recognizer)
{
    if (!m_recognizers || !recognizer)
        return;
    // The target is cleared before the removal, because the array may hold the last reference to
    // the recognizer.
    recognizer->setTargetObject(nullptr);
    m_recognizers->removeObject(recognizer);
}

void NGLSceneObject::sortRecognizers(NMutableArray* recognizers)
{
    NParameterAssert(recognizers != nullptr);
    // The comparison is strict, so recognizers of equal priority are not exchanged and keep the
    // order in which they were added. The array must hold nothing but gesture recognizers, as the
    // casts are used directly.
    bubbleSort(recognizers, [](NObject* later, NObject* earlier) {
        return NQueryClass<NGLGestureRecognizer>(earlier)->priority()
            < NQueryClass<NGLGestureRecognizer>(later)->priority();
    });
}
