// What the render manager's frame loop asks of the things it draws each
// frame: the render trees of its renderers list, and the overlay renderer
// drawn after them. Render trees and the overlay implement these.
#pragma once

#include "NGeometry.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(MGLFrameRenderer);

class MGLFrameRenderer : public NMixin<MGLFrameRenderer, MGLFrameRenderer_className> {
public:
    // Render side: the tree's own visibility and its visibility inside its
    // container are both set.
    virtual bool shouldBeDisplayedNonatomic() = 0;
    // Prepares the tree's objects for a frame `frameDelta` seconds after
    // the previous one; true when one of them wants another frame.
    virtual bool prepareScene(float frameDelta) = 0;
    virtual void renderScene() = 0;
    // Post the scale to the tree and every object under it.
    virtual void setContentScaleForFamily(float scale) = 0;
    virtual void setGUIScaleForFamily(float scale) = 0;
    virtual void setFontScaleForFamily(float scale) = 0;
};

N_DECLARE_CLASSNAME(MGLOverlayRenderer);

// The overlay drawn after every render tree, with the frame-rate label.
// Its scales are the render manager's once it exists.
class MGLOverlayRenderer : public NInheritsMixin1<MGLOverlayRenderer, MGLFrameRenderer, MGLOverlayRenderer_className> {
public:
    // Render side: the overlay's own visible flag.
    virtual bool visibleNonatomic() = 0;
    // Thread-safe scales, and their render-side fields.
    virtual float contentScale() = 0;
    virtual float guiScale() = 0;
    virtual float fontScale() = 0;
    virtual float contentScaleNonatomic() = 0;
    virtual float guiScaleNonatomic() = 0;
    virtual float fontScaleNonatomic() = 0;
    // The frame-rate label: whether it exists (it is made hidden on first
    // use), its render-side visible flag, and its text "FPS: %.1f".
    virtual bool hasFPSLabel() = 0;
    virtual bool fpsLabelVisibleNonatomic() = 0;
    virtual void setFPSForFPSLabel(float framesPerSecond) = 0;
    // Thread-safe visibility of the label, made on first use.
    virtual bool fpsLabelVisible() = 0;
    virtual void setFPSLabelVisible(bool visible) = 0;
    // Main thread: where the pointer is, in points, handed on by the event
    // dispatch with every mouse and pen event. An overlay without tooltips
    // ignores it.
    virtual void setCursorPosition(const NPoint& position) { (void)position; }
};

N_DECLARE_CLASSNAME(MGLDisplayView);

// A view that redraws its content at the main-thread tick once marked
// (NGLRenderManager::setNeedsDisplayAtomic). Called with the render
// manager's mutex held.
class MGLDisplayView : public NMixin<MGLDisplayView, MGLDisplayView_className> {
public:
    virtual void setNeedsDisplayNonatomic(bool needsDisplay) = 0;
};
