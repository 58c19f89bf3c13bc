/*
 * Builds the two-chart view: one inner OpenGL view supplies both charts, which are wrapped as
 * public objects and kept here or in the base class. The height ratio is passed straight through
 * to the inner view.
 */
#include "VistraMasterDetailView.h"

#include "VistraAccess.h"
#include "VistraMasterDetailGLView.h"

namespace vistra {

VistraMasterDetailView::VistraMasterDetailView(QWidget* parent) : VistraView(parent, WithoutChart{})
{
    initChartWithFrame(QRect());
}

VistraMasterDetailView::VistraMasterDetailView(const QRect& frame, QWidget* parent) : VistraView(parent, WithoutChart{})
{
    // Has to come first, because the inner view is built from rect().
    setGeometry(frame);
    initChartWithFrame(frame);
}

VistraMasterDetailView::~VistraMasterDetailView() = default;

void VistraMasterDetailView::initChartWithFrame(const QRect&)
{
    if (m_innerView && chart() && m_masterChart)
        return;
    auto* inner = new VistraMasterDetailGLView(rect());
    m_innerView = inner;
    NSmartPtr<Grafon> detail = inner->chart();
    // Each chart the inner view lacks leaves a null public chart, and without a master there is no
    // range either.
    setChart(detail ? ChartAccess::createWithGrafon(detail.get()) : nullptr);
    NSmartPtr<Grafon> master = inner->masterChart();
    m_masterChart = master ? ChartAccess::createWithGrafon(master.get()) : nullptr;
    m_range = m_masterChart ? std::make_shared<VistraRange>(m_masterChart, master->range()) : nullptr;
    setChartView(inner);
    // Both charts start with their render state, before the first exposure.
    inner->setupChart();
}

double VistraMasterDetailView::masterChartHeightRatio() const
{
    // Before an inner view exists the default ratio is reported, and a ratio set then is dropped.
    return m_innerView ? m_innerView->masterChartHeightRatio()
                       : VistraMasterDetailGLView::kDefaultMasterChartHeightRatio;
}

void VistraMasterDetailView::setMasterChartHeightRatio(double ratio)
{
    if (m_innerView)
        m_innerView->setMasterChartHeightRatio(ratio);
}

} // namespace vistra
