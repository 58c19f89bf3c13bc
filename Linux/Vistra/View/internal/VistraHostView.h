// The chart's inner host view over one of the engine's host windows
// (NGLOSXMetalView or NGLOSXOpenGLView; VistraMetalView.h and
// VistraOpenGLView.h name the two): it makes the core chart on the host's
// render manager at creation (its theme the desktop's) and keeps it for its
// whole life, sets the chart's render state up (setupGLState:
// Grafon::initGL, which the host sends once it is ready to draw), gives the
// chart every new frame of the view after the host's own updateFrame, and
// hands the pointer to the chart through the input mapper
// (VistraQtInput.h), the wheel included. The events the host makes itself
// (the pointer entering and leaving) go through the chart too.
//
// Main thread only. Defined in VistraHostView.cpp for the two hosts.
#pragma once

#include <QRect>

#include <memory>

#include "VistraQtInput.h"
#include "VistraViewProto.h"

class QMouseEvent;
class QWheelEvent;

namespace vistra {

template <class Host> class VistraHostView : public Host, public VistraViewProto {
public:
    explicit VistraHostView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    // The chart goes first, then the host cleans its render manager up.
    ~VistraHostView() override;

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
