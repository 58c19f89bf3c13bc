// The GPU state of one rendering context, and the factory of its back
// end's resources. The engine never calls a graphics interface directly: it
// sets state and creates textures, frame buffers, vertex buffers and
// programs through this class, and each back end supplies one subclass,
// created through the class factory by the name its context's api selects.
//
// What lives here for every back end:
// - the factory (stateManager): the class for the context's api, given the
//   context, its state invalidated;
// - the current offscreen frame buffer and the rule that rebinding the
//   current one costs nothing (setFrameBuffer, setMainFrameBuffer);
// - the resource pools (unretained pointers: textures, models, effects,
//   frame buffers), walked on cleanup, context loss and reset, and reload;
//   the destructor asserts that every pool is empty, since a resource left
//   behind would outlive its GPU objects;
// - the blend stack (pushBlend, popBlend);
// - the per-frame retain queue, which keeps objects alive until the GPU has
//   finished the frame that used them. Every submitted frame queues one
//   entry, empty or not, so that each completion releases exactly the
//   objects of its own frame.
//
// Locking: the pools and the retain queue are guarded by a recursive mutex,
// since resources come and go on any thread; state setters run on the
// render side only and take no lock; cleanup takes none and runs once
// rendering has stopped.
#pragma once

#include <cstdint>
#include <vector>

#include "NClassFactoryTable.h"
#include "NGLContext.h"
#include "NGLTypes.h"
#include "NGeometry.h"
#include "NMutableArray.h"
#include "NMutexInlineRec.h"
#include "NResult.h"
#include "NTransform.h"

class NGLFrameBuffer;
class NGLProgram;
class NGLTexture;
class NGLVertexBuffer;
class MGLContextResource;

// The class a context's api selects is not a row of the class-factory
// table: the engine's test support registers it, and production builds
// have none.
N_DECLARE_CLASSNAME(NGLRecordingStateManager);
// The api that selects NGLRecordingStateManager.
constexpr NGLAPI NGLAPIRecording = 100;

// Bits of reloadAssets' flags.
enum : uint32_t {
    NGLReloadTextures = 1,
    NGLReloadModels = 2,
    NGLReloadEffects = 4,
};

// One saved blend state: the mode and, for the custom mode, its factors.
struct NGLBlendingModeDescriptor {
    NGLBlendingMode mode;
    NGLBlendingScaleFactor sourceColor;
    NGLBlendingScaleFactor sourceAlpha;
    NGLBlendingScaleFactor destinationColor;
    NGLBlendingScaleFactor destinationAlpha;
};

class NGLStateManager : public NInherits<NGLStateManager, NObject, NGLStateManager_className> {
public:
    // The state manager of the context's api (0 "NGLOpenGLStateManager",
    // 1 "NGLDirectX9StateManager", 2 "NGLDirectX11StateManager", 3
    // "NGLMetalStateManager", 4 "NGLRealityKitStateManager",
    // NGLAPIRecording "NGLRecordingStateManager"), made by the class
    // factory, given the context and with its state invalidated. An api
    // without a registered class is a broken set-up: the assertion
    // "Pictara: failed to create state manager".
    static NSmartPtr<NGLStateManager> stateManager(NGLContext* context);
    // The class name an api selects, or null for an api outside the list.
    static const char* classNameForAPI(NGLAPI api);

    NGLStateManager();
    ~NGLStateManager() override;

    // ---------------------------------------------------- the contract
    // Base: retains the context, releasing the previous one. Back ends
    // extend it and call the base.
    virtual void setContext(NGLContext* context);
    virtual NResult bindFrameBuffer(NGLFrameBuffer* frameBuffer) = 0;
    virtual NResult bindMainFrameBuffer() = 0;
    // Base: cleanup of every pooled texture, model, effect and frame
    // buffer, in that order, then invalidateState.
    virtual void cleanup();
    // Base: forgets the current frame buffer. Back ends also forget their
    // cached state and call the base.
    virtual void invalidateState();
    // Starts a frame, into the context's next drawable (true) or an
    // offscreen image sized like the viewport; 0 or a negative result.
    virtual NResult beginRendering(bool toDrawable) = 0;
    virtual NResult endRendering(bool flag) = 0;
    // Base: binds a frame buffer other than the current one, or with null
    // returns to the main frame buffer when one is bound; otherwise 0 and
    // nothing happens.
    virtual NResult setFrameBuffer(NGLFrameBuffer* frameBuffer);
    virtual bool isFrameBufferSupported() = 0;
    virtual void setClearColor(float red, float green, float blue, float alpha) = 0;
    // Mask bits NGLClearColor, NGLClearDepth, NGLClearStencil; 0 clears nothing.
    virtual void clearBuffer(int32_t mask) = 0;
    virtual bool depthTest() = 0;
    virtual void setDepthTest(bool enabled) = 0;
    virtual bool depthMask() = 0;
    virtual void setDepthMask(bool enabled) = 0;
    virtual void getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;
    // Pixels; width and height are positive.
    virtual void setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool flag) = 0;
    // Copies the pixels of the bound target in the rectangle into `out`,
    // converted to the format.
    virtual NResult readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                               NGLTextureFormat format) = 0;
    // Whether readPixels counts rows from the top of the target (y 0 is
    // the top row) rather than from the bottom as the engine's y does.
    // Base: true for Metal, false otherwise.
    virtual bool readsRowsTopFirst();
    virtual void setLineWidth(float width) = 0;
    virtual NGLBlendingMode blend() = 0;
    virtual void setBlend(NGLBlendingMode mode) = 0;
    virtual void blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                           NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha) = 0;
    virtual void setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                              NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha) = 0;
    virtual bool cullFace() = 0;
    virtual void setCullFace(bool enabled) = 0;
    virtual bool frontFaceCCW() = 0;
    virtual void setFrontFaceCCW(bool ccw) = 0;
    virtual int32_t getMaxVertexUniformComponents() = 0;
    virtual int32_t getMaxFragmentUniformComponents() = 0;
    virtual int32_t getMaxTextureSize() = 0;
    virtual int32_t getMaxViewportSize() = 0;
    virtual bool isExtensionSupported(NGLExtension extension) = 0;
    // May answer NResultNotImplemented.
    virtual NResult setPolygonOffset(bool enabled) = 0;
    virtual void setScissorTest(bool enabled) = 0;
    virtual void setScissor(const NRect& rect) = 0;
    virtual void setStencilTest(bool enabled) = 0;
    virtual void setStencilCompareFunc(NGLStencilCompareFunction function, int32_t reference, uint32_t mask) = 0;
    virtual void setStencilChangeFunc(NGLStencilChangeFunction stencilFail, NGLStencilChangeFunction depthFail,
                                      NGLStencilChangeFunction pass) = 0;
    virtual void setStencilMask(uint32_t mask) = 0;
    virtual void setStencilClearValue(int32_t value) = 0;
    // The rectangle form spans x .. x + width, y .. y + height, depth -1 .. 1.
    virtual NTransform makeOrtho(const NRect& rect) = 0;
    virtual NTransform makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar) = 0;
    virtual NTransform contextTransform() = 0;
    virtual NGLAPI graphicsAPI() = 0;
    // New, unattached resources of the back end, or null.
    virtual NSmartPtr<NGLFrameBuffer> createFrameBuffer() = 0;
    virtual NSmartPtr<NGLProgram> createProgram() = 0;
    virtual NSmartPtr<NGLTexture> createTexture() = 0;
    virtual NSmartPtr<NGLVertexBuffer> createVertexBuffer() = 0;
    // Base, under the mutex: reloads every texture (NGLReloadTextures),
    // model (NGLReloadModels) and effect (NGLReloadEffects), in that order;
    // the first failure stops everything and is returned.
    virtual NResult reloadAssets(uint32_t flags);
    // Base, under the mutex: models, effects, frame buffers, textures.
    virtual void onLostContext();
    // Base, under the mutex: models, effects, textures, then the frame
    // buffers that attach them.
    virtual void onResetContext();

    // ------------------------------------------------------ the base's
    NGLContext* context() const { return m_context; }
    NSmartPtr<NGLFrameBuffer> currentFrameBuffer();
    // setFrameBuffer(null).
    NResult setMainFrameBuffer();

    void pushBlend();
    // Nothing on an empty stack.
    void popBlend();
    uint64_t blendStackDepth() const { return m_blendStack.size(); }

    // Removal ignores a pointer that is not pooled.
    void addTextureToPool(NGLTexture* texture);
    void removeTextureFromPool(NGLTexture* texture);
    void addModelToPool(MGLContextResource* model);
    void removeModelFromPool(MGLContextResource* model);
    void addEffectToPool(MGLContextResource* effect);
    void removeEffectFromPool(MGLContextResource* effect);
    void addFrameBufferToPool(NGLFrameBuffer* frameBuffer);
    void removeFrameBufferFromPool(NGLFrameBuffer* frameBuffer);
    uint64_t textureCount();
    uint64_t modelCount();
    uint64_t effectCount();
    uint64_t frameBufferCount();

    // Keeps the object until the GPU completes the frame being encoded.
    void retainTillFrameRenderingComplete(NObject* object);
    // The back end submits a frame: this frame's objects (maybe none) join
    // the in-flight queue as one entry.
    void commitObjectsRetainedTillRenderingComplete();
    // The GPU completed the oldest submitted frame: its objects go.
    void releaseObjectsOnRenderingComplete();
    // Entries of the in-flight queue, for diagnostics.
    uint64_t framesInFlight();

private:
    template <class T> static void removeFromPool(std::vector<T*>& pool, T* item);

    NMutexInlineRec m_mutex;
    NSmartPtr<NGLFrameBuffer> m_currentFrameBuffer;
    std::vector<NGLTexture*> m_texturePool;
    std::vector<MGLContextResource*> m_modelPool;
    std::vector<MGLContextResource*> m_effectPool;
    std::vector<NGLFrameBuffer*> m_frameBufferPool;
    NSmartPtr<NGLContext> m_context;
    std::vector<NGLBlendingModeDescriptor> m_blendStack;
    NSmartPtr<NMutableArray> m_pendingRetained;
    NSmartPtr<NMutableArray> m_inFlight; // of NMutableArray, oldest first
};
