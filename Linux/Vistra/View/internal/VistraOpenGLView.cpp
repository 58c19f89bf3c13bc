/*
 * Puts a core chart on the OpenGL host window's render manager, sets its theme from the desktop,
 * and keeps its frame equal to the host's. Engine events go to the chart directly, while Qt's
 * pointer events reach it through m_input and the mapper.
 */
#include "VistraOpenGLView.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "VistraTheme.h"

namespace vistra {

VistraOpenGLView::VistraOpenGLView(const QRect& frame, QWindow* parent) : NGLOSXOpenGLView(frame, parent)
{
    m_chart = Grafon::grafon(renderManager());
    m_chart->setColorTheme(queryColorTheme());
    m_input.setMapper(std::make_unique<VistraInputMapper>(m_chart));
}

VistraOpenGLView::~VistraOpenGLView()
{
    // Clearing the mapper detaches it, so a pointer event still under way sends nothing to a chart
    // that is being let go.
    m_input.setMapper(nullptr);
    m_secondChart = nullptr;
    m_chart = nullptr;
}

void VistraOpenGLView::setupGLState() { m_chart->initGL(); }

void VistraOpenGLView::updateFrame(const NRect& frame)
{
    NGLOSXOpenGLView::updateFrame(frame);
    m_chart->setFrame(frame);
}

void VistraOpenGLView::startRendering()
{
    m_renderingEnabled = true;
    NGLOSXOpenGLView::startRendering();
}

void VistraOpenGLView::stopRendering()
{
    m_renderingEnabled = false;
    NGLOSXOpenGLView::stopRendering();
}

void VistraOpenGLView::dispatchEvent(NGLEvent* event)
{
    // An event that comes while there is no chart, as after the destructor has cleared m_chart, is
    // dropped.
    if (m_chart)
        m_chart->dispatchEvent(event);
}

NSmartPtr<Grafon> VistraOpenGLView::chartForPoint(const NPoint&) { return chart(); }

int32_t VistraOpenGLView::queryColorTheme() { return VistraQueryColorTheme(); }

NSmartPtr<Grafon> VistraOpenGLView::chart() { return m_chart; }

void VistraOpenGLView::mousePressEvent(QMouseEvent* event) { m_input.press(event, double(height())); }

void VistraOpenGLView::mouseMoveEvent(QMouseEvent* event) { m_input.move(event, double(height())); }

void VistraOpenGLView::mouseReleaseEvent(QMouseEvent* event) { m_input.release(event, double(height())); }

void VistraOpenGLView::wheelEvent(QWheelEvent* event) { m_input.wheel(event, double(height())); }

} // namespace vistra
