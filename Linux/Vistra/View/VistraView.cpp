#include "VistraView.h"

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "NBitmap.h"
#include "NDebug.h"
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
    // The keyboard focus stays with the widgets: a native window of its own
    // would take the keys (Tab included) from the window's focus chain.
    setFocusPolicy(Qt::StrongFocus);
    m_chartView = chartView;
    QWindow* host = chartView->hostWindow();
    host->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    host->installEventFilter(this);
    m_container = QWidget::createWindowContainer(host, this);
    m_container->setFocusPolicy(Qt::NoFocus);
    m_container->setMouseTracking(true);
    m_container->setGeometry(rect());
}

bool VistraView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_chartView && watched == m_chartView->hostWindow() && event->type() == QEvent::MouseButtonPress) {
        // The click activates the view's window, as a click on any of its
        // widgets does: the chart's window, which takes no keyboard, would
        // not.
        if (!isActiveWindow())
            activateWindow();
        setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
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

void VistraView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_toldDataNeverAsked)
        QTimer::singleShot(0, this, [this] { checkDataAsked(); });
}

void VistraView::checkDataAsked()
{
    if (m_toldDataNeverAsked || !m_chart || m_chart->series().empty() || ChartAccess::dataAsked(*m_chart))
        return;
    m_toldDataNeverAsked = true;
    NLogImpl("Vistra: a chart view is shown with %zu series, but its chart was never asked for their data, so it "
             "shows none: call the chart's updateData() once its series and data sources are set",
             m_chart->series().size());
}

bool VistraView::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // The delegate hears of it at once and may close this view.
        QPointer<VistraView> alive(this);
        viewDidChangeEffectiveAppearance();
        if (!alive)
            return true;
    }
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
    // The image shows the bitmap's own rows, which it keeps (locked) for
    // as long as it or a copy of it lives: no second copy of a frame of
    // tens of megabytes.
    const NIntSize size = shot->size();
    NBitmap* kept = shot.get();
    kept->retain();
    kept->lock();
    QImage image(
        static_cast<uchar*>(kept->pixels()), size.width, size.height, qsizetype(kept->bytesPerRow()),
        QImage::Format_RGBA8888,
        [](void* bitmap) {
            static_cast<NBitmap*>(bitmap)->unlock();
            static_cast<NBitmap*>(bitmap)->release();
        },
        kept);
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
    // Held for the message: the delegate may close this view.
    std::shared_ptr<Vistra> chart = m_chart;
    if (std::shared_ptr<VistraDelegate> delegate = chart->delegate())
        delegate->chartDelegateChartColorThemeChanged(*chart);
}

} // namespace vistra
