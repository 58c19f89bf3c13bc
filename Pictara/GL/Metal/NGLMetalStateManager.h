// The state manager of the Metal back end, over the GPU layer (vmtl).
//
// A frame: beginRendering opens one command buffer and binds the main
// target (the drawable, or for an offscreen context an image of the
// viewport's size), which opens the first render encoder; binding a frame
// buffer, or clearing, ends the encoder and opens a new one on the same
// command buffer (clearBuffer(0) does nothing and keeps it); endRendering
// presents and commits. endRendering without an encoder answers
// NResultNotReady and commits nothing.
//
// Frames in flight: the processor runs ahead of the graphics processor by
// as many frames as the context's drawables allow
// (NGLMetalContext::maximumFramesInFlight: two with three drawables, the
// third free for the frame being encoded); endRendering
// waits, for the oldest frame only, when one more than that would be in
// flight. A host that must not wait asks canBeginFrame first and skips the
// frame when it answers false (the data it would have shown reach the
// next frame). What a frame in flight reads stays as it was until the
// frame completes: parameter blocks go by value, textures are replaced
// through the queue, after the frames before; a vertex or index buffer that
// a frame not yet completed reads is copied before it is written
// (isBufferInFlight, replaceBuffer; NGLMetalVertexBuffer), so every draw
// reads the vertices it was given.
//
// Every fixed-function setting edits the pipeline key; a change sets a bit
// of the pipeline dirty mask, and at the next draw the key finds its cached
// pipeline state or builds one (NGLMetalPipelineState.h). What must be sent
// to the encoder again is tracked by the encoder dirty mask; a new encoder
// sets all of its bits. Uniforms collect in two parameter blocks of 1024
// bytes (vertex and fragment), sent whole as inline bytes at buffer index
// 1; a write that does not fit its block answers NResultInvalidArguments
// and changes nothing.
//
// Each drawable keeps its own depth texture in a pool; an entry not used
// for four frames goes. readPixels copies a region of the colour target
// through a blit and a shared buffer, after the frame before it completed;
// y counts from the bottom of the target as the engine's does, and rows
// arrive top row first. A region that reaches outside the target is
// clamped to it (and the rows and columns outside are left as they are in
// the destination, which is laid out for the region asked for); a region
// entirely outside, or empty, answers NResultInvalidArguments.
//
// A frame that made pipeline states has the device save its pipeline cache
// (VmtlDevice.h) once committed, so the next run starts with them.
//
// Libraries made from compiled bytes are cached by the bytes' address and
// length; the cache holds a copy of the bytes, so bytes freed and reused
// at the same address with other content never find a stale library.
//
// All operations run on the rendering thread; only the command buffer's
// completion handler runs elsewhere, and it only releases the objects kept
// for that frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "NGLMetalContext.h"
#include "NGLMetalPipelineState.h"
#include "NGLStateManager.h"
#include "NMutableDictionary.h"
#include "NMutableSet.h"
#include "VmtlBuffer.h"
#include "VmtlCommandBuffer.h"
#include "VmtlCommandQueue.h"
#include "VmtlLibrary.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlTexture.h"

class NData;

// Bits of the encoder dirty mask.
enum : uint32_t {
    NGLMetalEncoderDirtyTextures = 0x01,
    NGLMetalEncoderDirtyVertexBlock = 0x02,
    NGLMetalEncoderDirtyFragmentBlock = 0x04,
    NGLMetalEncoderDirtyVertexBuffers = 0x08,
    NGLMetalEncoderDirtyViewport = 0x10,
    NGLMetalEncoderDirtyScissor = 0x40,
    NGLMetalEncoderDirtyPipeline = 0x80,
    NGLMetalEncoderDirtyCulling = 0x100,
    NGLMetalEncoderDirtyAll = 0xFFFFFFFF,
};

// Swaps the first and third byte of every 32-bit pixel (BGRA to RGBA).
void bgra8ToRgba8(int32_t width, int32_t height, void* pixels);

class NGLMetalStateManager : public NInherits<NGLMetalStateManager, NGLStateManager, NGLMetalStateManager_className> {
public:
    static constexpr uint64_t kParameterBlockBytes = 1024;
    static constexpr int32_t kDepthTextureLifetime = 4;

    NGLMetalStateManager();
    ~NGLMetalStateManager() override;

    // ---------------------------------------------------- the contract
    // The context must be an NGLMetalContext ("NGLMetalStateManager:
    // invalid Metal context").
    void setContext(NGLContext* context) override;
    NResult bindFrameBuffer(NGLFrameBuffer* frameBuffer) override;
    NResult bindMainFrameBuffer() override;
    void cleanup() override;
    void invalidateState() override;
    NResult beginRendering(bool presentable) override;
    NResult endRendering(bool flag) override;
    bool isFrameBufferSupported() override { return true; }
    void setClearColor(float red, float green, float blue, float alpha) override;
    void clearBuffer(int32_t mask) override;
    bool depthTest() override { return m_key->depthTest != 0; }
    void setDepthTest(bool enabled) override;
    bool depthMask() override { return m_key->depthMask != 0; }
    void setDepthMask(bool enabled) override;
    void getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    void setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool flag) override;
    // Formats NGLTextureFormatRGBA8888 and NGLTextureFormatBGRA8888; any
    // other is a broken invariant ("Invalid readPixels format.").
    NResult readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                       NGLTextureFormat format) override;
    // readPixels takes y from the bottom of the target, as the engine counts.
    bool readsRowsTopFirst() override { return false; }
    void setLineWidth(float) override {}
    NGLBlendingMode blend() override { return m_key->blendMode; }
    void setBlend(NGLBlendingMode mode) override;
    void blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                   NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha) override;
    void setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                      NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha) override;
    bool cullFace() override { return m_cullFace; }
    void setCullFace(bool enabled) override;
    bool frontFaceCCW() override { return m_frontFaceCCW; }
    void setFrontFaceCCW(bool ccw) override;
    int32_t getMaxVertexUniformComponents() override { return m_maxVertexUniformComponents; }
    int32_t getMaxFragmentUniformComponents() override { return m_maxFragmentUniformComponents; }
    int32_t getMaxTextureSize() override { return m_maxTextureSize; }
    int32_t getMaxViewportSize() override { return m_maxViewportSize; }
    bool isExtensionSupported(NGLExtension) override { return false; }
    NResult setPolygonOffset(bool) override { return NResultNotImplemented; }
    void setScissorTest(bool enabled) override;
    void setScissor(const NRect& rect) override;
    void setStencilTest(bool enabled) override;
    void setStencilCompareFunc(NGLStencilCompareFunction function, int32_t reference, uint32_t mask) override;
    void setStencilChangeFunc(NGLStencilChangeFunction stencilFail, NGLStencilChangeFunction depthFail,
                              NGLStencilChangeFunction pass) override;
    void setStencilMask(uint32_t mask) override;
    void setStencilClearValue(int32_t value) override;
    NTransform makeOrtho(const NRect& rect) override;
    NTransform makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar) override;
    NTransform contextTransform() override { return NTransform(); }
    NGLAPI graphicsAPI() override { return NGLAPIMetal; }
    NSmartPtr<NGLFrameBuffer> createFrameBuffer() override;
    NSmartPtr<NGLProgram> createProgram() override;
    NSmartPtr<NGLTexture> createTexture() override;
    NSmartPtr<NGLVertexBuffer> createVertexBuffer() override;

    // ------------------------------------------- for the Metal resources
    NGLMetalContext* metalContext() const;
    vmtl::Device* device() const { return m_device.get(); }
    vmtl::Library* shaderLibrary() const { return m_defaultLibrary.get(); }
    // The library of the compiled bytes, cached; null (logged "Can not load
    // metal library: ...") for bytes that are not a library.
    vmtl::Ref<vmtl::Library> libraryFromExternalData(NData* data);
    // Copy length bytes into the block at offset; NResultInvalidArguments
    // (nothing written) when they do not fit in the block.
    NResult setGpuParamsBlockVertex(const uint8_t* source, uint64_t length, uint64_t offset);
    NResult setGpuParamsBlockFragment(const uint8_t* source, uint64_t length, uint64_t offset);
    const uint8_t* vertexParameterBlock() const { return m_vertexBlock; }
    const uint8_t* fragmentParameterBlock() const { return m_fragmentBlock; }
    // Slots 0 to 2.
    void setTexture(NGLTexture* texture, uint64_t index);
    // Offsets in floats (vertices) and bytes (indices).
    void setVertecesBuffer(vmtl::Buffer* buffer, uint32_t offset);
    void setVertecesBufferOffset(uint32_t offset);
    void setIndecesBuffer(vmtl::Buffer* buffer, uint32_t offset);
    void setIndecesBufferOffset(uint32_t offset);
    // Draws as through the `count` indices 0, 1, 2... without an index
    // buffer: the offset in bytes into them names the first vertex, and a
    // draw past the last of them draws nothing. Binding an index buffer
    // ends it.
    void setSequentialIndices(uint32_t count);
    bool drawsSequentialIndices() const { return m_sequentialIndices; }
    void setVertexState(NGLMetalVertexState* state);
    // The first program becomes the key's; the second is not used.
    void setShaderModules(NGLProgram* program, NGLProgram* unused);
    NMutableDictionary* vertexStates() const { return m_vertexStates; }
    void setRenderTarget(vmtl::Texture* color, vmtl::Texture* depth, vmtl::Texture* stencil);
    void setColorFormat(NGLTextureFormat format);
    void setDepthFormat(NGLTextureFormat format);
    void setStencilFormat(NGLTextureFormat format);
    // Offset in bytes into the index buffer. Line loops and triangle fans
    // do not exist on Metal (broken invariants).
    void draw(NGLPolygonType type, uint32_t count, uint32_t offset);
    // Waits for every frame in flight and forgets them.
    void waitIdle();
    // Whether a frame may begin now without waiting for an older one.
    bool canBeginFrame();
    // Frames committed and not yet completed; at most
    // maximumFramesInFlight once endRendering returns.
    size_t framesInFlightCount();
    size_t maximumFramesInFlight() const;
    // Frames count from 1, at each beginRendering; a frame completes after
    // every frame before it.
    uint64_t currentFrame() const { return m_frameSerial; }
    bool isFrameComplete(uint64_t frame) const;
    // Whether a frame that has not completed (the one being encoded
    // included) draws from the buffer.
    bool isBufferInFlight(const vmtl::Buffer* buffer) const;
    // The buffer that takes the place of `old` (a copy about to be
    // written): bound in its place when `old` is bound.
    void replaceBuffer(const vmtl::Buffer* old, vmtl::Buffer* replacement);
    void checkFeatures();

    // ------------------------------------------------------ diagnostics
    vmtl::RenderCommandEncoder* currentEncoder() const { return m_encoder.get(); }
    vmtl::Texture* mainColorTexture() const { return m_mainColor.get(); }
    vmtl::Texture* mainDepthTexture() const { return m_mainDepth.get(); }
    NIntSize imageSize() const { return {m_imageWidth, m_imageHeight}; }
    uint32_t pipelineDirtyMask() const { return m_pipelineDirty; }
    uint32_t encoderDirtyMask() const { return m_encoderDirty; }
    NGLMetalPipelineState* pipelineKey() const { return m_key; }
    // The vertex buffer set for the next draws.
    vmtl::Buffer* boundVertexBuffer() const { return m_vertexBuffer.get(); }
    NGLMetalPipelineState* currentPipelineState() const { return m_currentPipeline; }
    uint64_t pipelineStateCount() const { return m_pipelineStates->count(); }
    // Pipeline states built since the state manager was made.
    uint64_t pipelineCreationCount() const { return m_pipelineCreations; }
    uint64_t libraryCacheCount() const { return m_libraries.size(); }
    struct NPooledDepthTexture {
        vmtl::Ref<vmtl::Texture> depthTexture;
        int64_t timeToLive = 0;
        vmtl::Ref<vmtl::Texture> colorTexture;
    };
    const std::vector<NPooledDepthTexture>& depthTexturePool() const { return m_depthTextures; }

private:
    NResult acquireNextImage();
    void collect();
    void forgetCompletedFrames();
    void noteBufferUse(const vmtl::Buffer* buffer);
    void forgetCompletedBufferUses();
    void prepareToDraw();
    void updateResources();
    void openEncoder();
    void endEncoder();
    NResult writeBlock(uint8_t* block, uint32_t dirtyBit, const uint8_t* source, uint64_t length, uint64_t offset);
    void setKeyFormat(NGLTextureFormat NGLMetalPipelineState::*field, NGLTextureFormat format);

    struct MTLLibraryContainer {
        vmtl::Ref<vmtl::Library> library;
        const void* address = nullptr;
        std::vector<uint8_t> bytes;
    };

    vmtl::Ref<vmtl::Device> m_device;
    vmtl::Ref<vmtl::CommandQueue> m_queue;
    vmtl::Ref<vmtl::Library> m_defaultLibrary;
    vmtl::Ref<vmtl::CommandBuffer> m_commandBuffer;
    // Committed frames, oldest first; completed ones leave at the next look.
    std::deque<vmtl::Ref<vmtl::CommandBuffer>> m_framesInFlight;
    uint64_t m_frameSerial = 0;
    // The newest completed frame, written by the completion handlers.
    std::shared_ptr<std::atomic<uint64_t>> m_completedFrame = std::make_shared<std::atomic<uint64_t>>(0);
    // The last frame that drew from each vertex or index buffer, while that
    // frame has not completed.
    std::unordered_map<const vmtl::Buffer*, uint64_t> m_bufferUse;
    vmtl::Ref<vmtl::RenderCommandEncoder> m_encoder;
    int32_t m_maxVertexUniformComponents = 0;
    int32_t m_maxFragmentUniformComponents = 0;
    int32_t m_maxTextureSize = 0;
    // The offscreen image's missing size was said (once until it has one).
    bool m_notReadyReported = false;
    int32_t m_maxViewportSize = 0;
    NSmartPtr<NGLFrameBuffer> m_boundFrameBuffer;
    int32_t m_imageWidth = -1;
    int32_t m_imageHeight = -1;
    std::vector<NPooledDepthTexture> m_depthTextures;
    std::vector<NPooledDepthTexture> m_spareDepthTextures;
    std::vector<MTLLibraryContainer> m_libraries;
    vmtl::Ref<vmtl::Drawable> m_drawable;
    vmtl::Ref<vmtl::Texture> m_mainColor;
    vmtl::Ref<vmtl::Texture> m_mainDepth;
    bool m_mainColorIsOwnImage = false; // not a drawable's
    int32_t m_viewportX = 0;
    int32_t m_viewportY = 0;
    int32_t m_viewportWidth = 0;
    int32_t m_viewportHeight = 0;
    int64_t m_scissorX = 0;
    int64_t m_scissorY = 0;
    int64_t m_scissorWidth = 0;
    int64_t m_scissorHeight = 0;
    bool m_scissorTest = false;
    vmtl::RenderPassDescriptor m_pass;
    uint8_t m_vertexBlock[kParameterBlockBytes] = {};
    uint8_t m_fragmentBlock[kParameterBlockBytes] = {};
    NSmartPtr<NMutableSet> m_pipelineStates;
    NSmartPtr<NGLMetalPipelineState> m_currentPipeline;
    NSmartPtr<NGLMetalPipelineState> m_key;
    NSmartPtr<NMutableDictionary> m_vertexStates;
    uint32_t m_pipelineDirty = 0;
    uint32_t m_encoderDirty = 0;
    vmtl::Ref<vmtl::Buffer> m_vertexBuffer;
    uint32_t m_vertexOffset = 0;
    vmtl::Ref<vmtl::Buffer> m_indexBuffer;
    uint32_t m_indexOffset = 0;
    bool m_sequentialIndices = false;
    uint32_t m_sequentialIndexCount = 0;
    NSmartPtr<NGLTexture> m_textures[3];
    bool m_cullFace = false;
    bool m_frontFaceCCW = true;
    uint64_t m_pipelineCreations = 0;
    uint64_t m_pipelineCreationsSaved = 0;
};

// The state manager's Metal side, or null for another back end.
inline NGLMetalStateManager* NGLMetal(NGLStateManager* stateManager)
{
    return NQueryClass<NGLMetalStateManager>(stateManager);
}
