// A sprite whose picture is drawn on the main thread. Marked for display,
// the view redraws at the next main-thread tick: it makes a fresh bitmap
// of its pixel size, lets drawRect paint it through a canvas and posts
// the finished bitmap to the render side (key 21), which uploads it into
// the view's texture at the commit. Drawing code thus reads the view's
// main-thread state and stays out of the frame; the bitmap posted is never
// written again.
//
// The bitmap: a platform bitmap of format BGRA32 of (frame width x content
// scale, frame height x content scale) pixels, truncated, read through the
// pending transactions, cleared to transparent black before drawRect
// paints it. A frame without area gives none: the view stays marked and
// draws at a later tick once its frame has an area.
//
// The view is marked by setNeedsDisplay (any thread; inside a transaction
// opened on another thread the mark waits for endTransaction) and by a
// setFrame that changes the width or the height; a move alone does not
// redraw.
//
// Property (key 21; others go to NGLSprite): the bitmap to show, set
// only; a value that is not a bitmap, or none, changes nothing.
#pragma once

#include <cstdint>

#include "MGLFrameRenderer.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NColor.h"
#include "NGLSprite.h"

N_DECLARE_CLASSNAME(NGLView);

enum : int32_t {
    NGLViewBitmapPropKey = 21,
    NGLViewLastPropKey = 21,
};

class NGLView : public NInheritsImplements1<NGLView, NGLSprite, MGLDisplayView, NGLView_className> {
public:
    NGLView();

    bool setValueForProp(NObject* value, int key) override;
    // The scene object's tick, then the redraw when marked.
    void mainThreadTick() override;
    // Redraws when the width or the height change.
    void setFrame(const NRect& frame) override;
    // Under the render manager's mutex.
    void setNeedsDisplayNonatomic(bool needsDisplay) override { m_needsDisplay = needsDisplay; }

    // A new cleared bitmap of the view's pixel size; none while the frame
    // has no area.
    virtual NSmartPtr<NBitmap> bitmapForDrawRect();
    // Render side: uploads the bitmap into the texture (made on first use).
    virtual void applyBitmapNonatomic(NBitmap* bitmap);
    // Main thread, the bitmap locked; `rect` is the whole bitmap in
    // pixels. The view fills it with its background colour, if any.
    virtual void drawRect(const NRect& rect, NBitmapCanvas* canvas);
    // Any thread.
    virtual void setNeedsDisplay();

    // Any thread: posts the bitmap as key 21.
    void applyBitmap(NBitmap* bitmap);
    bool needsDisplayNonatomic() const { return m_needsDisplay; }

protected:
    // None by default; subclasses may set one.
    NSmartPtr<NColor> m_backgroundColor;

private:
    bool m_needsDisplay = false;
};
