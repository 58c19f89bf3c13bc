// The protocol every host view answers: what the owner of a view (the
// public chart view, the application) asks of it, whichever back end draws.
#pragma once

#include "NBitmap.h"
#include "NGLContext.h"
#include "NGeometry.h"
#include "NSmartPtr.h"

class NGLRenderManager;

class EAProto {
public:
    virtual ~EAProto() = default;

    // Called once the view is ready: setupChart sends setupGLState, where
    // subclasses add their engine state.
    virtual void setupGLState() = 0;
    virtual void setupChart() = 0;
    // The view's frame in points changed (and at the first frame).
    virtual void updateFrame(const NRect& frame) = 0;
    virtual void startRendering() = 0;
    virtual void stopRendering() = 0;
    // An image of the current scene, rows top first, or null.
    virtual NSmartPtr<NBitmap> captureScreenshotToContext() = 0;
    virtual void waitForRendering() = 0;
    // The size of the view's bounds in points.
    virtual NSize screenAreaSize() = 0;
    virtual NSmartPtr<NGLRenderManager> renderManager() = 0;
    virtual bool isUpdatingEnabled() = 0;
    virtual void setIsUpdatingEnabled(bool enabled) = 0;
    virtual bool isRenderingPaused() = 0;
    virtual void setIsRenderingPaused(bool paused) = 0;
    virtual bool isRenderingPausedNonatomic() = 0;
    virtual void setIsRenderingPausedNonatomic(bool paused) = 0;
    virtual bool isTransparencyDisabled() = 0;
    virtual void setIsTransparencyDisabled(bool disabled) = 0;
};
