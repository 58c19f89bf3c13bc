// A texture of the OpenGL back end: a 2D texture (or a cube map after
// setCubicBytes) uploaded from bytes in formats RGBA8888, BGRA8888, RGB565,
// L8 and LA88; format 1 is refused with NResultFail. Rows handed over
// bottom row first are staged upside down first, each staged row padded to
// an even pixel count for the 16-bit formats; such uploads set the unpack
// row length to the staged rows' length, so a previous upload's row length
// never applies.
// A texture made from a bitmap keeps it, so that a new context gets the
// same pixels (reload, onResetContext); a render target is remade empty.
#pragma once

#include <cstdint>
#include <vector>

#include "NBitmap.h"
#include "NGLOpenGLFunctions.h"
#include "NGLTexture.h"

struct NGLOpenGLPixelFormat {
    GLint internal;
    GLenum format;
    GLenum type;
    int32_t bytesPerPixel;
};

// The OpenGL form of a texture format; format 1 and codes above 5 are
// broken invariants ("Unsupported image format").
NGLOpenGLPixelFormat NGLOpenGLConvertFormat(NGLTextureFormat format);

class NGLOpenGLTexture : public NInherits<NGLOpenGLTexture, NGLTexture, NGLOpenGLTexture_className> {
public:
    NResult onLostContext() override { return cleanup(); }
    NResult onResetContext() override;
    NResult cleanup() override;
    NResult initRenderTarget(NIntSize size) override { return initEmpty(size); }
    NResult setBitmap(NBitmap* bitmap) override;
    NResult setBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                     bool inverted) override;
    NResult updateBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                        bool inverted) override;
    // NResultNotReady without a texture object; NResultInvalidArguments for
    // a rectangle outside the texture; NResultFail for a format other than
    // the texture's.
    NResult updateRegion(const void* bytes, NIntRect rect, NGLTextureFormat format, int64_t bytesPerRow,
                         bool inverted) override;
    NResult setCubicBitmaps(NBitmap* const bitmaps[6]) override;
    NResult setCubicBytes(const void* const bytes[6], NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                          bool inverted) override;
    bool isInvertedInternally() override { return true; }
    NResult setFilteringMode(NGLTextureFilteringMode mode) override;
    NResult reload() override;

    NResult initEmpty(NIntSize size);
    GLuint textureObject() const { return m_texture; }
    GLenum target() const { return m_target; }
    // The bytes staged by the last flipped upload, until the upload ends
    // (then empty).
    const std::vector<uint8_t>& stagingBytes() const { return m_staging; }
    // Stages `size` rows of src (rows bytesPerRow apart), upside down when
    // flipped, each staged row padded to an even pixel count for 2-byte
    // pixels.
    void packBytes(const void* source, NIntSize size, int32_t bytesPerPixel, int64_t bytesPerRow, bool flipped);

private:
    // Makes or binds the texture object, applying the parameters when new
    // or when the filtering mode changed.
    void prepareObject();
    void applyParameters();
    // Sets the unpack state and answers the bytes to upload.
    const void* convertBytes(const void* bytes, NIntSize size, int32_t bytesPerPixel, int64_t bytesPerRow,
                             bool flipped);

    NSmartPtr<NBitmap> m_bitmap;
    GLenum m_target = GL_TEXTURE_2D;
    GLuint m_texture = 0;
    std::vector<uint8_t> m_staging;
    NGLTextureFilteringMode m_appliedFiltering = -1;
    bool m_empty = false;
};
