// A chart view that shows two charts in one drawing surface: a large
// detail chart above a narrow master chart, with a range band on the
// master, the usual way to pick the stretch of a long series that the
// detail chart shows. The inner view draws with OpenGL (over Mesa where no
// graphics card serves) and lays the two charts out: the master takes the
// bottom round(H x masterChartHeightRatio) points of a view H points high
// (halves away from zero; the ratio 0.15 unless set), the detail chart
// the rest. A new ratio takes effect when the view's frame next changes.
//
// chart() and detailChart() are the same public chart. Both legends start
// hidden; the master's background is hidden so that the detail chart's
// shows behind both. The pointer goes to the chart under it (a drag stays
// with the chart it began on); the master does not pan on a left drag,
// which is left to its range band (drawn once the range has a brush).
//
// Everything else (rendering switch, screenshot, theme) is the chart
// view's (VistraView.h); the theme follows the desktop on the detail chart.
//
// Main thread only, like every public object.
#pragma once

#include <memory>

#include "VistraRange.h"
#include "VistraView.h"

namespace vistra {

class VistraMasterDetailGLView;

class VistraMasterDetailView : public VistraView {
public:
    explicit VistraMasterDetailView(QWidget* parent = nullptr);
    // The frame is the widget's geometry in its parent.
    explicit VistraMasterDetailView(const QRect& frame, QWidget* parent = nullptr);
    ~VistraMasterDetailView() override;

    // Makes the inner view over the widget's bounds (the frame is not used),
    // the two public charts and the range, and gives both charts their
    // render state; nothing when the inner view and both charts exist. The
    // constructors call it.
    void initChartWithFrame(const QRect& frame) override;

    std::shared_ptr<Vistra> detailChart() const { return chart(); }
    std::shared_ptr<Vistra> masterChart() const { return m_masterChart; }
    // The master chart's range band.
    std::shared_ptr<VistraRange> range() const { return m_range; }

    // The master's share of the view's height (0.15 unless set).
    double masterChartHeightRatio() const;
    void setMasterChartHeightRatio(double ratio);

private:
    VistraMasterDetailGLView* m_innerView = nullptr; // owned by the container
    std::shared_ptr<Vistra> m_masterChart;
    std::shared_ptr<VistraRange> m_range;
};

} // namespace vistra
