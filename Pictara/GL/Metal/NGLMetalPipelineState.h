// Pipeline states and vertex states of the Metal back end.
//
// The GPU fixes the vertex layout, the functions, the blending and the
// attachment formats in one immutable pipeline state, which is costly to
// make. The engine's state calls only edit a key (an NGLMetalPipelineState
// that holds no GPU object) in the state manager; at draw time the key
// finds an equal cached state or builds one. Keys hash part by part
// (rehash takes the state manager's pipeline dirty bits), and vertex
// states and programs compare by identity, so comparing keys never
// compares layouts.
//
// Aging: the state manager adds 1 to every cached state at the start of
// each frame and drops those aged 5 or more; a lookup that finds a state
// takes 1 off (not below 0). A state found every frame stays; one not found
// for five frames is made again at its next use.
//
// NGLModelSettingsProxy makes a model's vertex layout hashable: equal when
// the eleven component counts, the sequence count and the gap are equal
// (stride, model key and buffer flags take no part). NGLMetalVertexState is
// the layout as a vertex descriptor, one per distinct proxy in the state
// manager's dictionary, so identity of vertex states is layout equality.
// Attribute number 11 x sequence + kind, buffer index 0 for sequence 0 and
// sequence + 1 for the others (index 1 carries the parameter blocks).
// A proxy may also say how a vertex buffer packs the layout's colours
// (NGLMetalVertexPacking): a specular colour read from the diffuse
// colour's place (the buffer left it out where it equals the diffuse colour
// in every vertex), or a colour that every vertex has the same of, held
// once at the start of the buffer and read by every vertex from buffer
// index kHeldOnceBufferIndex. Its vertex state's stride is the layout's
// less the colours left out, and its gap as many whole vertices of that
// stride as the layout's gap skips; such a proxy equals only one that packs
// the same.
//
// A key whose functions do not fit its layout (or a function that is
// missing) makes no pipeline: the failure is logged and the dummy pipeline,
// which draws nothing, takes its place, so a broken effect never stops the
// frame.
#pragma once

#include <cstdint>

#include "NGLTypes.h"
#include "NInherits.h"
#include "VmtlDepthStencilState.h"
#include "VmtlRenderPipelineState.h"
#include "VmtlVertexDescriptor.h"

class NGLMetalStateManager;
class NGLProgram;

N_DECLARE_CLASSNAME(NGLModelSettingsProxy);
N_DECLARE_CLASSNAME(NGLMetalVertexState);
N_DECLARE_CLASSNAME(NGLMetalPipelineState);

// Bits of the state manager's pipeline dirty mask, which rehash takes.
enum : uint32_t {
    NGLMetalPipelineDirtyDepthStencil = 0x01,
    NGLMetalPipelineDirtyVertexState = 0x02,
    NGLMetalPipelineDirtyBlend = 0x08,
    NGLMetalPipelineDirtyProgram = 0x10,
    NGLMetalPipelineDirtyFormats = 0x20,
    NGLMetalPipelineDirtyAll = 0x3B,
};

// The format of a missing attachment.
constexpr NGLTextureFormat NGLTextureFormatNone = 9;
// The depth format of an attachment that is present.
constexpr NGLTextureFormat NGLTextureFormatDepthPresent = 7;

// The hashes of the pipeline key: values folded one by one, and two
// hashes combined.
uint32_t NGLMetalHashValues(const uint32_t* values, uint64_t count);
uint64_t NGLMetalHashCombine(uint64_t a, uint64_t b);

// NGLTextureFormat to pixel format and back; formats the GPU has no
// counterpart for are a broken invariant ("NGLMetalTexture: Unsupported
// image format"). RGB565 becomes RGBA8 (the texture expands it).
vmtl::PixelFormat NGLMetalPixelFormat(NGLTextureFormat format);
NGLTextureFormat NGLMetalTextureFormat(vmtl::PixelFormat format);
vmtl::BlendFactor NGLMetalBlendFactor(NGLBlendingScaleFactor factor);

// How a vertex buffer holds the colours of its layout: bits, 0 as the
// layout gives them.
enum : uint32_t {
    // Each vertex's specular colour is its diffuse colour.
    NGLMetalVertexPackingSpecularFromDiffuse = 1,
    // Every vertex has the same diffuse colour, held once.
    NGLMetalVertexPackingDiffuseOnce = 2,
    // Every vertex has the same specular colour, held once.
    NGLMetalVertexPackingSpecularOnce = 4,
};

class NGLModelSettingsProxy : public NInherits<NGLModelSettingsProxy, NObject, NGLModelSettingsProxy_className> {
public:
    static NSmartPtr<NGLModelSettingsProxy> proxy(const NGLModelSettings& settings, uint32_t packing = 0);

    const NGLModelSettings& settings() const { return m_settings; }
    uint32_t packing() const { return m_packing; }
    bool isEqual(NObject* other) override;
    uint64_t hash() override { return m_hash; }

private:
    NGLModelSettings m_settings;
    uint64_t m_hash = 0;
    uint32_t m_packing = 0;
};

class NGLMetalVertexState : public NInherits<NGLMetalVertexState, NObject, NGLMetalVertexState_className> {
public:
    // The state manager's vertex state of the proxy's layout, made and kept
    // there on first use; null without a state manager. A component count
    // above 4 is a broken invariant ("Invalid metal vector element count.").
    static NSmartPtr<NGLMetalVertexState> metalVertexState(NGLMetalStateManager* stateManager,
                                                           NSmartPtr<NGLModelSettingsProxy> proxy);

    uint64_t hash() override { return uint64_t(uintptr_t(this)) / 32; }

    // The buffer index of the colours held once.
    static constexpr size_t kHeldOnceBufferIndex = 4;

    const vmtl::VertexDescriptor& descriptor() const { return m_descriptor; }
    uint32_t sequenceCount() const { return m_sequenceCount; }
    // Byte offset of sequence s, added to the first float the buffer is
    // connected at: the colours held once, which start the buffer, then s
    // times a sequence's stride and gap.
    uint64_t sequenceOffset(uint32_t sequence) const { return m_sequenceOffsets[sequence]; }
    // Whether the layout reads colours held once (from the buffer's start).
    bool readsHeldOnce() const { return m_readsHeldOnce; }

private:
    void build(const NGLModelSettings& settings, uint32_t packing);

    vmtl::VertexDescriptor m_descriptor;
    uint64_t m_sequenceOffsets[3] = {0, 0, 0};
    bool m_readsHeldOnce = false;
    uint32_t m_sequenceCount = 0;
};

class NGLMetalPipelineState : public NInherits<NGLMetalPipelineState, NObject, NGLMetalPipelineState_className> {
public:
    // A key with the defaults: no vertex state or program, blending off,
    // depth test off with writes on, stencil off, no attachments.
    static NSmartPtr<NGLMetalPipelineState> key();
    // A cached state built from the key's fields.
    static NSmartPtr<NGLMetalPipelineState> pipelineState(NGLMetalStateManager* stateManager,
                                                          NGLMetalPipelineState* key);

    void addAge(int64_t delta);
    bool isOld() const { return m_age >= 5; }
    int64_t age() const { return m_age; }

    bool isEqual(NObject* other) override;
    uint64_t hash() override { return m_hash; }
    // Recomputes the parts named by the dirty bits, then the combined hash.
    void rehash(uint32_t dirty);

    vmtl::RenderPipelineState* renderPipelineState() const { return m_pipeline.get(); }
    vmtl::DepthStencilState* depthStencilState() const { return m_depthStencil.get(); }
    // Whether the state is the dummy pipeline that stands in for one that
    // could not be made.
    bool isFallback() const { return m_fallback; }
    // The blending its colour attachment was made with.
    const vmtl::RenderPipelineColorAttachmentDescriptor& colorAttachment() const { return m_colorAttachment; }

    // Key fields, which the state manager edits.
    NSmartPtr<NGLMetalVertexState> vertexState;
    NGLBlendingMode blendMode = NGLBlendingModeOff;
    NGLBlendingScaleFactor sourceColorFactor = NGLBlendingScaleFactorZero;
    NGLBlendingScaleFactor sourceAlphaFactor = NGLBlendingScaleFactorZero;
    NGLBlendingScaleFactor destinationColorFactor = NGLBlendingScaleFactorZero;
    NGLBlendingScaleFactor destinationAlphaFactor = NGLBlendingScaleFactorZero;
    uint32_t depthTest = 0;
    uint32_t depthMask = 1;
    uint32_t stencilTest = 0;
    uint32_t stencilFunction = NGLStencilCompareAlways;
    uint32_t stencilReference = 0;
    uint32_t stencilReadMask = 0xFFFFFFFF;
    uint32_t stencilWriteMask = 0xFFFFFFFF;
    uint32_t stencilFail = NGLStencilChangeKeep;
    uint32_t stencilDepthFail = NGLStencilChangeKeep;
    uint32_t stencilPass = NGLStencilChangeKeep;
    NSmartPtr<NGLProgram> program;
    NGLTextureFormat colorFormat = NGLTextureFormatNone;
    NGLTextureFormat depthFormat = NGLTextureFormatNone;
    NGLTextureFormat stencilFormat = NGLTextureFormatNone;

private:
    void copyKey(NGLMetalPipelineState* key);
    void build(NGLMetalStateManager* stateManager);

    int64_t m_age = 0;
    vmtl::Ref<vmtl::RenderPipelineState> m_pipeline;
    vmtl::Ref<vmtl::DepthStencilState> m_depthStencil;
    vmtl::RenderPipelineColorAttachmentDescriptor m_colorAttachment;
    bool m_fallback = false;
    uint64_t m_vertexHash = 0;
    uint64_t m_blendHash = 0;
    uint64_t m_depthStencilHash = 0;
    uint64_t m_programHash = 0;
    uint64_t m_formatsHash = 0;
    uint64_t m_hash = 0;
};
