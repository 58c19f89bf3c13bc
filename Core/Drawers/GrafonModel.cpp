#include "GrafonModel.h"

#include <algorithm>
#include <atomic>

#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"

N_DEFINE_CLASSNAME(GrafonModel);

namespace {

std::atomic<uint64_t> g_floatLimit{GrafonModel::kDefaultFloatLimit};

} // namespace

NSmartPtr<GrafonModel> GrafonModel::modelSettingVI(const NGLModelSettings& settings, std::unique_ptr<float[]> vertices,
                                                   uint32_t floatCount, std::unique_ptr<uint32_t[]> indices,
                                                   uint32_t indexCount, int32_t effectKey)
{
    NSmartPtr<GrafonModel> model = NNew<GrafonModel>(settings);
    if (vertices || floatCount)
        model->setVertices(std::move(vertices), floatCount, false);
    if (indices || indexCount)
        model->setIndices(std::move(indices), indexCount);
    model->m_preferredEffectKey = effectKey;
    return model;
}

NSmartPtr<GrafonModel> GrafonModel::modelCopyingVI(const NGLModelSettings& settings, const float* vertices,
                                                   uint32_t floatCount, const uint32_t* indices, uint32_t indexCount,
                                                   int32_t effectKey)
{
    NSmartPtr<GrafonModel> model = NNew<GrafonModel>(settings);
    model->copyVertices(vertices, floatCount, false);
    model->copyIndices(indices, indexCount);
    model->m_preferredEffectKey = effectKey;
    return model;
}

GrafonModel::GrafonModel(const NGLModelSettings& settings) : NInherits(settings) {}

GrafonModel::~GrafonModel() = default;

void GrafonModel::setBitmap(NBitmap* bitmap) { m_bitmap = bitmap; }

void GrafonModel::linkPreferredEffect(NGLRenderManager* renderManager)
{
    if (m_preferredEffectKey < 0 || !renderManager)
        return;
    m_preferredEffect =
        renderManager->shaderRepo() ? renderManager->shaderRepo()->effectForKey(m_preferredEffectKey) : nullptr;
    if (m_preferredEffect)
        m_preferredEffect->link(renderManager->stateManager());
    if (m_bitmap)
        m_texture = NGLTexture::textureWithBitmap(renderManager->stateManager(), m_bitmap);
}

uint64_t GrafonModel::floatLimit() { return g_floatLimit.load(std::memory_order_relaxed); }

uint64_t GrafonModel::streamedFloatLimit() { return std::min(floatLimit(), kStreamedFloatLimit); }

void GrafonModel::setFloatLimit(uint64_t limit)
{
    g_floatLimit.store(limit ? limit : kDefaultFloatLimit, std::memory_order_relaxed);
}
