/*
 * Swaps the model of a scene object according to its projected size. New levels are posted through
 * the render manager's transaction and arrive in setValueForProp; selectLevel then reads them
 * during prepare.
 */
#include "NGLLODObject.h"

#include <algorithm>
#include <cmath>

#include "NGLModel.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NGLLODObject);

NGLLODObject::~NGLLODObject()
{
    // The render manager takes the levels over for destruction, so they need not die with this
    // object.
    if (m_renderManager && m_levels)
        m_renderManager->addToTransactionForDestruction(m_levels);
}

bool NGLLODObject::setValueForProp(NObject* value, int key)
{
    if (key != NGLLODObjectLevelsPropKey)
        return NGLPolyObject::setValueForProp(value, key);
    // A value that is not an array leaves no levels, and selectLevel then keeps the current model.
    setLevelsNonatomic(NQueryClass<NArray>(value));
    return true;
}

void NGLLODObject::setLevels(NArray* levels)
{
    m_renderManager->addToTransaction(this, levels, NGLLODObjectLevelsPropKey);
    NGLModel* first = levels && levels->count() > 0 ? NQueryClass<NGLModel>(levels->objectAtIndexNR(0)) : nullptr;
    setModel(first);
}

void NGLLODObject::setLevelsNonatomic(NArray* levels) { m_levels = levels; }

void NGLLODObject::selectLevel(NGLPrepareInfo* info)
{
    if (!m_levels || m_levels->count() == 0)
        return;
    NTransform m = info->projection * info->parentTransform * m_transform;
    const NGLBoundingBox& b = m_boundingBox;
    // The corners form two of the box's diagonals, p1 to p2 and p3 to p4, so a box seen end-on
    // along one is still measured by the other.
    NVector p1(float(b.x), float(b.y), float(b.z), 1.0f);
    NVector p2(float(b.x + b.width), float(b.y + b.height), float(b.z + b.depth), 1.0f);
    NVector p3(float(b.x + b.width), float(b.y), float(b.z), 1.0f);
    NVector p4(float(b.x), float(b.y + b.height), float(b.z + b.depth), 1.0f);
    const NSize& size = info->bounds.size;
    for (NVector* p : {&p1, &p2, &p3, &p4})
        m.project(*p, size);
    auto squared = [](const NVector& a, const NVector& b) {
        float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    };
    float projected = std::sqrt(std::max(squared(p2, p1), squared(p4, p3)));

    auto threshold = [this](uint64_t index) {
        // A level that is not a model has threshold 0, which any size reaches, so the search stops
        // there.
        NGLModel* level = NQueryClass<NGLModel>(m_levels->objectAtIndexNR(index));
        return level ? level->lodThreshold() : 0.0f;
    };
    // The first (most detailed) level whose threshold the size reaches;
    // below every threshold, the last level.
    uint64_t chosen = m_levels->count() - 1;
    // With thresholds 200, 80 and 0, a size of 120 fails the first and picks level 1.
    for (uint64_t i = 0; i + 1 < m_levels->count(); ++i) {
        if (threshold(i) <= projected) {
            chosen = i;
            break;
        }
    }
    NGLModel* level = NQueryClass<NGLModel>(m_levels->objectAtIndexNR(chosen));
    if (level == m_model.get())
        return;
    m_model = level;
    if (level)
        level->link(m_renderManager ? m_renderManager->stateManager() : nullptr);
}
