// A texture of the Metal back end: a GPU texture filled from bytes or a
// bitmap, or made as a render target, with its sampler.
//
// RGB565 pixels are expanded to RGBA8 through one staging array that the
// texture reuses. Rows are given top row first; bottom-up images (the
// `inverted` flag, or a flipped bitmap) are turned over through the same
// staging copy. The filled flag is set by a successful setBytes, by
// wrapping a GPU texture, by a successful cube upload, and when a frame
// buffer carrying the texture is bound; it is cleared by initRenderTarget
// and setBitmap(null). Region updates and reload do not exist on Metal
// (NResultNotImplemented).
//
// Cube textures take six square faces in the engine's order (negative X,
// positive X, negative Y, positive Y, positive Z, negative Z), each
// converted like a 2D texture's bytes, into one GPU cube texture that
// shaders sample by direction. All six faces must be given, of one
// positive square size (else NResultFail, and the texture stays empty).
#pragma once

#include <vector>

#include "NBitmap.h"
#include "NGLTexture.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlSamplerState.h"
#include "VmtlTexture.h"

class NGLMetalTexture : public NInherits<NGLMetalTexture, NGLTexture, NGLMetalTexture_className> {
public:
    // A texture over the GPU texture, or null when it is missing or its
    // size is not positive both ways.
    static NSmartPtr<NGLMetalTexture> wrapMetalTexture(vmtl::Texture* texture, NIntSize size,
                                                       NGLStateManager* stateManager, NGLTextureFilteringMode mode);

    NResult onLostContext() override { return NResultNotImplemented; }
    NResult onResetContext() override { return NResultNotImplemented; }
    NResult cleanup() override;

    NResult initRenderTarget(NIntSize size) override;
    NResult setBitmap(NBitmap* bitmap) override;
    NResult setBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                     bool inverted) override;
    NResult updateBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                        bool inverted) override;
    NResult updateRegion(const void*, NIntRect, NGLTextureFormat, int64_t, bool) override
    {
        return NResultNotImplemented;
    }
    NResult setCubicBitmaps(NBitmap* const bitmaps[6]) override;
    NResult setCubicBytes(const void* const bytes[6], NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                          bool inverted) override;
    NResult setFilteringMode(NGLTextureFilteringMode mode) override;
    NResult reload() override { return NResultNotImplemented; }

    void markAsFilledWith() { m_filled = true; }
    // Gives the encoder the sampler and the texture at the fragment index;
    // NResultFail when no sampler can be made.
    NResult connectToEffect(uint64_t index, vmtl::RenderCommandEncoder* encoder);
    NResult initWithMetalTexture(vmtl::Texture* texture, NIntSize size);

    vmtl::Texture* metalTexture() const { return m_texture.get(); }
    vmtl::SamplerState* samplerState() const { return m_sampler.get(); }

private:
    vmtl::Ref<vmtl::SamplerState> createSampleDescriptor();
    vmtl::Device* device() const;
    NResult replaceRegion(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                          bool inverted);
    // The bytes as the texture takes them: RGB565 expanded, bottom-up rows
    // turned over (both through the staging array); bytesPerRow follows.
    const void* convertBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t& bytesPerRow,
                             bool inverted);

    std::vector<uint8_t> m_staging;
    NSmartPtr<NBitmap> m_bitmap;
    vmtl::Ref<vmtl::Texture> m_texture;
    vmtl::Ref<vmtl::SamplerState> m_sampler;
};
