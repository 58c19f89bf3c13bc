// What the render manager's frame loop asks of the things it draws each
// frame: the render trees of its renderers list (the overlay drawn after
// them is one of them too).
#pragma once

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

N_DECLARE_CLASSNAME(MGLDisplayView);

// A view that redraws its content at the main-thread tick once marked
// (NGLRenderManager::setNeedsDisplayAtomic). Called with the render
// manager's mutex held.
class MGLDisplayView : public NMixin<MGLDisplayView, MGLDisplayView_className> {
public:
    virtual void setNeedsDisplayNonatomic(bool needsDisplay) = 0;
};
