// A textured rectangle in the plane of its render tree: a frame (origin
// and size), an alpha, an optional hit mask and the texture of its bitmap.
// It draws the vertex repository's unit quad (model key 2) with the
// textured effect (effect key 3), scaled to its frame. Render trees,
// layers, labels and controls are sprites.
//
// The frame lives in the scene object's bounding box as (x, y, 0, width,
// height, 0); sub-objects never change it. A nested sprite's frame is
// relative to its parent sprite's frame: the render tree adds each
// sprite's frame origin to the origin offset it hands the sprite's
// sub-objects.
//
// Placement: a point r of the parent's plane lands on the screen at
// q = world transform x (screen offset + r, 0, 1), in float, where the
// screen offset is the origin offset of the last prepare. The prepare pass
// copies the world transform (key 18) and the offset (key 19) under the
// render manager's mutex, so thread-safe hit tests and geometry queries
// see a matching pair describing the last drawn frame.
//
// Properties (keys 16 to 20; others go to NGLTexturedObject):
//   16 frame (NGLRectValue; null: zero)       17 alpha (NNumber float; null: 0)
//   18 world transform copy (NGLTransformValue; null: identity)
//   19 screen offset copy (NGLNPointValue; null: (0, 0))
//   20 hit mask (NBitmap of format RGBA32 or BGRA32; any other format, or
//      null, leaves none)
//
// Hit test (pointInObject, any thread; the Nonatomic form reads the
// render-side members):
// - alpha exactly 0: never hit;
// - a 0 x 0 frame with sub-objects: hit everywhere (an empty container
//   passes hits on); without sub-objects the test goes on;
// - the point goes back through the world transform; a transform that
//   cannot be inverted (scaled to 0 on an axis) shows nothing: no hit;
// - the local point must lie in 0 .. width x 0 .. height, edges included;
// - with a hit mask, the mask pixel under the point (content scale / GUI
//   scale pixels per point, rows from the top while y grows upwards)
//   decides: alpha 0 is no hit; a point that maps outside the mask's
//   pixels is a hit.
#pragma once

#include <cstdint>

#include "NBitmap.h"
#include "NGLInterpolatableValues.h"
#include "NGLTexturedObject.h"
#include "NGeometry.h"

N_DECLARE_CLASSNAME(NGLSprite);

enum : int32_t {
    NGLSpriteFramePropKey = 16,
    NGLSpriteAlphaPropKey = 17,
    NGLSpriteWorldTransformPropKey = 18,
    NGLSpriteScreenOffsetPropKey = 19,
    NGLSpriteHitMaskPropKey = 20,
    NGLSpriteLastPropKey = 20,
};

class NGLSprite : public NInherits<NGLSprite, NGLTexturedObject, NGLSprite_className> {
public:
    NGLSprite();

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Also asks for the unit quad (model 2) and the textured effect
    // (effect 3), through transactions.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The scene object's size, with a zero width or height taken from the
    // bitmap's size in points when that is not zero.
    NGLContentSize calculateContentSize() override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // Draws the quad with the texture when the texture is ready and there
    // is a model and an effect; nothing otherwise. The picking flag is
    // ignored.
    void render(NGLRenderInfo* info) override;
    // (x, y, 0, width, height, 0) of the thread-safe frame.
    NGLBoundingBox boundingBox() const override;
    // The frame box moved by (screen offset - viewport origin) and by the
    // world transform; an undefined box stays as it is.
    NGLBoundingBox transformedBoundingBoxNonatomic() const override;
    bool hitWithTouch(NGLTouch* touch) const override;
    bool hitWithMouseEvent(NGLMouseEvent* event) const override;
    bool hitWithTabletEvent(NGLTabletEvent* event) const override;
    // An event without location always hits.
    bool hitWithHiLevelEvent(NGLHiLevelEvent* event) const override;
    // The textured object's action, then the content size is invalid.
    void setBitmapNonatomic(NBitmap* bitmap) override;

    virtual bool pointInObject(const NPoint& point) const;
    virtual bool pointInObjectNonatomic(const NPoint& point) const;
    // Posts key 16; a new size also asks for layout and invalidates the
    // content size.
    virtual void setFrame(const NRect& frame);
    virtual void setFrameNonatomic(const NRect& frame);
    virtual void setAlphaNonatomic(float alpha);
    // The bitmap's pixel size (key 13); (0, 0) without bitmap.
    virtual NIntSize physicalBitmapSize() const;

    // ------------------------------------------------------- any thread
    NRect frame() const;
    float alpha() const;
    void setAlpha(float alpha);
    void setAlphaAnimated(float alpha, float duration, float delay);
    void animateAlpha(float from, float to, float duration, float delay);
    void setAlphaForFamily(float alpha);
    void setAlphaAnimatedForFamily(float alpha, float duration, float delay);
    NSmartPtr<NBitmap> hitMask() const;
    void setHitMask(NBitmap* mask);
    // The axis-aligned rectangle around the placed corners of the frame.
    NRect bounds() const;
    // The placed corners of a rectangle of the parent's plane.
    void getBoundingForRect(const NRect& rect, NVector& first, NVector& second) const;
    // The placed point `point` (relative to the frame origin); with
    // another sprite, relative to that sprite's placed frame origin.
    NPoint convertPointToSprite(NPoint point, NGLSprite* other) const;

    // ------------------------------------------------------ render side
    NRect frameNonatomic() const;
    float alphaNonatomic() const { return m_alpha; }
    NRect boundsNonatomic() const;
    void getBoundingForRectNonatomic(const NRect& rect, NVector& first, NVector& second) const;
    NBitmap* hitMaskNonatomic() const { return m_hitMask; }
    const NPoint& screenOffsetNonatomic() const { return m_screenOffset; }

protected:
    // Whether the texture may be drawn: it holds pixels.
    virtual bool textureReadyNonatomic() const;
    // The pixels a bitmap drawn for this sprite takes along one side for a
    // side of that many pixels: never more than the back end's largest
    // texture (nor than any bitmap holds), whatever the frame asks; 0 for
    // a side that is not a number above 0. A frame that asks for more is
    // said once.
    int64_t boundedBitmapSide(double pixels) const;

private:
    NSmartPtr<NGLTransformValue> worldTransformCopy() const;
    NPoint screenOffsetCopy() const;

    float m_alpha = 1;
    NTransform m_worldTransformCopy;
    NPoint m_screenOffset{0, 0};
    NPoint m_screenOffsetCopy{0, 0};
    NPoint m_viewportOrigin{0, 0};
    NSmartPtr<NBitmap> m_hitMask;
};
