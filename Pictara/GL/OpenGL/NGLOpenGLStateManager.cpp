/*
 * Turns the engine's render state calls into OpenGL calls and keeps a copy of much of that state,
 * so that a repeated value costs no GL call. The copies hold only while state changes go through
 * this object; invalidateState resets them without touching GL. Clear values, the scissor
 * rectangle and the stencil functions are not copied and are sent on each call. The same object
 * remembers the main framebuffer, answers capability queries and creates the OpenGL kinds of
 * buffer, program and texture.
 */
#include "NGLOpenGLStateManager.h"

#include <cctype>
#include <string>

#include "NDebug.h"
#include "NGLOpenGLFrameBuffer.h"
#include "NGLOpenGLProgram.h"
#include "NGLOpenGLTexture.h"
#include "NGLOpenGLVertexBuffer.h"

namespace {

const NClassFactoryRegistration s_NGLOpenGLStateManagerRegistration(NGLOpenGLStateManager_className, []() -> NObject* {
    return new NGLOpenGLStateManager();
});

std::string lowered(const GLubyte* text)
{
    // A null text becomes an empty string, so a missing vendor name simply matches nothing.
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    for (char& c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

// The table is indexed by the enum value, so its order must follow NGLPolygonType: type 4 gives
// GL_TRIANGLES. The three mappings below work the same way, each checking its range before
// indexing.
GLenum NGLOpenGLPolygonMode(NGLPolygonType type)
{
    static const GLenum modes[] = {GL_POINTS,    GL_LINES,        GL_LINE_STRIP,    GL_LINE_LOOP,
                                   GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP};
    NAssert(type >= 0 && type <= 6, "");
    return modes[type];
}

GLenum NGLOpenGLBlendFactor(NGLBlendingScaleFactor factor)
{
    static const GLenum factors[] = {
        GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    NAssert(factor >= 0 && factor <= 5, "");
    return factors[factor];
}

GLenum NGLOpenGLStencilCompare(NGLStencilCompareFunction function)
{
    static const GLenum functions[] = {GL_NEVER,  GL_LESS,  GL_LEQUAL,   GL_GREATER,
                                       GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS};
    NAssert(function >= 0 && function <= 7, "");
    return functions[function];
}

GLenum NGLOpenGLStencilChange(NGLStencilChangeFunction function)
{
    // The plain GL_INCR and GL_DECR stop at the largest value and at zero, while the _WRAP forms
    // run over to the other end.
    static const GLenum functions[] = {GL_KEEP,      GL_ZERO, GL_REPLACE,   GL_INCR,
                                       GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    NAssert(function >= 0 && function <= 7, "");
    return functions[function];
}

// Looks for "ati" as a whole word, ignoring case. "ATI Technologies Inc." matches on its first
// word, while "NVIDIA Corporation" does not, although "corporation" contains those letters.
bool NGLOpenGLVendorIsATI(const char* vendor)
{
    std::string text = lowered(reinterpret_cast<const GLubyte*>(vendor));
    std::string word;
    // Runs one step past the end, where a made-up space closes the last word. Without it a text
    // that ends in "ATI" would be missed.
    for (size_t i = 0; i <= text.size(); i++) {
        char c = i < text.size() ? text[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        if (word == "ati")
            return true;
        word.clear();
    }
    return false;
}

NResult NGLOpenGLStateManager::bindFrameBuffer(NGLFrameBuffer* frameBuffer)
{
    NGLOpenGLFrameBuffer* openGL = NQueryClass<NGLOpenGLFrameBuffer>(frameBuffer);
    NAssert(openGL != nullptr, "Pictara: cannot resolve OpenGL framebuffer");
    // The current bindings must be read before the new framebuffer is bound, or the off-screen one
    // would be recorded as the main one. They are read once and kept until invalidateState, since
    // the main framebuffer need not be object 0 on every platform.
    if (m_mainFrameBuffer == -1 || m_mainRenderBuffer == -1) {
        m_mainFrameBuffer = integer(GL_FRAMEBUFFER_BINDING);
        m_mainRenderBuffer = integer(GL_RENDERBUFFER_BINDING);
    }
    NGLGL().glBindFramebuffer(GL_FRAMEBUFFER, openGL->frameBufferObject());
    return NResultOK;
}

// Works only after a bindFrameBuffer since the last invalidateState, because that call is what
// records the two bindings.
NResult NGLOpenGLStateManager::bindMainFrameBuffer()
{
    NAssert(m_mainFrameBuffer != -1, "Pictara: internal consistency error");
    NAssert(m_mainRenderBuffer != -1, "Pictara: internal consistency error");
    NGLGL().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_mainFrameBuffer));
    NGLGL().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(m_mainRenderBuffer));
    return NResultOK;
}

// Forgets the copied state and sends nothing to GL. The next bindFrameBuffer records whatever is
// bound at that time as the main framebuffer.
void NGLOpenGLStateManager::invalidateState()
{
    NGLStateManager::invalidateState();
    m_mainFrameBuffer = -1;
    m_mainRenderBuffer = -1;
    m_depthTest = false;
    m_depthMask = false;
    // setViewPort refuses empty sizes, so a zero size here makes sure the next usable viewport
    // differs and is sent.
    m_viewportX = m_viewportY = m_viewportWidth = m_viewportHeight = 0;
    m_lineWidth = 0;
    m_blendMode = NGLBlendingModeOff;
    m_sourceColor = m_sourceAlpha = m_destinationColor = m_destinationAlpha = 0;
    m_cullFace = false;
    m_polygonOffset = false;
    m_scissorTest = false;
    m_stencilTest = false;
    m_frontFaceCCW = true;
    // Zero means not asked yet, so the next isExtensionSupported queries the context again. The
    // vendor answer is dropped for the same reason.
    m_extensions[0] = 0;
    m_isATI = false;
    m_isATIKnown = false;
}

NResult NGLOpenGLStateManager::endRendering(bool)
{
    commitObjectsRetainedTillRenderingComplete();
    releaseObjectsOnRenderingComplete();
    return NResultOK;
}

void NGLOpenGLStateManager::setClearColor(float red, float green, float blue, float alpha)
{
    NGLGL().glClearColor(red, green, blue, alpha);
}

void NGLOpenGLStateManager::clearBuffer(int32_t mask)
{
    if (mask == 0)
        return;
    GLbitfield bits = 0;
    if (mask & NGLClearColor)
        bits |= GL_COLOR_BUFFER_BIT;
    if (mask & NGLClearDepth)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (mask & NGLClearStencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    // glClear obeys the scissor test and the write masks, so depth is cleared only while depth
    // writing is on, and stencil only in the bits of the stencil mask.
    NGLGL().glClear(bits);
}

// The reference is the member that mirrors this capability, so it is compared and updated in
// place. Two setDepthTest(true) calls in a row reach GL once.
void NGLOpenGLStateManager::setCapability(bool& cached, bool enabled, GLenum capability)
{
    if (cached == enabled)
        return;
    cached = enabled;
    if (enabled)
        NGLGL().glEnable(capability);
    else
        NGLGL().glDisable(capability);
}

void NGLOpenGLStateManager::setDepthTest(bool enabled) { setCapability(m_depthTest, enabled, GL_DEPTH_TEST); }

void NGLOpenGLStateManager::setDepthMask(bool enabled)
{
    if (m_depthMask == enabled)
        return;
    m_depthMask = enabled;
    NGLGL().glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void NGLOpenGLStateManager::getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    x = m_viewportX;
    y = m_viewportY;
    width = m_viewportWidth;
    height = m_viewportHeight;
}

void NGLOpenGLStateManager::setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool)
{
    // A minimised window has no pixels: nothing to draw into, nothing sent.
    if (width <= 0 || height <= 0)
        return;
    if (x == m_viewportX && y == m_viewportY && width == m_viewportWidth && height == m_viewportHeight)
        return;
    m_viewportX = x;
    m_viewportY = y;
    m_viewportWidth = width;
    m_viewportHeight = height;
    NGLGL().glViewport(x, y, width, height);
}

// Only RGBA8888 is accepted. Rows are width * 4 bytes, already a multiple of the pack alignment of
// 4, so there is no padding: a 3 by 2 read fills 24 bytes, which out must have room for.
NResult NGLOpenGLStateManager::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                                          NGLTextureFormat format)
{
    NAssert(format == NGLTextureFormatRGBA8888, "Invalid readPixels format.");
    NGLGL().glPixelStorei(GL_PACK_ALIGNMENT, 4);
    NGLGL().glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return NResultOK;
}

void NGLOpenGLStateManager::setLineWidth(float width)
{
    if (m_lineWidth == width)
        return;
    m_lineWidth = width;
    NGLGL().glLineWidth(width);
}

void NGLOpenGLStateManager::setBlend(NGLBlendingMode mode)
{
    if (m_blendMode == mode)
        return;
    m_blendMode = mode;
    switch (mode) {
    case NGLBlendingModeOff:
        NGLGL().glDisable(GL_BLEND);
        break;
    case NGLBlendingModeAlpha:
        NGLGL().glEnable(GL_BLEND);
        NGLGL().glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case NGLBlendingModePremultiplied:
        NGLGL().glEnable(GL_BLEND);
        // The source colour already carries its alpha, so it is not multiplied again. Red 1 at
        // alpha 0.5 is stored as 0.5, and over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
        NGLGL().glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case NGLBlendingModeCopy:
        NGLGL().glEnable(GL_BLEND);
        // One and zero make the source replace the destination, alpha included.
        NGLGL().glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case NGLBlendingModeCustom:
        // Only switches blending on. The factors in GL stay as they were until setBlendFunc
        // supplies new ones.
        NGLGL().glEnable(GL_BLEND);
        break;
    default:
        NAssert(false, "");
    }
}

// Reports the factors last accepted by setBlendFunc, not those that setBlend sends for the alpha,
// premultiplied and copy modes.
void NGLOpenGLStateManager::blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                                      NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha)
{
    sourceColor = m_sourceColor;
    destinationColor = m_destinationColor;
    sourceAlpha = m_sourceAlpha;
    destinationAlpha = m_destinationAlpha;
}

void NGLOpenGLStateManager::setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                                         NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha)
{
    // Factors are dropped in the other modes, so setBlend(NGLBlendingModeCustom) has to come
    // first. Otherwise they would overwrite the fixed factors of the current mode.
    if (m_blendMode != NGLBlendingModeCustom)
        return;
    m_sourceColor = sourceColor;
    m_destinationColor = destinationColor;
    m_sourceAlpha = sourceAlpha;
    m_destinationAlpha = destinationAlpha;
    NGLGL().glBlendFuncSeparate(NGLOpenGLBlendFactor(sourceColor), NGLOpenGLBlendFactor(destinationColor),
                                NGLOpenGLBlendFactor(sourceAlpha), NGLOpenGLBlendFactor(destinationAlpha));
}

void NGLOpenGLStateManager::setCullFace(bool enabled) { setCapability(m_cullFace, enabled, GL_CULL_FACE); }

void NGLOpenGLStateManager::setFrontFaceCCW(bool ccw)
{
    if (m_frontFaceCCW == ccw)
        return;
    m_frontFaceCCW = ccw;
    NGLGL().glFrontFace(ccw ? GL_CCW : GL_CW);
}

int32_t NGLOpenGLStateManager::integer(GLenum name)
{
    // Starts at zero because GL writes nothing for a name it does not know; isExtensionSupported
    // relies on that. Only the first value is returned.
    GLint value[2] = {0, 0};
    NGLGL().glGetIntegerv(name, value);
    return value[0];
}

// Asks for the vendor once and keeps the answer until invalidateState. The first call needs a
// current context.
bool NGLOpenGLStateManager::isATI()
{
    if (!m_isATIKnown) {
        const char* vendor = reinterpret_cast<const char*>(NGLGL().glGetString(GL_VENDOR));
        m_isATI = NGLOpenGLVendorIsATI(vendor);
        m_isATIKnown = true;
    }
    return m_isATI;
}

int32_t NGLOpenGLStateManager::getMaxVertexUniformComponents()
{
    int32_t value = integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // The reported limit is quartered for this vendor, so 4096 becomes 1024. The fragment limit
    // below follows the same rule.
    return isATI() ? value / 4 : value;
}

int32_t NGLOpenGLStateManager::getMaxFragmentUniformComponents()
{
    int32_t value = integer(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS);
    return isATI() ? value / 4 : value;
}

int32_t NGLOpenGLStateManager::getMaxTextureSize() { return integer(GL_MAX_TEXTURE_SIZE); }

int32_t NGLOpenGLStateManager::getMaxViewportSize()
{
    GLint dimensions[2] = {0, 0};
    NGLGL().glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dimensions);
    // The smaller of the greatest width and height, so a square of that size fits: 16384 by 8192
    // gives 8192.
    return std::min(dimensions[0], dimensions[1]);
}

bool NGLOpenGLStateManager::isExtensionSupported(NGLExtension extension)
{
    if (extension != NGLExtensionShaderDerivatives)
        return false;
    // A context that knows this hint returns a nonzero enum, and one that does not leaves integer
    // at 0. The answer is kept as 1 or -1, leaving 0 for not asked yet.
    if (m_extensions[0] == 0)
        m_extensions[0] = integer(GL_FRAGMENT_SHADER_DERIVATIVE_HINT) != 0 ? 1 : -1;
    return m_extensions[0] == 1;
}

// Reads the kept answer without calling GL: 1 supported, -1 not supported, 0 not asked yet or an
// extension not tracked here.
int8_t NGLOpenGLStateManager::cachedExtension(NGLExtension extension) const
{
    return extension == NGLExtensionShaderDerivatives ? m_extensions[0] : 0;
}

NResult NGLOpenGLStateManager::setPolygonOffset(bool enabled)
{
    if (m_polygonOffset == enabled)
        return NResultOK;
    m_polygonOffset = enabled;
    if (enabled) {
        NGLGL().glEnable(GL_POLYGON_OFFSET_FILL);
        // Positive values push filled polygons slightly away in depth, so lines drawn on the same
        // plane are not hidden by them. Lines and points themselves are not shifted.
        NGLGL().glPolygonOffset(1, 1);
    } else {
        NGLGL().glDisable(GL_POLYGON_OFFSET_FILL);
        NGLGL().glPolygonOffset(0, 0);
    }
    return NResultOK;
}

void NGLOpenGLStateManager::setScissorTest(bool enabled) { setCapability(m_scissorTest, enabled, GL_SCISSOR_TEST); }

void NGLOpenGLStateManager::setScissor(const NRect& rect)
{
    // The casts drop fractions toward zero, so 10.7 becomes 10. GL measures the rectangle in
    // pixels from the lower left corner.
    NGLGL().glScissor(GLint(rect.origin.x), GLint(rect.origin.y), GLsizei(rect.size.width), GLsizei(rect.size.height));
}

void NGLOpenGLStateManager::setStencilTest(bool enabled) { setCapability(m_stencilTest, enabled, GL_STENCIL_TEST); }

void NGLOpenGLStateManager::setStencilCompareFunc(NGLStencilCompareFunction function, int32_t reference, uint32_t mask)
{
    // GL puts the reference on the left of the comparison, after masking both sides: with GL_LESS,
    // reference 1 passes where the stored value is 2.
    NGLGL().glStencilFunc(NGLOpenGLStencilCompare(function), reference, mask);
}

void NGLOpenGLStateManager::setStencilChangeFunc(NGLStencilChangeFunction stencilFail,
                                                 NGLStencilChangeFunction depthFail, NGLStencilChangeFunction pass)
{
    // The order is that of glStencilOp: stencil test failed, then depth test failed, then both
    // passed.
    NGLGL().glStencilOp(NGLOpenGLStencilChange(stencilFail), NGLOpenGLStencilChange(depthFail),
                        NGLOpenGLStencilChange(pass));
}

void NGLOpenGLStateManager::setStencilMask(uint32_t mask) { NGLGL().glStencilMask(mask); }

void NGLOpenGLStateManager::setStencilClearValue(int32_t value) { NGLGL().glClearStencil(value); }

// Turns origin and size into edges: origin (10, 20) with size 100 by 50 gives left 10, right 110,
// bottom 20, top 70, with depth from -1 to 1.
NTransform NGLOpenGLStateManager::makeOrtho(const NRect& rect)
{
    return NTransform::makeOrtho(float(rect.origin.x), float(rect.origin.x + rect.size.width), float(rect.origin.y),
                                 float(rect.origin.y + rect.size.height), -1.0f, 1.0f);
}

NTransform NGLOpenGLStateManager::makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return NTransform::makeOrtho(left, right, bottom, top, zNear, zFar);
}

NSmartPtr<NGLFrameBuffer> NGLOpenGLStateManager::createFrameBuffer() { return NNew<NGLOpenGLFrameBuffer>(); }

// The new program has no GL object yet; initWithVertexAndFragmentCode must run before it is
// activated.
NSmartPtr<NGLProgram> NGLOpenGLStateManager::createProgram() { return NNew<NGLOpenGLProgram>(); }

NSmartPtr<NGLTexture> NGLOpenGLStateManager::createTexture() { return NNew<NGLOpenGLTexture>(); }

NSmartPtr<NGLVertexBuffer> NGLOpenGLStateManager::createVertexBuffer() { return NNew<NGLOpenGLVertexBuffer>(); }
