/*
 * Uploads pixels into an OpenGL texture object and can recreate that object when the context
 * changes. Each upload goes the same way: the target is set, prepareObject makes or binds the
 * object, convertBytes sets the unpack state and picks the bytes, and glTexImage2D or
 * glTexSubImage2D copies them. The cached size, format and filtering mode describe the object for
 * later updates, so they must change together with the upload. A context must be current for every
 * path that reaches OpenGL, cleanup included.
 */
#include "NGLOpenGLTexture.h"

#include <cstring>

#include "NDebug.h"
#include "NGLStateManager.h"

namespace {

const NClassFactoryRegistration s_NGLOpenGLTextureRegistration(NGLOpenGLTexture_className,
                                                               []() -> NObject* { return new NGLOpenGLTexture(); });

} // namespace

NGLOpenGLPixelFormat NGLOpenGLConvertFormat(NGLTextureFormat format)
{
    // bytesPerPixel also serves as the unpack alignment in convertBytes, so it has to stay 1, 2, 4
    // or 8, the values OpenGL accepts. BGRA8888 differs from RGBA8888 only in the client format:
    // OpenGL reorders the channels during the upload and stores RGBA.
    switch (format) {
    case NGLTextureFormatRGBA8888:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case NGLTextureFormatBGRA8888:
        return {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case NGLTextureFormatRGB565:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case NGLTextureFormatL8:
        return {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1};
    case NGLTextureFormatLA88:
        return {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2};
    default:
        NAssert(false, "Unsupported image format");
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    }
}

NResult NGLOpenGLTexture::onResetContext()
{
    // The bitmap goes first because its pixels can be uploaded again; initEmpty restores only
    // storage of the remembered size.
    if (m_bitmap)
        return setBitmap(m_bitmap);
    if (m_filled)
        return initEmpty(m_size);
    return NResultOK;
}

NResult NGLOpenGLTexture::cleanup()
{
    if (m_texture)
        NGLGL().glDeleteTextures(1, &m_texture);
    // A zero name makes a second cleanup harmless and tells prepareObject to generate a new
    // object. The bitmap, size and m_filled stay, because onResetContext rebuilds from them after
    // onLostContext has come through here.
    m_texture = 0;
    return NResultOK;
}

NResult NGLOpenGLTexture::setBitmap(NBitmap* bitmap)
{
    // On reload and reset the argument is the bitmap m_bitmap itself holds, so this second
    // reference keeps it alive during the assignment and the upload.
    NSmartPtr<NBitmap> keep = bitmap;
    m_bitmap = keep;
    if (!bitmap) {
        m_filled = false;
        return NResultOK;
    }
    // The pixel pointer is used only between lock and unlock. That is enough, since OpenGL has
    // copied the pixels by the time setBytes returns.
    bitmap->lock();
    NResult result = setBytes(bitmap->pixels(), bitmap->size(), NGLTextureFormat(bitmap->format()),
                              bitmap->bytesPerRow(), bitmap->flipped());
    bitmap->unlock();
    return result;
}

void NGLOpenGLTexture::applyParameters()
{
    // Both filters avoid mipmaps. OpenGL's default minifying filter needs them, and only level 0
    // is ever uploaded, so a texture left on the default would be incomplete when sampled.
    if (m_filteringMode == NGLTextureFilteringModeNearest || m_filteringMode == NGLTextureFilteringModeLinear) {
        GLint filter = m_filteringMode == NGLTextureFilteringModeNearest ? GL_NEAREST : GL_LINEAR;
        NGLGL().glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, filter);
        NGLGL().glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, filter);
    }
    NGLGL().glTexParameteri(m_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    NGLGL().glTexParameteri(m_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Recorded so that prepareObject and setFilteringMode can skip these calls while the mode
    // stays the same. The parameters belong to the object bound at the time, so callers bind
    // first.
    m_appliedFiltering = m_filteringMode;
}

void NGLOpenGLTexture::prepareObject()
{
    bool made = false;
    if (!m_texture) {
        NGLGL().glGenTextures(1, &m_texture);
        made = true;
    }
    NGLGL().glBindTexture(m_target, m_texture);
    // A new object starts with OpenGL's own defaults, so it needs the parameters even when
    // m_appliedFiltering, left over from a deleted object, already equals the mode.
    if (made || m_appliedFiltering != m_filteringMode)
        applyParameters();
}

void NGLOpenGLTexture::packBytes(const void* source, NIntSize size, int32_t bytesPerPixel, int64_t bytesPerRow,
                                 bool flipped)
{
    // For example, a 5 by 2 image in RGB565 gets one pixel of padding, so each staged row takes 2
    // * (5 + 1) = 12 bytes and the buffer 24. When flipped, staged row 0 is read from source row
    // 1. The padding stays zero and is never sampled, as the upload width is still 5.
    int64_t pad = bytesPerPixel == 2 ? size.width % 2 : 0;
    int64_t stagedRow = int64_t(bytesPerPixel) * (size.width + pad);
    m_staging.assign(size_t(stagedRow * size.height), 0);
    if (size.height <= 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    for (int64_t row = 0; row < size.height; row++) {
        int64_t sourceRow = flipped ? size.height - 1 - row : row;
        std::memcpy(m_staging.data() + row * stagedRow, bytes + sourceRow * bytesPerRow,
                    size_t(size.width * bytesPerPixel));
    }
}

const void* NGLOpenGLTexture::convertBytes(const void* bytes, NIntSize size, int32_t bytesPerPixel, int64_t bytesPerRow,
                                           bool flipped)
{
    // Unpack state is global to the context and outlives the call, so both the alignment and the
    // row length are set for each upload.
    NGLGL().glPixelStorei(GL_UNPACK_ALIGNMENT, bytesPerPixel);
    if (flipped) {
        packBytes(bytes, size, bytesPerPixel, bytesPerRow, true);
        // The staged rows are width + pad pixels long; the row length of an
        // earlier upload must not apply to them.
        int32_t pad = bytesPerPixel == 2 ? int32_t(size.width % 2) : 0;
        NGLGL().glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(size.width + pad));
        return m_staging.data();
    }
    // OpenGL counts the row length in pixels: rows 1024 bytes apart at 4 bytes per pixel give 256,
    // even if the image is only 200 wide. The caller's pointer is returned uncopied, so it must
    // stay valid until the upload.
    NGLGL().glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / bytesPerPixel));
    return bytes;
}

NResult NGLOpenGLTexture::setBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                                   bool inverted)
{
    if (format == NGLTextureFormatUnsupported || size.width == 0 || size.height == 0)
        return NResultFail;
    // prepareObject binds to m_target, so the target has to be chosen before it runs.
    m_target = GL_TEXTURE_2D;
    prepareObject();
    NGLOpenGLPixelFormat gl = NGLOpenGLConvertFormat(format);
    m_internalFormat = format;
    const void* data = convertBytes(bytes, size, gl.bytesPerPixel, bytesPerRow, inverted);
    NGLGL().glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, GLsizei(size.width), GLsizei(size.height), 0, gl.format,
                         gl.type, data);
    // Cleared only after glTexImage2D has returned, because data may point into the staging
    // buffer.
    m_staging.clear();
    m_size = size;
    m_filled = true;
    return NResultOK;
}

NResult NGLOpenGLTexture::updateBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                                      bool inverted)
{
    if (!m_texture)
        return setBytes(bytes, size, format, bytesPerRow, inverted);
    if (format == NGLTextureFormatUnsupported)
        return NResultFail;
    NGLGL().glBindTexture(m_target, m_texture);
    NGLOpenGLPixelFormat gl = NGLOpenGLConvertFormat(format);
    m_internalFormat = format;
    const void* data = convertBytes(bytes, size, gl.bytesPerPixel, bytesPerRow, inverted);
    // This respecifies the whole image, so the new size and format may differ from the old ones,
    // whereas updateRegion must fit within them.
    NGLGL().glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, GLsizei(size.width), GLsizei(size.height), 0, gl.format,
                         gl.type, data);
    m_staging.clear();
    m_size = size;
    return NResultOK;
}

NResult NGLOpenGLTexture::updateRegion(const void* bytes, NIntRect rect, NGLTextureFormat format, int64_t bytesPerRow,
                                       bool inverted)
{
    if (!m_texture)
        return NResultNotReady;
    // The far edges are checked too: in a texture 64 wide, x = 60 with width 8 ends at 68 and is
    // refused.
    if (rect.origin.x < 0 || rect.size.width <= 0 || rect.origin.x + rect.size.width > m_size.width || rect.origin.y < 0
        || rect.size.height <= 0 || rect.origin.y + rect.size.height > m_size.height)
        return NResultInvalidArguments;
    if (format != m_internalFormat)
        return NResultFail;
    NGLGL().glBindTexture(m_target, m_texture);
    NGLOpenGLPixelFormat gl = NGLOpenGLConvertFormat(format);
    // Inversion reverses the rows within the rectangle only; rect.origin.y goes to OpenGL
    // unchanged.
    const void* data = convertBytes(bytes, rect.size, gl.bytesPerPixel, bytesPerRow, inverted);
    NGLGL().glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(rect.origin.x), GLint(rect.origin.y), GLsizei(rect.size.width),
                            GLsizei(rect.size.height), gl.format, gl.type, data);
    m_staging.clear();
    return NResultOK;
}

NResult NGLOpenGLTexture::setCubicBitmaps(NBitmap* const bitmaps[6])
{
    // All six are checked before the first lock, so this failure leaves no bitmap locked.
    for (int i = 0; i < 6; i++)
        if (!bitmaps[i]) {
            m_filled = false;
            return NResultFail;
        }
    const void* pixels[6];
    for (int i = 0; i < 6; i++) {
        bitmaps[i]->lock();
        pixels[i] = bitmaps[i]->pixels();
    }
    // Size, format, row stride and flipping come from the first bitmap and are applied to all six,
    // so the others must match it.
    NResult result = setCubicBytes(pixels, bitmaps[0]->size(), NGLTextureFormat(bitmaps[0]->format()),
                                   bitmaps[0]->bytesPerRow(), bitmaps[0]->flipped());
    for (int i = 0; i < 6; i++)
        bitmaps[i]->unlock();
    return result;
}

NResult NGLOpenGLTexture::setCubicBytes(const void* const bytes[6], NIntSize size, NGLTextureFormat format,
                                        int64_t bytesPerRow, bool inverted)
{
    if (format == NGLTextureFormatUnsupported)
        return NResultFail;
    m_target = GL_TEXTURE_CUBE_MAP;
    prepareObject();
    NGLOpenGLPixelFormat gl = NGLOpenGLConvertFormat(format);
    m_internalFormat = format;
    // This is the order in which callers pass the faces. It is not the order of OpenGL's
    // enumerants, which begin with positive X, so a face cannot be computed by adding the index to
    // a base value.
    const GLenum faces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                             GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int i = 0; i < 6; i++) {
        // The faces share one staging buffer, so each must be uploaded before the next is
        // converted.
        const void* data = convertBytes(bytes[i], size, gl.bytesPerPixel, bytesPerRow, inverted);
        NGLGL().glTexImage2D(faces[i], 0, gl.internal, GLsizei(size.width), GLsizei(size.height), 0, gl.format, gl.type,
                             data);
    }
    m_staging.clear();
    m_size = size;
    m_filled = true;
    return NResultOK;
}

NResult NGLOpenGLTexture::setFilteringMode(NGLTextureFilteringMode mode)
{
    m_filteringMode = mode;
    // Without a filled object the mode is only stored, and prepareObject applies it at the next
    // upload.
    if (m_filled && m_texture && m_appliedFiltering != mode) {
        NGLGL().glBindTexture(m_target, m_texture);
        applyParameters();
    }
    return NResultOK;
}

NResult NGLOpenGLTexture::reload()
{
    // The old context is gone, and its objects with it.
    m_texture = 0;
    if (m_bitmap)
        return setBitmap(m_bitmap);
    // With neither a bitmap nor an empty texture to remake, no object exists afterwards, and
    // updateRegion answers NResultNotReady until the next full upload.
    if (m_empty)
        return initEmpty(m_size);
    return NResultOK;
}

NResult NGLOpenGLTexture::initEmpty(NIntSize size)
{
    m_size = size;
    m_filled = true;
    m_empty = true;
    m_internalFormat = NGLTextureFormatRGBA8888;
    m_target = GL_TEXTURE_2D;
    prepareObject();
    // The null pointer allocates storage without filling it, so the contents are undefined until
    // something is drawn or uploaded. Region updates must then be RGBA8888, the format recorded
    // above.
    NGLGL().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(size.width), GLsizei(size.height), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
    return NResultOK;
}
