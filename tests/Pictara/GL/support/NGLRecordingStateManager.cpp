/*
 * Stands in for a graphics back end in tests: calls are written to a text log, state is kept in
 * plain fields, and clears, uploads and readbacks work on pixel arrays in memory. The state
 * manager creates textures, frame buffers, vertex buffers and programs; each gets its log name
 * when the state manager is set on it, so that must come before its other operations. Resource
 * operations go through call(), which logs them and answers a failure chosen by the test. Draw
 * calls paint nothing; each stores a snapshot of the active program and the state at that moment.
 */
#include "NGLRecordingStateManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NBitmap.h"
#include "NDebug.h"
#include "NDictionaryIterator.h"
#include "NGLEffectCode.h"

N_DEFINE_CLASSNAME(NGLRecordingTexture);
N_DEFINE_CLASSNAME(NGLRecordingFrameBuffer);
N_DEFINE_CLASSNAME(NGLRecordingVertexBuffer);
N_DEFINE_CLASSNAME(NGLRecordingProgram);

namespace {

NObject* createRecordingStateManager() { return new NGLRecordingStateManager(); }

// Selected by contexts of api NGLAPIRecording.
const NClassFactoryRegistration s_NGLRecordingStateManagerRegistration(NGLRecordingStateManager_className,
                                                                       createRecordingStateManager);

// Puts commas without spaces between the parts, so tests must write the arguments the same way:
// "1" and "2" give "1,2".
std::string join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

// Callers cast booleans, enums and 32-bit integers to int64_t, because those would convert equally
// well to this overload and the float one and the call would be ambiguous.
std::string str(int64_t value) { return std::to_string(value); }

// %g drops trailing zeros and keeps six significant digits, which gives short, stable log text:
// 1.0f is "1" and 0.1f is "0.1".
std::string str(float value)
{
    char text[32];
    snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string sizeText(NIntSize value) { return str(value.width) + "x" + str(value.height); }

} // namespace

namespace gltest {

// Negative sizes become 0. The old contents are not carried over: all pixels start again as 0,
// transparent black.
void Pixels::resize(int32_t newWidth, int32_t newHeight)
{
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    rgba.assign(size_t(width) * size_t(height), 0);
}

// The rectangle is clipped to the pixels, so parts outside are ignored: x -1 with width 3 on a row
// of 4 writes columns 0 and 1.
void Pixels::fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color)
{
    for (int32_t row = std::max(y, 0); row < std::min(y + h, height); ++row)
        for (int32_t column = std::max(x, 0); column < std::min(x + w, width); ++column)
            rgba[size_t(row) * size_t(width) + size_t(column)] = color;
}

// The vector's at() throws past the end of the whole array, but it does not check x by itself: on
// a width of 4, (4, 0) reads the pixel at (0, 1). Callers check the column.
uint32_t Pixels::at(int32_t x, int32_t y) const { return rgba.at(size_t(y) * size_t(width) + size_t(x)); }

uint32_t packRGBA(float red, float green, float blue, float alpha)
{
    // Values outside 0..1 are clamped and the rest rounded to the nearest step, so 0.5 gives 127.5
    // and then 128.
    auto byte = [](float value) { return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    // Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
    // readPixels takes the bytes apart in the same order.
    return byte(red) | byte(green) << 8 | byte(blue) << 16 | byte(alpha) << 24;
}

} // namespace gltest

NGLRecordingStateManager* NGLRecording(NGLStateManager* stateManager)
{
    // A checked cast: a state manager of another class stops at the assertion. Every resource's
    // call() comes through here.
    NGLRecordingStateManager* recording = NQueryClass<NGLRecordingStateManager>(stateManager);
    NAssert(recording != nullptr, "not a recording state manager");
    return recording;
}

// --------------------------------------------------------- state manager

int NGLRecordingStateManager::count(const std::string& prefix) const
{
    // Counts log lines that start with the prefix. An operation name alone matches it with any
    // arguments, but a short prefix such as "setStencil" also counts several different operations.
    return int(std::count_if(m_calls.begin(), m_calls.end(),
                             [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
}

NResult NGLRecordingStateManager::resultOf(const std::string& operation) const
{
    // Failures are looked up by the bare operation name, without resource name or arguments. One
    // set for "init" therefore hits frame buffers and vertex buffers alike, and stays in force for
    // as long as its entry remains in the map.
    auto found = m_failures.find(operation);
    return found == m_failures.end() ? NResultOK : found->second;
}

gltest::Pixels& NGLRecordingStateManager::target()
{
    // Clears, fills and readbacks all choose their pixels here: the current frame buffer's texture
    // if it is a recording one, else the main target. A frame buffer without such a texture
    // therefore also ends up on the main target.
    NSmartPtr<NGLFrameBuffer> frameBuffer = currentFrameBuffer();
    if (frameBuffer)
        if (NGLRecordingTexture* texture = NQueryClass<NGLRecordingTexture>(frameBuffer->renderTarget()))
            return texture->pixels();
    return m_mainTarget;
}

void NGLRecordingStateManager::fill(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgba)
{
    // Paints into the current target without a log line, so setting up pixels this way does not
    // disturb call counts.
    target().fill(x, y, width, height, rgba);
}

void NGLRecordingStateManager::setContext(NGLContext* context)
{
    // Logged before the base class runs, so that lines caused by the base call follow this one.
    // The other overrides that pass on to the base class keep the same order.
    record("setContext");
    NGLStateManager::setContext(context);
}

NResult NGLRecordingStateManager::bindFrameBuffer(NGLFrameBuffer* frameBuffer)
{
    // Only logs and answers. Which frame buffer is current is not stored here; target() asks
    // currentFrameBuffer() for it.
    NGLRecordingFrameBuffer* recording = NQueryClass<NGLRecordingFrameBuffer>(frameBuffer);
    record("bindFrameBuffer(" + (recording ? recording->name() : std::string("?")) + ")");
    return resultOf("bindFrameBuffer");
}

NResult NGLRecordingStateManager::bindMainFrameBuffer()
{
    record("bindMainFrameBuffer");
    return resultOf("bindMainFrameBuffer");
}

void NGLRecordingStateManager::noteDraw(const std::string& buffer, int32_t primitive, uint32_t count,
                                        uint32_t firstIndex)
{
    // Names, uniform values and texture names are copied now, so later changes to the program do
    // not alter draws already noted.
    gltest::RecordedDraw draw;
    draw.buffer = buffer;
    draw.program = m_activeProgram.get();
    // Without an active recording program the draw is still stored, with its program name,
    // uniforms and textures left at their defaults.
    if (NGLRecordingProgram* program = NQueryClass<NGLRecordingProgram>(m_activeProgram.get())) {
        draw.programName = program->name();
        draw.uniforms = program->uniformValues();
        draw.textures = program->textureNames();
    }
    draw.primitive = primitive;
    draw.count = count;
    draw.firstIndex = firstIndex;
    draw.depthTest = m_depthTest;
    draw.depthMask = m_depthMask;
    draw.cullFace = m_cullFace;
    draw.frontFaceCCW = m_frontFaceCCW;
    m_draws.push_back(std::move(draw));
}

void NGLRecordingStateManager::cleanup()
{
    record("cleanup");
    // The active program is let go before the base class cleans up, so a draw noted later no
    // longer names it.
    m_activeProgram = nullptr;
    NGLStateManager::cleanup();
}

void NGLRecordingStateManager::invalidateState()
{
    record("invalidateState");
    NGLStateManager::invalidateState();
}

NResult NGLRecordingStateManager::beginRendering(bool toDrawable)
{
    record("beginRendering(" + str(int64_t(toDrawable)) + ")");
    return resultOf("beginRendering");
}

NResult NGLRecordingStateManager::endRendering(bool flag)
{
    record("endRendering(" + str(int64_t(flag)) + ")");
    return resultOf("endRendering");
}

bool NGLRecordingStateManager::isFrameBufferSupported() { return true; }

void NGLRecordingStateManager::setClearColor(float red, float green, float blue, float alpha)
{
    record("setClearColor(" + join({str(red), str(green), str(blue), str(alpha)}) + ")");
    // The colour is only remembered; pixels change when clearBuffer runs with the colour bit.
    m_clearColor[0] = red;
    m_clearColor[1] = green;
    m_clearColor[2] = blue;
    m_clearColor[3] = alpha;
}

void NGLRecordingStateManager::clearBuffer(int32_t mask)
{
    record("clearBuffer(" + str(int64_t(mask)) + ")");
    // Only the colour bit touches pixels; depth and stencil clears leave just their log line. The
    // whole target is filled, whatever viewport or scissor is set.
    if (mask & NGLClearColor) {
        gltest::Pixels& pixels = target();
        pixels.fill(0, 0, pixels.width, pixels.height,
                    gltest::packRGBA(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]));
    }
}

void NGLRecordingStateManager::setDepthTest(bool enabled)
{
    record("setDepthTest(" + str(int64_t(enabled)) + ")");
    // Kept for noteDraw, which copies it into each draw, as it does with the depth mask, face
    // culling and front face.
    m_depthTest = enabled;
}

void NGLRecordingStateManager::setDepthMask(bool enabled)
{
    record("setDepthMask(" + str(int64_t(enabled)) + ")");
    m_depthMask = enabled;
}

void NGLRecordingStateManager::getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    // Answers the last viewport set and, being a query, adds no log line.
    x = m_viewport[0];
    y = m_viewport[1];
    width = m_viewport[2];
    height = m_viewport[3];
}

void NGLRecordingStateManager::setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool)
{
    // An empty viewport is a caller error and stops here, before it is logged or stored.
    NParameterAssert(width > 0 && height > 0);
    record("setViewPort(" + join({str(int64_t(x)), str(int64_t(y)), str(int64_t(width)), str(int64_t(height))}) + ")");
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    // The main target follows the far corner of the viewport: x 10 with width 100 makes it 110
    // wide. A resize wipes the pixels, so it happens only when the size really changes. This does
    // not depend on which frame buffer is bound.
    if (m_mainTarget.width != x + width || m_mainTarget.height != y + height)
        m_mainTarget.resize(x + width, y + height);
}

NResult NGLRecordingStateManager::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                                             NGLTextureFormat format)
{
    record("readPixels("
           + join({str(int64_t(x)), str(int64_t(y)), str(int64_t(width)), str(int64_t(height)), str(int64_t(format))})
           + ")");
    // This form relies on NResultOK being zero: any other result is true and is returned at once.
    if (NResult failure = resultOf("readPixels"))
        return failure;
    if (format != NGLTextureFormatRGBA8888 && format != NGLTextureFormatBGRA8888)
        return NResultNotImplemented;
    const gltest::Pixels& pixels = target();
    // The rectangle must lie wholly inside the target. Nothing is clipped, and the output stays
    // untouched when it does not fit.
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > pixels.width || y + height > pixels.height)
        return NResultInvalidArguments;
    auto* bytes = static_cast<uint8_t*>(out);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // Stored row 0 is the bottom row. With m_rowsTopFirst set, rows are counted from the
            // top instead: on a height of 4, y 0 reads stored row 3.
            int32_t stored = m_rowsTopFirst ? pixels.height - 1 - (y + row) : y + row;
            uint32_t value = pixels.at(x + column, stored);
            // Takes the packed value apart from its lowest byte, red. For BGRA output only red and
            // blue change places.
            uint8_t rgba[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
            if (format == NGLTextureFormatBGRA8888)
                std::swap(rgba[0], rgba[2]);
            // Output rows are packed without padding, so the caller's buffer needs width * height
            // * 4 bytes.
            memcpy(bytes + (size_t(row) * size_t(width) + size_t(column)) * 4, rgba, 4);
        }
    }
    return NResultOK;
}

void NGLRecordingStateManager::setLineWidth(float width) { record("setLineWidth(" + str(width) + ")"); }

void NGLRecordingStateManager::setBlend(NGLBlendingMode mode)
{
    record("setBlend(" + str(int64_t(mode)) + ")");
    m_blend = mode;
}

void NGLRecordingStateManager::blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                                         NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha)
{
    // The order source colour, destination colour, source alpha, destination alpha must match the
    // one in which setBlendFunc stores them.
    sourceColor = m_blendFactors[0];
    destinationColor = m_blendFactors[1];
    sourceAlpha = m_blendFactors[2];
    destinationAlpha = m_blendFactors[3];
}

void NGLRecordingStateManager::setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                                            NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha)
{
    record("setBlendFunc("
           + join({str(int64_t(sourceColor)), str(int64_t(destinationColor)), str(int64_t(sourceAlpha)),
                   str(int64_t(destinationAlpha))})
           + ")");
    m_blendFactors[0] = sourceColor;
    m_blendFactors[1] = destinationColor;
    m_blendFactors[2] = sourceAlpha;
    m_blendFactors[3] = destinationAlpha;
}

void NGLRecordingStateManager::setCullFace(bool enabled)
{
    record("setCullFace(" + str(int64_t(enabled)) + ")");
    m_cullFace = enabled;
}

void NGLRecordingStateManager::setFrontFaceCCW(bool ccw)
{
    record("setFrontFaceCCW(" + str(int64_t(ccw)) + ")");
    m_frontFaceCCW = ccw;
}

// Every extension is reported as unsupported, so code under test takes the path it has for that
// case.
bool NGLRecordingStateManager::isExtensionSupported(NGLExtension) { return false; }

NResult NGLRecordingStateManager::setPolygonOffset(bool enabled)
{
    record("setPolygonOffset(" + str(int64_t(enabled)) + ")");
    // Besides logging, this state setter can be made to fail, unlike its neighbours that return
    // nothing.
    return resultOf("setPolygonOffset");
}

void NGLRecordingStateManager::setScissorTest(bool enabled) { record("setScissorTest(" + str(int64_t(enabled)) + ")"); }

void NGLRecordingStateManager::setScissor(const NRect& rect)
{
    record("setScissor("
           + join({str(float(rect.origin.x)), str(float(rect.origin.y)), str(float(rect.size.width)),
                   str(float(rect.size.height))})
           + ")");
}

void NGLRecordingStateManager::setStencilTest(bool enabled) { record("setStencilTest(" + str(int64_t(enabled)) + ")"); }

void NGLRecordingStateManager::setStencilCompareFunc(NGLStencilCompareFunction function, int32_t reference,
                                                     uint32_t mask)
{
    // Widened to 64 bits before printing, a full unsigned mask appears as 4294967295 and not as
    // -1.
    record("setStencilCompareFunc(" + join({str(int64_t(function)), str(int64_t(reference)), str(int64_t(mask))})
           + ")");
}

void NGLRecordingStateManager::setStencilChangeFunc(NGLStencilChangeFunction stencilFail,
                                                    NGLStencilChangeFunction depthFail, NGLStencilChangeFunction pass)
{
    record("setStencilChangeFunc(" + join({str(int64_t(stencilFail)), str(int64_t(depthFail)), str(int64_t(pass))})
           + ")");
}

void NGLRecordingStateManager::setStencilMask(uint32_t mask) { record("setStencilMask(" + str(int64_t(mask)) + ")"); }

void NGLRecordingStateManager::setStencilClearValue(int32_t value)
{
    record("setStencilClearValue(" + str(int64_t(value)) + ")");
}

NTransform NGLRecordingStateManager::makeOrtho(const NRect& rect)
{
    // The far edges are origin plus size, with depth from -1 to 1: origin (10, 20) and size 30 by
    // 40 give left 10, right 40, bottom 20 and top 60.
    return makeOrtho(float(rect.origin.x), float(rect.origin.x + rect.size.width), float(rect.origin.y),
                     float(rect.origin.y + rect.size.height), -1.0f, 1.0f);
}

NTransform NGLRecordingStateManager::makeOrtho(float left, float right, float bottom, float top, float zNear,
                                               float zFar)
{
    return NTransform::makeOrtho(left, right, bottom, top, zNear, zFar);
}

// The identity means that this back end adds no correction of its own to projections.
NTransform NGLRecordingStateManager::contextTransform() { return NTransform::makeIdentity(); }

NSmartPtr<NGLFrameBuffer> NGLRecordingStateManager::createFrameBuffer()
{
    // The attempt is logged before a failure is looked up, so a refused creation still appears in
    // the log and then yields null. A new object has no log name until its setStateManager runs.
    // The three creators below work the same way.
    record("createFrameBuffer");
    return resultOf("createFrameBuffer") ? nullptr : NSmartPtr<NGLFrameBuffer>(NNew<NGLRecordingFrameBuffer>());
}

NSmartPtr<NGLProgram> NGLRecordingStateManager::createProgram()
{
    record("createProgram");
    return resultOf("createProgram") ? nullptr : NSmartPtr<NGLProgram>(NNew<NGLRecordingProgram>());
}

NSmartPtr<NGLTexture> NGLRecordingStateManager::createTexture()
{
    record("createTexture");
    return resultOf("createTexture") ? nullptr : NSmartPtr<NGLTexture>(NNew<NGLRecordingTexture>());
}

NSmartPtr<NGLVertexBuffer> NGLRecordingStateManager::createVertexBuffer()
{
    record("createVertexBuffer");
    return resultOf("createVertexBuffer") ? nullptr : NSmartPtr<NGLVertexBuffer>(NNew<NGLRecordingVertexBuffer>());
}

NResult NGLRecordingStateManager::reloadAssets(uint32_t flags)
{
    record("reloadAssets(" + str(int64_t(flags)) + ")");
    return NGLStateManager::reloadAssets(flags);
}

void NGLRecordingStateManager::onLostContext()
{
    record("onLostContext");
    NGLStateManager::onLostContext();
}

void NGLRecordingStateManager::onResetContext()
{
    record("onResetContext");
    NGLStateManager::onResetContext();
}

// ------------------------------------------------------------ resources

// Each resource logs "name.operation(arguments)" to its state manager and
// answers the failure set for the operation, else 0.
#define RECORDING_CALL(Class)                                                                         \
    NResult Class::call(const std::string& operation, const std::string& arguments)                   \
    {                                                                                                 \
        NGLRecordingStateManager* manager = NGLRecording(m_stateManager);                             \
        manager->record(m_name + "." + operation + (arguments.empty() ? "" : "(" + arguments + ")")); \
        return manager->resultOf(operation);                                                          \
    }
// A call is logged before its result is looked up, so refused operations show in the log too.
// Without arguments the parentheses are left out: "name.cleanup", but "name.setBitmap(bitmap)".
RECORDING_CALL(NGLRecordingTexture)
RECORDING_CALL(NGLRecordingFrameBuffer)
RECORDING_CALL(NGLRecordingVertexBuffer)
RECORDING_CALL(NGLRecordingProgram)
#undef RECORDING_CALL

void NGLRecordingTexture::setStateManager(NGLStateManager* stateManager)
{
    NGLTexture::setStateManager(stateManager);
    // The name comes from the manager just set, and NGLRecording insists that it is a recording
    // one. Every later log line of this texture starts with this name.
    m_name = NGLRecording(stateManager)->nameFor("texture");
}

// Losing or resetting the context and cleaning up are only logged. Size and pixels stay as they
// were, so a test can still read them afterwards.
NResult NGLRecordingTexture::onLostContext() { return call("onLostContext"); }
NResult NGLRecordingTexture::onResetContext() { return call("onResetContext"); }
NResult NGLRecordingTexture::cleanup() { return call("cleanup"); }

NResult NGLRecordingTexture::initRenderTarget(NIntSize newSize)
{
    // A chosen failure returns before anything changes, so the texture keeps its earlier size and
    // pixels.
    if (NResult failure = call("initRenderTarget", sizeText(newSize)))
        return failure;
    // The size limit is checked after logging, so an oversized request can be found in the log
    // although it changes nothing.
    if (newSize.width > NGLRecordingStateManager::kMaxSize || newSize.height > NGLRecordingStateManager::kMaxSize)
        return NResultOverflow;
    m_size = newSize;
    // A new render target has zeroed pixels but does not count as filled; setBitmap and setBytes
    // set that flag.
    m_filled = false;
    m_pixels.resize(int32_t(newSize.width), int32_t(newSize.height));
    return NResultOK;
}

NResult NGLRecordingTexture::setBitmap(NBitmap* bitmap)
{
    NResult result = call("setBitmap", bitmap ? "bitmap" : "null");
    // When the manager is told to refuse them, bitmaps without any area fail here, after the call
    // was logged as usual.
    if (result == NResultOK && bitmap && NGLRecording(m_stateManager)->refusesBitmapsWithoutPixels()
        && (bitmap->size().width <= 0 || bitmap->size().height <= 0))
        result = NResultFail;
    // A null bitmap or a failure marks the texture as not filled, but its earlier size and pixels
    // remain.
    m_filled = bitmap != nullptr && result == NResultOK;
    // A back end's texture takes the bitmap's pixel size.
    if (m_filled) {
        m_size = bitmap->size();
        // 32-bit bitmaps land in the pixels, as the byte uploads do.
        const NBitmapFormat format = bitmap->format();
        // For other formats only the size is taken over, and the pixels keep what they held
        // before.
        if (format == NBitmapFormatRGBA32 || format == NBitmapFormatBGRA32) {
            // The lock is held for as long as the pixel pointer is in use, and keepBytes copies
            // the rows before it is released.
            bitmap->lock();
            keepBytes(bitmap->pixels(), m_size,
                      format == NBitmapFormatRGBA32 ? NGLTextureFormatRGBA8888 : NGLTextureFormatBGRA8888,
                      bitmap->bytesPerRow(), bitmap->flipped());
            bitmap->unlock();
        }
    }
    return result;
}

void NGLRecordingTexture::keepBytes(const void* bytes, NIntSize newSize, NGLTextureFormat format, int64_t bytesPerRow,
                                    bool inverted)
{
    // Without bytes, or in another format, the pixels stay as they were, and their size does too.
    if (!bytes || (format != NGLTextureFormatRGBA8888 && format != NGLTextureFormatBGRA8888))
        return;
    m_pixels.resize(int32_t(newSize.width), int32_t(newSize.height));
    for (int32_t row = 0; row < m_pixels.height; ++row) {
        // Row 0 of the pixels is the bottom one; the bytes come top row
        // first unless inverted.
        int32_t target = inverted ? row : m_pixels.height - 1 - row;
        // Source rows are bytesPerRow apart and may be longer than width * 4; the extra bytes are
        // skipped. On a height of 3, source row 0 goes to row 2 unless inverted.
        std::memcpy(&m_pixels.rgba[size_t(target) * size_t(m_pixels.width)],
                    static_cast<const uint8_t*>(bytes) + row * bytesPerRow, size_t(m_pixels.width) * 4);
    }
}

NResult NGLRecordingTexture::setBytes(const void* bytes, NIntSize newSize, NGLTextureFormat format, int64_t bytesPerRow,
                                      bool inverted)
{
    NResult result =
        call("setBytes", join({sizeText(newSize), str(int64_t(format)), str(bytesPerRow), str(int64_t(inverted))}));
    // Size, filled flag and pixels change only on success; a refused upload leaves the previous
    // contents readable.
    if (result == NResultOK) {
        m_size = newSize;
        m_filled = true;
        keepBytes(bytes, newSize, format, bytesPerRow, inverted);
    }
    return result;
}

NResult NGLRecordingTexture::updateBytes(const void* bytes, NIntSize newSize, NGLTextureFormat format,
                                         int64_t bytesPerRow, bool inverted)
{
    NResult result =
        call("updateBytes", join({sizeText(newSize), str(int64_t(format)), str(bytesPerRow), str(int64_t(inverted))}));
    // Unlike setBytes, this leaves m_size and m_filled alone and replaces only the pixels.
    if (result == NResultOK)
        keepBytes(bytes, newSize, format, bytesPerRow, inverted);
    return result;
}

NResult NGLRecordingTexture::updateRegion(const void*, NIntRect rect, NGLTextureFormat format, int64_t bytesPerRow,
                                          bool inverted)
{
    // Only the place, size and layout are logged. The region's bytes are not copied, so a readback
    // does not show them.
    return call("updateRegion",
                join({str(rect.origin.x), str(rect.origin.y), sizeText(rect.size), str(int64_t(format)),
                      str(bytesPerRow), str(int64_t(inverted))}));
}

// Cube faces are logged without their contents, here and in the bytes version below. Size, filled
// flag and pixels do not change.
NResult NGLRecordingTexture::setCubicBitmaps(NBitmap* const[6]) { return call("setCubicBitmaps"); }

NResult NGLRecordingTexture::setCubicBytes(const void* const[6], NIntSize newSize, NGLTextureFormat format,
                                           int64_t bytesPerRow, bool inverted)
{
    return call("setCubicBytes",
                join({sizeText(newSize), str(int64_t(format)), str(bytesPerRow), str(int64_t(inverted))}));
}

NResult NGLRecordingTexture::setFilteringMode(NGLTextureFilteringMode mode)
{
    call("setFilteringMode", str(int64_t(mode)));
    // The result comes from the base class; the call above serves the log.
    return NGLTexture::setFilteringMode(mode);
}

NResult NGLRecordingTexture::reload() { return call("reload"); }

void NGLRecordingFrameBuffer::setStateManager(NGLStateManager* stateManager)
{
    NGLFrameBuffer::setStateManager(stateManager);
    m_name = NGLRecording(stateManager)->nameFor("frameBuffer");
}

NResult NGLRecordingFrameBuffer::onLostContext() { return call("onLostContext"); }

NResult NGLRecordingFrameBuffer::onResetContext()
{
    NResult result = call("onResetContext");
    // After a successful reset the render target is bound again, which adds a second log line. If
    // the reset fails, the binding is skipped and that failure is returned.
    if (result == NResultOK && m_renderTarget)
        result = bindTextureWithRenderBuffer(m_renderTarget);
    return result;
}

NResult NGLRecordingFrameBuffer::cleanup() { return call("cleanup"); }

NResult NGLRecordingFrameBuffer::init(bool depth, bool stencil)
{
    // The flags are stored before the result is known, so they show what was asked for even when
    // init is made to fail.
    m_depth = depth;
    m_stencil = stencil;
    return call("init", join({str(int64_t(depth)), str(int64_t(stencil))}));
}

static std::string textureName(NGLTexture* texture)
{
    // Gives the texture's log name, or "?" for a texture of another class, so that the log line
    // can still be written.
    NGLRecordingTexture* recording = NQueryClass<NGLRecordingTexture>(texture);
    return recording ? recording->name() : "?";
}

NResult NGLRecordingFrameBuffer::bindTextureWithRenderBuffer(NGLTexture* texture)
{
    return call("bindTextureWithRenderBuffer", textureName(texture));
}

NResult NGLRecordingFrameBuffer::unbindTextureFromRenderBuffer(NGLTexture* texture)
{
    return call("unbindTextureFromRenderBuffer", textureName(texture));
}

void NGLRecordingVertexBuffer::setStateManager(NGLStateManager* stateManager)
{
    NGLVertexBuffer::setStateManager(stateManager);
    m_name = NGLRecording(stateManager)->nameFor("vertexBuffer");
}

NResult NGLRecordingVertexBuffer::cleanup() { return call("cleanup"); }

NResult NGLRecordingVertexBuffer::init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount,
                                       const uint32_t* indices, uint32_t indexCount)
{
    // The base class gets the data first. The log line holds counts of floats and indices, not
    // vertices: a quad of 4 vertices with 5 floats each and 6 indices logs "init(20,6)".
    NGLVertexBuffer::init(settings, vertices, vertexFloatCount, indices, indexCount);
    return call("init", join({str(int64_t(vertexFloatCount)), str(int64_t(indexCount))}));
}

NResult NGLRecordingVertexBuffer::bind() { return call("bind"); }
NResult NGLRecordingVertexBuffer::bindVertices() { return call("bindVertices"); }
NResult NGLRecordingVertexBuffer::bindIndices() { return call("bindIndices"); }

NResult NGLRecordingVertexBuffer::draw(NGLPolygonType type, uint32_t count)
{
    // The draw is noted before a failure is looked up, so a draw that is made to fail still
    // appears in the list. This version starts at index 0.
    NGLRecording(m_stateManager)->noteDraw(m_name, int32_t(type), count, 0);
    return call("draw", join({str(int64_t(type)), str(int64_t(count))}));
}

NResult NGLRecordingVertexBuffer::draw(NGLPolygonType type, uint32_t count, uint32_t offset)
{
    // The offset is in bytes and an index takes 4, so offset 24 means first index 6. The log line
    // keeps the byte value.
    NGLRecording(m_stateManager)->noteDraw(m_name, int32_t(type), count, offset / 4);
    return call("draw", join({str(int64_t(type)), str(int64_t(count)), str(int64_t(offset))}));
}

NResult NGLRecordingVertexBuffer::connectToEffect(NGLEffect*, uint32_t firstFloat)
{
    return call("connectToEffect", str(int64_t(firstFloat)));
}

NResult NGLRecordingVertexBuffer::updateVertices(const float*, uint32_t offset, uint32_t count)
{
    // The new data is not examined; the log shows only which range was to be updated. The same
    // goes for the indices below.
    return call("updateVertices", join({str(int64_t(offset)), str(int64_t(count))}));
}

NResult NGLRecordingVertexBuffer::updateIndices(const uint32_t*, uint32_t offset, uint32_t count)
{
    return call("updateIndices", join({str(int64_t(offset)), str(int64_t(count))}));
}

void NGLRecordingProgram::setStateManager(NGLStateManager* stateManager)
{
    NGLProgram::setStateManager(stateManager);
    m_name = NGLRecording(stateManager)->nameFor("program");
}

NResult NGLRecordingProgram::onLostContext() { return call("onLostContext"); }
NResult NGLRecordingProgram::onResetContext() { return call("onResetContext"); }
NResult NGLRecordingProgram::cleanup() { return call("cleanup"); }

NResult NGLRecordingProgram::initWithCode(NGLEffectCode* code)
{
    // This table serves both directions: uniformLocation goes from name to uniform, nameAt from
    // place back to name. Without code there is no table, and every lookup answers absent.
    m_uniforms = code ? code->uniforms() : nullptr;
    return call("initWithCode");
}

void NGLRecordingProgram::keepTexts(NString* vertex, NString* fragment)
{
    // Both texts are replaced on each call and null becomes empty, so passing only one of them
    // does not keep the other's old text.
    m_vertexText = vertex ? vertex->UTF8String() : "";
    m_fragmentText = fragment ? fragment->UTF8String() : "";
}

NResult NGLRecordingProgram::initWithVertexAndFragmentCode(NString* vertex, NString* fragment)
{
    // Leaves the uniform table as it was, since no dictionary comes with this call.
    keepTexts(vertex, fragment);
    return call("initWithVertexAndFragmentCode");
}

NResult NGLRecordingProgram::initWithVertexAndFragmentBytes(NData*, NData*, NDictionary* uniforms)
{
    // Takes only the uniform table. The two byte blocks are neither kept nor mentioned in the log.
    m_uniforms = uniforms;
    return call("initWithVertexAndFragmentBytes");
}

NResult NGLRecordingProgram::initWithEffectCode(NString*) { return call("initWithEffectCode"); }

NResult NGLRecordingProgram::initWithVertexAndFragmentNames(NString* vertex, NString* fragment, NDictionary* uniforms)
{
    keepTexts(vertex, fragment);
    m_uniforms = uniforms;
    return call("initWithVertexAndFragmentNames");
}

NResult NGLRecordingProgram::initWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex, NString* fragment,
                                                                     NDictionary* uniforms)
{
    // Unless the manager accepts library programs, the base class answers. In that case nothing is
    // stored or logged here.
    if (!NGLRecording(m_stateManager)->acceptsLibraryPrograms())
        return NGLProgram::initWithVertexAndFragmentNamesInLibrary(library, vertex, fragment, uniforms);
    keepTexts(vertex, fragment);
    m_uniforms = uniforms;
    return call("initWithVertexAndFragmentNamesInLibrary");
}

NResult NGLRecordingProgram::reload(NString* vertex, NString* fragment)
{
    // The uniform table stays in place, so names found before the reload still resolve. The
    // version below replaces it as well.
    keepTexts(vertex, fragment);
    return call("reload");
}

NResult NGLRecordingProgram::reload(NString* vertex, NString* fragment, NDictionary* uniforms)
{
    keepTexts(vertex, fragment);
    m_uniforms = uniforms;
    return call("reload");
}

NResult NGLRecordingProgram::activate()
{
    // The program becomes the active one before a failure is looked up, so draws are attributed to
    // it even when activation is made to fail.
    NGLRecording(m_stateManager)->noteActiveProgram(this);
    return call("activate");
}
NResult NGLRecordingProgram::deactivate()
{
    NGLRecordingStateManager* manager = NGLRecording(m_stateManager);
    // Only the active program may clear the entry. After activating A and then B, deactivating A
    // leaves B active.
    if (manager->activeProgram() == this)
        manager->noteActiveProgram(nullptr);
    return call("deactivate");
}

void NGLRecordingProgram::keep(const NGLUniform& uniform, const float* values, uint32_t count)
{
    // The floats are copied, so the caller's array may go away afterwards. A later value for the
    // same place replaces the earlier one, and null leaves an empty entry.
    m_values[placeOf(uniform)] = values ? std::vector<float>(values, values + count) : std::vector<float>();
}

std::string NGLRecordingProgram::nameAt(Place place) const
{
    // Searches the table for the uniform at this place, as the setters are given a location and
    // not a name. Keys that are no strings and values of another class are passed over; the first
    // match wins.
    NDictionaryIterator keys(m_uniforms);
    while (NObject* key = keys.nextObjectNR()) {
        NString* name = NQueryClass<NString>(key);
        NGLUniformValue* value = m_uniforms->objectForKey<NGLUniformValue>(name);
        if (name && value && placeOf(value->uniform()) == place)
            return name->UTF8String();
    }
    return "";
}

std::map<std::string, std::vector<float>> NGLRecordingProgram::uniformValues() const
{
    std::map<std::string, std::vector<float>> values;
    // Values are stored by place and turned into names only when asked for. Places that the table
    // has no name for are left out.
    for (const auto& [place, floats] : m_values)
        if (std::string name = nameAt(place); !name.empty())
            values[name] = floats;
    return values;
}

std::map<std::string, std::string> NGLRecordingProgram::textureNames() const
{
    std::map<std::string, std::string> textures;
    // Works like uniformValues, with texture log names in place of floats.
    for (const auto& [place, texture] : m_textures)
        if (std::string name = nameAt(place); !name.empty())
            textures[name] = texture;
    return textures;
}
NResult NGLRecordingProgram::begin() { return call("begin"); }
NResult NGLRecordingProgram::end() { return call("end"); }
NResult NGLRecordingProgram::commit() { return call("commit"); }

NGLUniform NGLRecordingProgram::uniformLocation(const char* name)
{
    // Without a table or a name the uniform counts as absent, which is no error. Like an unknown
    // name, it adds no log line.
    if (!m_uniforms || !name)
        return NGLUniform::absent();
    NSmartPtr<NGLUniformValue> value = m_uniforms->objectForKey<NGLUniformValue>(NString::stringWithUTF8String(name));
    return value ? value->uniform() : NGLUniform::absent();
}

// Log lines identify a uniform by its location number alone; its name appears only in the
// snapshots of draws.
static std::string where(const NGLUniform& uniform) { return str(int64_t(uniform.location)); }

NResult NGLRecordingProgram::setUniformMatrix4fv(const NGLUniform& uniform, const float* matrix)
{
    // The caller must supply 16 floats. They are kept before a failure is looked up, so the value
    // counts as set even when the call is made to fail; the other setters do the same.
    keep(uniform, matrix, 16);
    return call("setUniformMatrix4fv", where(uniform));
}
NResult NGLRecordingProgram::setUniformMatrix3fv(const NGLUniform& uniform, const float* matrix)
{
    keep(uniform, matrix, 9);
    return call("setUniformMatrix3fv", where(uniform));
}
NResult NGLRecordingProgram::setUniform4fv(const NGLUniform& uniform, const float* vector)
{
    keep(uniform, vector, 4);
    return call("setUniform4fv", where(uniform));
}
NResult NGLRecordingProgram::setUniform4fv(const NGLUniform& uniform, const float* vectors, uint32_t count)
{
    // Here count is the number of vectors: 3 vectors keep 12 floats, while the log line shows 3.
    keep(uniform, vectors, 4 * count);
    return call("setUniform4fv", join({where(uniform), str(int64_t(count))}));
}
NResult NGLRecordingProgram::setUniform2fv(const NGLUniform& uniform, const float* vector)
{
    keep(uniform, vector, 2);
    return call("setUniform2fv", where(uniform));
}
NResult NGLRecordingProgram::setUniform2fv(const NGLUniform& uniform, const float* vectors, uint32_t count)
{
    // Two floats per vector, so a count of 3 keeps 6.
    keep(uniform, vectors, 2 * count);
    return call("setUniform2fv", join({where(uniform), str(int64_t(count))}));
}
NResult NGLRecordingProgram::setUniform1i(const NGLUniform& uniform, int32_t value)
{
    // Integers are kept as floats so that all uniforms share one map. Whole numbers up to 2^24
    // survive this exactly, and the log line prints the integer itself.
    const float asFloat = float(value);
    keep(uniform, &asFloat, 1);
    return call("setUniform1i", join({where(uniform), str(int64_t(value))}));
}
NResult NGLRecordingProgram::setUniform1f(const NGLUniform& uniform, float value)
{
    keep(uniform, &value, 1);
    return call("setUniform1f", join({where(uniform), str(value)}));
}
NResult NGLRecordingProgram::setUniform1f(const NGLUniform& uniform, const float* values, uint32_t count)
{
    // In this version count is the number of floats. The log line shows the count and not the
    // values, unlike the single-value version above.
    keep(uniform, values, count);
    return call("setUniform1f", join({where(uniform), str(int64_t(count))}));
}
NResult NGLRecordingProgram::setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t unit)
{
    // Stores the texture's log name rather than the texture, so the program does not keep it
    // alive. The unit goes only into the log line.
    m_textures[placeOf(uniform)] = textureName(texture);
    return call("setTexture", join({where(uniform), textureName(texture), str(int64_t(unit))}));
}
