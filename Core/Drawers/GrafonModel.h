// A chart model: an engine model whose vertex and index arrays a drawer
// built, naming the effect it is drawn with by key (-1: none) and
// optionally carrying a bitmap for its texture (heatmap, surface).
//
// Built on the update side and not changed afterwards; once posted, only
// the render side touches it: linkPreferredEffect takes the effect of the
// key from the shader repository and links it, and makes a texture of the
// bitmap (again on every call, releasing the previous one). A key the
// repository does not know leaves the model without effect.
//
// Counts are in floats and indices, not vertices.
//
// The size limit. A drawer starts a new model before a vertex buffer would
// hold floatLimit() floats or more: 2^32 (so that float counts fit 32
// bits) unless a test lowered it with setFloatLimit to see model splitting
// and carry-over at small sizes. Every drawer reads the limit here.
#pragma once

#include <cstdint>
#include <memory>

#include "NGLModel.h"

class NBitmap;
class NGLEffect;
class NGLRenderManager;
class NGLTexture;

N_DECLARE_CLASSNAME(GrafonModel);

class GrafonModel : public NInherits<GrafonModel, NGLModel, GrafonModel_className> {
public:
    // Adopts both arrays as they are (either may be null with a count of 0).
    static NSmartPtr<GrafonModel> modelSettingVI(const NGLModelSettings& settings, std::unique_ptr<float[]> vertices,
                                                 uint32_t floatCount, std::unique_ptr<uint32_t[]> indices,
                                                 uint32_t indexCount, int32_t effectKey);
    // Copies both arrays; a count of 0 leaves that array absent.
    static NSmartPtr<GrafonModel> modelCopyingVI(const NGLModelSettings& settings, const float* vertices,
                                                 uint32_t floatCount, const uint32_t* indices, uint32_t indexCount,
                                                 int32_t effectKey);

    explicit GrafonModel(const NGLModelSettings& settings = NGLModelSettings());
    ~GrafonModel() override;

    // Render side.
    void linkPreferredEffect(NGLRenderManager* renderManager);

    int32_t preferredEffectKey() const { return m_preferredEffectKey; }
    void setPreferredEffectKey(int32_t key) { m_preferredEffectKey = key; }
    NGLEffect* preferredEffect() const { return m_preferredEffect; }
    NGLTexture* texture() const { return m_texture; }
    NBitmap* bitmap() const { return m_bitmap; }
    void setBitmap(NBitmap* bitmap);

    // Floats a vertex buffer must stay below.
    static uint64_t floatLimit();
    // 0 restores 2^32.
    static void setFloatLimit(uint64_t limit);
    static constexpr uint64_t kDefaultFloatLimit = uint64_t(1) << 32;
    // Floats a vertex buffer of a streamed chart stays below: 2 MB, so
    // that the buffers of each update are blocks of the heap that the last
    // update's models gave back once drawn, not fresh pages that the
    // kernel maps, zeroes and faults in again at every update (the
    // allocator maps larger blocks apart and unmaps them when freed).
    static uint64_t streamedFloatLimit();
    static constexpr uint64_t kStreamedFloatLimit = uint64_t(1) << 19;

private:
    int32_t m_preferredEffectKey = -1;
    NSmartPtr<NGLEffect> m_preferredEffect;
    NSmartPtr<NGLTexture> m_texture;
    NSmartPtr<NBitmap> m_bitmap;
};

// A list of line segments written straight into the layout of the lines
// model NGLModel::linesModel makes of it (each segment A-B as the five
// vertices A, B, A, B, A with sides 1, 1, -1, -1, 1, and its six indices),
// so that a drawer's long list of segments is not held a second time, as
// the list that model would copy.
class GrafonLinesBuffer {
public:
    // Room for `vertices` vertices of the list (an even number), `stride`
    // floats each; what the buffer held is let go.
    void allocate(uint64_t vertices, uint32_t stride);
    bool allocated() const { return m_floats != nullptr; }
    // Vertex `index` of the list: `stride` floats, the fourth (the side)
    // ignored.
    void put(uint64_t index, const float* vertex);
    // The model of the list's first `vertices` vertices (an even number,
    // none above the room), exactly as NGLModel::linesModel makes it from
    // them with those settings (NGLModel::adoptedLinesModel); null for
    // none. The buffer is then empty.
    NSmartPtr<NGLModel> takeModel(const NGLModelSettings& settings, uint64_t vertices);
    void reset();

private:
    std::unique_ptr<float[]> m_floats;
    uint64_t m_vertices = 0;
    uint32_t m_stride = 0;
};
