// The render manager's pool of colour-picking identifiers.
#include "NGLRenderManager.h"
#include "NGLSceneObject.h"

// Hands out colour ids from a pool and maps a pixel's colour back to the object registered for it.
// The pool and the lookup table in m_renderersHolder are both used under m_mutex, so an id and its
// mapping change together. viewRectNonatomic takes no lock itself.
void NGLRenderManager::takeColorIds(unsigned int count, NTRawArray<unsigned int>& ids)
{
    NMutexLocker lock(m_mutex);
    m_colorIds.takeIds(count, ids);
}

void NGLRenderManager::giveBackColorIds(const NTRawArray<unsigned int>& ids)
{
    NMutexLocker lock(m_mutex);
    if (m_cleanedUp)
        return;
    m_colorIds.giveBackIds(ids);
}

std::vector<NRange> NGLRenderManager::freeColorIdRanges()
{
    NMutexLocker lock(m_mutex);
    return m_colorIds.freeRanges();
}

void NGLRenderManager::addObjectToLookupColorTable(NGLSceneObject* object, unsigned int count,
                                                   NTRawArray<unsigned int>& ids)
{
    NMutexLocker lock(m_mutex);
    if (count == 0)
        return;
    m_colorIds.takeIds(count, ids);
    // The ids have already left the pool, so the caller gets them even when no object is
    // registered.
    if (!m_renderersHolder || !object)
        return;
    m_renderersHolder->registerLookupIdsNonatomic(ids.items(), ids.count(), object);
}

void NGLRenderManager::removeFromLookupColorTable(const NTRawArray<unsigned int>& ids)
{
    NMutexLocker lock(m_mutex);
    if (m_cleanedUp)
        return;
    // One lock spans both steps, so no other taker gets a returned id that still resolves to the
    // old object.
    if (m_renderersHolder)
        m_renderersHolder->unregisterLookupIdsNonatomic(ids.items(), ids.count());
    m_colorIds.giveBackIds(ids);
}

NGLSceneObject* NGLRenderManager::objectFromLookupColorTable(const unsigned char* pixel, unsigned int& id)
{
    NMutexLocker lock(m_mutex);
    // Written even when the lookup yields null.
    id = colorKey(pixel);
    return m_renderersHolder ? m_renderersHolder->lookupObjectNonatomic(id) : nullptr;
}

void NGLRenderManager::forgetLookupObject(NGLSceneObject* object)
{
    NMutexLocker lock(m_mutex);
    if (m_renderersHolder)
        m_renderersHolder->forgetLookupObjectNonatomic(object);
}

NRect NGLRenderManager::viewRectNonatomic()
{
    if (!m_stateManager)
        return NRect{{0, 0}, {0, 0}};
    int32_t x = 0, y = 0, width = 0, height = 0;
    m_stateManager->getViewPort(x, y, width, height);
    // A scale of zero or less counts as 1; at scale 2, a 200 by 100 viewport gives 100 by 50.
    double scale = contentScaleNonatomic() > 0 ? double(contentScaleNonatomic()) : 1.0;
    return NRect{{x / scale, y / scale}, {width / scale, height / scale}};
}
