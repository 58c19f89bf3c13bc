// The render manager's pool of colour-picking identifiers.
#include "NGLRenderManager.h"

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
