/*
 * Shows two charts in one OpenGL host window: the inherited detail chart above and a master chart
 * in a band along the bottom. Both get the full frame, and their margins divide it. There is one
 * input mapper, bound to one chart, so every pointer handler first calls routePointer, which swaps
 * the mapper when the pointer is over the other chart and no drag is running. The base class then
 * handles the event with the mapper chosen.
 */
#include "VistraMasterDetailGLView.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

#include "NWGradientRenderTree.h"
#include "NWScrollLegend.h"

namespace vistra {

namespace {

constexpr int32_t kZoomAlongGestureAngle = 2;
// In the mapper's bits, 0xcc is 0x80, 0x40, 0x8 and 0x4: taps, the wheel on both axes, and right
// drags both ways, but no movement from a first left drag. 0xae is 0x80, 0x20, 0x8, 0x4 and 0x2:
// the detail chart adds horizontal left drags, and its wheel is held to the horizontal axis while
// zooms are converted.
constexpr uint64_t kMasterInteractionMask = 0xcc;
constexpr uint64_t kDetailInteractionMask = 0xae;

// The chart's render state, the engine context made current for the calls.
void initChartState(NGLOSXOpenGLContext* context, Grafon* chart)
{
    if (!chart)
        return;
    // The lock must enclose initGL, which needs this context current on the calling thread.
    context->lock();
    chart->initGL();
    context->unlock();
}

} // namespace

VistraMasterDetailGLView::VistraMasterDetailGLView(const QRect& frame, QWindow* parent)
    : VistraOpenGLView(frame, parent)
{
    // Shares the render manager that the base constructor has already set up for the detail chart.
    m_masterChart = Grafon::grafon(renderManager());
    // Drawn over the detail chart: its own background would hide it.
    m_masterChart->viewport()->backgroundSprite()->setVisible(false);
    setChartDefaults();
}

VistraMasterDetailGLView::~VistraMasterDetailGLView()
{
    // The mapper may be holding the master chart, so it is dropped before this view's own
    // reference, and both go before the base class is torn down.
    setInputMapper(nullptr);
    m_masterChart = nullptr;
}

void VistraMasterDetailGLView::setChartDefaults()
{
    NSmartPtr<Grafon> detail = chart();
    for (Grafon* each : {detail.get(), m_masterChart.get()})
        if (each && each->legend())
            each->legend()->setVisible(false);
    if (m_masterChart) {
        m_masterChart->viewport()->setZoomMode(kZoomAlongGestureAngle);
        m_masterChart->viewport()->setInteractionMask(kMasterInteractionMask);
    }
    if (detail) {
        detail->viewport()->setZoomMode(kZoomAlongGestureAngle);
        detail->viewport()->setInteractionMask(kDetailInteractionMask);
    }
}

double VistraMasterDetailGLView::masterChartHeight(double frameHeight, double ratio)
{
    // Rounded to a whole number so that the two bands meet on one: a height of 601 with a ratio of
    // 0.2 gives 120, not 120.2.
    return std::round(frameHeight * ratio);
}

// ------------------------------------------------------------ host protocol

void VistraMasterDetailGLView::setupGLState()
{
    VistraOpenGLView::setupGLState();
    if (m_masterChart)
        m_masterChart->initGL();
}

void VistraMasterDetailGLView::setupChart()
{
    // Does nothing until the host has an engine context.
    if (NGLOSXOpenGLContext* context = engineContext()) {
        initChartState(context, chart().get());
        initChartState(context, m_masterChart.get());
    }
}

void VistraMasterDetailGLView::updateFrame(const NRect& frame)
{
    const double ratio = m_masterChartHeightRatio;
    VistraOpenGLView::updateFrame(frame);
    if (m_masterChart)
        m_masterChart->setFrame(frame);
    const double height = frame.size.height;
    const double master = masterChartHeight(height, ratio);
    // For a height of 600 and a ratio of 0.2, the detail chart keeps 120 free at the bottom and
    // the master chart keeps the other 480 free, so the two don't overlap.
    if (NSmartPtr<Grafon> detail = chart())
        detail->setMargin(NGLMargin{0, 0, master, 0});
    if (m_masterChart)
        m_masterChart->setMargin(NGLMargin{0, 0, 0, height - master});
}

// ------------------------------------------------------------ the pointer

NSmartPtr<Grafon> VistraMasterDetailGLView::chartForPoint(const NPoint& point)
{
    // With one chart missing, the other takes every point; the result is null when both are. With
    // a bottom margin of 120, y = 119 belongs to the master and y = 120 to the detail chart.
    NSmartPtr<Grafon> detail = chart();
    if (!m_masterChart || !detail)
        return detail ? detail : m_masterChart;
    // The master's band is the detail chart's bottom margin.
    return point.y < detail->chartSettingsMargin().bottom ? m_masterChart : detail;
}

void VistraMasterDetailGLView::setInputMapperFactory(InputMapperFactory factory)
{
    m_mapperFactory = std::move(factory);
    // Rebuilds the current mapper for the same chart, so the new factory applies at once instead
    // of at the next swap. An empty factory leaves the current mapper in place.
    if (VistraInputMapper* mapper = inputMapper(); mapper && m_mapperFactory)
        setInputMapper(m_mapperFactory(NSmartPtr<Grafon>(mapper->chart())));
}

void VistraMasterDetailGLView::routePointer(const QPointF& position)
{
    VistraInputMapper* mapper = inputMapper();
    // A drag stays with the chart it began on, even when the pointer crosses into the other band.
    // A swap here would lose the drag's state, and that chart would not get the pan's end.
    if (mapper && mapper->currentMouseAction() != 0)
        return;
    // Qt's y runs down from the top: in a window 600 high, 550 becomes 50, which falls in a master
    // band of 120.
    NSmartPtr<Grafon> target = chartForPoint(NPoint{position.x(), double(height()) - position.y()});
    // Keeping the mapper when the chart is unchanged avoids building a new one for each pointer
    // move.
    if (!target || (mapper && mapper->chart() == target.get()))
        return;
    if (m_mapperFactory)
        setInputMapper(m_mapperFactory(target));
    else
        setInputMapper(std::make_unique<VistraInputMapper>(target));
}

void VistraMasterDetailGLView::mousePressEvent(QMouseEvent* event)
{
    routePointer(event->position());
    VistraOpenGLView::mousePressEvent(event);
}

void VistraMasterDetailGLView::mouseMoveEvent(QMouseEvent* event)
{
    routePointer(event->position());
    VistraOpenGLView::mouseMoveEvent(event);
}

void VistraMasterDetailGLView::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag is still recorded at this point, so its release goes to the chart where it started;
    // the next pointer event can then switch charts.
    routePointer(event->position());
    VistraOpenGLView::mouseReleaseEvent(event);
}

void VistraMasterDetailGLView::wheelEvent(QWheelEvent* event)
{
    routePointer(event->position());
    VistraOpenGLView::wheelEvent(event);
}

} // namespace vistra
