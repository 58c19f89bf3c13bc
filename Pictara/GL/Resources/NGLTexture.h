// A GPU texture of a back end: filled from a bitmap or bytes, or used as a
// render target. A texture enters its state manager's texture pool when it
// is attached (setStateManager) and leaves it in its destructor.
//
// The factories ask the state manager for a texture of its back end (a
// null answer is a broken back end: "Pictara: failed to create texture"),
// attach and configure it. The render-target factories clamp the size to
// at least 1 x 1 and answer null, logged, when the back end cannot
// allocate the target.
#pragma once

#include <cstdint>

#include "NClassFactoryTable.h"
#include "NGLPlatformObject.h"
#include "NGLTypes.h"
#include "NGeometry.h"

class NBitmap;

class NGLTexture : public NInherits<NGLTexture, NGLPlatformObject, NGLTexture_className> {
public:
    // The factories that set a content answer null (and log the result)
    // when the back end refuses it, as the render-target factories do.
    static NSmartPtr<NGLTexture> texture(NGLStateManager* stateManager);
    static NSmartPtr<NGLTexture> textureWithBitmap(NGLStateManager* stateManager, NBitmap* bitmap);
    static NSmartPtr<NGLTexture> textureWithBitmapAndFilteringMode(NGLStateManager* stateManager, NBitmap* bitmap,
                                                                   NGLTextureFilteringMode mode);
    static NSmartPtr<NGLTexture> renderTargetTextureWithSize(NGLStateManager* stateManager, NIntSize size);
    static NSmartPtr<NGLTexture> renderTargetTextureWithSizeAndFilteringMode(NGLStateManager* stateManager,
                                                                             NIntSize size,
                                                                             NGLTextureFilteringMode mode);
    static NSmartPtr<NGLTexture> textureWithFilteringMode(NGLStateManager* stateManager, NGLTextureFilteringMode mode);
    static NSmartPtr<NGLTexture> textureWithInternalFormat(NGLStateManager* stateManager, NGLTextureFormat format);
    static NSmartPtr<NGLTexture> textureWithInternalFormatAndFilteringMode(NGLStateManager* stateManager,
                                                                           NGLTextureFormat format,
                                                                           NGLTextureFilteringMode mode);
    static NSmartPtr<NGLTexture> cubicTextureWithBitmaps(NGLStateManager* stateManager, NBitmap* const bitmaps[6]);

    ~NGLTexture() override;

    // Also enters the new state manager's texture pool (and leaves the old one's).
    void setStateManager(NGLStateManager* stateManager) override;

    virtual NResult initRenderTarget(NIntSize size) = 0;
    // Null empties the texture.
    virtual NResult setBitmap(NBitmap* bitmap) = 0;
    // `inverted`: the rows come bottom row first.
    virtual NResult setBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                             bool inverted) = 0;
    // The content of a texture of that very size.
    virtual NResult updateBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                                bool inverted) = 0;
    virtual NResult updateRegion(const void* bytes, NIntRect rect, NGLTextureFormat format, int64_t bytesPerRow,
                                 bool inverted) = 0;
    virtual NResult setCubicBitmaps(NBitmap* const bitmaps[6]) = 0;
    virtual NResult setCubicBytes(const void* const bytes[6], NIntSize size, NGLTextureFormat format,
                                  int64_t bytesPerRow, bool inverted) = 0;
    // Base: stores it.
    virtual NResult setInternalFormat(NGLTextureFormat format);
    // Base: false.
    virtual bool isInvertedInternally();
    // Base: stores it.
    virtual NResult setFilteringMode(NGLTextureFilteringMode mode);
    virtual NResult reload() = 0;

    NIntSize size() const { return m_size; }
    bool isFilled() const { return m_filled; }
    NGLTextureFormat internalFormat() const { return m_internalFormat; }
    NGLTextureFilteringMode filteringMode() const { return m_filteringMode; }

protected:
    NIntSize m_size{0, 0};
    // Set by the back ends while the texture holds pixel data.
    bool m_filled = false;
    NGLTextureFormat m_internalFormat = NGLTextureFormatRGBA8888;
    NGLTextureFilteringMode m_filteringMode = NGLTextureFilteringModeLinear;
};
