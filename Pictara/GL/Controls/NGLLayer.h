// A sprite whose picture the processor draws on the render side. Marked
// for display, the layer redraws at the next ordinary prepare pass: it
// locks its bitmap, hands a canvas on it to drawRectNonatomic, and uploads
// the bitmap into its texture; the sprite then draws the texture like any
// other. Subclasses override drawRectNonatomic only.
//
// The bitmap is a platform bitmap of format BGRA32 of (frame width x
// content scale, frame height x content scale) pixels, truncated. It
// exists only while the frame has a positive width and height: a frame
// without area releases it, the next one with area makes a new one. It is
// resized in place when the pixel size changes, and every new or resized
// bitmap starts cleared to transparent black; drawRectNonatomic itself
// does not clear, so what a subclass leaves untouched keeps the previous
// picture. An unchanged pixel size (frame size x content scale equal to
// the bitmap's size exactly) leaves the bitmap and the mark alone, so a
// move never redraws; a fractional product resizes to the same truncated
// size and marks the layer every time.
//
// A layer is marked by setNeedsDisplay (key 21, any thread), by every
// resize or release of its bitmap and by each of the three scale setters
// (a new content scale reaches the bitmap's size at the next frame only).
// The mark is cleared by a redraw, which never happens in a
// colour-picking pass: a layer marked then is drawn at the next ordinary
// pass.
//
// Without a bitmap the prepare pass passes the parent's transform on
// unchanged, so sub-objects are placed relative to the layer's parent.
//
// Property (key 21; others go to NGLSprite): needs display, set only; the
// value is ignored.
#pragma once

#include <cstdint>

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NGLSprite.h"

N_DECLARE_CLASSNAME(NGLLayer);

enum : int32_t {
    NGLLayerNeedsDisplayPropKey = 21,
    NGLLayerLastPropKey = 21,
};

class NGLLayer : public NInherits<NGLLayer, NGLSprite, NGLLayer_className> {
public:
    NGLLayer();

    bool setValueForProp(NObject* value, int key) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // Stores the frame, makes the texture and the bitmap when missing and
    // sizes the bitmap.
    void setFrameNonatomic(const NRect& frame) override;
    // Store the scale and mark the layer.
    void setContentScaleNonatomic(float scale) override;
    void setGUIScaleNonatomic(float scale) override;
    void setFontScaleNonatomic(float scale) override;

    // The drawing hook: `rect` is the whole bitmap in pixels, origin
    // (0, 0); the bitmap is locked for the call. The layer draws nothing.
    virtual void drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas);

    // Any thread: redraw at the first prepare after the commit.
    void setNeedsDisplay();

    // Render side.
    bool needsDisplayNonatomic() const { return m_needsDisplay; }
    void setNeedsDisplayNonatomic(bool needsDisplay) { m_needsDisplay = needsDisplay; }

private:
    bool m_needsDisplay = false;
};
