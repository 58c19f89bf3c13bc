// The widget an application puts in a window to show one chart. It makes
// an inner host view that draws with Metal (over the processor's or the
// graphics card's Vulkan) in a window of its own, embedded as a child
// widget over the whole of this one, and the public chart (chart()) around
// the core chart that the inner view made; it keeps the inner view's frame
// in step with its own and tells the chart when the desktop's appearance
// changes.
//
// Creation makes the inner view and the chart once: a second
// initChartWithFrame does nothing. The inner view turns the mouse and the
// wheel into the chart's input (a left drag pans or rotates, a right drag
// pans with two fingers, a click selects, the wheel zooms, movement hovers
// while hover is on); mouse tracking is on.
//
// Keyboard focus: the view itself is the widget that takes it, by a click
// in the chart (which activates its window) or by Tab, and it stays in the window's focus chain: Tab
// and Shift+Tab go on from it to the next and the previous control. The
// inner view's window never takes the keyboard (the chart takes no keys),
// so keys always reach the widgets of the window.
//
// Theme: Linux has no desktop-wide dark-mode setting every toolkit reads.
// The view reads dark or light from the application palette's window
// colour (lightness below one half is dark), or from the environment
// variable VISTRANE_THEME ("dark" or "light") when it is set, at creation
// and at every change of the application palette. The application's
// delegate re-colours the chart.
//
// Rendering runs from creation; setIsUpdatingEnabled(false) stops it and
// isUpdatingEnabled reports it. Destroying the view stops rendering first.
//
// A chart shows only the data its refresh calls asked for: a view shown
// with series in its chart that was never asked for its data (no
// updateData by the end of the turn that showed it) logs that once.
//
// Main thread only, like every public object.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

#include "Vistra.h"

namespace vistra {

class VistraViewProto;

class VistraView : public QWidget {
public:
    explicit VistraView(QWidget* parent = nullptr);
    // The frame is the widget's geometry in its parent.
    explicit VistraView(const QRect& frame, QWidget* parent = nullptr);
    ~VistraView() override;

    // Makes the inner view over the widget's bounds (the frame is not
    // used) and the chart; nothing when both exist. The constructors call it;
    // a view with an inner view of another kind replaces it.
    virtual void initChartWithFrame(const QRect& frame);

    // The public chart (null when the inner view made no core chart).
    std::shared_ptr<Vistra> chart() const { return m_chart; }
    // The inner host view (null when none could be made).
    VistraViewProto* chartView() const { return m_chartView; }

    // Whether the inner view renders.
    bool isUpdatingEnabled() const;
    // Starts (true) or stops (false) the inner view's rendering.
    void setIsUpdatingEnabled(bool enabled);

    // The current frame drawn again and read back: an image of the view's
    // size in pixels (its device-pixel ratio set), null when nothing could
    // be drawn.
    QImage captureScreenshot();

    // Sets the chart's theme from the desktop again and tells the chart's
    // delegate; nothing without a chart. The view calls it when the
    // application palette changes.
    void viewDidChangeEffectiveAppearance();

protected:
    // For views that make an inner view of their own: the widget without
    // inner view or chart; the subclass's constructor makes them.
    struct WithoutChart {};
    VistraView(QWidget* parent, WithoutChart);
    // Embeds the inner view's window over the widget's bounds (its
    // container, a child of this widget, owns it from then on) with mouse
    // tracking on.
    void setChartView(VistraViewProto* chartView);
    void setChart(std::shared_ptr<Vistra> chart) { m_chart = std::move(chart); }

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A press in the inner view's window activates this widget's window and
    // gives this widget the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateInnerFrame();
    // Once the turn that showed the view is over: a chart with series that
    // was never asked for its data shows nothing, which is logged once.
    void checkDataAsked();
    bool m_toldDataNeverAsked = false;

    std::shared_ptr<Vistra> m_chart;
    VistraViewProto* m_chartView = nullptr; // owned by its container
    QWidget* m_container = nullptr;         // a child of this widget
};

} // namespace vistra
