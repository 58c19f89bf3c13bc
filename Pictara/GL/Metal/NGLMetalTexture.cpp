/*
 * Pixels from bytes, bitmaps or cube faces go through convertBytes and are uploaded to a newly
 * made GPU texture, while wrapMetalTexture and initRenderTarget take or make one without an
 * upload. Paths that replace m_texture also drop m_sampler, and connectToEffect makes a sampler
 * again when the texture is next bound. updateBytes skips the allocation when size and format
 * still match m_size and m_internalFormat. A state manager with a context must be set before a
 * call that reaches device().
 */
#include "NGLMetalTexture.h"

#include <cstring>

#include "NDebug.h"
#include "NGLMetalPipelineState.h"
#include "NGLMetalStateManager.h"
#include "VmtlDevice.h"

namespace {

// The factory gets a function that makes a bare texture, which still needs a state manager and an
// init or set call before it can be bound.
const NClassFactoryRegistration s_NGLMetalTextureRegistration(NGLMetalTexture_className,
                                                              []() -> NObject* { return new NGLMetalTexture(); });

} // namespace

// Paths that create GPU objects get their device here, so the assertion states their shared
// precondition; callers still handle a null device themselves.
vmtl::Device* NGLMetalTexture::device() const
{
    NGLMetalStateManager* stateManager = NGLMetal(m_stateManager.get());
    NAssert(stateManager && stateManager->metalContext(), "NGLMetalTexture: no context");
    return stateManager->device();
}

NSmartPtr<NGLMetalTexture> NGLMetalTexture::wrapMetalTexture(vmtl::Texture* texture, NIntSize size,
                                                             NGLStateManager* stateManager,
                                                             NGLTextureFilteringMode mode)
{
    NSmartPtr<NGLMetalTexture> wrapped = NNew<NGLMetalTexture>();
    wrapped->setStateManager(stateManager);
    // The mode is written straight to the field because there is no sampler yet to rebuild;
    // connectToEffect reads it when it makes the first one.
    wrapped->m_filteringMode = mode;
    if (wrapped->initWithMetalTexture(texture, size) != NResultOK)
        return nullptr;
    return wrapped;
}

NResult NGLMetalTexture::initWithMetalTexture(vmtl::Texture* texture, NIntSize size)
{
    if (!texture || size.width <= 0 || size.height <= 0)
        return NResultFail;
    m_texture = texture;
    m_sampler = nullptr;
    m_size = size;
    m_filled = true;
    m_internalFormat = NGLMetalTextureFormat(texture->pixelFormat());
    return NResultOK;
}

NResult NGLMetalTexture::cleanup()
{
    m_texture = nullptr;
    m_sampler = nullptr;
    return NResultOK;
}

NResult NGLMetalTexture::initRenderTarget(NIntSize size)
{
    vmtl::Device* gpu = device();
    NGLMetalContext* context = NGLMetal(m_stateManager.get())->metalContext();
    if (!gpu || size.width <= 0 || size.height <= 0)
        return NResultFail;
    vmtl::TextureDescriptor descriptor =
        vmtl::TextureDescriptor::texture2DDescriptor(context->format(), size_t(size.width), size_t(size.height));
    // Shader read is needed as well as render target use, since the result is later sampled
    // through connectToEffect.
    descriptor.usage = vmtl::TextureUsageShaderRead | vmtl::TextureUsageRenderTarget;
    // Private storage is reachable by the GPU only, so the contents come from rendering and not
    // from CPU uploads.
    descriptor.storageMode = vmtl::StorageMode::Private;
    vmtl::Ref<vmtl::Texture> texture = gpu->newTextureWithDescriptor(descriptor);
    if (!texture)
        return NResultFail;
    m_texture = texture;
    m_sampler = nullptr;
    m_size = size;
    m_filled = false;
    m_internalFormat = NGLMetalTextureFormat(descriptor.pixelFormat);
    return NResultOK;
}

NResult NGLMetalTexture::setBitmap(NBitmap* bitmap)
{
    m_bitmap = bitmap;
    if (!bitmap) {
        // Only the flag changes here: the GPU texture and its sampler stay in place.
        m_filled = false;
        return NResultOK;
    }
    // The pixel pointer is used only between lock and unlock, and the result is held so that a
    // failed upload unlocks too.
    bitmap->lock();
    NResult result = setBytes(bitmap->pixels(), bitmap->size(), NGLTextureFormat(bitmap->format()),
                              bitmap->bytesPerRow(), bitmap->flipped());
    bitmap->unlock();
    return result;
}

NResult NGLMetalTexture::setBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                                  bool inverted)
{
    if (size.width <= 0 || size.height <= 0)
        return NResultFail;
    vmtl::Device* gpu = device();
    vmtl::TextureDescriptor descriptor = vmtl::TextureDescriptor::texture2DDescriptor(
        NGLMetalPixelFormat(format), size_t(size.width), size_t(size.height));
    vmtl::Ref<vmtl::Texture> texture = gpu ? gpu->newTextureWithDescriptor(descriptor) : nullptr;
    if (!texture)
        return NResultFail;
    // The members change only once the new texture exists, so a failed allocation leaves the
    // previous texture and its size in place.
    m_texture = texture;
    m_sampler = nullptr;
    m_size = size;
    m_filled = true;
    // This keeps the caller's format, not the GPU's: RGB565 stays RGB565 here although its pixels
    // are expanded, so a later updateBytes with RGB565 matches and reuses the texture.
    m_internalFormat = format;
    return replaceRegion(bytes, size, format, bytesPerRow, inverted);
}

NResult NGLMetalTexture::setCubicBitmaps(NBitmap* const bitmaps[6])
{
    // All six are checked before the first lock, so this early return leaves no bitmap locked.
    for (int face = 0; face < 6; ++face)
        if (!bitmaps[face]) {
            m_filled = false;
            return NResultFail;
        }
    const void* pixels[6];
    for (int face = 0; face < 6; ++face) {
        bitmaps[face]->lock();
        pixels[face] = bitmaps[face]->pixels();
    }
    // Size, format, row length and flip are read from face 0 and applied to all six, so the
    // bitmaps must agree in them.
    NResult result = setCubicBytes(pixels, bitmaps[0]->size(), NGLTextureFormat(bitmaps[0]->format()),
                                   bitmaps[0]->bytesPerRow(), bitmaps[0]->flipped());
    for (int face = 0; face < 6; ++face)
        bitmaps[face]->unlock();
    return result;
}

NResult NGLMetalTexture::setCubicBytes(const void* const bytes[6], NIntSize size, NGLTextureFormat format,
                                       int64_t bytesPerRow, bool inverted)
{
    // The GPU layer's slices run +X, -X, +Y, -Y, +Z, -Z.
    static constexpr size_t kSliceOfFace[6] = {1, 0, 3, 2, 4, 5};
    // Cleared first, so each failure below leaves the texture marked unfilled; m_texture itself is
    // replaced only after all six faces are uploaded.
    m_filled = false;
    if (size.width <= 0 || size.width != size.height || format == NGLTextureFormatUnsupported)
        return NResultFail;
    for (int face = 0; face < 6; ++face)
        if (!bytes[face])
            return NResultFail;
    vmtl::Device* gpu = device();
    vmtl::TextureDescriptor descriptor =
        vmtl::TextureDescriptor::textureCubeDescriptor(NGLMetalPixelFormat(format), size_t(size.width));
    vmtl::Ref<vmtl::Texture> texture = gpu ? gpu->newTextureWithDescriptor(descriptor) : nullptr;
    if (!texture)
        return NResultFail;
    const size_t side = size_t(size.width);
    for (int face = 0; face < 6; ++face) {
        // A fresh copy for each face, because convertBytes overwrites it with the converted row
        // length and the next face must start from the source's.
        int64_t rowBytes = bytesPerRow;
        const void* converted = convertBytes(bytes[face], size, format, rowBytes, inverted);
        // Each face is uploaded before the next is converted, as both may use the same staging
        // array. Face 0, negative X, goes to slice 1.
        texture->replaceRegion(vmtl::Region::make2D(0, 0, side, side), 0, kSliceOfFace[face], converted,
                               size_t(rowBytes), 0);
    }
    m_texture = texture;
    m_sampler = nullptr;
    m_size = size;
    m_filled = true;
    m_internalFormat = format;
    return NResultOK;
}

NResult NGLMetalTexture::updateBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                                     bool inverted)
{
    if (m_texture && size.width == m_size.width && size.height == m_size.height && format == m_internalFormat)
        return replaceRegion(bytes, size, format, bytesPerRow, inverted);
    return setBytes(bytes, size, format, bytesPerRow, inverted);
}

NResult NGLMetalTexture::replaceRegion(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                                       bool inverted)
{
    // With null bytes setBytes still allocates the texture, and nothing is uploaded.
    if (!bytes)
        return NResultOK;
    // This must come before the upload because it also rewrites bytesPerRow: an RGB565 row of 5
    // pixels padded to 12 bytes becomes 20.
    const void* converted = convertBytes(bytes, size, format, bytesPerRow, inverted);
    m_texture->replaceRegion(vmtl::Region::make2D(0, 0, size_t(size.width), size_t(size.height)), 0, converted,
                             size_t(bytesPerRow));
    return NResultOK;
}

// The result is either the caller's own pointer or m_staging, which holds good only until the next
// conversion.
const void* NGLMetalTexture::convertBytes(const void* bytes, NIntSize size, NGLTextureFormat format,
                                          int64_t& bytesPerRow, bool inverted)
{
    size_t width = size_t(size.width);
    size_t height = size_t(size.height);
    if (format == NGLTextureFormatRGB565) {
        // The array grows but never shrinks, so repeated uploads of one size do not reallocate.
        m_staging.resize(std::max(m_staging.size(), width * height * 4));
        // The row step in 16-bit pixels, padding included: 8 bytes for a 3-pixel row gives 4.
        int64_t sourceRow = bytesPerRow / 2;
        const uint16_t* pixels = static_cast<const uint16_t*>(bytes);
        for (size_t row = 0; row < height; ++row) {
            size_t sourceIndex = inverted ? height - 1 - row : row;
            const uint16_t* line = pixels + sourceIndex * size_t(sourceRow);
            uint8_t* out = m_staging.data() + row * width * 4;
            for (size_t column = 0; column < width; ++column) {
                uint32_t d = line[column];
                // The top bits of each channel are repeated in its low bits so that full intensity
                // reaches 255: red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132. The
                // cast to 8 bits drops the neighbouring channels' higher bits.
                out[4 * column + 0] = uint8_t((d >> 11) << 3 | d >> 13);
                out[4 * column + 1] = uint8_t((d >> 5) << 2 | ((d >> 9) & 3));
                out[4 * column + 2] = uint8_t(d << 3 | ((d >> 2) & 7));
                out[4 * column + 3] = 255;
            }
        }
        bytesPerRow = int64_t(width * 4);
        return m_staging.data();
    }
    if (!inverted)
        return bytes;
    // Staged rows are packed without the source's padding. With height 3, output row 0 comes from
    // source row 2.
    size_t rowBytes = width * vmtl::bytesPerPixel(NGLMetalPixelFormat(format));
    m_staging.resize(std::max(m_staging.size(), rowBytes * height));
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    for (size_t row = 0; row < height; ++row)
        memcpy(m_staging.data() + row * rowBytes, source + (height - 1 - row) * size_t(bytesPerRow), rowBytes);
    bytesPerRow = int64_t(rowBytes);
    return m_staging.data();
}

NResult NGLMetalTexture::setFilteringMode(NGLTextureFilteringMode mode)
{
    if (mode == m_filteringMode)
        return NResultOK;
    // Stored before createSampleDescriptor, which reads it. An unfilled texture just drops its
    // sampler and gets one when bound.
    m_filteringMode = mode;
    if (m_filled && m_texture)
        m_sampler = createSampleDescriptor();
    else
        m_sampler = nullptr;
    return NResultOK;
}

vmtl::Ref<vmtl::SamplerState> NGLMetalTexture::createSampleDescriptor()
{
    // A mode that is neither nearest nor linear keeps the descriptor's default filters.
    vmtl::SamplerDescriptor descriptor;
    descriptor.sAddressMode = descriptor.tAddressMode = vmtl::SamplerAddressMode::ClampToEdge;
    if (m_filteringMode == NGLTextureFilteringModeNearest)
        descriptor.minFilter = descriptor.magFilter = vmtl::SamplerMinMagFilter::Nearest;
    else if (m_filteringMode == NGLTextureFilteringModeLinear)
        descriptor.minFilter = descriptor.magFilter = vmtl::SamplerMinMagFilter::Linear;
    vmtl::Device* gpu = device();
    return gpu ? gpu->newSamplerStateWithDescriptor(descriptor) : nullptr;
}

NResult NGLMetalTexture::connectToEffect(uint64_t index, vmtl::RenderCommandEncoder* encoder)
{
    if (!m_sampler)
        m_sampler = createSampleDescriptor();
    // Both are checked before the encoder is touched, so a failure leaves its bindings as they
    // were.
    if (!m_sampler || !m_texture)
        return NResultFail;
    encoder->setFragmentSamplerState(m_sampler.get(), index);
    encoder->setFragmentTexture(m_texture.get(), index);
    return NResultOK;
}
