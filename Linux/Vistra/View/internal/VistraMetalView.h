// The chart's inner host view on the Metal back end: the engine's Metal
// host window, which makes the core chart on its render manager at
// creation (its theme the desktop's) and keeps it for its whole life, sets
// the chart's render state up (setupGLState: Grafon::initGL, which the
// host's setupChart sends), gives the chart every new frame of the view
// after the host's own updateFrame, and hands the pointer to the chart
// through the input mapper (VistraQtInput.h). The events the host makes
// itself (the pointer entering and leaving) go through the chart too.
//
// Main thread only.
#pragma once

#include <memory>

#include "NGLOSXMetalView.h"
#include "VistraQtInput.h"
#include "VistraViewProto.h"

namespace vistra {

class VistraMetalView : public NGLOSXMetalView, public VistraViewProto {
public:
    explicit VistraMetalView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    // The chart goes first, then the host cleans its render manager up.
    ~VistraMetalView() override;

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
