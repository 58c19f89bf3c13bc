/*
 * Wraps vertex and index arrays as engine models, resolves their effect and texture on linking,
 * and lays out long lists of line segments in place. The float limit is one value shared by the
 * whole process. A GrafonLinesBuffer goes through allocate, then put for the vertices, then
 * takeModel, which gives its floats away, so a new allocate must come before the next put.
 */
#include "GrafonModel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "NBitmap.h"
#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NMemoryManager.h"

N_DEFINE_CLASSNAME(GrafonModel);

namespace {

// Relaxed order is enough for this value, since no other data is published through it.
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
    // A negative key returns before the bitmap is looked at, so a model without a key gets no
    // texture here either.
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

// Taking the smaller one lets a limit lowered with setFloatLimit reach streamed charts too.
uint64_t GrafonModel::streamedFloatLimit() { return std::min(floatLimit(), kStreamedFloatLimit); }

void GrafonModel::setFloatLimit(uint64_t limit)
{
    g_floatLimit.store(limit ? limit : kDefaultFloatLimit, std::memory_order_relaxed);
}

// ------------------------------------------------------------ lines buffer

void GrafonLinesBuffer::allocate(uint64_t vertices, uint32_t stride)
{
    NAssert(vertices % 2 == 0, "GrafonLinesBuffer: an odd number of segment ends");
    NAssert(stride >= 4, "GrafonLinesBuffer: a vertex without a side");
    reset();
    if (vertices == 0)
        return;
    // Two list vertices make one segment of five stored vertices: 4 vertices of stride 8 take 2 *
    // 5 * 8 = 80 floats. The array starts uninitialised, so put must have written each vertex that
    // takeModel passes on.
    m_floats.reset(new float[size_t(vertices / 2) * 5 * stride]);
    NAdviseHugePages(m_floats.get(), size_t(vertices / 2) * 5 * stride * sizeof(float));
    m_vertices = vertices;
    m_stride = stride;
}

// Index 4 is end A of segment 2, whose block starts at stored vertex 10, and goes to 10, 12 and
// 14; index 5 is end B and goes to 11 and 13.
void GrafonLinesBuffer::put(uint64_t index, const float* vertex)
{
    NAssert(index < m_vertices, "GrafonLinesBuffer: vertex %llu past the room", (unsigned long long)index);
    // End A is copied to vertices 0, 2 and 4 of its segment, end B to 1 and 3.
    static const float kSidesA[3] = {1, -1, 1};
    static const float kSidesB[2] = {1, -1};
    const bool endB = (index & 1) != 0;
    float* segment = m_floats.get() + size_t(index / 2) * 5 * m_stride;
    const uint32_t copies = endB ? 2 : 3;
    for (uint32_t k = 0; k < copies; ++k) {
        float* target = segment + size_t(2 * k + (endB ? 1 : 0)) * m_stride;
        std::memcpy(target, vertex, m_stride * sizeof(float));
        // The side is written after the copy, which would otherwise overwrite it with the caller's
        // fourth float.
        target[3] = endB ? kSidesB[k] : kSidesA[k];
    }
}

NSmartPtr<NGLModel> GrafonLinesBuffer::takeModel(const NGLModelSettings& settings, uint64_t vertices)
{
    NAssert(vertices % 2 == 0 && vertices <= m_vertices, "GrafonLinesBuffer: %llu vertices of %llu",
            (unsigned long long)vertices, (unsigned long long)m_vertices);
    NAssert(settings.vertexSize == 4 && settings.vertexComponents == m_stride,
            "GrafonLinesBuffer: settings of another layout");
    if (vertices == 0) {
        reset();
        return nullptr;
    }
    const uint64_t segments = vertices / 2;
    // Dividing 2^32 by the stride bounds the floats, not just the vertices: at stride 8 the stored
    // vertices must stay below 2^29.
    NAssert(segments * 5 < (uint64_t(1) << 32) / m_stride, "GrafonLinesBuffer: too many vertices in line model");
    NSmartPtr<NGLModel> model = NGLModel::adoptedLinesModel(settings, std::move(m_floats), uint32_t(segments * 5));
    // The move has already emptied m_floats; this also zeroes the room, so that a put without a
    // new allocate trips its assertion.
    reset();
    return model;
}

void GrafonLinesBuffer::reset()
{
    m_floats.reset();
    m_vertices = 0;
}
