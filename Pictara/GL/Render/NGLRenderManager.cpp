#include "NGLRenderManager.h"

#include "NSelector.h"

N_DEFINE_CLASSNAME(NGLRenderManager);

NSmartPtr<NGLRenderManager> NGLRenderManager::renderManager() { return NNew<NGLRenderManager>(); }

NGLRenderManager::NGLRenderManager()
    : m_clock(NGLClock::monotonicClock()), m_workingPropTransactionHashTable("m_workingPropTransactionHashTable"),
      m_mainPropTransactionHashTable("m_mainPropTransactionHashTable"),
      m_propTransactionRequested("m_propTransactionRequested")
{
}

NGLRenderManager::~NGLRenderManager() = default;

void NGLRenderManager::setClock(NGLClock* clock)
{
    NParameterAssert(clock != nullptr);
    NMutexLocker lock(m_mutex);
    m_clock = clock;
}

NSmartPtr<NGLClock> NGLRenderManager::clock()
{
    NMutexLocker lock(m_mutex);
    return m_clock;
}

void NGLRenderManager::cleanup()
{
    NMutexLocker lock(m_mutex);
    m_cleanedUp = true;
    // No tick is posted again.
    m_tickScheduled = true;
    for (NGLTransactionTable* table :
         {&m_workingPropTransactionHashTable, &m_mainPropTransactionHashTable, &m_propTransactionRequested}) {
        // Objects forget the running entries before they go.
        for (uint64_t i = 0; i < table->count(); ++i)
            table->entryAt(i)->retire();
        table->removeAll();
    }
    m_workingEntriesPresent = false;
    m_entriesAffectRendering = false;
    m_changesPosted = false;
}

bool NGLRenderManager::isCleanedUp()
{
    NMutexLocker lock(m_mutex);
    return m_cleanedUp;
}

bool NGLRenderManager::needsRender()
{
    NMutexLocker lock(m_mutex);
    return m_needsRender;
}

void NGLRenderManager::setNeedsRender(bool needsRender)
{
    NMutexLocker lock(m_mutex);
    m_needsRender = needsRender;
}

void NGLRenderManager::scheduleMainThreadTick()
{
    if (m_tickScheduled)
        return;
    m_tickScheduled = true;
    // The main thread's queue keeps the target alive until the call has run.
    NSmartPtr<NSelector> tick(new NSelector0<NGLRenderManager>(this, &NGLRenderManager::mainThreadTick));
    NObject::performSelectorOnMainThread(tick, false);
}

void NGLRenderManager::mainThreadTick()
{
    NMutexLocker lock(m_mutex);
    if (!m_tickScheduled || m_cleanedUp)
        return;
    m_tickScheduled = false;
    // The scene's layout and display ticks run here, before the entries
    // move on, once the render trees exist.
    restartMainTransaction();
}
