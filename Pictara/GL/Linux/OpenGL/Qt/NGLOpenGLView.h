// The older twin of NGLOSXOpenGLView: the same window, frames, display
// link and input (NGLOpenGLHostWindow) under other names and without the
// host protocol. restartDrawing and stopDrawing start and stop drawing
// (the display-reconfiguration callback calls them), initGLState runs at
// the end of prepareOpenGL, captureScreenshot reads the frame back, and
// isOpenGLProcessingEnabled is the only accessor of the processing flag.
//
// Made with a depth-buffer flag, the view does the set-up itself with the
// default params: the pixel format has a depth buffer as asked, while the
// params' own depth flag stays off.
#pragma once

#include "NGLOpenGLHostWindow.h"

class NGLOpenGLView : public NGLOpenGLHostWindow {
public:
    explicit NGLOpenGLView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    NGLOpenGLView(const QRect& frame, bool hasDepthBuffer, QWindow* parent = nullptr);
    NGLOpenGLView(const QRect& frame, const NGLContextParams& params, QWindow* parent = nullptr);

    void restartDrawing() { resumeDrawing(); }
    void stopDrawing() { suspendDrawing(); }
    void initGLState() {}
    NSmartPtr<NBitmap> captureScreenshot() { return captureFrame(); }
    bool isOpenGLProcessingEnabled() const { return processingEnabled(); }

protected:
    void prepareGLState() override { initGLState(); }
    void displayReconfigurationBegan() override { stopDrawing(); }
    void displayReconfigurationEnded() override { restartDrawing(); }
};
