/*
 * Joins a core chart to a host window: the constructor makes the chart and the mapper that feeds
 * it, and the overrides pass on frames, engine events and Qt pointer events. Input travels from a
 * Qt handler through m_input and its mapper to the chart. The mapper holds the chart too, so
 * teardown has to let go of both.
 */
#include "VistraHostView.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "NGLOSXMetalView.h"
#include "NGLOSXOpenGLView.h"
#include "VistraTheme.h"

namespace vistra {

template <class Host> VistraHostView<Host>::VistraHostView(const QRect& frame, QWindow* parent) : Host(frame, parent)
{
    m_chart = Grafon::grafon(this->renderManager());
    // During construction this call stays with this class's version, even when a subclass
    // overrides it.
    m_chart->setColorTheme(queryColorTheme());
    m_input.setMapper(std::make_unique<VistraInputMapper>(m_chart));
}

template <class Host> VistraHostView<Host>::~VistraHostView()
{
    // The mapper holds its own chart reference, so it goes first. The chart references are dropped
    // in this body because the Host base, whose render manager m_chart was made on, is destroyed
    // right after it.
    m_input.setMapper(nullptr);
    m_secondChart = nullptr;
    m_chart = nullptr;
}

template <class Host> void VistraHostView<Host>::setupGLState() { m_chart->initGL(); }

template <class Host> void VistraHostView<Host>::updateFrame(const NRect& frame)
{
    Host::updateFrame(frame);
    m_chart->setFrame(frame);
}

template <class Host> void VistraHostView<Host>::startRendering()
{
    // Set before the host's call, so isRenderingEnabled() already gives the new answer while the
    // host starts.
    m_renderingEnabled = true;
    Host::startRendering();
}

template <class Host> void VistraHostView<Host>::stopRendering()
{
    m_renderingEnabled = false;
    Host::stopRendering();
}

template <class Host> void VistraHostView<Host>::dispatchEvent(NGLEvent* event)
{
    if (m_chart)
        m_chart->dispatchEvent(event);
}

template <class Host> NSmartPtr<Grafon> VistraHostView<Host>::chartForPoint(const NPoint&) { return chart(); }

template <class Host> int32_t VistraHostView<Host>::queryColorTheme() { return VistraQueryColorTheme(); }

template <class Host> NSmartPtr<Grafon> VistraHostView<Host>::chart() { return m_chart; }

template <class Host> void VistraHostView<Host>::mousePressEvent(QMouseEvent* event)
{
    // Qt counts y downward and the mapper upward, so the height goes along for the conversion.
    m_input.press(event, double(this->height()));
}

template <class Host> void VistraHostView<Host>::mouseMoveEvent(QMouseEvent* event)
{
    m_input.move(event, double(this->height()));
}

template <class Host> void VistraHostView<Host>::mouseReleaseEvent(QMouseEvent* event)
{
    m_input.release(event, double(this->height()));
}

template <class Host> void VistraHostView<Host>::wheelEvent(QWheelEvent* event)
{
    m_input.wheel(event, double(this->height()));
}

// The template's bodies are in this source file, so other sources can link only against the hosts
// instantiated here.
template class VistraHostView<NGLOSXMetalView>;
template class VistraHostView<NGLOSXOpenGLView>;

} // namespace vistra
