// The host view of the engine on the OpenGL back end that answers the host
// protocol (EAProto), as the Metal host view does: the window, frames,
// display link and input of NGLOpenGLHostWindow under the protocol's
// names. setupGLState runs at the end of prepareOpenGL; startRendering and
// stopRendering start and stop drawing (the display-reconfiguration
// callback calls them); captureScreenshotToContext reads the frame back.
// Pausing (setIsRenderingPaused) and isUpdatingEnabled are the processing
// flag, negated for the former; transparency stays disabled.
#pragma once

#include "EAProto.h"
#include "NGLOpenGLHostWindow.h"

class NGLOSXOpenGLView : public NGLOpenGLHostWindow, public EAProto {
public:
    explicit NGLOSXOpenGLView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    NGLOSXOpenGLView(const QRect& frame, bool hasDepthBuffer, QWindow* parent = nullptr);
    NGLOSXOpenGLView(const QRect& frame, const NGLContextParams& params, QWindow* parent = nullptr);

    // ---------------------------------------------------- the protocol
    void setupGLState() override {}
    void setupChart() override {}
    void updateFrame(const NRect& frame) override { NGLOpenGLHostWindow::updateFrame(frame); }
    void startRendering() override { resumeDrawing(); }
    void stopRendering() override { suspendDrawing(); }
    NSmartPtr<NBitmap> captureScreenshotToContext() override { return captureFrame(); }
    void waitForRendering() override {}
    NSize screenAreaSize() override { return NSize{double(width()), double(height())}; }
    NSmartPtr<NGLRenderManager> renderManager() override { return NGLOpenGLHostWindow::renderManager(); }
    bool isUpdatingEnabled() override { return processingEnabled(); }
    void setIsUpdatingEnabled(bool enabled) override { setProcessingEnabled(enabled); }
    bool isRenderingPaused() override { return !processingEnabled(); }
    void setIsRenderingPaused(bool paused) override { setProcessingEnabled(!paused); }
    bool isRenderingPausedNonatomic() override { return !processingEnabled(); }
    void setIsRenderingPausedNonatomic(bool paused) override { setProcessingEnabled(!paused); }
    bool isTransparencyDisabled() override { return true; }
    void setIsTransparencyDisabled(bool) override {}

protected:
    void prepareGLState() override { setupGLState(); }
    void displayReconfigurationBegan() override { stopRendering(); }
    void displayReconfigurationEnded() override { startRendering(); }
};
