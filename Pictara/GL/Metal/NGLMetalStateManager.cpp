/*
 * Keeps the drawing state of the Metal back end and turns it into command buffers, encoders and
 * draws. Setters only record values and mark one of two dirty masks: the pipeline mask for what is
 * part of the pipeline key, the encoder mask for what is sent to the open encoder. A draw settles
 * the pipeline first, then sends the marked encoder state, then issues the primitives.
 * beginRendering must come before the draws, as it makes the command buffer and opens the encoder;
 * endRendering commits them and limits how far the processor runs ahead. Frame serials tell which
 * buffers the graphics processor may still read.
 */
#include "NGLMetalStateManager.h"

#include <algorithm>
#include <cstring>

#include "NData.h"
#include "NDebug.h"
#include "NGLMetalFrameBuffer.h"
#include "NGLMetalProgram.h"
#include "NGLMetalTexture.h"
#include "NGLMetalVertexBuffer.h"
#include "NModuleLog.h"
#include "VmtlBlitCommandEncoder.h"

namespace {

const NClassFactoryRegistration s_NGLMetalStateManagerRegistration(NGLMetalStateManager_className, []() -> NObject* {
    return new NGLMetalStateManager();
});

// An internal bit of the pipeline dirty mask: look the key up again
// although no part of it changed (the first draw of a frame), so that a
// state in use every frame never ages out.
constexpr uint32_t kPipelineLookup = 0x40;

// Fixed limits that checkFeatures reports as they are, without asking the device.
constexpr int32_t kUniformComponents = 128;
constexpr int32_t kMaxSize = 16384;

const char* kModule = "GLMetal";

// Private storage cannot be read by the processor, which is why readPixels copies through a
// buffer. The shader-read usage lets a target be sampled later as well.
vmtl::Ref<vmtl::Texture> makeTarget(vmtl::Device* device, vmtl::PixelFormat format, size_t width, size_t height)
{
    vmtl::TextureDescriptor descriptor = vmtl::TextureDescriptor::texture2DDescriptor(format, width, height);
    descriptor.usage = vmtl::TextureUsageShaderRead | vmtl::TextureUsageRenderTarget;
    descriptor.storageMode = vmtl::StorageMode::Private;
    return device->newTextureWithDescriptor(descriptor);
}

// Line loops and triangle fans have no Metal primitive. They assert and then, like any type not
// listed, come out as points.
vmtl::PrimitiveType primitiveType(NGLPolygonType type)
{
    switch (type) {
    case NGLPolygonTypeLines:
        return vmtl::PrimitiveType::Line;
    case NGLPolygonTypeLineStrip:
        return vmtl::PrimitiveType::LineStrip;
    case NGLPolygonTypeTriangles:
        return vmtl::PrimitiveType::Triangle;
    case NGLPolygonTypeTriangleStrip:
        return vmtl::PrimitiveType::TriangleStrip;
    case NGLPolygonTypeLineLoop:
        NAssert(false, "NGLMetalVertexBuffer: NGLPolygonTypeLineLoop is not supported");
        break;
    case NGLPolygonTypeTriangleFan:
        NAssert(false, "NGLMetalVertexBuffer: NGLPolygonTypeTriangleFan is not supported");
        break;
    default:
        break;
    }
    return vmtl::PrimitiveType::Point;
}

} // namespace

// Swaps bytes 0 and 2 of each four-byte pixel in place, so a second call restores the input. A
// negative width or height counts as zero and touches nothing.
void bgra8ToRgba8(int32_t width, int32_t height, void* pixels)
{
    uint8_t* bytes = static_cast<uint8_t*>(pixels);
    uint64_t count = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    for (uint64_t i = 0; i < count; ++i)
        std::swap(bytes[4 * i], bytes[4 * i + 2]);
}

NGLMetalStateManager::NGLMetalStateManager()
{
    // Load is the resting action of all three attachments: an encoder reopened in the middle of a
    // frame must keep what was drawn before. Only clearBuffer departs from it, for one encoder.
    m_pass.colorAttachments[0].loadAction = vmtl::LoadAction::Load;
    m_pass.colorAttachments[0].storeAction = vmtl::StoreAction::Store;
    m_pass.depthAttachment.loadAction = vmtl::LoadAction::Load;
    m_pass.depthAttachment.storeAction = vmtl::StoreAction::Store;
    m_pass.depthAttachment.clearDepth = 1.0;
    m_pass.stencilAttachment.loadAction = vmtl::LoadAction::Load;
    m_pass.stencilAttachment.storeAction = vmtl::StoreAction::Store;
    m_pass.stencilAttachment.clearStencil = 0;
    m_pipelineStates = NMutableSet::mutableSet();
    m_key = NGLMetalPipelineState::key();
    m_vertexStates = NMutableDictionary::mutableDictionary();
    // Comes after the key is made, because it writes the default state through m_key.
    invalidateState();
}

NGLMetalStateManager::~NGLMetalStateManager()
{
    // The last reference may go on the completion thread of the last frame:
    // nothing here waits for the GPU.
    endEncoder();
}

NGLMetalContext* NGLMetalStateManager::metalContext() const { return NQueryClass<NGLMetalContext>(context()); }

// The queue and the default library belong to the device, so they are made anew with each context.
// Without a device all three are null, and beginRendering then fails with a log line.
void NGLMetalStateManager::setContext(NGLContext* context)
{
    NGLStateManager::setContext(context);
    NGLMetalContext* metal = metalContext();
    NAssert(metal, "NGLMetalStateManager: invalid Metal context");
    m_device = metal->device();
    m_queue = m_device ? m_device->newCommandQueue() : nullptr;
    m_defaultLibrary = m_device ? m_device->newDefaultLibrary() : nullptr;
    checkFeatures();
}

void NGLMetalStateManager::checkFeatures()
{
    m_maxVertexUniformComponents = kUniformComponents;
    m_maxFragmentUniformComponents = kUniformComponents;
    m_maxTextureSize = kMaxSize;
    m_maxViewportSize = kMaxSize;
}

// ----------------------------------------------------------------- frame

void NGLMetalStateManager::collect()
{
    // Every cached state grows older by one each frame, and prepareToDraw takes one off when it
    // finds a state again. A state looked up once a frame stays level, while an unused one ages
    // until isOld drops it. The loop walks a separate array, so removing from the set does not
    // disturb it.
    NSmartPtr<NArray> states = m_pipelineStates->allObjects();
    for (uint64_t i = 0; i < states->count(); ++i) {
        NGLMetalPipelineState* state = NQueryClass<NGLMetalPipelineState>(states->objectAtIndex(i));
        state->addAge(1);
        if (state->isOld())
            m_pipelineStates->removeObject(state);
    }
    m_pipelineDirty |= kPipelineLookup;
}

NResult NGLMetalStateManager::acquireNextImage()
{
    // Ages the depth textures kept for the drawables' images. An entry that stays unmatched from a
    // count of 3 is kept as 2, then as 1, and dropped at the third call. Survivors gather in the
    // spare vector, and the swap leaves the spare one empty while both keep their storage.
    for (NPooledDepthTexture& entry : m_depthTextures) {
        int64_t timeToLive = entry.timeToLive;
        entry.timeToLive = timeToLive - 1;
        if (timeToLive > 1)
            m_spareDepthTextures.push_back(entry);
    }
    m_depthTextures.clear();
    std::swap(m_depthTextures, m_spareDepthTextures);

    NGLMetalContext* context = metalContext();
    m_drawable = context ? context->drawable() : nullptr;
    if (!m_drawable) {
        NModuleLog(kModule, this, NLogLevelError, "fail of acquire drawable.");
        return NResultFail;
    }
    m_mainColor = m_drawable->texture();
    m_mainColorIsOwnImage = false;
    int32_t width = int32_t(m_mainColor->width());
    int32_t height = int32_t(m_mainColor->height());
    // The size is remembered beyond this frame: a frame that is not presentable has no drawable to
    // ask and makes its image in this size.
    if (width != m_imageWidth || height != m_imageHeight) {
        m_imageWidth = width;
        m_imageHeight = height;
    }
    if (width <= 0 || height <= 0) {
        NModuleLog(kModule, this, NLogLevelError, "invalid drawable size.");
        return NResultFail;
    }
    m_mainDepth = nullptr;
    // Matched by the identity of the colour texture, so the depth texture found has the right size
    // without a check. A match resets the lifetime, which keeps the pairs of a rotating set of
    // drawables alive.
    for (NPooledDepthTexture& entry : m_depthTextures) {
        if (entry.colorTexture.get() == m_mainColor.get()) {
            m_mainDepth = entry.depthTexture;
            entry.timeToLive = kDepthTextureLifetime;
        }
    }
    if (!m_mainDepth) {
        m_mainDepth = makeTarget(m_device.get(), vmtl::PixelFormat::Depth32Float, size_t(width), size_t(height));
        if (!m_mainDepth)
            return NResultFail;
        m_depthTextures.push_back({m_mainDepth, kDepthTextureLifetime, m_mainColor});
    }
    return NResultOK;
}

// Gets the frame's targets first and touches the encoder and the command buffer only when that
// worked. On success the main frame buffer is bound and its encoder requested, so the caller can
// clear or draw at once.
NResult NGLMetalStateManager::beginRendering(bool presentable)
{
    if (!m_device) {
        NModuleLog(kModule, this, NLogLevelError, "invalid metal device.");
        return NResultFail;
    }
    collect();
    if (presentable) {
        NResult acquired = acquireNextImage();
        if (acquired != NResultOK)
            return acquired;
    } else {
        if (m_imageWidth < 1 || m_imageHeight < 1) {
            // Said once until an image is made again.
            if (!m_notReadyReported)
                NModuleLog(kModule, this, NLogLevelError, "can not create not-presentable image: context not ready.");
            m_notReadyReported = true;
            return NResultFail;
        }
        m_notReadyReported = false;
        m_drawable = nullptr;
        // The image of the last frame serves again while its size holds:
        // the queue runs frames in order, each after the one before it.
        // A drawable's image never does: it went to the layer with its frame.
        bool reuse = m_mainColorIsOwnImage && m_mainColor && m_mainDepth && m_mainColor->width() == size_t(m_imageWidth)
            && m_mainColor->height() == size_t(m_imageHeight)
            && m_mainColor->pixelFormat() == vmtl::PixelFormat::BGRA8Unorm;
        // Colour and depth are replaced together, so the pair stays equal in size.
        if (!reuse) {
            m_mainColor =
                makeTarget(m_device.get(), vmtl::PixelFormat::BGRA8Unorm, size_t(m_imageWidth), size_t(m_imageHeight));
            m_mainDepth = makeTarget(m_device.get(), vmtl::PixelFormat::Depth32Float, size_t(m_imageWidth),
                                     size_t(m_imageHeight));
            if (!m_mainColor || !m_mainDepth)
                return NResultFail;
            m_mainColorIsOwnImage = true;
        }
    }
    endEncoder();
    forgetCompletedBufferUses();
    // Raised before any draw of the frame, so that noteBufferUse stamps buffers with the serial
    // that this frame's completion will report.
    ++m_frameSerial;
    m_commandBuffer = m_queue->commandBuffer();
    if (m_commandBuffer)
        m_commandBuffer->setLabel("NGL command buffer");
    // Needs the new command buffer, since binding opens the encoder on it.
    bindMainFrameBuffer();
    return m_commandBuffer ? NResultOK : NResultFail;
}

// Closes the frame: ends the encoder, schedules the drawable, attaches the completion work,
// commits, and then waits if too many frames are pending. The order matters, as nothing can be
// added to a command buffer once it is committed.
NResult NGLMetalStateManager::endRendering(bool)
{
    // No encoder means that no frame was begun or its encoder could not be opened; nothing is
    // committed then.
    if (!m_encoder)
        return NResultNotReady;
    endEncoder();
    // The drawable is presented only while the main frame buffer is bound, so a caller that drew
    // into another one must bind the main one again before this call.
    if (!m_boundFrameBuffer && m_drawable)
        m_commandBuffer->presentDrawable(m_drawable.get());
    // Comes before the commit, because the completed handler, which calls
    // releaseObjectsOnRenderingComplete, may run as soon as the frame is committed.
    commitObjectsRetainedTillRenderingComplete();
    // Keeps this object alive until the handler has run. The matching release is the handler's
    // last step, since it may destroy the object and nothing may use it afterwards.
    retain();
    const uint64_t frame = m_frameSerial;
    // Shared with the handler by value, so the counter has an owner of its own on the completion
    // thread.
    std::shared_ptr<std::atomic<uint64_t>> completed = m_completedFrame;
    m_commandBuffer->addCompletedHandler([this, frame, completed](vmtl::CommandBuffer*) {
        // Frames complete in the order they were committed.
        completed->store(frame, std::memory_order_release);
        releaseObjectsOnRenderingComplete();
        release();
    });
    m_commandBuffer->commit();
    m_framesInFlight.push_back(m_commandBuffer);
    // Pipelines made for this frame join the cache file of the next run.
    if (m_pipelineCreations != m_pipelineCreationsSaved && m_device) {
        m_device->savePipelineCache();
        m_pipelineCreationsSaved = m_pipelineCreations;
    }
    m_commandBuffer = nullptr;
    m_drawable = nullptr;
    // The processor runs ahead of the graphics processor by as many frames
    // as the drawables allow; only a frame beyond that waits, and only for
    // the oldest one.
    forgetCompletedFrames();
    // With a limit of 2, committing a third frame makes the count 3, so the oldest is waited for
    // and 2 remain. With a limit of 1 the frame just committed may stay pending, and only the one
    // before it is waited for.
    while (m_framesInFlight.size() > maximumFramesInFlight()) {
        m_framesInFlight.front()->waitUntilCompleted();
        m_framesInFlight.pop_front();
    }
    return NResultOK;
}

// Stops at the first frame that is not completed. Frames are queued in commit order, so those
// behind it need no look.
void NGLMetalStateManager::forgetCompletedFrames()
{
    while (!m_framesInFlight.empty() && m_framesInFlight.front()->status() == vmtl::CommandBufferStatus::Completed)
        m_framesInFlight.pop_front();
}

// Never below 1, so that canBeginFrame can become true whatever the context answers.
size_t NGLMetalStateManager::maximumFramesInFlight() const
{
    NGLMetalContext* context = metalContext();
    size_t limit = context ? context->maximumFramesInFlight() : 1;
    return std::max<size_t>(limit, 1);
}

size_t NGLMetalStateManager::framesInFlightCount()
{
    forgetCompletedFrames();
    return m_framesInFlight.size();
}

// Lets a caller skip a frame instead of blocking. At a limit of 2 with two frames pending it
// answers false until the older one completes, while beginRendering itself does not check this.
bool NGLMetalStateManager::canBeginFrame()
{
    forgetCompletedFrames();
    return m_framesInFlight.size() < maximumFramesInFlight();
}

// The acquire load pairs with the release store in the completed handler. One number is enough
// because completion follows commit order: when frame 7 is done, so are 1 to 6.
bool NGLMetalStateManager::isFrameComplete(uint64_t frame) const
{
    return frame <= m_completedFrame->load(std::memory_order_acquire);
}

// Only the latest use is kept, since a buffer is free once the last frame that reads it has
// completed.
void NGLMetalStateManager::noteBufferUse(const vmtl::Buffer* buffer)
{
    if (buffer)
        m_bufferUse[buffer] = m_frameSerial;
}

// A buffer with no entry was never used in a draw or has had its entry removed after completion,
// so it counts as free.
bool NGLMetalStateManager::isBufferInFlight(const vmtl::Buffer* buffer) const
{
    auto found = m_bufferUse.find(buffer);
    return found != m_bufferUse.end() && !isFrameComplete(found->second);
}

// For an owner that swaps its storage while the old buffer is bound. The vertex buffer has to be
// sent to the encoder again; the index buffer needs no mark, because each indexed draw passes it
// along.
void NGLMetalStateManager::replaceBuffer(const vmtl::Buffer* old, vmtl::Buffer* replacement)
{
    if (m_vertexBuffer.get() == old) {
        m_vertexBuffer = replacement;
        m_encoderDirty |= NGLMetalEncoderDirtyVertexBuffers;
    }
    if (m_indexBuffer.get() == old)
        m_indexBuffer = replacement;
}

// Run once a frame so that the map does not grow with every buffer ever drawn. Continuing from the
// iterator that erase returns is needed, as the erased one is no longer valid.
void NGLMetalStateManager::forgetCompletedBufferUses()
{
    for (auto entry = m_bufferUse.begin(); entry != m_bufferUse.end();) {
        if (isFrameComplete(entry->second))
            entry = m_bufferUse.erase(entry);
        else
            ++entry;
    }
}

// Waits for committed frames only. A command buffer still being filled is not in the list, so its
// work is not waited for.
void NGLMetalStateManager::waitIdle()
{
    for (const vmtl::Ref<vmtl::CommandBuffer>& frame : m_framesInFlight)
        frame->waitUntilCompleted();
    m_framesInFlight.clear();
}

// --------------------------------------------------------------- targets

void NGLMetalStateManager::endEncoder()
{
    // Metal requires an encoder to be ended before it is released and before the command buffer
    // opens another or is committed. The null check makes repeated calls harmless.
    if (m_encoder)
        m_encoder->endEncoding();
    m_encoder = nullptr;
}

void NGLMetalStateManager::openEncoder()
{
    // A command buffer can have one open encoder at a time, so the current one is closed first.
    endEncoder();
    // Without a colour or depth texture no encoder is made, and draw then returns without drawing.
    if (m_commandBuffer && (m_pass.colorAttachments[0].texture || m_pass.depthAttachment.texture)) {
        vmtl::Ref<vmtl::Error> error;
        m_encoder = m_commandBuffer->renderCommandEncoderWithDescriptor(m_pass, &error);
        if (!m_encoder)
            NModuleLog(kModule, this, NLogLevelError, "Invalid render encoder. (%s)",
                       error ? error->localizedDescription().c_str() : "error");
    }
    // A new encoder inherits nothing from the one before it, so all state must be sent again
    // before the next draw.
    m_encoderDirty = NGLMetalEncoderDirtyAll;
}

void NGLMetalStateManager::setRenderTarget(vmtl::Texture* color, vmtl::Texture* depth, vmtl::Texture* stencil)
{
    m_pass.colorAttachments[0].texture = color;
    m_pass.depthAttachment.texture = depth;
    m_pass.stencilAttachment.texture = stencil;
    openEncoder();
}

// One body for the three format setters, with the key's field chosen by a member pointer. Marking
// only on a real change saves a pipeline lookup when targets of equal formats alternate.
void NGLMetalStateManager::setKeyFormat(NGLTextureFormat NGLMetalPipelineState::*field, NGLTextureFormat format)
{
    if ((*m_key).*field == format)
        return;
    (*m_key).*field = format;
    m_pipelineDirty |= NGLMetalPipelineDirtyFormats;
}

void NGLMetalStateManager::setColorFormat(NGLTextureFormat format)
{
    setKeyFormat(&NGLMetalPipelineState::colorFormat, format);
}

void NGLMetalStateManager::setDepthFormat(NGLTextureFormat format)
{
    setKeyFormat(&NGLMetalPipelineState::depthFormat, format);
}

void NGLMetalStateManager::setStencilFormat(NGLTextureFormat format)
{
    setKeyFormat(&NGLMetalPipelineState::stencilFormat, format);
}

// Binding the frame buffer that is already bound leaves the open encoder as it is. Otherwise a new
// encoder is opened on its textures, and the key's formats are brought in line, because a pipeline
// must match the formats of its pass.
NResult NGLMetalStateManager::bindFrameBuffer(NGLFrameBuffer* frameBuffer)
{
    if (frameBuffer == m_boundFrameBuffer.get())
        return NResultOK;
    m_boundFrameBuffer = frameBuffer;
    NGLMetalFrameBuffer* metal = NQueryClass<NGLMetalFrameBuffer>(frameBuffer);
    NGLMetalTexture* target = metal ? metal->attachedTarget() : nullptr;
    if (target)
        target->markAsFilledWith();
    vmtl::Texture* depth = metal ? metal->depthTexture() : nullptr;
    vmtl::Texture* stencil = metal ? metal->stencilTexture() : nullptr;
    setRenderTarget(target ? target->metalTexture() : nullptr, depth, stencil);
    // The key records only whether a depth or stencil texture is there, not its exact format.
    setDepthFormat(depth ? NGLTextureFormatDepthPresent : NGLTextureFormatNone);
    setStencilFormat(stencil ? NGLTextureFormatDepthPresent : NGLTextureFormatNone);
    setColorFormat(target && target->metalTexture() ? target->internalFormat() : NGLTextureFormatNone);
    return NResultOK;
}

// Has no early return, unlike bindFrameBuffer: each frame may bring another main image, so the
// encoder is opened anew every time.
NResult NGLMetalStateManager::bindMainFrameBuffer()
{
    m_boundFrameBuffer = nullptr;
    setRenderTarget(m_mainColor.get(), m_mainDepth.get(), nullptr);
    setColorFormat(m_mainColor ? NGLMetalTextureFormat(m_mainColor->pixelFormat()) : NGLTextureFormatBGRA8888);
    setDepthFormat(NGLTextureFormatDepthPresent);
    setStencilFormat(NGLTextureFormatNone);
    return NResultOK;
}

void NGLMetalStateManager::cleanup()
{
    NGLStateManager::cleanup();
    for (NSmartPtr<NGLTexture>& slot : m_textures)
        slot = nullptr;
    m_boundFrameBuffer = nullptr;
    m_pipelineStates->removeAllObjects();
    m_currentPipeline = nullptr;
    // A fresh key holds none of the recorded state, hence the full pipeline mask below; the next
    // draw looks up or makes its pipeline from it.
    m_key = NGLMetalPipelineState::key();
    m_vertexStates->removeAllObjects();
    m_depthTextures.clear();
    m_spareDepthTextures.clear();
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_sequentialIndices = false;
    m_pipelineDirty = NGLMetalPipelineDirtyAll;
}

// Returns the recorded state to defaults and drops the command buffer without committing it, so
// work encoded in an open frame is lost. The cached pipelines, the program and the vertex state in
// the key stay. Drawing needs a new beginRendering afterwards.
void NGLMetalStateManager::invalidateState()
{
    NGLStateManager::invalidateState();
    m_boundFrameBuffer = nullptr;
    m_viewportX = m_viewportY = m_viewportWidth = m_viewportHeight = 0;
    m_key->blendMode = NGLBlendingModeOff;
    m_key->sourceColorFactor = m_key->sourceAlphaFactor = NGLBlendingScaleFactorZero;
    m_key->destinationColorFactor = m_key->destinationAlphaFactor = NGLBlendingScaleFactorZero;
    m_key->colorFormat = NGLTextureFormatBGRA8888;
    m_key->depthFormat = NGLTextureFormatNone;
    m_key->stencilFormat = NGLTextureFormatNone;
    m_key->depthTest = 0;
    m_cullFace = false;
    m_frontFaceCCW = true;
    m_scissorTest = false;
    m_pipelineDirty = NGLMetalPipelineDirtyAll;
    m_encoderDirty = NGLMetalEncoderDirtyAll;
    endEncoder();
    m_commandBuffer = nullptr;
}

// Only recorded here; the colour takes effect at the next clearBuffer that includes the colour
// bit.
void NGLMetalStateManager::setClearColor(float red, float green, float blue, float alpha)
{
    m_pass.colorAttachments[0].clearColor = vmtl::ClearColor{red, green, blue, alpha};
}

void NGLMetalStateManager::clearBuffer(int32_t mask)
{
    if (mask == 0)
        return;
    // Metal clears when a pass starts, so a clear means a new encoder. With only the colour bit
    // set, colour is cleared while depth and stencil are loaded and keep their contents.
    auto action = [mask](int32_t bit) { return mask & bit ? vmtl::LoadAction::Clear : vmtl::LoadAction::Load; };
    m_pass.colorAttachments[0].loadAction = action(NGLClearColor);
    m_pass.depthAttachment.loadAction = action(NGLClearDepth);
    m_pass.stencilAttachment.loadAction = action(NGLClearStencil);
    openEncoder();
    // Back to loading at once, or the next encoder opened for another reason would erase what was
    // drawn.
    m_pass.colorAttachments[0].loadAction = vmtl::LoadAction::Load;
    m_pass.depthAttachment.loadAction = vmtl::LoadAction::Load;
    m_pass.stencilAttachment.loadAction = vmtl::LoadAction::Load;
}

// ----------------------------------------------------------------- state

void NGLMetalStateManager::setDepthTest(bool enabled)
{
    // Depth, stencil and blend settings are part of the pipeline key. Their setters compare first,
    // so that a repeated call does not cost a lookup at the next draw.
    if (m_key->depthTest != uint32_t(enabled)) {
        m_key->depthTest = enabled;
        m_pipelineDirty |= NGLMetalPipelineDirtyDepthStencil;
    }
}

void NGLMetalStateManager::setDepthMask(bool enabled)
{
    if (m_key->depthMask != uint32_t(enabled)) {
        m_key->depthMask = enabled;
        m_pipelineDirty |= NGLMetalPipelineDirtyDepthStencil;
    }
}

void NGLMetalStateManager::setStencilTest(bool enabled)
{
    if (m_key->stencilTest != uint32_t(enabled)) {
        m_key->stencilTest = enabled;
        m_pipelineDirty |= NGLMetalPipelineDirtyDepthStencil;
    }
}

void NGLMetalStateManager::setStencilCompareFunc(NGLStencilCompareFunction function, int32_t reference, uint32_t mask)
{
    if (m_key->stencilFunction != uint32_t(function) || m_key->stencilReference != uint32_t(reference)
        || m_key->stencilReadMask != mask) {
        m_key->stencilFunction = uint32_t(function);
        m_key->stencilReference = uint32_t(reference);
        m_key->stencilReadMask = mask;
        m_pipelineDirty |= NGLMetalPipelineDirtyDepthStencil;
    }
}

void NGLMetalStateManager::setStencilChangeFunc(NGLStencilChangeFunction stencilFail,
                                                NGLStencilChangeFunction depthFail, NGLStencilChangeFunction pass)
{
    if (m_key->stencilFail != uint32_t(stencilFail) || m_key->stencilDepthFail != uint32_t(depthFail)
        || m_key->stencilPass != uint32_t(pass)) {
        m_key->stencilFail = uint32_t(stencilFail);
        m_key->stencilDepthFail = uint32_t(depthFail);
        m_key->stencilPass = uint32_t(pass);
        m_pipelineDirty |= NGLMetalPipelineDirtyDepthStencil;
    }
}

void NGLMetalStateManager::setStencilMask(uint32_t mask)
{
    if (m_key->stencilWriteMask != mask) {
        m_key->stencilWriteMask = mask;
        m_pipelineDirty |= NGLMetalPipelineDirtyDepthStencil;
    }
}

void NGLMetalStateManager::setStencilClearValue(int32_t value)
{
    m_pass.stencilAttachment.clearStencil = uint32_t(value);
}

void NGLMetalStateManager::getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    x = m_viewportX;
    y = m_viewportY;
    width = m_viewportWidth;
    height = m_viewportHeight;
}

void NGLMetalStateManager::setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool)
{
    // invalidateState zeroes the stored viewport, so setting the old non-zero one again afterwards
    // counts as a change.
    if (x == m_viewportX && y == m_viewportY && width == m_viewportWidth && height == m_viewportHeight)
        return;
    m_viewportX = x;
    m_viewportY = y;
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_encoderDirty |= NGLMetalEncoderDirtyViewport;
    // An offscreen context has no drawable to give a size, so the viewport decides it. The new
    // size is used for the image at the next beginRendering that is not presentable.
    if (context() && context()->params().offscreen) {
        m_imageWidth = width;
        m_imageHeight = height;
    }
}

void NGLMetalStateManager::setBlend(NGLBlendingMode mode)
{
    if (m_key->blendMode != mode) {
        m_key->blendMode = mode;
        m_pipelineDirty |= NGLMetalPipelineDirtyBlend;
    }
}

void NGLMetalStateManager::blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                                     NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha)
{
    sourceColor = m_key->sourceColorFactor;
    destinationColor = m_key->destinationColorFactor;
    sourceAlpha = m_key->sourceAlphaFactor;
    destinationAlpha = m_key->destinationAlphaFactor;
}

void NGLMetalStateManager::setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                                        NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha)
{
    if (m_key->sourceColorFactor == sourceColor && m_key->destinationColorFactor == destinationColor
        && m_key->sourceAlphaFactor == sourceAlpha && m_key->destinationAlphaFactor == destinationAlpha)
        return;
    m_key->sourceColorFactor = sourceColor;
    m_key->destinationColorFactor = destinationColor;
    m_key->sourceAlphaFactor = sourceAlpha;
    m_key->destinationAlphaFactor = destinationAlpha;
    m_pipelineDirty |= NGLMetalPipelineDirtyBlend;
}

void NGLMetalStateManager::setCullFace(bool enabled)
{
    // Culling and winding are encoder state and no part of the key, so changing them never needs
    // another pipeline.
    if (m_cullFace != enabled) {
        m_cullFace = enabled;
        m_encoderDirty |= NGLMetalEncoderDirtyCulling;
    }
}

void NGLMetalStateManager::setFrontFaceCCW(bool ccw)
{
    if (m_frontFaceCCW != ccw) {
        m_frontFaceCCW = ccw;
        m_encoderDirty |= NGLMetalEncoderDirtyCulling;
    }
}

void NGLMetalStateManager::setScissorTest(bool enabled)
{
    m_scissorTest = enabled;
    m_encoderDirty |= NGLMetalEncoderDirtyScissor;
}

void NGLMetalStateManager::setScissor(const NRect& rect)
{
    // Any fraction is cut off towards zero. The rectangle stays in bottom-up coordinates here;
    // updateResources flips and clamps it when the target's size is known.
    m_scissorX = int64_t(rect.origin.x);
    m_scissorY = int64_t(rect.origin.y);
    m_scissorWidth = int64_t(rect.size.width);
    m_scissorHeight = int64_t(rect.size.height);
    m_encoderDirty |= NGLMetalEncoderDirtyScissor;
}

NTransform NGLMetalStateManager::makeOrtho(const NRect& rect)
{
    return NTransform::makeOrtho(float(rect.origin.x), float(rect.origin.x + rect.size.width), float(rect.origin.y),
                                 float(rect.origin.y + rect.size.height), -1.0f, 1.0f);
}

NTransform NGLMetalStateManager::makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return NTransform::makeOrtho(left, right, bottom, top, zNear, zFar);
}

NSmartPtr<NGLFrameBuffer> NGLMetalStateManager::createFrameBuffer() { return NNew<NGLMetalFrameBuffer>(); }

NSmartPtr<NGLProgram> NGLMetalStateManager::createProgram() { return NNew<NGLMetalProgram>(); }

NSmartPtr<NGLTexture> NGLMetalStateManager::createTexture() { return NNew<NGLMetalTexture>(); }

NSmartPtr<NGLVertexBuffer> NGLMetalStateManager::createVertexBuffer() { return NNew<NGLMetalVertexBuffer>(); }

// ------------------------------------------------- resources and blocks

vmtl::Ref<vmtl::Library> NGLMetalStateManager::libraryFromExternalData(NData* data)
{
    if (!data || !m_device)
        return nullptr;
    const void* address = data->bytes();
    uint64_t length = data->length();
    // Address and length are compared first as a cheap filter, then the contents, because the same
    // memory may hold other data by now. The test for zero length keeps memcmp from being called
    // for empty data.
    for (const MTLLibraryContainer& container : m_libraries)
        if (container.address == address && container.bytes.size() == length
            && (length == 0 || memcmp(container.bytes.data(), address, length) == 0))
            return container.library;
    MTLLibraryContainer container;
    container.address = address;
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    // The container keeps its own copy, both to compare with later and so that the library is made
    // from bytes that live as long as its entry. A failed library is not stored, so the next call
    // tries again.
    container.bytes.assign(bytes, bytes + length);
    vmtl::Ref<vmtl::Error> error;
    container.library = m_device->newLibraryWithData(container.bytes.data(), container.bytes.size(), &error);
    if (!container.library) {
        NModuleLog(kModule, this, NLogLevelError, "Can not load metal library: %s",
                   error ? error->localizedDescription().c_str() : "unknown error");
        return nullptr;
    }
    m_libraries.push_back(std::move(container));
    return m_libraries.back().library;
}

NResult NGLMetalStateManager::writeBlock(uint8_t* block, uint32_t dirtyBit, const uint8_t* source, uint64_t length,
                                         uint64_t offset)
{
    // Compares the length with the room left instead of adding, so huge values cannot wrap round.
    // At offset 1000 there are 24 bytes left, and a length of 40 is refused. A null source is
    // allowed only for a length of zero.
    if (offset > kParameterBlockBytes || length > kParameterBlockBytes - offset || (length && !source))
        return NResultInvalidArguments;
    if (length)
        memcpy(block + offset, source, length);
    // Only marks the block; several writes between two draws are sent to the encoder as one
    // upload.
    m_encoderDirty |= dirtyBit;
    return NResultOK;
}

NResult NGLMetalStateManager::setGpuParamsBlockVertex(const uint8_t* source, uint64_t length, uint64_t offset)
{
    return writeBlock(m_vertexBlock, NGLMetalEncoderDirtyVertexBlock, source, length, offset);
}

NResult NGLMetalStateManager::setGpuParamsBlockFragment(const uint8_t* source, uint64_t length, uint64_t offset)
{
    return writeBlock(m_fragmentBlock, NGLMetalEncoderDirtyFragmentBlock, source, length, offset);
}

void NGLMetalStateManager::setTexture(NGLTexture* texture, uint64_t index)
{
    // There are three slots, 0 to 2; a higher index is ignored without an error.
    if (index >= 3)
        return;
    m_textures[index] = texture;
    m_encoderDirty |= NGLMetalEncoderDirtyTextures;
}

void NGLMetalStateManager::setVertecesBuffer(vmtl::Buffer* buffer, uint32_t offset)
{
    m_vertexBuffer = buffer;
    m_vertexOffset = offset;
    m_encoderDirty |= NGLMetalEncoderDirtyVertexBuffers;
}

void NGLMetalStateManager::setVertecesBufferOffset(uint32_t offset)
{
    // The offset counts four-byte units, not bytes: updateResources multiplies it by 4.
    m_vertexOffset = offset;
    m_encoderDirty |= NGLMetalEncoderDirtyVertexBuffers;
}

void NGLMetalStateManager::setIndecesBuffer(vmtl::Buffer* buffer, uint32_t offset)
{
    m_indexBuffer = buffer;
    m_indexOffset = offset;
    // An index buffer and indices in order exclude each other, so each of the two setters switches
    // the other off.
    m_sequentialIndices = false;
}

// Stands in for an index buffer holding 0, 1, 2 and so on: no buffer is bound, and the count is
// kept so that draw can refuse a range past its end.
void NGLMetalStateManager::setSequentialIndices(uint32_t count)
{
    m_indexBuffer = nullptr;
    m_indexOffset = 0;
    m_sequentialIndices = true;
    m_sequentialIndexCount = count;
}

void NGLMetalStateManager::setIndecesBufferOffset(uint32_t offset) { m_indexOffset = offset; }

void NGLMetalStateManager::setVertexState(NGLMetalVertexState* state)
{
    if (m_key->vertexState.get() == state)
        return;
    // The vertex state is part of the key and also gives the sequence offsets in the buffer, so
    // both the pipeline and the vertex buffer bindings must follow.
    m_key->vertexState = state;
    m_pipelineDirty |= NGLMetalPipelineDirtyVertexState;
    m_encoderDirty |= NGLMetalEncoderDirtyVertexBuffers;
}

void NGLMetalStateManager::setShaderModules(NGLProgram* program, NGLProgram*)
{
    // Compared by identity: activating the current program again costs nothing, and deactivation
    // puts null into the key.
    if (m_key->program.get() == program)
        return;
    m_key->program = program;
    m_pipelineDirty |= NGLMetalPipelineDirtyProgram;
}

// ------------------------------------------------------------------ draw

void NGLMetalStateManager::prepareToDraw()
{
    // The hash must match the changed fields before the set is searched, or an existing pipeline
    // would be missed and made a second time.
    m_key->rehash(m_pipelineDirty);
    NSmartPtr<NGLMetalPipelineState> state = NQueryClass<NGLMetalPipelineState>(m_pipelineStates->member(m_key));
    if (state) {
        // Takes back the year that collect added for this frame.
        state->addAge(-1);
    } else {
        state = NGLMetalPipelineState::pipelineState(this, m_key);
        m_pipelineStates->addObject(state);
        // endRendering compares this count with the saved one and writes the pipeline cache only
        // after new pipelines were made.
        ++m_pipelineCreations;
    }
    // Different settings may lead back to the pipeline in use; the encoder is then left alone.
    if (state != m_currentPipeline) {
        m_currentPipeline = state;
        m_encoderDirty |= NGLMetalEncoderDirtyPipeline;
    }
    m_pipelineDirty = 0;
}

void NGLMetalStateManager::updateResources()
{
    vmtl::RenderCommandEncoder* encoder = m_encoder.get();
    uint32_t dirty = m_encoderDirty;
    if (dirty & NGLMetalEncoderDirtyTextures)
        for (uint64_t index = 0; index < 3; ++index)
            if (NGLMetalTexture* texture = NQueryClass<NGLMetalTexture>(m_textures[index].get()))
                texture->connectToEffect(index, encoder);
    // The whole block is sent even if a single float changed, so the shader sees every earlier
    // value together with the new one.
    if (dirty & NGLMetalEncoderDirtyVertexBlock)
        encoder->setVertexBytes(m_vertexBlock, kParameterBlockBytes, vmtl::kParameterBufferIndex);
    if (dirty & NGLMetalEncoderDirtyFragmentBlock)
        encoder->setFragmentBytes(m_fragmentBlock, kParameterBlockBytes, vmtl::kParameterBufferIndex);
    if (dirty & NGLMetalEncoderDirtyCulling) {
        encoder->setFrontFacingWinding(m_frontFaceCCW ? vmtl::Winding::CounterClockwise : vmtl::Winding::Clockwise);
        encoder->setCullMode(m_cullFace ? vmtl::CullMode::Back : vmtl::CullMode::None);
    }
    if ((dirty & NGLMetalEncoderDirtyPipeline) && m_currentPipeline) {
        encoder->setRenderPipelineState(m_currentPipeline->renderPipelineState());
        encoder->setDepthStencilState(m_currentPipeline->depthStencilState());
    }
    if ((dirty & NGLMetalEncoderDirtyVertexBuffers) && m_vertexBuffer && m_key->vertexState) {
        // Noting the use here, and not at each draw, is enough: every frame opens a new encoder,
        // which marks the vertex buffers again, so the buffer gets the new frame's serial.
        noteBufferUse(m_vertexBuffer.get());
        NGLMetalVertexState* state = m_key->vertexState;
        // Sequences 0, 1 and 2 go to buffer indices 0, 2 and 3; index 1 is left out. With a vertex
        // offset of 6 and a sequence offset of 12, the binding starts at byte 6 * 4 + 12 = 36.
        for (uint32_t sequence = 0; sequence < state->sequenceCount(); ++sequence)
            encoder->setVertexBuffer(m_vertexBuffer.get(),
                                     uint64_t(m_vertexOffset) * 4 + state->sequenceOffset(sequence),
                                     sequence == 0 ? 0 : sequence + 1);
        // Bound from the start of the buffer, so the vertex offset does not move this data.
        if (state->readsHeldOnce())
            encoder->setVertexBuffer(m_vertexBuffer.get(), 0, NGLMetalVertexState::kHeldOnceBufferIndex);
    }
    // A pass with depth alone takes its size from the depth texture. The size is needed to turn
    // bottom-up coordinates into Metal's top-down ones.
    vmtl::Texture* target = m_pass.colorAttachments[0].texture ? m_pass.colorAttachments[0].texture.get()
                                                               : m_pass.depthAttachment.texture.get();
    int64_t targetWidth = target ? int64_t(target->width()) : 0;
    int64_t targetHeight = target ? int64_t(target->height()) : 0;
    if (dirty & NGLMetalEncoderDirtyViewport) {
        // The viewport's y counts from the bottom. On a target 600 high, y 100 with height 200
        // becomes 600 - (100 + 200) = 300 from the top.
        encoder->setViewport(vmtl::Viewport{double(m_viewportX),
                                            double(targetHeight - (int64_t(m_viewportY) + m_viewportHeight)),
                                            double(m_viewportWidth), double(m_viewportHeight), -1.0, 1.0});
        dirty |= NGLMetalEncoderDirtyScissor;
    }
    if (dirty & NGLMetalEncoderDirtyScissor) {
        int64_t left = 0, top = 0, right = targetWidth, bottom = targetHeight;
        // With the test off, the rectangle covers the whole target, which also undoes a rectangle
        // set earlier on the same encoder.
        if (m_scissorTest) {
            // Metal refuses a scissor rectangle outside the target, so the edges are clamped. On a
            // target 800 wide, x -50 with width 200 gives 0 to 150. Clamping the right edge from
            // the left one keeps the width from going negative: x 900 gives 800 to 800, an empty
            // rectangle.
            left = std::clamp<int64_t>(m_scissorX, 0, targetWidth);
            right = std::clamp<int64_t>(m_scissorX + m_scissorWidth, left, targetWidth);
            // Flips the rectangle as well: at target height 600, y 100 with height 50 gives top
            // 450 and bottom 500.
            top = std::clamp<int64_t>(targetHeight - m_scissorY - m_scissorHeight, 0, targetHeight);
            bottom = std::clamp<int64_t>(targetHeight - m_scissorY, top, targetHeight);
        }
        encoder->setScissorRect(
            vmtl::ScissorRect{size_t(left), size_t(top), size_t(right - left), size_t(bottom - top)});
    }
    m_encoderDirty = 0;
}

void NGLMetalStateManager::draw(NGLPolygonType type, uint32_t count, uint32_t offset)
{
    vmtl::PrimitiveType primitive = primitiveType(type);
    // Must come before updateResources, because a change of pipeline marks the encoder mask that
    // updateResources reads.
    if (m_pipelineDirty)
        prepareToDraw();
    if (!m_encoder)
        return;
    if (m_encoderDirty)
        updateResources();
    // An empty draw has still brought the pipeline and the encoder up to date by this point.
    if (count == 0 || !m_currentPipeline)
        return;
    if (m_indexBuffer) {
        noteBufferUse(m_indexBuffer.get());
        // Both offsets are in bytes, and the sum is taken in 64 bits so that it cannot wrap.
        m_encoder->drawIndexedPrimitives(primitive, count, vmtl::IndexType::UInt32, m_indexBuffer.get(),
                                         uint64_t(offset) + m_indexOffset);
    } else if (m_sequentialIndices) {
        // As an index buffer's draw would be refused past its end.
        const uint64_t first = (uint64_t(offset) + m_indexOffset) / 4;
        NAssert(first + count <= m_sequentialIndexCount, "a draw past the indices in order");
        if (first + count <= m_sequentialIndexCount)
            m_encoder->drawPrimitives(primitive, first, count);
    } else {
        m_encoder->drawPrimitives(primitive, 0, count);
    }
}

// ----------------------------------------------------------- read back

NResult NGLMetalStateManager::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                                         NGLTextureFormat format)
{
    NAssert(format == NGLTextureFormatRGBA8888 || format == NGLTextureFormatBGRA8888, "Invalid readPixels format.");
    // The pass keeps its textures after endRendering, so a frame can be read back once it has been
    // committed.
    vmtl::Texture* source = m_pass.colorAttachments[0].texture.get();
    if (!source || !m_queue)
        return NResultFail;
    if (width <= 0 || height <= 0 || !out)
        return NResultInvalidArguments;
    int64_t targetWidth = int64_t(source->width());
    int64_t targetHeight = int64_t(source->height());
    // The region counts from the bottom-left corner and is cut to the target. On a 100 by 100
    // target, x -10, y 90, width 40 and height 20 leave columns 0 to 30 and rows 90 to 100. A
    // region wholly outside is an error.
    int64_t left = std::max<int64_t>(x, 0);
    int64_t right = std::min<int64_t>(int64_t(x) + width, targetWidth);
    int64_t bottom = std::max<int64_t>(y, 0);
    int64_t top = std::min<int64_t>(int64_t(y) + height, targetHeight);
    if (left >= right || bottom >= top)
        return NResultInvalidArguments;
    size_t copyWidth = size_t(right - left);
    size_t copyHeight = size_t(top - bottom);
    vmtl::Ref<vmtl::Buffer> buffer = m_device->newBufferWithLength(copyWidth * copyHeight * 4);
    if (!buffer)
        return NResultFail;
    vmtl::Ref<vmtl::CommandBuffer> transfer = m_queue->commandBuffer();
    transfer->setLabel("(NGL) transfer command buffer");
    vmtl::Ref<vmtl::BlitCommandEncoder> blit = transfer->blitCommandEncoder();
    // The copy starts at the top row of the cut region, counted from the top: 100 - 100 = 0 in the
    // example. Rows are packed in the buffer without padding.
    blit->copyFromTexture(source, 0, 0, vmtl::Origin{size_t(left), size_t(targetHeight - top), 0},
                          vmtl::Size{copyWidth, copyHeight, 1}, buffer.get(), 0, copyWidth * 4,
                          copyWidth * copyHeight * 4);
    blit->endEncoding();
    waitIdle();
    transfer->commit();
    transfer->waitUntilCompleted();
    // The destination is laid out for the region asked for, top row first;
    // the part of it inside the target is filled.
    const uint8_t* rows = static_cast<const uint8_t*>(buffer->contents());
    uint8_t* destination = static_cast<uint8_t*>(out);
    // Rows and columns of the request that lie outside the target are skipped, not cleared. In the
    // example the first 110 - 100 = 10 rows and the first 0 - (-10) = 10 columns keep what the
    // caller had there.
    size_t rowOffset = size_t((int64_t(y) + height) - top);
    size_t columnOffset = size_t(left - x);
    for (size_t row = 0; row < copyHeight; ++row) {
        uint8_t* line = destination + ((rowOffset + row) * size_t(width) + columnOffset) * 4;
        memcpy(line, rows + row * copyWidth * 4, copyWidth * 4);
        // The bytes are copied in BGRA order, so only an RGBA request needs the swap. It covers
        // just the copied part of the row and leaves the caller's other pixels alone.
        if (format == NGLTextureFormatRGBA8888)
            bgra8ToRgba8(int32_t(copyWidth), 1, line);
    }
    return NResultOK;
}
