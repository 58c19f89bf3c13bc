// The master-detail view's inner host view: the OpenGL inner view
// (VistraOpenGLView.h) with a second core chart, the master, made on the
// same render manager and so drawn on the same surface, after the view's
// own chart (the detail chart). The master's background is hidden, so the
// detail chart's shows behind both.
//
// Layout. Both charts cover the whole frame and their margins share it
// out: at every updateFrame (the host sends it when the frame changes, and
// at the first exposure) the master takes the bottom
// h = round(H x masterChartHeightRatio) points of a frame H points high,
// halves rounded away from zero (the detail chart's bottom margin h), and
// the detail chart the rest above it (the master's top margin H - h). The
// ratio is 0.15 after creation; a new ratio takes effect at the next
// updateFrame.
//
// Defaults (setChartDefaults, sent at creation): both legends hidden, both
// charts zoom along the gesture's angle (zoom mode 2); the master's
// interaction mask 0xcc (no left-drag panning: its range band takes the
// drag; the wheel zooms on both axes), the detail chart's 0xae.
//
// Pointer. View points grow upward from the bottom, so the master is the
// chart under a point below its top edge: chartForPoint answers the
// master for y < h (the detail chart's bottom margin) and the detail chart
// otherwise. A press, a move without a button and the wheel go to the chart
// under the pointer; the moves and the release of a drag stay with the
// chart the drag began on. The chart that takes the pointer gets an input
// mapper of its own, made by the mapper factory when the pointer moves from
// one chart to the other while no drag is under way.
//
// Render state. setupGLState gives both charts their state
// (Grafon::initGL); the host sends it once its context is prepared, at
// the first exposure, and setupChart sends it at once, the context made
// current, so that a master-detail view has its state from creation.
//
// Main thread only.
#pragma once

#include <QPointF>

#include <functional>
#include <memory>

#include "VistraOpenGLView.h"

namespace vistra {

class VistraMasterDetailGLView : public VistraOpenGLView {
public:
    // Makes the input mapper of the chart that takes the pointer.
    using InputMapperFactory = std::function<std::unique_ptr<VistraInputMapper>(NSmartPtr<Grafon> chart)>;

    static constexpr double kDefaultMasterChartHeightRatio = 0.15;

    explicit VistraMasterDetailGLView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    // The mapper and the master go before the view's own chart and the
    // host's render manager.
    ~VistraMasterDetailGLView() override;

    NSmartPtr<Grafon> masterChart() const { return m_masterChart; }
    void setMasterChart(NSmartPtr<Grafon> chart) { m_masterChart = std::move(chart); }
    double masterChartHeightRatio() const { return m_masterChartHeightRatio; }
    void setMasterChartHeightRatio(double ratio) { m_masterChartHeightRatio = ratio; }

    void setChartDefaults();
    // The master's height in a frame `frameHeight` points high:
    // round(frameHeight x ratio), halves away from zero.
    static double masterChartHeight(double frameHeight, double ratio);

    // -------------------------------------------------- the host protocol
    void setupGLState() override;
    void setupChart() override;
    void updateFrame(const NRect& frame) override;

    // -------------------------------------------------- the chart view's
    NSmartPtr<Grafon> chartForPoint(const NPoint& point) override;

    // Replaces the mapper factory (a plain VistraInputMapper by default);
    // the chart that has the pointer now gets a mapper from it at once.
    void setInputMapperFactory(InputMapperFactory factory);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Hands the pointer to the chart under `position` (Qt's window
    // coordinates) unless a drag is under way.
    void routePointer(const QPointF& position);

    NSmartPtr<Grafon> m_masterChart;
    double m_masterChartHeightRatio = kDefaultMasterChartHeightRatio;
    InputMapperFactory m_mapperFactory;
};

} // namespace vistra
