// A back end for the engine's tests: a state manager that records every
// call it receives, in order, and keeps its targets' pixels in memory.
//
// A context whose api is NGLAPIRecording gets one from
// NGLStateManager::stateManager: this file registers its creator with the
// class factory under NGLRecordingStateManager, a class no row of the
// table names, the way a back-end library registers its own.
//
// What it does:
// - every operation of the state manager and of its resources appends one
//   line to calls() ("setBlend(4)", "beginRendering(1)", "draw(4,3)");
//   resources name themselves ("texture#2.initRenderTarget(16x8)");
// - getters answer what the setters stored; limits are fixed (kMaxSize);
// - the main target has the viewport's size; a frame buffer draws into
//   its render target's pixels. clearBuffer with the colour bit fills the
//   bound target with the clear colour; readPixels copies from it. Pixels
//   are RGBA bytes, row 0 at the bottom (the engine's y grows upwards), and
//   tests paint with fill() to stand for drawing;
// - failWith(operation, result) makes every later call of that operation
//   (the name as logged after the resource's dot) answer the result;
// - every draw of a vertex buffer is also kept as a RecordedDraw: the
//   primitive, index count and first index, the program activated last
//   with the values of its uniforms (by name, from the program's uniform
//   table) and textures at that moment, and the depth, cull and front-face
//   state, so that tests of drawing code read what was drawn without
//   parsing the log.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NGLFrameBuffer.h"
#include "NGLProgram.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"

namespace gltest {

// RGBA bytes of a target, row 0 at the bottom.
struct Pixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgba; // each value: red in the low byte

    void resize(int32_t newWidth, int32_t newHeight);
    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color);
    uint32_t at(int32_t x, int32_t y) const;
};

// Packs four colour floats 0..1 as RGBA bytes, red in the low byte.
uint32_t packRGBA(float red, float green, float blue, float alpha);

// One draw as the recording back end saw it.
struct RecordedDraw {
    std::string buffer;        // "vertexbuffer#3"
    const NGLProgram* program; // activated last; null when none
    std::string programName;   // "program#2", empty when none
    int32_t primitive = 0;     // NGLPolygonType
    uint32_t count = 0;        // indices drawn
    uint32_t firstIndex = 0;   // the byte offset / 4
    // The program's uniforms set so far, by name: matrices 16 or 9 floats,
    // vectors 4 or 2 (times the array count), scalars 1 (integers too).
    std::map<std::string, std::vector<float>> uniforms;
    // The texture names bound, by sampler name.
    std::map<std::string, std::string> textures;
    bool depthTest = false;
    bool depthMask = true;
    bool cullFace = false;
    bool frontFaceCCW = true;
};

} // namespace gltest

class NGLRecordingStateManager
    : public NInherits<NGLRecordingStateManager, NGLStateManager, NGLRecordingStateManager_className> {
public:
    static constexpr int32_t kMaxSize = 4096;

    // ------------------------------------------------------ the record
    const std::vector<std::string>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    const std::vector<gltest::RecordedDraw>& draws() const { return m_draws; }
    void clearDraws() { m_draws.clear(); }
    // Called by the recording resources.
    void noteActiveProgram(NGLProgram* program) { m_activeProgram = program; }
    NGLProgram* activeProgram() const { return m_activeProgram; }
    void noteDraw(const std::string& buffer, int32_t primitive, uint32_t count, uint32_t firstIndex);
    // How many recorded lines start with the text.
    int count(const std::string& prefix) const;
    void record(const std::string& line) { m_calls.push_back(line); }
    void failWith(const std::string& operation, NResult result) { m_failures[operation] = result; }
    // From now on a texture's setBitmap with a bitmap of no pixels (a width
    // or height of 0) answers NResultFail, as the Metal back end does; the
    // other bitmaps are taken.
    void refuseBitmapsWithoutPixels(bool refuse) { m_refusesEmptyBitmaps = refuse; }
    bool refusesBitmapsWithoutPixels() const { return m_refusesEmptyBitmaps; }
    // The interface graphicsAPI() answers from now on (NGLAPIRecording at
    // first), for code that acts by interface.
    void reportAPI(NGLAPI api) { m_reportedAPI = api; }
    // Programs made from names in a library (the chart's Metal effects)
    // are built like programs made from names from now on: their uniform
    // tables answer locations, so their uniforms can be recorded.
    void acceptLibraryPrograms(bool accept) { m_acceptsLibraryPrograms = accept; }
    bool acceptsLibraryPrograms() const { return m_acceptsLibraryPrograms; }
    // readPixels counts rows from the top of the target from now on (the
    // pixels stay as they are), as a back end with top-first rows does.
    void setReadsRowsTopFirst(bool topFirst) { m_rowsTopFirst = topFirst; }
    // The result an operation answers: its failure, else 0.
    NResult resultOf(const std::string& operation) const;
    // A new name for a resource ("texture#1").
    std::string nameFor(const char* kind) { return std::string(kind) + "#" + std::to_string(++m_resourceCount); }

    // The pixels of the bound target (the main target, or the bound frame
    // buffer's render target).
    gltest::Pixels& target();
    void fill(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rgba);

    // ------------------------------------------------------ the contract
    void setContext(NGLContext* context) override;
    NResult bindFrameBuffer(NGLFrameBuffer* frameBuffer) override;
    NResult bindMainFrameBuffer() override;
    void cleanup() override;
    void invalidateState() override;
    NResult beginRendering(bool toDrawable) override;
    NResult endRendering(bool flag) override;
    bool isFrameBufferSupported() override;
    void setClearColor(float red, float green, float blue, float alpha) override;
    void clearBuffer(int32_t mask) override;
    bool depthTest() override { return m_depthTest; }
    void setDepthTest(bool enabled) override;
    bool depthMask() override { return m_depthMask; }
    void setDepthMask(bool enabled) override;
    void getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    void setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool flag) override;
    NResult readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                       NGLTextureFormat format) override;
    bool readsRowsTopFirst() override { return m_rowsTopFirst; }
    void setLineWidth(float width) override;
    NGLBlendingMode blend() override { return m_blend; }
    void setBlend(NGLBlendingMode mode) override;
    void blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                   NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha) override;
    void setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                      NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha) override;
    bool cullFace() override { return m_cullFace; }
    void setCullFace(bool enabled) override;
    bool frontFaceCCW() override { return m_frontFaceCCW; }
    void setFrontFaceCCW(bool ccw) override;
    int32_t getMaxVertexUniformComponents() override { return 1024; }
    int32_t getMaxFragmentUniformComponents() override { return 1024; }
    int32_t getMaxTextureSize() override { return kMaxSize; }
    int32_t getMaxViewportSize() override { return kMaxSize; }
    bool isExtensionSupported(NGLExtension extension) override;
    NResult setPolygonOffset(bool enabled) override;
    void setScissorTest(bool enabled) override;
    void setScissor(const NRect& rect) override;
    void setStencilTest(bool enabled) override;
    void setStencilCompareFunc(NGLStencilCompareFunction function, int32_t reference, uint32_t mask) override;
    void setStencilChangeFunc(NGLStencilChangeFunction stencilFail, NGLStencilChangeFunction depthFail,
                              NGLStencilChangeFunction pass) override;
    void setStencilMask(uint32_t mask) override;
    void setStencilClearValue(int32_t value) override;
    NTransform makeOrtho(const NRect& rect) override;
    NTransform makeOrtho(float left, float right, float bottom, float top, float zNear, float zFar) override;
    NTransform contextTransform() override;
    NGLAPI graphicsAPI() override { return m_reportedAPI; }
    NSmartPtr<NGLFrameBuffer> createFrameBuffer() override;
    NSmartPtr<NGLProgram> createProgram() override;
    NSmartPtr<NGLTexture> createTexture() override;
    NSmartPtr<NGLVertexBuffer> createVertexBuffer() override;
    NResult reloadAssets(uint32_t flags) override;
    void onLostContext() override;
    void onResetContext() override;

private:
    std::vector<std::string> m_calls;
    std::vector<gltest::RecordedDraw> m_draws;
    NSmartPtr<NGLProgram> m_activeProgram;
    std::map<std::string, NResult> m_failures;
    int m_resourceCount = 0;
    NGLAPI m_reportedAPI = NGLAPIRecording;
    bool m_rowsTopFirst = false;
    bool m_acceptsLibraryPrograms = false;
    bool m_refusesEmptyBitmaps = false;
    gltest::Pixels m_mainTarget;
    int32_t m_viewport[4] = {0, 0, 0, 0};
    float m_clearColor[4] = {0, 0, 0, 0};
    bool m_depthTest = false;
    bool m_depthMask = true;
    bool m_cullFace = false;
    bool m_frontFaceCCW = true;
    NGLBlendingMode m_blend = NGLBlendingModeOff;
    NGLBlendingScaleFactor m_blendFactors[4] = {NGLBlendingScaleFactorOne, NGLBlendingScaleFactorZero,
                                                NGLBlendingScaleFactorOne, NGLBlendingScaleFactorZero};
};

N_DECLARE_CLASSNAME(NGLRecordingTexture);

class NGLRecordingTexture : public NInherits<NGLRecordingTexture, NGLTexture, NGLRecordingTexture_className> {
public:
    gltest::Pixels& pixels() { return m_pixels; }
    const std::string& name() const { return m_name; }

    void setStateManager(NGLStateManager* stateManager) override;
    NResult onLostContext() override;
    NResult onResetContext() override;
    NResult cleanup() override;
    NResult initRenderTarget(NIntSize size) override;
    NResult setBitmap(NBitmap* bitmap) override;
    NResult setBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                     bool inverted) override;
    NResult updateBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                        bool inverted) override;
    NResult updateRegion(const void* bytes, NIntRect rect, NGLTextureFormat format, int64_t bytesPerRow,
                         bool inverted) override;
    NResult setCubicBitmaps(NBitmap* const bitmaps[6]) override;
    NResult setCubicBytes(const void* const bytes[6], NIntSize size, NGLTextureFormat format, int64_t bytesPerRow,
                          bool inverted) override;
    NResult setFilteringMode(NGLTextureFilteringMode mode) override;
    NResult reload() override;

private:
    NResult call(const std::string& operation, const std::string& arguments = "");
    // 32-bit uploads land in the pixels (row 0 at the bottom), so a test
    // sees which part of a bitmap a texture received.
    void keepBytes(const void* bytes, NIntSize size, NGLTextureFormat format, int64_t bytesPerRow, bool inverted);

    std::string m_name;
    gltest::Pixels m_pixels;
};

N_DECLARE_CLASSNAME(NGLRecordingFrameBuffer);

class NGLRecordingFrameBuffer
    : public NInherits<NGLRecordingFrameBuffer, NGLFrameBuffer, NGLRecordingFrameBuffer_className> {
public:
    const std::string& name() const { return m_name; }
    void setStateManager(NGLStateManager* stateManager) override;
    NResult onLostContext() override;
    NResult onResetContext() override;
    NResult cleanup() override;
    NResult init(bool depth, bool stencil) override;
    NResult bindTextureWithRenderBuffer(NGLTexture* texture) override;
    NResult unbindTextureFromRenderBuffer(NGLTexture* texture) override;

private:
    NResult call(const std::string& operation, const std::string& arguments = "");

    std::string m_name;
    bool m_depth = false;
    bool m_stencil = false;
};

N_DECLARE_CLASSNAME(NGLRecordingVertexBuffer);

class NGLRecordingVertexBuffer
    : public NInherits<NGLRecordingVertexBuffer, NGLVertexBuffer, NGLRecordingVertexBuffer_className> {
public:
    const std::string& name() const { return m_name; }
    void setStateManager(NGLStateManager* stateManager) override;
    NResult cleanup() override;
    NResult init(NGLModelSettings* settings, const float* vertices, uint32_t vertexFloatCount, const uint32_t* indices,
                 uint32_t indexCount) override;
    NResult bind() override;
    NResult bindVertices() override;
    NResult bindIndices() override;
    using NGLVertexBuffer::draw;
    NResult draw(NGLPolygonType type, uint32_t count) override;
    NResult draw(NGLPolygonType type, uint32_t count, uint32_t offset) override;
    NResult connectToEffect(NGLEffect* effect, uint32_t firstFloat) override;
    NResult updateVertices(const float* data, uint32_t offset, uint32_t count) override;
    NResult updateIndices(const uint32_t* data, uint32_t offset, uint32_t count) override;

private:
    NResult call(const std::string& operation, const std::string& arguments = "");

    std::string m_name;
};

N_DECLARE_CLASSNAME(NGLRecordingProgram);

class NGLRecordingProgram : public NInherits<NGLRecordingProgram, NGLProgram, NGLRecordingProgram_className> {
public:
    const std::string& name() const { return m_name; }
    void setStateManager(NGLStateManager* stateManager) override;
    NResult onLostContext() override;
    NResult onResetContext() override;
    NResult cleanup() override;
    NResult initWithCode(NGLEffectCode* code) override;
    NResult initWithVertexAndFragmentCode(NString* vertex, NString* fragment) override;
    NResult initWithVertexAndFragmentBytes(NData* vertex, NData* fragment, NDictionary* uniforms) override;
    NResult initWithEffectCode(NString* code) override;
    NResult initWithVertexAndFragmentNames(NString* vertex, NString* fragment, NDictionary* uniforms) override;
    // Not implemented (the base's), unless the state manager accepts
    // library programs: then it keeps the names and the uniform table, as
    // the names init does.
    NResult initWithVertexAndFragmentNamesInLibrary(NData* library, NString* vertex, NString* fragment,
                                                    NDictionary* uniforms) override;
    NResult reload(NString* vertex, NString* fragment) override;
    NResult reload(NString* vertex, NString* fragment, NDictionary* uniforms) override;
    using NGLProgram::reload;
    NResult activate() override;
    NResult deactivate() override;
    NResult begin() override;
    NResult end() override;
    NResult commit() override;
    // From the uniform table of the names and bytes inits; absent otherwise.
    NGLUniform uniformLocation(const char* name) override;
    NResult setUniformMatrix4fv(const NGLUniform& uniform, const float* matrix) override;
    NResult setUniformMatrix3fv(const NGLUniform& uniform, const float* matrix) override;
    NResult setUniform4fv(const NGLUniform& uniform, const float* vector) override;
    NResult setUniform4fv(const NGLUniform& uniform, const float* vectors, uint32_t count) override;
    NResult setUniform2fv(const NGLUniform& uniform, const float* vector) override;
    NResult setUniform2fv(const NGLUniform& uniform, const float* vectors, uint32_t count) override;
    NResult setUniform1i(const NGLUniform& uniform, int32_t value) override;
    NResult setUniform1f(const NGLUniform& uniform, float value) override;
    NResult setUniform1f(const NGLUniform& uniform, const float* values, uint32_t count) override;
    NResult setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t unit) override;

    // What the last source or name init or reload was given (sources as
    // text, or function names); empty before. Library inits stay the
    // base's (not implemented), but see acceptLibraryPrograms.
    const std::string& vertexText() const { return m_vertexText; }
    const std::string& fragmentText() const { return m_fragmentText; }
    // The uniform table the program answers uniformLocation from, whatever
    // its init (a GLSL program has none otherwise).
    void setUniforms(NDictionary* uniforms) { m_uniforms = uniforms; }
    // The values set so far, by uniform name (locations the table does not
    // name are left out), and the texture names by sampler name.
    std::map<std::string, std::vector<float>> uniformValues() const;
    std::map<std::string, std::string> textureNames() const;

private:
    NResult call(const std::string& operation, const std::string& arguments = "");
    void keepTexts(NString* vertex, NString* fragment);
    void keep(const NGLUniform& uniform, const float* values, uint32_t count);
    // A uniform's place: its stage and its location. Locations are offsets
    // into each stage's own block, so the two stages may share one.
    typedef std::pair<int32_t, int32_t> Place;
    static Place placeOf(const NGLUniform& uniform) { return {uniform.stage, uniform.location}; }
    std::string nameAt(Place place) const;

    std::map<Place, std::vector<float>> m_values;
    std::map<Place, std::string> m_textures;

    std::string m_name;
    NSmartPtr<NDictionary> m_uniforms;
    std::string m_vertexText;
    std::string m_fragmentText;
};

// The recording state manager of a state manager known to be one.
NGLRecordingStateManager* NGLRecording(NGLStateManager* stateManager);
