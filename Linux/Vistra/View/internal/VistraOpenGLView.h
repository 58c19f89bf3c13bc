// The chart's inner host view on the OpenGL back end, the twin of
// VistraMetalView.h over the engine's OpenGL host window: the core chart
// made on its render manager at creation (its theme the desktop's) and
// kept for its whole life, its render state set up by setupGLState
// (Grafon::initGL, which the host sends once its context is prepared, at
// the first exposure), every new frame given to the chart after the host's
// own updateFrame, and the pointer handed to the chart through the input
// mapper (VistraQtInput.h), the wheel included. The chart view never makes
// it; a master-detail view does.
//
// Main thread only.
#pragma once

#include <memory>

#include "NGLOSXOpenGLView.h"
#include "VistraQtInput.h"
#include "VistraViewProto.h"

namespace vistra {

class VistraOpenGLView : public NGLOSXOpenGLView, public VistraViewProto {
public:
    explicit VistraOpenGLView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    // The chart goes first, then the host cleans its render manager up.
    ~VistraOpenGLView() override;

    // -------------------------------------------------- the host protocol
    void setupGLState() override;
    void updateFrame(const NRect& frame) override;
    void startRendering() override;
    void stopRendering() override;
    void dispatchEvent(NGLEvent* event) override;

    // -------------------------------------------------- the chart view's
    NSmartPtr<Grafon> chartForPoint(const NPoint& point) override;
    int32_t queryColorTheme() override;
    NSmartPtr<Grafon> chart() override;
    void setChart(NSmartPtr<Grafon> chart) override { m_secondChart = std::move(chart); }
    EAProto* hostView() override { return this; }
    QWindow* hostWindow() override { return this; }
    bool isRenderingEnabled() const override { return m_renderingEnabled; }
    VistraInputMapper* inputMapper() override { return m_input.mapper(); }
    void setInputMapper(std::unique_ptr<VistraInputMapper> mapper) override { m_input.setMapper(std::move(mapper)); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    NSmartPtr<Grafon> m_chart;
    NSmartPtr<Grafon> m_secondChart;
    VistraQtInput m_input;
    bool m_renderingEnabled = true;
};

} // namespace vistra
