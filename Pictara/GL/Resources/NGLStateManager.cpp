/*
 * Creates the state manager for a context, remembers the bound offscreen frame buffer and passes
 * cleanup, context loss, reset and reload on to the pooled resources. The pools hold bare
 * pointers, so a resource has to leave its pool before it dies. Objects needed by the GPU move
 * through two stages: they gather in a pending array, which a commit puts at the back of the
 * in-flight queue, and each completion takes one array from the front. Blend states are saved by
 * asking the back end for its current values.
 */
#include "NGLStateManager.h"

#include "NClassFactory.h"
#include "NDebug.h"
#include "NGLFrameBuffer.h"
#include "NGLPlatformObject.h"
#include "NGLTexture.h"

N_DEFINE_CLASSNAME(NGLRecordingStateManager);

namespace {

struct APIClass {
    NGLAPI api;
    const char* className;
};

// Only the OpenGL and Metal names have back ends; the recording one is the
// tests'.
const APIClass kAPIClasses[] = {
    {NGLAPIOpenGL, NGLOpenGLStateManager_className}, {NGLAPIDirectX9, "NGLDirectX9StateManager"},
    {NGLAPIDirectX11, "NGLDirectX11StateManager"},   {NGLAPIMetal, NGLMetalStateManager_className},
    {NGLAPIRealityKit, "NGLRealityKitStateManager"}, {NGLAPIRecording, NGLRecordingStateManager_className},
};

} // namespace

// Takes the first row with this api. A value without a row, such as 50, gives null, which
// stateManager turns into its assertion.
const char* NGLStateManager::classNameForAPI(NGLAPI api)
{
    for (const APIClass& row : kAPIClasses)
        if (row.api == api)
            return row.className;
    return nullptr;
}

NSmartPtr<NGLStateManager> NGLStateManager::stateManager(NGLContext* context)
{
    NParameterAssert(context != nullptr);
    NSmartPtr<NGLStateManager> manager;
    // An api without a row leaves manager null, so the one assertion below covers that case as
    // well as an object that is not a state manager.
    if (const char* name = classNameForAPI(context->params().api)) {
        NSmartPtr<NObject> made = NClassFactory::classFactory()->instanceByName(true, name, 0);
        manager = NQueryClass<NGLStateManager>(made.get());
    }
    NAssert(manager != nullptr, "Pictara: failed to create state manager");
    // Both calls are virtual, so they are made on the finished object; from the base constructor
    // they would not reach the back end's overrides.
    manager->setContext(context);
    manager->invalidateState();
    return manager;
}

// Both arrays exist from the start, so the retain queue's methods need no null checks.
NGLStateManager::NGLStateManager()
    : m_pendingRetained(NMutableArray::mutableArray()), m_inFlight(NMutableArray::mutableArray())
{
}

NGLStateManager::~NGLStateManager()
{
    NAssert(m_texturePool.empty(),
            "Lumeno: texture program pool not empty by terminating state manager, this means texture leak");
    NAssert(m_modelPool.empty(),
            "Lumeno: model pool not empty by terminating state manager, this means vertex buffer leak");
    NAssert(m_effectPool.empty(),
            "Lumeno: effect pool not empty by terminating state manager, this means shader program leak");
    NAssert(m_frameBufferPool.empty(),
            "Lumeno: frame buffer pool not empty by terminating state manager, this means frame buffer leak");
}

void NGLStateManager::setContext(NGLContext* context) { m_context = context; }

void NGLStateManager::cleanup()
{
    // Copies: a resource may leave its pool while it cleans up.
    for (NGLTexture* texture : std::vector<NGLTexture*>(m_texturePool))
        texture->cleanup();
    for (MGLContextResource* model : std::vector<MGLContextResource*>(m_modelPool))
        model->cleanup();
    for (MGLContextResource* effect : std::vector<MGLContextResource*>(m_effectPool))
        effect->cleanup();
    for (NGLFrameBuffer* frameBuffer : std::vector<NGLFrameBuffer*>(m_frameBufferPool))
        frameBuffer->cleanup();
    // Last, because m_currentFrameBuffer may be the only reference keeping a pooled frame buffer
    // alive during the loop above.
    invalidateState();
}

// The bound frame buffer retains this manager and is retained by it, so clearing the reference
// also breaks that cycle.
void NGLStateManager::invalidateState() { m_currentFrameBuffer = nullptr; }

NResult NGLStateManager::setFrameBuffer(NGLFrameBuffer* frameBuffer)
{
    if (frameBuffer) {
        if (m_currentFrameBuffer && m_currentFrameBuffer->isEqual(frameBuffer))
            return NResultOK;
        m_currentFrameBuffer = frameBuffer;
        return bindFrameBuffer(frameBuffer);
    }
    // No current frame buffer is taken to mean that the main one is bound, also right after
    // invalidateState, so nothing is bound here.
    if (!m_currentFrameBuffer)
        return NResultOK;
    m_currentFrameBuffer = nullptr;
    return bindMainFrameBuffer();
}

NSmartPtr<NGLFrameBuffer> NGLStateManager::currentFrameBuffer() { return m_currentFrameBuffer; }

NResult NGLStateManager::setMainFrameBuffer() { return setFrameBuffer(nullptr); }

NResult NGLStateManager::reloadAssets(uint32_t flags)
{
    // The mutex is recursive, so a resource can enter or leave a pool on this thread while its
    // reload runs.
    NMutexLocker lock(m_mutex);
    // The flags combine as bits: 5 (1 + 4) reloads textures and effects and skips models.
    if (flags & NGLReloadTextures)
        for (NGLTexture* texture : std::vector<NGLTexture*>(m_texturePool))
            if (NResult result = texture->reload())
                return result;
    if (flags & NGLReloadModels)
        for (MGLContextResource* model : std::vector<MGLContextResource*>(m_modelPool))
            if (NResult result = model->reload())
                return result;
    if (flags & NGLReloadEffects)
        for (MGLContextResource* effect : std::vector<MGLContextResource*>(m_effectPool))
            if (NResult result = effect->reload())
                return result;
    return NResultOK;
}

void NGLStateManager::onLostContext()
{
    NMutexLocker lock(m_mutex);
    // Results are ignored in these loops, so one failing resource does not keep the rest from
    // being told.
    for (MGLContextResource* model : std::vector<MGLContextResource*>(m_modelPool))
        model->onLostContext();
    for (MGLContextResource* effect : std::vector<MGLContextResource*>(m_effectPool))
        effect->onLostContext();
    // Frame buffers go before the textures they attach; onResetContext visits the two in the
    // opposite order.
    for (NGLFrameBuffer* frameBuffer : std::vector<NGLFrameBuffer*>(m_frameBufferPool))
        frameBuffer->onLostContext();
    for (NGLTexture* texture : std::vector<NGLTexture*>(m_texturePool))
        texture->onLostContext();
}

void NGLStateManager::onResetContext()
{
    NMutexLocker lock(m_mutex);
    for (MGLContextResource* model : std::vector<MGLContextResource*>(m_modelPool))
        model->onResetContext();
    for (MGLContextResource* effect : std::vector<MGLContextResource*>(m_effectPool))
        effect->onResetContext();
    for (NGLTexture* texture : std::vector<NGLTexture*>(m_texturePool))
        texture->onResetContext();
    for (NGLFrameBuffer* frameBuffer : std::vector<NGLFrameBuffer*>(m_frameBufferPool))
        frameBuffer->onResetContext();
}

void NGLStateManager::pushBlend()
{
    // The factors stay 0 unless the mode is custom, and popBlend reads them only in that case.
    NGLBlendingModeDescriptor saved{blend(), 0, 0, 0, 0};
    // blendFunc writes through its reference parameters. It takes both colours before both alphas,
    // unlike the struct's field order, so the fields must be passed by name.
    if (saved.mode == NGLBlendingModeCustom)
        blendFunc(saved.sourceColor, saved.destinationColor, saved.sourceAlpha, saved.destinationAlpha);
    m_blendStack.push_back(saved);
}

void NGLStateManager::popBlend()
{
    if (m_blendStack.empty())
        return;
    NGLBlendingModeDescriptor saved = m_blendStack.back();
    m_blendStack.pop_back();
    // The mode is set before the factors, so the saved factors have the last word whatever
    // setBlend does to them.
    setBlend(saved.mode);
    if (saved.mode == NGLBlendingModeCustom)
        setBlendFunc(saved.sourceColor, saved.destinationColor, saved.sourceAlpha, saved.destinationAlpha);
}

// Erases the first match only and returns at once, since erase invalidates the iterator. Removing
// a from {a, b, a} leaves {b, a}, so every add needs its own remove.
template <class T> void NGLStateManager::removeFromPool(std::vector<T*>& pool, T* item)
{
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        if (*it == item) {
            pool.erase(it);
            return;
        }
    }
}

void NGLStateManager::addTextureToPool(NGLTexture* texture)
{
    NMutexLocker lock(m_mutex);
    m_texturePool.push_back(texture);
}

void NGLStateManager::removeTextureFromPool(NGLTexture* texture)
{
    NMutexLocker lock(m_mutex);
    removeFromPool(m_texturePool, texture);
}

void NGLStateManager::addModelToPool(MGLContextResource* model)
{
    NMutexLocker lock(m_mutex);
    m_modelPool.push_back(model);
}

void NGLStateManager::removeModelFromPool(MGLContextResource* model)
{
    NMutexLocker lock(m_mutex);
    removeFromPool(m_modelPool, model);
}

void NGLStateManager::addEffectToPool(MGLContextResource* effect)
{
    NMutexLocker lock(m_mutex);
    m_effectPool.push_back(effect);
}

void NGLStateManager::removeEffectFromPool(MGLContextResource* effect)
{
    NMutexLocker lock(m_mutex);
    removeFromPool(m_effectPool, effect);
}

void NGLStateManager::addFrameBufferToPool(NGLFrameBuffer* frameBuffer)
{
    NMutexLocker lock(m_mutex);
    m_frameBufferPool.push_back(frameBuffer);
}

void NGLStateManager::removeFrameBufferFromPool(NGLFrameBuffer* frameBuffer)
{
    NMutexLocker lock(m_mutex);
    removeFromPool(m_frameBufferPool, frameBuffer);
}

uint64_t NGLStateManager::textureCount()
{
    // The lock covers only the read; another thread may change the pool as soon as the count is
    // returned.
    NMutexLocker lock(m_mutex);
    return m_texturePool.size();
}

uint64_t NGLStateManager::modelCount()
{
    NMutexLocker lock(m_mutex);
    return m_modelPool.size();
}

uint64_t NGLStateManager::effectCount()
{
    NMutexLocker lock(m_mutex);
    return m_effectPool.size();
}

uint64_t NGLStateManager::frameBufferCount()
{
    NMutexLocker lock(m_mutex);
    return m_frameBufferPool.size();
}

// Must be called before the commit of the frame that uses the object; after it, the object joins
// the next frame's entry.
void NGLStateManager::retainTillFrameRenderingComplete(NObject* object)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    m_pendingRetained->addObject(object);
}

void NGLStateManager::commitObjectsRetainedTillRenderingComplete()
{
    NMutexLocker lock(m_mutex);
    // An entry for every frame, empty or not: completions pop one entry
    // each, so an unqueued frame would release the next frame's objects.
    m_inFlight->addObject(m_pendingRetained);
    // A new array rather than a cleared one, because the queue now holds the old one.
    m_pendingRetained = NMutableArray::mutableArray();
}

void NGLStateManager::releaseObjectsOnRenderingComplete()
{
    // Declared before the lock because locals are destroyed in reverse order: the mutex is
    // unlocked first, and only then can the objects' destructors run.
    NSmartPtr<NObject> done; // released outside the lock
    NMutexLocker lock(m_mutex);
    // A completion with no frame queued is ignored.
    if (m_inFlight->count() == 0)
        return;
    // With frames 1, 2, 3 queued, this takes 1 and leaves 2, 3. Holding it in done first keeps the
    // removal from freeing it under the lock.
    done = m_inFlight->objectAtIndex(0);
    m_inFlight->removeObjectAtIndex(0);
}

uint64_t NGLStateManager::framesInFlight()
{
    NMutexLocker lock(m_mutex);
    return m_inFlight->count();
}

// Depends only on the api the subclass reports, so a back end of another api that counts rows from
// the top has to override this.
bool NGLStateManager::readsRowsTopFirst() { return graphicsAPI() == NGLAPIMetal; }
