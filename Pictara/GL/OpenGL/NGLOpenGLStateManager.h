// The state manager of the OpenGL back end. It mirrors OpenGL's global
// state in cached fields and sends a call only when a value changes;
// invalidateState forgets the mirror, so the next setter sends its value
// again. All calls run with the host's context current, through the
// back end's function table (NGLOpenGLFunctions.h).
//
// Objects kept till the frame completes (retainTillFrameRenderingComplete)
// are released by endRendering.
//
// A viewport of zero or negative size (a minimised window) sends nothing
// and keeps the previous one; the host skips such frames. readPixels gives
// rows bottom row first, as OpenGL does. The renderer counts as ATI only
// when one word of its vendor string is "ATI" (any case), so that "NVIDIA
// Corporation" and the like keep their uniform limits.
#pragma once

#include <cstdint>

#include "NGLOpenGLFunctions.h"
#include "NGLStateManager.h"

// The OpenGL enumerations of the engine's codes; codes outside the lists
// are broken invariants.
GLenum NGLOpenGLPolygonMode(NGLPolygonType type);
GLenum NGLOpenGLBlendFactor(NGLBlendingScaleFactor factor);
GLenum NGLOpenGLStencilCompare(NGLStencilCompareFunction function);
GLenum NGLOpenGLStencilChange(NGLStencilChangeFunction function);
// Whether one word (a run of letters and digits) of the vendor string is "ati", in any case.
bool NGLOpenGLVendorIsATI(const char* vendor);

class NGLOpenGLStateManager
    : public NInherits<NGLOpenGLStateManager, NGLStateManager, NGLOpenGLStateManager_className> {
public:
    NResult bindFrameBuffer(NGLFrameBuffer* frameBuffer) override;
    NResult bindMainFrameBuffer() override;
    void invalidateState() override;
    NResult beginRendering(bool) override { return NResultOK; }
    // The host presents the frame. The objects kept for the frame go at
    // once: OpenGL itself keeps what the frame's commands still use.
    NResult endRendering(bool) override;
    bool isFrameBufferSupported() override { return true; }
    void setClearColor(float red, float green, float blue, float alpha) override;
    void clearBuffer(int32_t mask) override;
    bool depthTest() override { return m_depthTest; }
    void setDepthTest(bool enabled) override;
    bool depthMask() override { return m_depthMask; }
    void setDepthMask(bool enabled) override;
    void getViewPort(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    void setViewPort(int32_t x, int32_t y, int32_t width, int32_t height, bool flag) override;
    // Format NGLTextureFormatRGBA8888 only ("Invalid readPixels format.").
    NResult readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* out,
                       NGLTextureFormat format) override;
    bool readsRowsTopFirst() override { return false; }
    void setLineWidth(float width) override;
    NGLBlendingMode blend() override { return m_blendMode; }
    void setBlend(NGLBlendingMode mode) override;
    void blendFunc(NGLBlendingScaleFactor& sourceColor, NGLBlendingScaleFactor& destinationColor,
                   NGLBlendingScaleFactor& sourceAlpha, NGLBlendingScaleFactor& destinationAlpha) override;
    void setBlendFunc(NGLBlendingScaleFactor sourceColor, NGLBlendingScaleFactor destinationColor,
                      NGLBlendingScaleFactor sourceAlpha, NGLBlendingScaleFactor destinationAlpha) override;
    bool cullFace() override { return m_cullFace; }
    void setCullFace(bool enabled) override;
    bool frontFaceCCW() override { return m_frontFaceCCW; }
    void setFrontFaceCCW(bool ccw) override;
    int32_t getMaxVertexUniformComponents() override;
    int32_t getMaxFragmentUniformComponents() override;
    int32_t getMaxTextureSize() override;
    int32_t getMaxViewportSize() override;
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
    NTransform contextTransform() override { return NTransform(); }
    NGLAPI graphicsAPI() override { return NGLAPIOpenGL; }
    NSmartPtr<NGLFrameBuffer> createFrameBuffer() override;
    NSmartPtr<NGLProgram> createProgram() override;
    NSmartPtr<NGLTexture> createTexture() override;
    NSmartPtr<NGLVertexBuffer> createVertexBuffer() override;

    // Asked once, then cached.
    bool isATI();
    // Cached answer of an extension: 0 not asked, 1 supported, -1 not.
    int8_t cachedExtension(NGLExtension extension) const;

private:
    void setCapability(bool& cached, bool enabled, GLenum capability);
    int32_t integer(GLenum name);

    int32_t m_mainFrameBuffer = 0;
    int32_t m_mainRenderBuffer = 0;
    bool m_depthTest = false;
    bool m_depthMask = false;
    int32_t m_viewportX = 0;
    int32_t m_viewportY = 0;
    int32_t m_viewportWidth = 0;
    int32_t m_viewportHeight = 0;
    float m_lineWidth = 0;
    NGLBlendingMode m_blendMode = NGLBlendingModeOff;
    NGLBlendingScaleFactor m_sourceColor = 0;
    NGLBlendingScaleFactor m_sourceAlpha = 0;
    NGLBlendingScaleFactor m_destinationColor = 0;
    NGLBlendingScaleFactor m_destinationAlpha = 0;
    bool m_cullFace = false;
    bool m_polygonOffset = false;
    bool m_scissorTest = false;
    bool m_stencilTest = false;
    bool m_frontFaceCCW = false;
    int8_t m_extensions[1] = {0};
    bool m_isATI = false;
    bool m_isATIKnown = false;
};

inline NGLOpenGLStateManager* NGLOpenGL(NGLStateManager* stateManager)
{
    return NQueryClass<NGLOpenGLStateManager>(stateManager);
}
