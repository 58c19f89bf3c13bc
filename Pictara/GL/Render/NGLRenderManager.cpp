/*
 * Builds, rescales, ticks and tears down the engine state of one graphics context. Edits of the
 * tree list are posted as property changes of the renderers holder; a main-thread tick moves such
 * posts from the main table to the working table and then asks for a frame. The recursive m_mutex
 * guards the tables and flags. Because objects hold their manager and pending entries hold the
 * objects, the owner has to call cleanup to break that ring.
 */
#include "NGLRenderManager.h"

#include "NClassFactory.h"
#include "NDebug.h"
#include "NForeachContainer.h"
#include "NGLNotifierRenderer.h"
#include "NGLShaderCreator.h"
#include "NMutableArray.h"
#include "NSelector.h"

N_DEFINE_CLASSNAME(NGLRenderManager);

NSmartPtr<NGLRenderManager> NGLRenderManager::renderManager(NGLContext* context)
{
    // A reference owns the manager before init runs, since init hands `this` to the objects it
    // makes and they hold their render manager.
    NSmartPtr<NGLRenderManager> manager = NNew<NGLRenderManager>();
    manager->init(context);
    return manager;
}

NGLRenderManager::NGLRenderManager()
    : m_clock(NGLClock::monotonicClock()), m_workingPropTransactionHashTable("m_workingPropTransactionHashTable"),
      m_mainPropTransactionHashTable("m_mainPropTransactionHashTable"),
      m_propTransactionRequested("m_propTransactionRequested"),
      m_gestureTargets(NMutableDictionary::mutableDictionary())
{
}

NGLRenderManager::~NGLRenderManager() = default;

void NGLRenderManager::init(NGLContext* context)
{
    m_cleanedUp = false;
    m_needsRender = true;
    m_idle = false;
    m_frameClockResting = false;
    m_sceneTicksEnabled = true;
    m_lastFrameTime = 0;
    m_frameRateWindowStart = 0;
    m_frameRateFrameCount = 0;
    m_continuousRenderingRequested = false;
    m_continuousRenderingThisFrame = false;
    m_frameDelta = 0;
    m_renderersHolder = createGLObject<NGLRenderersHolder>();
    m_transactionsEnabled = true;
    m_inTransaction = false;
    m_workingEntriesPresent = false;
    m_entriesAffectRendering = false;
    m_tickScheduled = false;
    m_shaderRepo = NNew<NGLShaderRepo>();
    m_vertexRepo = NNew<NGLVertexRepo>();
    // Has to follow the repositories and the transaction flags: the shader creators write into
    // m_shaderRepo, and the overlay takes its defaults from this manager.
    setContext(context);
    m_transactionLogging = false;
}

void NGLRenderManager::setContext(NGLContext* context)
{
    if (!context)
        return;
    m_context = context;
    // The old state manager is kept in a local until its successor is stored, so it is released
    // only once the new one exists.
    NSmartPtr<NGLStateManager> previous = std::move(m_stateManager);
    m_stateManager = NGLStateManager::stateManager(context);
    previous = nullptr;

    // Every shader library, in the class factory's order; those of other
    // interfaces are made and released again.
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    NGLAPI api = context->params().api;
    uint64_t creators = factory->countByName(true, NGLShaderCreator_className);
    for (uint64_t index = 0; index < creators; ++index) {
        NSmartPtr<NObject> made = factory->instanceByName(true, NGLShaderCreator_className, int64_t(index));
        NGLShaderCreator* creator = NQueryClass<NGLShaderCreator>(made.get());
        if (creator && creator->api() == api)
            creator->createShaders(m_shaderRepo);
    }

    // The new overlay takes its scales from the one it replaces, or from the context.
    m_notifierRenderer = createDefaultGLObject<NGLNotifierRenderer>();
}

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
    // Set before anything is released, so that a post set off by the releases below is dropped.
    m_cleanedUp = true;
    m_workingEntriesPresent = false;
    m_entriesAffectRendering = false;
    m_inTransaction = false;
    for (NGLTransactionTable* table :
         {&m_workingPropTransactionHashTable, &m_mainPropTransactionHashTable, &m_propTransactionRequested}) {
        // Objects forget the running entries before they go.
        for (uint64_t i = 0; i < table->count(); ++i)
            table->entryAt(i)->retire();
        table->removeAll();
    }
    m_pendingParents.clear();
    m_changesPosted = false;
    m_measuringBitmap = nullptr;
    // No tick is posted again.
    m_tickScheduled = true;
    m_notifierRenderer = nullptr;
    m_renderersHolder = nullptr;
    m_shaderRepo = nullptr;
    m_vertexRepo = nullptr;
    m_pendingLayoutObjects = nullptr;
    m_pendingDisplayViews = nullptr;
    m_pointerTracker = nullptr;
    m_multiTouchCapture = nullptr;
    m_hoverTarget = nullptr;
    m_gestureTargets->removeAllObjects();
    // The state manager goes last: stateManager() still returns it while the overlay, the holder
    // and the repositories are let go. It is null for a manager made without a context.
    if (m_stateManager) {
        m_stateManager->cleanup();
        m_stateManager = nullptr;
    }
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
    {
        NMutexLocker lock(m_mutex);
        m_needsRender = needsRender;
    }
    // Announced after the lock taken above is released, because the announcement can run a host's
    // callback. Clearing the flag announces nothing.
    if (needsRender)
        announceFrameWanted();
}

void NGLRenderManager::scheduleMainThreadTick()
{
    if (m_tickScheduled)
        return;
    // Raised before the call is queued and lowered by mainThreadTick, so a hundred posts in
    // between share one tick.
    m_tickScheduled = true;
    // The main thread's queue keeps the target alive until the call has run.
    NSmartPtr<NSelector> tick(new NSelector0<NGLRenderManager>(this, &NGLRenderManager::mainThreadTick));
    NObject::performSelectorOnMainThread(tick, false);
}

void NGLRenderManager::mainThreadTick()
{
    {
        NMutexLocker lock(m_mutex);
        // A tick queued before cleanup can still arrive afterwards, with m_tickScheduled left
        // raised; m_cleanedUp is what stops it.
        if (!m_tickScheduled || m_cleanedUp)
            return;
        // Lowered before the scene is ticked, so that a post made during layout or redraw can
        // schedule the next tick.
        m_tickScheduled = false;
        // Layout and redraw of the scene first, then the entries move on.
        if (m_sceneTicksEnabled && m_layoutRequested) {
            // Cleared before tickScene, so a layout request made during the tick is kept for the
            // next one. While scene ticks are suspended the request simply stays set.
            m_layoutRequested = false;
            tickScene();
        }
        restartMainTransaction();
    }
    // What moved on waits for a frame.
    announceFrameWanted();
}

// ---------------------------------------------------------------- renderers

NSmartPtr<NArray> NGLRenderManager::renderers()
{
    if (!m_renderersHolder)
        return NNew<NArray>();
    // A list still waiting in the tables wins over the committed one, so a caller sees its own
    // additions before a frame has run. A missing list comes back as an empty array, which callers
    // can walk without a null test.
    NSmartPtr<NArray> list = getAtomicValueFromObject<NArray>(m_renderersHolder, NGLRenderersHolderRenderersPropKey);
    return list ? list : NNew<NArray>();
}

// Lookup and edit share one lock, so a commit on another thread cannot take the pending list in
// between. Adding A and then B before a commit posts one copy holding A, and B is appended to that
// same copy.
template <class Edit> void NGLRenderManager::editRenderers(Edit edit)
{
    NMutexLocker lock(m_mutex);
    if (!m_renderersHolder)
        return;
    if (NSmartPtr<NMutableArray> pending =
            valueFromTransaction<NMutableArray>(m_renderersHolder, NGLRenderersHolderRenderersPropKey)) {
        edit(pending.get());
        return;
    }
    // The render side's own list is left untouched here; the edited copy replaces it when the
    // entry is applied.
    NSmartPtr<NMutableArray> copy = NMutableArray::mutableArrayWithArray(m_renderersHolder->renderersNonatomic());
    edit(copy.get());
    addToTransaction(m_renderersHolder, copy, NGLRenderersHolderRenderersPropKey);
}

void NGLRenderManager::addRenderer(NObject* renderTree)
{
    NParameterAssert(renderTree != nullptr);
    editRenderers([renderTree](NMutableArray* list) { list->addObject(renderTree); });
}

void NGLRenderManager::removeRenderer(NObject* renderTree)
{
    NParameterAssert(renderTree != nullptr);
    editRenderers([renderTree](NMutableArray* list) { list->removeObject(renderTree); });
}

void NGLRenderManager::removeAllRenderers()
{
    editRenderers([](NMutableArray* list) { list->removeAllObjects(); });
}

// ------------------------------------------------------------------- scales

float NGLRenderManager::contextFloat(int index) const
{
    if (!m_context)
        return 1.0f;
    const NGLContextParams& params = m_context->params();
    return index == 0 ? params.contentScale : index == 1 ? params.float1 : params.float2;
}

// The context's value answers only while there is no overlay, as during the first setContext and
// after cleanup.
float NGLRenderManager::contentScale() const
{
    return m_notifierRenderer ? m_notifierRenderer->contentScale() : contextFloat(0);
}
float NGLRenderManager::guiScale() const
{
    return m_notifierRenderer ? m_notifierRenderer->guiScale() : contextFloat(1);
}
float NGLRenderManager::fontScale() const
{
    return m_notifierRenderer ? m_notifierRenderer->fontScale() : contextFloat(2);
}

// Makes the same choice from the overlay's render-side value, which can trail contentScale() until
// a commit.
float NGLRenderManager::contentScaleNonatomic() const
{
    return m_notifierRenderer ? m_notifierRenderer->contentScaleNonatomic() : contextFloat(0);
}
float NGLRenderManager::guiScaleNonatomic() const
{
    return m_notifierRenderer ? m_notifierRenderer->guiScaleNonatomic() : contextFloat(1);
}
float NGLRenderManager::fontScaleNonatomic() const
{
    return m_notifierRenderer ? m_notifierRenderer->fontScaleNonatomic() : contextFloat(2);
}

void NGLRenderManager::setContentScale(float scale)
{
    if (m_context)
        m_context->params().contentScale = scale;
    // renderers() includes a pending list, so a tree added just before this call is scaled as
    // well.
    for (MGLFrameRenderer* tree : NForeach<MGLFrameRenderer>(renderers()))
        if (tree)
            tree->setContentScaleForFamily(scale);
    if (m_notifierRenderer)
        m_notifierRenderer->setContentScaleForFamily(scale);
}

void NGLRenderManager::setGUIScale(float scale)
{
    if (m_context)
        m_context->params().float1 = scale;
    for (MGLFrameRenderer* tree : NForeach<MGLFrameRenderer>(renderers()))
        if (tree)
            tree->setGUIScaleForFamily(scale);
    if (m_notifierRenderer)
        m_notifierRenderer->setGUIScaleForFamily(scale);
}

void NGLRenderManager::setFontScale(float scale)
{
    if (m_context)
        m_context->params().float2 = scale;
    for (MGLFrameRenderer* tree : NForeach<MGLFrameRenderer>(renderers()))
        if (tree)
            tree->setFontScaleForFamily(scale);
    // The overlay is kept outside the renderers list, so it is told separately; fontScale() reads
    // its answer from there.
    if (m_notifierRenderer)
        m_notifierRenderer->setFontScaleForFamily(scale);
}
