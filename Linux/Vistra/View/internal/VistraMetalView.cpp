/*
 * Makes a core chart on the Metal host window's own render manager and passes it the frame, the
 * engine's events and the render-state setup. Qt's mouse and wheel events take another path,
 * through m_input to the mapper made on the same chart.
 */
#include "VistraMetalView.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "VistraTheme.h"

namespace vistra {

VistraMetalView::VistraMetalView(const QRect& frame, QWindow* parent) : NGLOSXMetalView(frame, parent)
{
    m_chart = Grafon::grafon(renderManager());
    m_chart->setColorTheme(queryColorTheme());
    m_input.setMapper(std::make_unique<VistraInputMapper>(m_chart));
}

VistraMetalView::~VistraMetalView()
{
    // The mapper was made on the chart, so it is detached and dropped before either chart
    // reference goes.
    m_input.setMapper(nullptr);
    m_secondChart = nullptr;
    m_chart = nullptr;
}

void VistraMetalView::setupGLState() { m_chart->initGL(); }

void VistraMetalView::updateFrame(const NRect& frame)
{
    NGLOSXMetalView::updateFrame(frame);
    m_chart->setFrame(frame);
}

void VistraMetalView::startRendering()
{
    m_renderingEnabled = true;
    NGLOSXMetalView::startRendering();
}

void VistraMetalView::stopRendering()
{
    m_renderingEnabled = false;
    NGLOSXMetalView::stopRendering();
}

void VistraMetalView::dispatchEvent(NGLEvent* event)
{
    if (m_chart)
        m_chart->dispatchEvent(event);
}

NSmartPtr<Grafon> VistraMetalView::chartForPoint(const NPoint&) { return chart(); }

int32_t VistraMetalView::queryColorTheme() { return VistraQueryColorTheme(); }

NSmartPtr<Grafon> VistraMetalView::chart() { return m_chart; }

// The height is read at each event, so the flip of y follows a resize: in a window 400 high, Qt's
// y of 100 becomes 300.
void VistraMetalView::mousePressEvent(QMouseEvent* event) { m_input.press(event, double(height())); }

void VistraMetalView::mouseMoveEvent(QMouseEvent* event) { m_input.move(event, double(height())); }

void VistraMetalView::mouseReleaseEvent(QMouseEvent* event) { m_input.release(event, double(height())); }

void VistraMetalView::wheelEvent(QWheelEvent* event) { m_input.wheel(event, double(height())); }

} // namespace vistra
