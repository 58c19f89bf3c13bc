// The root of a scene: a sprite that owns a list of sub-objects and a
// projection, and runs the two passes the render manager asks of every
// displayed tree each frame: prepareScene (transforms, frustum culling,
// depth order, offscreen set-up) and renderScene (state and drawing).
//
// A root tree draws straight into the current target, optionally clipped
// to its frame. A tree nested in another, or asked to post-process (and,
// in the colour-picking pass, any tree of a multisampled context), draws
// its sub-objects into a texture of its own through a frame buffer and
// then shows that texture as a sprite. The offscreen structure (frame
// buffer, quad model, effect 2, render-target texture of frame size x
// content scale x sample scale pixels) is built on the first offscreen
// prepare and again after the frame, the sample scale or the frame
// buffer's attachments (depth, stencil) change.
//
// Colour picking (with useColorPicking set): handleColorPickingEvent
// prepares and draws the tree once more with the picking flag (cleared to
// white, only pickable objects drawn, the tree's own sprite not drawn),
// reads the one pixel under the event, clamped to the target and addressed
// the way the back end orders its rows, and hands the event to the object
// registered under that pixel's key, or to the tree's own handler when
// none is. cacheColorPicking reads the whole picking image instead and
// passes it to colorPickingCached. A projection never moves in a picking
// pass.
//
// Properties (keys 21 to 28; others go to NGLSprite):
//   21 projection: NGLTransformValue (both projections), NGLRectValue (the
//      back end's orthographic matrix over the rectangle, depth -1 .. 1) or
//      NGLFloatArrayValue of six floats (left, right, bottom, top, near,
//      far); anything else gives identity. Read back as the render
//      projection in an NGLTransformValue.
//   22 background colour (NColor, kept premultiplied)
//   23 clips to bounds, 24 should post-process, 26 use colour picking
//      (NNumber bool; null: false)
//   25 sample scale (NNumber float; null: 1)   27 clear mask (NNumber int; null: 0)
//   28 cache colour picking (set only, any value)
#pragma once

#include <cstdint>

#include "MGLFrameRenderer.h"
#include "NCallback.h"
#include "NColor.h"
#include "NGLFrameBuffer.h"
#include "NGLSprite.h"
#include "NTArray.h"

class NGLHiLevelEvent;
class NGLColorPickingCache;

N_DECLARE_CLASSNAME(NGLRenderTree);
N_DECLARE_CLASSNAME(NGLColorPickingCache);

enum : int32_t {
    NGLRenderTreeProjectionPropKey = 21,
    NGLRenderTreeBackgroundColorPropKey = 22,
    NGLRenderTreeClipsToBoundsPropKey = 23,
    NGLRenderTreeShouldPostprocessPropKey = 24,
    NGLRenderTreeSampleScalePropKey = 25,
    NGLRenderTreeUseColorPickingPropKey = 26,
    NGLRenderTreeClearMaskPropKey = 27,
    NGLRenderTreeCacheColorPickingPropKey = 28,
    NGLRenderTreeLastPropKey = 28,
};

// A whole picking image: width x height RGBA pixels, rows as the state
// manager's readPixels delivers them.
class NGLColorPickingCache : public NInherits<NGLColorPickingCache, NObject, NGLColorPickingCache_className> {
public:
    static NSmartPtr<NGLColorPickingCache> colorPickingCache(NIntSize size);
    NIntSize size() const { return m_size; }
    uint8_t* bytes() { return m_bytes.items(); }
    const uint8_t* bytes() const { return m_bytes.items(); }

private:
    NIntSize m_size{0, 0};
    NTRawArray<uint8_t> m_bytes;
};

class NGLRenderTree : public NInheritsImplements1<NGLRenderTree, NGLSprite, MGLFrameRenderer, NGLRenderTree_className> {
public:
    NGLRenderTree();
    ~NGLRenderTree() override;

    bool setValueForProp(NObject* value, int key) override;
    // Each request of the picking image is answered.
    bool keepsEveryChangeOfProp(int key) const override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Keeps the render manager (and its scales); no model or effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The frame; the structure is rebuilt, and with orthoFromFrame both
    // projections become orthographic over the frame.
    void setFrameNonatomic(const NRect& frame) override;

    // ------------------------------------------- the frame loop's seam
    bool shouldBeDisplayedNonatomic() override { return NGLSceneObject::shouldBeDisplayedNonatomic(); }
    // True when an object wants another frame.
    bool prepareScene(float frameDelta) override;
    void renderScene() override;
    void setContentScaleForFamily(float scale) override { NGLSceneObject::setContentScaleForFamily(scale); }
    void setGUIScaleForFamily(float scale) override { NGLSceneObject::setGUIScaleForFamily(scale); }
    void setFontScaleForFamily(float scale) override { NGLSceneObject::setFontScaleForFamily(scale); }

    // ------------------------------------------------------ render side
    virtual void createInternalStructure();
    virtual void prepareSubObjects(NGLPrepareInfo* info);
    virtual void renderSubObjects(NGLRenderInfo* info);
    virtual void renderObject(NGLSceneObject* object, NGLRenderInfo* info);
    virtual bool shouldRenderOffscreen(bool picking);
    // The frame's origin and size times the content scale.
    virtual NRect scissorRect();
    virtual bool useColorPicking() const;
    virtual bool useColorPickingNonatomic() const { return m_useColorPicking; }

    void prepareObject(NGLSceneObject* object, NGLPrepareInfo* info);
    // True when the box meets the frustum, when culling is off, or when
    // the box is undefined.
    bool bBoxInFrustumNonatomic(const NGLBoundingBox& box) const;
    // The six planes of the culling projection (left, right, bottom, top,
    // near, far), normalised.
    void extractFrustum();
    const float* frustumPlane(int index) const { return m_frustum[index]; }

    void setSampleScaleNonatomic(float scale);
    float sampleScaleNonatomic() const { return m_sampleScale; }
    // A change releases the frame buffer; the next offscreen frame builds
    // one with the new attachments.
    void setUseZBuffer(bool use);
    void setHasStencilBuffer(bool has);
    bool useZBufferNonatomic() const { return m_useZBuffer; }
    bool hasStencilBufferNonatomic() const { return m_hasStencilBuffer; }
    void setWriteZBuffer(bool write) { m_writeZBuffer = write; }
    bool frustumCulling() const { return m_frustumCulling; }
    void setFrustumCulling(bool cull) { m_frustumCulling = cull; }
    bool orthoFromFrame() const { return m_orthoFromFrame; }
    void setOrthoFromFrame(bool ortho) { m_orthoFromFrame = ortho; }
    bool needsInternalStructure() const { return m_needsInternalStructure; }
    NGLFrameBuffer* frameBufferNonatomic() const { return m_frameBuffer; }
    // For a subclass that keeps frame buffers of its own and hands the
    // tree the one to draw into.
    void setFrameBufferNonatomic(NGLFrameBuffer* frameBuffer) { m_frameBuffer = frameBuffer; }
    bool writeZBufferNonatomic() const { return m_writeZBuffer; }
    bool shouldPostprocessNonatomic() const { return m_shouldPostprocess; }
    bool clipsToBoundsNonatomic() const { return m_clipsToBounds; }
    const NTransform& renderProjectionNonatomic() const { return m_renderProjection; }
    const NTransform& cullingProjectionNonatomic() const { return m_cullingProjection; }
    int32_t clearMaskNonatomic() const { return m_clearMask; }

    // ------------------------------------------------------- any thread
    void setProjection(const NTransform& projection);
    void setPerspective(float fovy, float aspect, float zNear, float zFar);
    void setFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    void setOrtho(const NRect& rect);
    NTransform projection() const;
    // projection() x transform x vector.
    NVector project(const NVector& vector, const NTransform& transform) const;
    NSmartPtr<NColor> backgroundColor() const;
    void setBackgroundColor(NColor* color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    bool shouldPostprocess() const;
    void setShouldPostprocess(bool postprocess);
    float sampleScale() const;
    void setSampleScale(float scale);
    void setUseColorPicking(bool use);
    int32_t clearMask() const;
    void setClearMask(int32_t mask);
    void cacheColorPicking();

    // --------------------------------------------------- colour picking
    // Render side; false for a null event or without colour picking.
    bool handleColorPickingEvent(NGLHiLevelEvent* event);
    void cacheColorPickingNonatomic();
    NCallback<NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache>> colorPickingCached;

protected:
    bool textureReadyNonatomic() const override;
    // Whether the tree shows its texture as a sprite: nested in another
    // tree, or post-processed.
    bool drawnAsSprite() const { return parentNonatomic() || m_shouldPostprocess; }
    // Prepares the sub-objects under `contentTransform` (the info's parent
    // transform for a plain tree) and with the tree's own projection when
    // it is drawn as a sprite; a redraw they ask for reaches the info.
    void prepareContent(NGLPrepareInfo* info, const NTransform& contentTransform);

private:
    NGLStateManager* stateManager() const;
    NRect sceneViewport(bool offscreen) const;
    NSmartPtr<NGLPrepareInfo> sceneInfo(float frameDelta, bool picking);
    bool multisampled() const;
    // Prepares and draws the picking image; the target it was drawn into
    // stays bound. False when the frame could not begin.
    bool renderPickingImage(bool& offscreen);
    void endPickingImage(bool offscreen);
    void applyProjection(NObject* value);
    bool boolValue(int key) const;

    NTransform m_renderProjection;
    NTransform m_cullingProjection;
    NSmartPtr<NGLFrameBuffer> m_frameBuffer;
    NSmartPtr<NObject> m_projectionValue;
    float m_backgroundColor[4] = {0.2f, 0.3f, 0.5f, 1.0f};
    int32_t m_clearMask = NGLClearColor | NGLClearDepth;
    bool m_useZBuffer = false;
    bool m_writeZBuffer = false;
    bool m_hasStencilBuffer = false;
    bool m_useColorPicking = false;
    float m_frustum[6][4] = {};
    bool m_frustumCulling = false;
    bool m_needsInternalStructure = true;
    bool m_clipsToBounds = false;
    bool m_orthoFromFrame = true;
    bool m_shouldPostprocess = false;
    float m_sampleScale = 1.0f;
};
