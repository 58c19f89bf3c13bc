// The render manager's part in the scene graph: the parent a scene object
// will have, layout and redraw requests and their main-thread tick, and
// pointer tracking.
#include "NDebug.h"
#include "NForeachContainer.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NGLSceneObject.h"
#include "NThread.h"

// With transactions off, the stored parent is the whole answer. Otherwise a parent found by the
// two-argument overload wins, and the stored one is only a fallback.
NSmartPtr<NGLSceneObject> NGLRenderManager::parentFromTransaction(NGLSceneObject* child)
{
    NParameterAssert(child != nullptr);
    NMutexLocker lock(m_mutex);
    NGLSceneObject* stored = child->parentNonatomic();
    if (!m_transactionsEnabled)
        return NSmartPtr<NGLSceneObject>(stored);
    NSmartPtr<NGLObject> pending = parentFromTransaction(child, nullptr);
    if (pending)
        return NSmartPtr<NGLSceneObject>(NQueryClass<NGLSceneObject>(pending.get()));
    // The stored parent counts only while its own list still holds the child. A child already
    // taken out of that list gets null.
    if (stored && stored->subObjects()->containsObject(child))
        return NSmartPtr<NGLSceneObject>(stored);
    return nullptr;
}

namespace {

// Marks the object now, or queues it (creating the queue) for endTransaction.
template <class Mark> bool markOrQueue(bool queue, NSmartPtr<NMutableArray>& pending, NGLSceneObject* object, Mark mark)
{
    if (queue) {
        if (!pending)
            pending = NMutableArray::mutableArray();
        pending->addObject(object);
        // False tells the caller that nothing is marked yet, so it neither sets m_layoutRequested
        // nor schedules a tick; markPendingScene does the marking later.
        return false;
    }
    mark(object);
    return true;
}

MGLDisplayView* displayView(NObject* object)
{
    MGLDisplayView* view = NQueryClass<MGLDisplayView>(object);
    NAssert(view != nullptr, "NGLRenderManager: only a view can be marked for display");
    return view;
}

} // namespace

void NGLRenderManager::setNeedsLayoutAtomic(NGLSceneObject* object)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    // Only a thread other than the main one queues, and only inside a transaction. The main thread
    // marks at once even while a transaction is open.
    bool queue = m_inTransaction && !NThread::isMainThread();
    if (markOrQueue(queue, m_pendingLayoutObjects, object,
                    [](NGLSceneObject* marked) { marked->setNeedsLayoutNonatomic(true); })) {
        m_layoutRequested = true;
        scheduleMainThreadTick();
    }
}

void NGLRenderManager::setNeedsDisplayAtomic(NGLSceneObject* view)
{
    NParameterAssert(view != nullptr);
    // Called for its assertion alone, so an object that is not a view is caught at the request and
    // not later, when markPendingScene empties the queue.
    displayView(view);
    NMutexLocker lock(m_mutex);
    bool queue = m_inTransaction && !NThread::isMainThread();
    if (markOrQueue(queue, m_pendingDisplayViews, view,
                    [](NGLSceneObject* marked) { displayView(marked)->setNeedsDisplayNonatomic(true); })) {
        // Display requests share this flag with layout requests; there is no separate one for
        // display.
        m_layoutRequested = true;
        scheduleMainThreadTick();
    }
}

// Applies what markOrQueue put aside and reports whether there was anything. The queues are filled
// under m_mutex, which this method does not take itself.
bool NGLRenderManager::markPendingScene()
{
    bool any = false;
    if (m_pendingLayoutObjects && m_pendingLayoutObjects->count() > 0) {
        for (NGLSceneObject* object : NForeach<NGLSceneObject>(m_pendingLayoutObjects))
            object->setNeedsLayoutNonatomic(true);
        // The array is emptied but kept, so markOrQueue creates it only once.
        m_pendingLayoutObjects->removeAllObjects();
        any = true;
    }
    if (m_pendingDisplayViews && m_pendingDisplayViews->count() > 0) {
        for (NGLSceneObject* view : NForeach<NGLSceneObject>(m_pendingDisplayViews))
            displayView(view)->setNeedsDisplayNonatomic(true);
        m_pendingDisplayViews->removeAllObjects();
        any = true;
    }
    return any;
}

void NGLRenderManager::tickScene()
{
    if (m_renderersHolder) {
        // The main thread's own list: a tree added since the last frame
        // (a view's first layout) is not on the render side's yet.
        NSmartPtr<NArray> trees = renderers();
        for (uint64_t i = 0; i < trees->count(); ++i)
            if (NGLSceneObject* tree = NQueryClass<NGLSceneObject>(trees->objectAtIndexNR(i)))
                tree->mainThreadTick();
    }
    if (m_notifierRenderer)
        m_notifierRenderer->mainThreadTick();
}

void NGLRenderManager::trackPointerForObject(NGLSceneObject* object)
{
    // The old tracker is moved out first, so it stays referenced during its loss handler, and
    // pointerTrackingObject() called from there already returns the new one.
    NSmartPtr<NGLObject> previous = std::move(m_pointerTracker);
    m_pointerTracker = object;
    if (previous)
        static_cast<NGLSceneObject*>(previous.get())->handlePointerTargetLoss();
    // A handover from one object to another does not fire this; only tracking that ends with null
    // does.
    if (!object)
        pointerTrackingEndedCallback.perform();
}

NGLSceneObject* NGLRenderManager::pointerTrackingObject() const
{
    return static_cast<NGLSceneObject*>(m_pointerTracker.get());
}
