/*
 * Turns data values into marker sizes by one shared formula, used with two sets of inputs.
 * updateData stores the range, refreshes the sizes and packs all four numbers into a new snapshot.
 * resolveSize reads the fields, while resolveSizeNonatomic reads the snapshot, so the two can
 * differ until a posted snapshot is taken in.
 */
#include "GrafonSizeAxis.h"

#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(GrafonSizeAxisDataSource);
N_DEFINE_CLASSNAME(GrafonSizeAxisAtomicCache);
N_DEFINE_CLASSNAME(GrafonSizeAxis);

namespace {

float resolveSizeIn(float value, float minValue, float maxValue, float minSize, float maxSize)
{
    // Tested before the empty range, so unset sizes pass the value through even when all data
    // values are equal.
    if (minSize == 0 && maxSize == 0)
        return value;
    // Also keeps the division below from dividing by zero.
    if (minValue == maxValue)
        return minSize;
    // For values 10 to 30 and sizes 4 to 8, a value of 15 gives t = 0.25 and size 5; 40 gives t =
    // 1.5 and size 10.
    float t = (value - minValue) / (maxValue - minValue);
    return (1 - t) * minSize + t * maxSize;
}

} // namespace

NSmartPtr<GrafonSizeAxisAtomicCache> GrafonSizeAxisAtomicCache::atomicCache(float minValue, float maxValue,
                                                                            float minSize, float maxSize)
{
    NSmartPtr<GrafonSizeAxisAtomicCache> cache = NNew<GrafonSizeAxisAtomicCache>();
    cache->minValue = minValue;
    cache->maxValue = maxValue;
    cache->minSize = minSize;
    cache->maxSize = maxSize;
    return cache;
}

NSmartPtr<GrafonSizeAxis> GrafonSizeAxis::sizeAxis(Grafon* chart)
{
    NSmartPtr<GrafonSizeAxis> axis = NNew<GrafonSizeAxis>();
    axis->setChart(chart);
    return axis;
}

bool GrafonSizeAxis::setValueForProp(NObject* value, int key)
{
    if (key == GrafonSizeAxisAtomicCachePropKey)
        m_atomicCache = NQueryClass<GrafonSizeAxisAtomicCache>(value);
    return true;
}

NSmartPtr<NNumber> GrafonSizeAxis::minFromDataSource()
{
    return m_dataSource ? m_dataSource->sizeAxisDataSourceMinForSizeAxis(this) : m_minNumber;
}

NSmartPtr<NNumber> GrafonSizeAxis::maxFromDataSource()
{
    return m_dataSource ? m_dataSource->sizeAxisDataSourceMaxForSizeAxis(this) : m_maxNumber;
}

void GrafonSizeAxis::updateData(float minValue, float maxValue)
{
    m_minValue = minValue;
    m_maxValue = maxValue;
    // Without a source the sizes already in the fields stay in use.
    if (m_dataSource) {
        m_minSize = m_dataSource->sizeAxisDataSourceMinSizeForSizeAxis(this);
        m_maxSize = m_dataSource->sizeAxisDataSourceMaxSizeForSizeAxis(this);
    }
    NSmartPtr<GrafonSizeAxisAtomicCache> cache =
        GrafonSizeAxisAtomicCache::atomicCache(m_minValue, m_maxValue, m_minSize, m_maxSize);
    // The snapshot goes out under the key that setValueForProp recognises; without a render
    // manager it takes effect at once.
    if (m_renderManager)
        m_renderManager->addToTransaction(this, cache, GrafonSizeAxisAtomicCachePropKey);
    else
        m_atomicCache = cache;
}

float GrafonSizeAxis::resolveSize(float value) const
{
    return resolveSizeIn(value, m_minValue, m_maxValue, m_minSize, m_maxSize);
}

float GrafonSizeAxis::resolveSizeNonatomic(float value) const
{
    if (!m_atomicCache)
        return 0;
    return resolveSizeIn(value, m_atomicCache->minValue, m_atomicCache->maxValue, m_atomicCache->minSize,
                         m_atomicCache->maxSize);
}
