#include "VistraView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWindow>

#include <cstring>

#include "NBitmap.h"
#include "VistraAccess.h"
#include "VistraDataSource.h"
#include "VistraMetalView.h"

namespace vistra {

VistraView::VistraView(QWidget* parent) : QWidget(parent) { initChartWithFrame(QRect()); }

VistraView::VistraView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    initChartWithFrame(frame);
}

VistraView::VistraView(QWidget* parent, WithoutChart) : QWidget(parent) {}

VistraView::~VistraView()
{
    if (m_chartView)
        m_chartView->hostView()->stopRendering();
}

void VistraView::initChartWithFrame(const QRect&)
{
    if (m_chart && m_chartView)
        return;
    auto* inner = new VistraMetalView(rect());
    NSmartPtr<Grafon> grafon = inner->chart();
    m_chart = grafon ? ChartAccess::createWithGrafon(grafon.get()) : nullptr;
    setChartView(inner);
    inner->setupChart();
}

void VistraView::setChartView(VistraViewProto* chartView)
{
    setMouseTracking(true);
    m_chartView = chartView;
    m_container = QWidget::createWindowContainer(chartView->hostWindow(), this);
    m_container->setMouseTracking(true);
    m_container->setGeometry(rect());
}

void VistraView::updateInnerFrame()
{
    if (m_container)
        m_container->setGeometry(rect());
}

void VistraView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateInnerFrame();
}

bool VistraView::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        viewDidChangeEffectiveAppearance();
    return QWidget::event(event);
}

bool VistraView::isUpdatingEnabled() const
{
    return m_chartView && m_chartView->hostView()->isUpdatingEnabled() && m_chartView->isRenderingEnabled();
}

void VistraView::setIsUpdatingEnabled(bool enabled)
{
    if (!m_chartView)
        return;
    if (enabled)
        m_chartView->hostView()->startRendering();
    else
        m_chartView->hostView()->stopRendering();
}

QImage VistraView::captureScreenshot()
{
    if (!m_chartView)
        return QImage();
    NSmartPtr<NBitmap> shot = m_chartView->hostView()->captureScreenshotToContext();
    if (!shot)
        return QImage();
    NIntSize size = shot->size();
    QImage image(size.width, size.height, QImage::Format_RGBA8888);
    shot->lock();
    for (int32_t row = 0; row < size.height; ++row)
        std::memcpy(image.scanLine(row), shot->row(row), size_t(size.width) * 4);
    shot->unlock();
    image.setDevicePixelRatio(m_chartView->hostWindow()->devicePixelRatio());
    return image;
}

void VistraView::viewDidChangeEffectiveAppearance()
{
    if (!m_chart || !m_chartView)
        return;
    Grafon* grafon = ChartAccess::grafon(*m_chart);
    if (!grafon)
        return;
    grafon->setColorTheme(m_chartView->queryColorTheme());
    if (std::shared_ptr<VistraDelegate> delegate = m_chart->delegate())
        delegate->chartDelegateChartColorThemeChanged(*m_chart);
}

} // namespace vistra
