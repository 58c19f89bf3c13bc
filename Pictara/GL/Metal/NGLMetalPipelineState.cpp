/*
 * Turns the engine's draw state into GPU pipeline objects and supplies the hashes and equality by
 * which they are found again. A model's layout becomes a proxy, the proxy finds or builds a vertex
 * state in the state manager's dictionary, and that vertex state is one field of a pipeline key.
 * After an edit of the key, rehash must run before a lookup, because hash only returns a stored
 * value. pipelineState copies the key, hashes included, and builds from the copy, so later edits
 * of the key do not reach a finished state.
 */
#include "NGLMetalPipelineState.h"

#include "NDebug.h"
#include "NGLMetalProgram.h"
#include "NGLMetalStateManager.h"
#include "NModuleLog.h"
#include "NMutableDictionary.h"
#include "VmtlLibrary.h"

N_DEFINE_CLASSNAME(NGLModelSettingsProxy);
N_DEFINE_CLASSNAME(NGLMetalVertexState);
N_DEFINE_CLASSNAME(NGLMetalPipelineState);

namespace {

constexpr uint32_t kGolden = 0x9E3779B1u;
constexpr uint32_t kKindCount = 11;

// The thirteen values that make a layout: the eleven counts, the sequence
// count and the gap.
void layoutValues(const NGLModelSettings& settings, uint32_t values[13])
{
    // The counts are read as one array starting at vertexSize, so those eleven fields must stay
    // adjacent, of type uint32_t and in kind order.
    const uint32_t* counts = &settings.vertexSize;
    for (uint32_t kind = 0; kind < kKindCount; ++kind)
        values[kind] = counts[kind];
    values[11] = settings.sequenceCount;
    values[12] = settings.sequenceGap;
}

// The caller skips counts of 0, so 1 to 4 are expected here; anything else asserts and gives
// Invalid.
vmtl::VertexFormat vertexFormat(uint32_t components)
{
    switch (components) {
    case 1:
        return vmtl::VertexFormat::Float;
    case 2:
        return vmtl::VertexFormat::Float2;
    case 3:
        return vmtl::VertexFormat::Float3;
    case 4:
        return vmtl::VertexFormat::Float4;
    default:
        break;
    }
    NAssert(false, "Invalid metal vector element count.");
    return vmtl::VertexFormat::Invalid;
}

} // namespace

// Each step mixes the running seed back in, so the order of the values matters as well as the
// values. The arithmetic wraps at 32 bits, and a count of 0 returns the starting seed.
uint32_t NGLMetalHashValues(const uint32_t* values, uint64_t count)
{
    uint32_t seed = kGolden;
    for (uint64_t i = 0; i < count; ++i)
        seed ^= values[i] * kGolden + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    return seed;
}

// The order of the arguments matters: (0, 1) gives 0x9E3779BA and (1, 0) gives 0x9E3779F8.
// Swapping two parts of a key therefore changes its hash.
uint64_t NGLMetalHashCombine(uint64_t a, uint64_t b) { return a ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2)); }

vmtl::PixelFormat NGLMetalPixelFormat(NGLTextureFormat format)
{
    switch (format) {
    case NGLTextureFormatRGBA8888:
    case NGLTextureFormatRGB565:
        return vmtl::PixelFormat::RGBA8Unorm;
    case NGLTextureFormatBGRA8888:
        return vmtl::PixelFormat::BGRA8Unorm;
    case NGLTextureFormatL8:
    case NGLTextureFormatR8:
        return vmtl::PixelFormat::R8Unorm;
    case NGLTextureFormatRG8:
        return vmtl::PixelFormat::RG8Unorm;
    default:
        break;
    }
    NAssert(false, "NGLMetalTexture: Unsupported image format");
    return vmtl::PixelFormat::Invalid;
}

// Not a full inverse of NGLMetalPixelFormat: L8 goes out as R8Unorm and comes back as R8, and
// RGB565 comes back as RGBA8888.
NGLTextureFormat NGLMetalTextureFormat(vmtl::PixelFormat format)
{
    switch (format) {
    case vmtl::PixelFormat::R8Unorm:
        return NGLTextureFormatR8;
    case vmtl::PixelFormat::RG8Unorm:
        return NGLTextureFormatRG8;
    case vmtl::PixelFormat::RGBA8Unorm:
        return NGLTextureFormatRGBA8888;
    case vmtl::PixelFormat::BGRA8Unorm:
        return NGLTextureFormatBGRA8888;
    default:
        break;
    }
    NAssert(false, "NGLMetalTexture: Unsupported image format");
    return NGLTextureFormatNone;
}

vmtl::BlendFactor NGLMetalBlendFactor(NGLBlendingScaleFactor factor)
{
    switch (factor) {
    case NGLBlendingScaleFactorOne:
        return vmtl::BlendFactor::One;
    case NGLBlendingScaleFactorSourceAlpha:
        return vmtl::BlendFactor::SourceAlpha;
    case NGLBlendingScaleFactorOneMinusSourceAlpha:
        return vmtl::BlendFactor::OneMinusSourceAlpha;
    case NGLBlendingScaleFactorDestinationAlpha:
        return vmtl::BlendFactor::DestinationAlpha;
    case NGLBlendingScaleFactorOneMinusDestinationAlpha:
        return vmtl::BlendFactor::OneMinusDestinationAlpha;
    // NGLBlendingScaleFactorZero ends up here, and so does a factor not listed above, without an
    // assert.
    default:
        return vmtl::BlendFactor::Zero;
    }
}

// ------------------------------------------------------------ the proxy

NSmartPtr<NGLModelSettingsProxy> NGLModelSettingsProxy::proxy(const NGLModelSettings& settings, uint32_t packing)
{
    NSmartPtr<NGLModelSettingsProxy> proxy = NNew<NGLModelSettingsProxy>();
    // The settings are copied and the hash is worked out once, so a proxy used as a dictionary key
    // keeps its hash when the caller's settings change.
    proxy->m_settings = settings;
    proxy->m_packing = packing;
    uint32_t values[14];
    layoutValues(settings, values);
    values[13] = packing;
    proxy->m_hash = NGLMetalHashValues(values, 14);
    return proxy;
}

// Compares the same fourteen values that the hash is made from, so equal proxies have equal
// hashes, as a dictionary lookup needs. A value added to one side has to be added to the other.
bool NGLModelSettingsProxy::isEqual(NObject* other)
{
    NGLModelSettingsProxy* proxy = NQueryClass<NGLModelSettingsProxy>(other);
    if (!proxy || proxy->m_packing != m_packing)
        return false;
    uint32_t mine[13];
    uint32_t theirs[13];
    layoutValues(m_settings, mine);
    layoutValues(proxy->m_settings, theirs);
    for (int i = 0; i < 13; ++i)
        if (mine[i] != theirs[i])
            return false;
    return true;
}

// ------------------------------------------------------ the vertex state

NSmartPtr<NGLMetalVertexState> NGLMetalVertexState::metalVertexState(NGLMetalStateManager* stateManager,
                                                                     NSmartPtr<NGLModelSettingsProxy> proxy)
{
    if (!stateManager || !proxy)
        return nullptr;
    // Equal proxies get the same object back. Pipeline keys compare vertex states by pointer, so a
    // second object for one layout would make otherwise equal keys differ and build their
    // pipelines twice.
    NMutableDictionary* states = stateManager->vertexStates();
    NSmartPtr<NGLMetalVertexState> state = states->objectForKey<NGLMetalVertexState>(proxy);
    if (state)
        return state;
    state = NNew<NGLMetalVertexState>();
    state->build(proxy->settings(), proxy->packing());
    states->setObjectForKey(state, proxy);
    return state;
}

// Gives each present kind the next free offset in the vertex, at 4 bytes a float: three kinds of
// 3, 3 and 2 floats get offsets 0, 12 and 24 and a stride of 32. Colours that the packing leaves
// out of the vertex take no room in it.
void NGLMetalVertexState::build(const NGLModelSettings& settings, uint32_t packing)
{
    // m_sequenceOffsets has room for three. Sequences 0 to 2 use buffers 0, 2 and 3; a fourth
    // would land on 4, the index of the colours held once.
    NAssert(settings.sequenceCount <= 3, "Invalid metal vertex sequence count.");
    m_sequenceCount = settings.sequenceCount;
    const uint32_t* counts = &settings.vertexSize;
    // A field's distance from the first count is its kind number, the same index the loop below
    // uses.
    const uint32_t diffuseKind = uint32_t(&settings.diffuseSize - counts);
    const uint32_t specularKind = uint32_t(&settings.specularSize - counts);
    const bool diffuseOnce = (packing & NGLMetalVertexPackingDiffuseOnce) && settings.diffuseSize > 0;
    const bool specularOnce = (packing & NGLMetalVertexPackingSpecularOnce) && settings.specularSize > 0;
    // Reading the specular colour from the diffuse place needs a diffuse colour in each vertex,
    // and a specular colour held once already has its own place, so either of those packings turns
    // this one off.
    const bool specularFromDiffuse = (packing & NGLMetalVertexPackingSpecularFromDiffuse) && !diffuseOnce
        && !specularOnce && settings.specularSize > 0;
    // The colours held once start the buffer, the diffuse colour first.
    const uint64_t diffuseOnceOffset = 0;
    // In bytes: with both colours held once at 4 floats each, the specular colour is at 16 and the
    // vertices begin at 32.
    const uint64_t specularOnceOffset = diffuseOnce ? 4 * settings.diffuseSize : 0;
    const uint64_t heldOnceBytes = specularOnceOffset + (specularOnce ? 4 * settings.specularSize : 0);
    m_readsHeldOnce = heldOnceBytes > 0;
    // The floats a vertex holds, and the gap, which skips whole vertices,
    // as many vertices of those.
    const uint64_t fullStride = settings.vertexComponents;
    const uint64_t leftOut =
        (diffuseOnce ? settings.diffuseSize : 0) + (specularOnce || specularFromDiffuse ? settings.specularSize : 0);
    // The gap is in floats of the full layout. With 12 floats a vertex, 4 of them left out and a
    // gap of 24, it skips 24 / 12 = 2 vertices, which now take 2 x 8 = 16 floats. When nothing is
    // left out the gap is used as it is.
    const uint64_t gap = leftOut > 0 && fullStride > leftOut
        ? uint64_t(settings.sequenceGap) / fullStride * (fullStride - leftOut)
        : settings.sequenceGap;
    for (uint32_t sequence = 0; sequence < m_sequenceCount; ++sequence) {
        uint64_t offset = 0;
        uint64_t diffuseOffset = 0;
        uint64_t bufferIndex = sequence == 0 ? 0 : sequence + 1;
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            uint32_t components = counts[kind];
            if (components == 0)
                continue;
            // Kind 2 of sequence 1 is attribute 13. A kind with no components keeps its number but
            // leaves its attribute unset, so the numbers of the others do not shift.
            vmtl::VertexAttributeDescriptor& attribute = m_descriptor.attributes[kKindCount * sequence + kind];
            attribute.format = vertexFormat(components);
            attribute.bufferIndex = bufferIndex;
            // The running offset is not advanced, so later kinds close up over the missing colour.
            // Each sequence points at the same held copy.
            if ((diffuseOnce && kind == diffuseKind) || (specularOnce && kind == specularKind)) {
                attribute.bufferIndex = kHeldOnceBufferIndex;
                attribute.offset = kind == diffuseKind ? diffuseOnceOffset : specularOnceOffset;
                continue;
            }
            // Remembered for the specular colour below, which works only while the diffuse kind
            // comes earlier in the counts.
            if (kind == diffuseKind)
                diffuseOffset = offset;
            // The attribute keeps the format of its own component count and only borrows the
            // position.
            if (specularFromDiffuse && kind == specularKind) {
                attribute.offset = diffuseOffset;
                continue;
            }
            attribute.offset = offset;
            offset += 4 * components;
        }
        vmtl::VertexBufferLayoutDescriptor& layout = m_descriptor.layouts[bufferIndex];
        layout.stride = offset;
        layout.stepRate = 1;
        layout.stepFunction = vmtl::VertexStepFunction::PerVertex;
        // The gap is turned into bytes here. With nothing held once, a stride of 32 and a gap of
        // 16 floats, the sequences start at 0, 96 and 192.
        m_sequenceOffsets[sequence] = heldOnceBytes + (gap * 4 + offset) * sequence;
    }
    if (m_readsHeldOnce) {
        // A constant step reads the same data for each vertex and goes with a step rate of 0. The
        // attribute offsets alone tell the two colours apart.
        vmtl::VertexBufferLayoutDescriptor& layout = m_descriptor.layouts[kHeldOnceBufferIndex];
        layout.stride = 0;
        layout.stepRate = 0;
        layout.stepFunction = vmtl::VertexStepFunction::Constant;
    }
}

// ---------------------------------------------------- the pipeline state

NSmartPtr<NGLMetalPipelineState> NGLMetalPipelineState::key()
{
    NSmartPtr<NGLMetalPipelineState> key = NNew<NGLMetalPipelineState>();
    // Later calls to rehash may renew just some parts, so each part has to match the default
    // fields from the start rather than hold its initial 0.
    key->rehash(NGLMetalPipelineDirtyAll);
    return key;
}

NSmartPtr<NGLMetalPipelineState> NGLMetalPipelineState::pipelineState(NGLMetalStateManager* stateManager,
                                                                      NGLMetalPipelineState* key)
{
    NSmartPtr<NGLMetalPipelineState> state = NNew<NGLMetalPipelineState>();
    // The hashes are copied, not recomputed, so the key must be up to date. A state comes back
    // even when its pipeline could not be made; isFallback then tells.
    state->copyKey(key);
    state->build(stateManager);
    return state;
}

// Stopping at 0 keeps lookups from saving up credit: a state found ten times in one frame ages no
// slower afterwards than one found once.
void NGLMetalPipelineState::addAge(int64_t delta) { m_age = std::max<int64_t>(0, m_age + delta); }

// A new key field belongs here, in isEqual and in rehash alike. The age, the GPU objects and the
// fallback flag are not part of the key and stay the new state's own.
void NGLMetalPipelineState::copyKey(NGLMetalPipelineState* key)
{
    vertexState = key->vertexState;
    blendMode = key->blendMode;
    sourceColorFactor = key->sourceColorFactor;
    sourceAlphaFactor = key->sourceAlphaFactor;
    destinationColorFactor = key->destinationColorFactor;
    destinationAlphaFactor = key->destinationAlphaFactor;
    depthTest = key->depthTest;
    depthMask = key->depthMask;
    stencilTest = key->stencilTest;
    stencilFunction = key->stencilFunction;
    stencilReference = key->stencilReference;
    stencilReadMask = key->stencilReadMask;
    stencilWriteMask = key->stencilWriteMask;
    stencilFail = key->stencilFail;
    stencilDepthFail = key->stencilDepthFail;
    stencilPass = key->stencilPass;
    program = key->program;
    colorFormat = key->colorFormat;
    depthFormat = key->depthFormat;
    stencilFormat = key->stencilFormat;
    m_vertexHash = key->m_vertexHash;
    m_blendHash = key->m_blendHash;
    m_depthStencilHash = key->m_depthStencilHash;
    m_programHash = key->m_programHash;
    m_formatsHash = key->m_formatsHash;
    m_hash = key->m_hash;
}

// Looks at the key fields alone, so an edited key can equal a cached state that already has its
// pipeline and an age.
bool NGLMetalPipelineState::isEqual(NObject* other)
{
    NGLMetalPipelineState* state = NQueryClass<NGLMetalPipelineState>(other);
    if (!state)
        return false;
    return vertexState.get() == state->vertexState.get() && blendMode == state->blendMode
        && sourceColorFactor == state->sourceColorFactor && sourceAlphaFactor == state->sourceAlphaFactor
        && destinationColorFactor == state->destinationColorFactor
        && destinationAlphaFactor == state->destinationAlphaFactor && depthTest == state->depthTest
        && depthMask == state->depthMask && stencilTest == state->stencilTest
        && stencilFunction == state->stencilFunction && stencilReference == state->stencilReference
        && stencilReadMask == state->stencilReadMask && stencilWriteMask == state->stencilWriteMask
        && stencilFail == state->stencilFail && stencilDepthFail == state->stencilDepthFail
        && stencilPass == state->stencilPass && program.get() == state->program.get()
        && colorFormat == state->colorFormat && depthFormat == state->depthFormat
        && stencilFormat == state->stencilFormat;
}

// Parts whose bit is not set keep their stored hash, so a field edited without its bit leaves the
// hash out of date. With 0x08 only the blend part is redone, but the combination below runs each
// time.
void NGLMetalPipelineState::rehash(uint32_t dirty)
{
    if (dirty & NGLMetalPipelineDirtyVertexState)
        m_vertexHash = vertexState ? vertexState->hash() : 0;
    if (dirty & NGLMetalPipelineDirtyBlend) {
        uint32_t values[5] = {uint32_t(blendMode), uint32_t(sourceColorFactor), uint32_t(sourceAlphaFactor),
                              uint32_t(destinationColorFactor), uint32_t(destinationAlphaFactor)};
        m_blendHash = NGLMetalHashValues(values, 5);
    }
    if (dirty & NGLMetalPipelineDirtyDepthStencil) {
        uint32_t values[10] = {depthTest,       depthMask,        stencilTest, stencilFunction,  stencilReference,
                               stencilReadMask, stencilWriteMask, stencilFail, stencilDepthFail, stencilPass};
        m_depthStencilHash = NGLMetalHashValues(values, 10);
    }
    if (dirty & NGLMetalPipelineDirtyProgram)
        m_programHash = program ? program->hash() : 0;
    if (dirty & NGLMetalPipelineDirtyFormats) {
        uint32_t values[3] = {uint32_t(colorFormat), uint32_t(depthFormat), uint32_t(stencilFormat)};
        m_formatsHash = NGLMetalHashValues(values, 3);
    }
    uint64_t first = NGLMetalHashCombine(m_vertexHash, m_blendHash);
    uint64_t second = NGLMetalHashCombine(m_depthStencilHash, m_programHash);
    uint64_t third = NGLMetalHashCombine(first, second);
    m_hash = NGLMetalHashCombine(m_formatsHash, third);
}

// Tries the pipeline the key describes and, if that fails, strips the same descriptor down to the
// dummy. Either way a depth-stencil state is made to go with it.
void NGLMetalPipelineState::build(NGLMetalStateManager* stateManager)
{
    vmtl::Device* device = stateManager->device();
    NAssert(device, "NGLMetalPipelineState: no device");
    vmtl::RenderPipelineDescriptor descriptor;
    descriptor.label = "(NGLMetalPipelineState)";
    descriptor.rasterSampleCount = 1;
    NGLMetalProgram* metalProgram = NQueryClass<NGLMetalProgram>(program.get());
    // Without a Metal program both functions stay null, which leads to the dummy pipeline below.
    if (metalProgram) {
        descriptor.vertexFunction = metalProgram->vertexFunction();
        descriptor.fragmentFunction = metalProgram->fragmentFunction();
    }
    if (vertexState)
        descriptor.vertexDescriptor = vertexState->descriptor();

    vmtl::RenderPipelineColorAttachmentDescriptor& color = descriptor.colorAttachments[0];
    if (colorFormat != NGLTextureFormatNone) {
        color.pixelFormat = NGLMetalPixelFormat(colorFormat);
        // A mode not listed, such as NGLBlendingModeOff, leaves the attachment's blending at its
        // defaults.
        switch (blendMode) {
        case NGLBlendingModeAlpha:
            color.blendingEnabled = true;
            color.sourceRGBBlendFactor = color.sourceAlphaBlendFactor = vmtl::BlendFactor::SourceAlpha;
            color.destinationRGBBlendFactor = color.destinationAlphaBlendFactor =
                vmtl::BlendFactor::OneMinusSourceAlpha;
            break;
        // The source colour already carries its alpha, so it is added whole. A colour of 0.8 at
        // alpha 0.25 arrives as 0.2; the alpha mode would scale it by 0.25 a second time.
        case NGLBlendingModePremultiplied:
            color.blendingEnabled = true;
            color.sourceRGBBlendFactor = color.sourceAlphaBlendFactor = vmtl::BlendFactor::One;
            color.destinationRGBBlendFactor = color.destinationAlphaBlendFactor =
                vmtl::BlendFactor::OneMinusSourceAlpha;
            break;
        // One and Zero replace the destination with the source.
        case NGLBlendingModeCopy:
            color.blendingEnabled = true;
            color.sourceRGBBlendFactor = color.sourceAlphaBlendFactor = vmtl::BlendFactor::One;
            color.destinationRGBBlendFactor = color.destinationAlphaBlendFactor = vmtl::BlendFactor::Zero;
            break;
        // The four factor fields take effect in this mode alone, though the key's hash and
        // equality count them in every mode.
        case NGLBlendingModeCustom:
            color.blendingEnabled = true;
            color.sourceRGBBlendFactor = NGLMetalBlendFactor(sourceColorFactor);
            color.sourceAlphaBlendFactor = NGLMetalBlendFactor(sourceAlphaFactor);
            color.destinationRGBBlendFactor = NGLMetalBlendFactor(destinationColorFactor);
            color.destinationAlphaBlendFactor = NGLMetalBlendFactor(destinationAlphaFactor);
            break;
        default:
            break;
        }
    }
    // Kept because the descriptor is local and colorAttachment must still answer after the build.
    m_colorAttachment = color;

    vmtl::DepthStencilDescriptor depthStencil;
    // Any depth format but None means Depth32Float, the format the frame buffer gives its depth
    // texture. The depth mask counts only while the test is on, so a key with the default mask of
    // 1 and no test asks for no depth writes.
    if (depthFormat != NGLTextureFormatNone) {
        descriptor.depthAttachmentPixelFormat = vmtl::PixelFormat::Depth32Float;
        if (depthTest) {
            depthStencil.depthCompareFunction = vmtl::CompareFunction::Less;
            depthStencil.depthWriteEnabled = depthMask != 0;
        }
    }
    // The stencil fields take part in the key's hash and equality, but none of them goes into the
    // descriptors, so a key that asks for stencil breaks this invariant.
    NAssert(stencilFormat == NGLTextureFormatNone && !stencilTest, "(Stencil no support))");

    vmtl::Ref<vmtl::Error> error;
    // Without a vertex function the device is not asked at all; error then stays null and the log
    // gives its own reason.
    if (descriptor.vertexFunction)
        m_pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (m_pipeline) {
        m_depthStencil = device->newDepthStencilStateWithDescriptor(depthStencil);
        NAssert(m_depthStencil, "Depth stencil state can not be nil.");
        return;
    }
    NModuleLog("GLMetal", this, NLogLevelError, "Failed to create pipeline state, error %s",
               error ? error->localizedDescription().c_str() : "no vertex function");
    m_fallback = true;
    // Never rejects each fragment that is depth tested, and with writes off the stored depth stays
    // as it was.
    depthStencil.depthCompareFunction = vmtl::CompareFunction::Never;
    depthStencil.depthWriteEnabled = false;
    vmtl::Library* library = stateManager->shaderLibrary();
    // The attachment formats set above stay in the descriptor, since a pipeline has to match the
    // formats of the pass it is used in. The layout is cleared because the dummy function does not
    // depend on the model's.
    descriptor.vertexFunction = library ? library->newFunctionWithName("dummy_vertex") : nullptr;
    descriptor.fragmentFunction = nullptr;
    descriptor.vertexDescriptor.reset();
    // Cleared so that a second failure does not log the first one's message.
    error = nullptr;
    m_pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (!m_pipeline) {
        NModuleLog("GLMetal", this, NLogLevelError, "Failed to create dummy pipeline state, error %s",
                   error ? error->localizedDescription().c_str() : "no dummy_vertex");
        NAssert(false, "Fatal error: can not create dummy pipeline after error.");
    }
    m_depthStencil = device->newDepthStencilStateWithDescriptor(depthStencil);
    NAssert(m_depthStencil, "Dummy depth stencil state can not be nil.");
}
