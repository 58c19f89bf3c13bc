// The chart controller's answers to the user: the chart's delegate calls,
// the tooltip and label texts, the selection's clean-up, the replay and the
// pie rotation, and the hover and view-reset rules of each demo type.
#include <cmath>

#include "ChartController.h"
#include "DemoAxisAnswers.h"
#include "DemoFormulas.h"
#include "VistraBrush.h"
#include "VistraColumnSeries.h"
#include "VistraInterpolator.h"
#include "VistraLineSeries.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraPieSeries.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTooltip.h"

using namespace vistra;

namespace demo {

namespace {

// Demo types this file tells apart.
enum : int64_t {
    // These values must equal the numbers in the data source's switch, since both read
    // m_seriesType. The last one is only an upper bound for the hover rules.
    kTypeColumn = 0,
    kTypeBar = 1,
    kTypePie = 6,
    kTypeDoughnut = 7,
    kTypeBubble = 8,
    kTypeScatter = 9,
    kTypeSurface = 10,
    kTypeCandlestick = 11,
    kTypeOHLC = 12,
    kTypeBand = 13,
    kTypeSequence = 14,
    kTypeFunnel = 16,
    kTypeTree = 18,
    kTypeTreeMap = 19,
    kTypeMap = 20,
    kTypeSankey = 21,
    kTypePieRotation = 22,
    kTypeMultichart = 23,
    kTypeLastStreaming = 28,
};

// Red marks the selected point, the multichart's column wave and candles that did not rise; green
// marks candles that rose; yellow marks the multichart's line wave.
const vistra::Color kRed = vistra::Color::rgb(1, 0, 0);
const vistra::Color kGreen = vistra::Color::rgb(0, 1, 0);
const vistra::Color kYellow = vistra::Color::rgb(1, 1, 0);

// These are the types whose points keep the year index in x and the value in y, so one tooltip
// text and one label text serve them all.
bool isTableValueType(int64_t type) { return type == 0 || (type >= 2 && type <= 5) || type == 15; }

// Returns a copy of the list, empty when the series is null or has no points. Callers can loop
// without testing the series, but must still test each point for null.
std::vector<std::shared_ptr<VistraPoint>> pointsOf(const std::shared_ptr<VistraSeries>& series)
{
    if (!series || !series->points())
        return {};
    return *series->points();
}

// The hover colour of a series: its scheme brush lightened and washed out.
std::optional<vistra::Color> hoverColorOf(const std::vector<std::shared_ptr<VistraBrush>>& brushes, int64_t tag)
{
    // Without brushes there is no scheme colour, and the caller passes the empty optional on as
    // the highlight colour.
    if (brushes.empty())
        return std::nullopt;
    const int64_t count = int64_t(brushes.size());
    // The double remainder wraps negative tags too: with 5 brushes, tag -1 gives -1, then 4, then
    // index 4, and tag 7 gives index 2. The brush is copied because the scaling below would
    // otherwise recolour the series itself.
    std::shared_ptr<VistraBrush> brush = brushes[size_t(((tag % count) + count) % count)]->copy();
    brush->scaleColorHSV(1.1f, 0.5f, 2.0f);
    // Only a solid brush has one colour to return; another kind of brush gives an empty result.
    if (auto* solid = dynamic_cast<VistraSolidColorBrush*>(brush.get()))
        return solid->color();
    return std::nullopt;
}

} // namespace

// Values closer to zero than 0.001 become exactly 0, so -0.0004 prints as 0.00 and not as -0.00.
double ChartController::processDoubleValue(double value) { return std::fabs(value) < 0.001 ? 0 : value; }

void ChartController::highlight(VistraPoint& point, uint32_t mask, float duration, float delay)
{
    // Highlights in this controller's interaction code go through here, so a service that is set
    // sees each of them in place of the point's own call.
    if (m_services.highlight)
        m_services.highlight(point, mask, duration, delay);
    else
        point.highlight(mask, duration, delay);
}

std::string ChartController::formatLocalized(const std::string& key, const std::vector<FormatArgument>& arguments) const
{
    return formatTranslated(key, localized(key), arguments);
}

// A name set on the series wins over the data source's answer; with neither, the text is empty. A
// null series is allowed.
std::string ChartController::nameOfSeries(VistraSeries* series)
{
    if (!series)
        return std::string();
    if (series->name())
        return *series->name();
    return series->nameFromDataSource().value_or(std::string());
}

std::string ChartController::yearAt(int64_t index)
{
    const std::vector<std::string>& years = arrayOfYears();
    // An index outside the list gives an empty text, so a tooltip can still be formatted.
    return index >= 0 && size_t(index) < years.size() ? years[size_t(index)] : std::string();
}

// ------------------------------------------------------------------ selection

void ChartController::hideLabels(const std::shared_ptr<VistraSeries>& series)
{
    // The labels fade out but stay attached, so selecting the series again reuses them and only
    // refreshes their text.
    for (const std::shared_ptr<VistraPoint>& point : pointsOf(series))
        if (point && point->label())
            point->label()->setVisible(false, 0.25f);
}

void ChartController::restoreZoom()
{
    // Does nothing unless a selection has zoomed the chart. Clearing the flag afterwards keeps a
    // second call from zooming again and lets the next pie selection store a new starting zoom.
    if (!m_isZoomed)
        return;
    m_chart->zoomTo(m_prevZoom, 0.25f, 0);
    m_isZoomed = false;
}

// Moves the selection to the tapped point. The old selection's popups and highlight are cleared
// first, then the new popups appear, then the remembered point and series are replaced, and the
// zoom is settled last. The early steps compare with the old m_prevSelectedPoint and
// m_prevSelectedSeries, so those must not be updated sooner. A null point clears the selection,
// and tapping the selected point again does the same.
void ChartController::chartDelegatePointOfChartSelected(Vistra&, const std::shared_ptr<VistraPoint>& point)
{
    const int64_t type = m_seriesType;
    // These types return before anything changes, so they never hold a selected point from here.
    if (type == kTypeTree || type == kTypeTreeMap || type == kTypeSankey || type == kTypePieRotation)
        return;
    std::shared_ptr<VistraSeries> series = point ? point->series() : nullptr;

    // The multichart runs a wave of highlights along the tapped column or
    // line series and keeps no selection. Each point lights up over a sixth
    // of a second after the one before; its fade comes half a step after
    // the light is up, which leaves the chart a few frames to finish it.
    if (type == kTypeMultichart && series) {
        const bool column = dynamic_cast<VistraColumnSeries*>(series.get()) != nullptr;
        const bool line = dynamic_cast<VistraLineSeries*>(series.get()) != nullptr;
        if (column || line) {
            const float step = 1.0f / 6;
            float delay = 0;
            // The delayed calls hold weak pointers, so a pending wave neither keeps the controller
            // or a point alive nor touches one that is gone.
            std::weak_ptr<ChartController> weak = weak_from_this();
            for (const std::shared_ptr<VistraPoint>& each : pointsOf(series)) {
                if (!each)
                    continue;
                each->setHighlightColor(column ? kRed : kYellow);
                highlight(*each, 1, step, delay);
                if (m_services.performAfterDelay) {
                    std::weak_ptr<VistraPoint> lit = each;
                    // With a step of one sixth, the third point starts at about 0.33 seconds and
                    // its fade at about 0.58, a quarter of a second later.
                    m_services.performAfterDelay(double(delay + 1.5f * step), [weak, lit]() {
                        std::shared_ptr<ChartController> self = weak.lock();
                        std::shared_ptr<VistraPoint> point = lit.lock();
                        if (self && point)
                            self->highlight(*point, 0, 1.0f / 3, 0);
                    });
                } else {
                    highlight(*each, 0, 1.0f / 3, 0);
                }
                delay += step;
            }
            return;
        }
    }

    if (m_prevSelectedPoint && m_prevSelectedPoint->tooltip())
        m_prevSelectedPoint->tooltip()->setVisible(false, 0.25f);
    // True only for a second tap on the same point; two null points do not count as a repeat.
    const bool again = point && point == m_prevSelectedPoint;
    // Labels belong to a whole series, so moving to another point of the same series leaves them
    // in place. They go when the series changes, the point is tapped again or the selection is
    // cleared.
    if (again || series != m_prevSelectedSeries)
        hideLabels(m_prevSelectedSeries);
    if (m_prevSelectedPoint)
        highlight(*m_prevSelectedPoint, 4, 0.5f, 0);
    if (!point) {
        m_prevSelectedPoint = nullptr;
        m_prevSelectedSeries = nullptr;
        restoreZoom();
        return;
    }

    if (m_showTooltips) {
        // A new tooltip is created hidden, so its text is set before it fades in. On a repeated
        // tap the existing tooltip was hidden above and must stay hidden, hence the test in the
        // next branch.
        if (!point->tooltip()) {
            point->setTooltip(createTooltip());
            updateTooltipText(*point);
            point->tooltip()->setVisible(true, 0.25f);
        } else if (!again) {
            updateTooltipText(*point);
            point->tooltip()->setVisible(true, 0.25f);
        }
    } else if (!point->label() || series != m_prevSelectedSeries) {
        // Labels are shown for the whole series at once. This is skipped when the series is
        // already the selected one and the point has its label, so neighbouring taps do not
        // restart the fade.
        for (const std::shared_ptr<VistraPoint>& each : pointsOf(series)) {
            if (!each)
                continue;
            if (!each->label())
                each->setLabel(createLabel());
            updateLabelText(*each);
            each->label()->setVisible(true, 0.25f);
        }
    }

    // A repeated tap forgets the series as well. The third tap on the same point then sees a
    // changed series and shows the labels again.
    if (series != m_prevSelectedSeries)
        m_prevSelectedSeries = series;
    else if (again)
        m_prevSelectedSeries = nullptr;

    if (again) {
        m_prevSelectedPoint = nullptr;
        restoreZoom();
        return;
    }
    m_prevSelectedPoint = point;
    point->setHighlightShift(0.2f);
    point->setHighlightColor(kRed);
    highlight(*point, 7, 0.5f, 0);

    if (type == kTypePie || type == kTypeDoughnut) {
        // The zoom is stored only on the first slice. From 1.0 the chart goes to 0.85; picking
        // another slice keeps 0.85, where a second pass would store 0.85 as the zoom to return to
        // and shrink to 0.7225.
        if (!m_isZoomed) {
            m_prevZoom = m_chart->zoom();
            const float zoom = m_prevZoom * 0.85f;
            // The lower limit is brought down first when it lies above the target zoom.
            if (m_chart->minZoom() > zoom)
                m_chart->setMinZoom(zoom);
            m_chart->zoomTo(zoom, 0.25f, 0);
            m_isZoomed = true;
        }
        return;
    }
    if (type == kTypeMap) {
        // The zoom to return to is the whole map.
        m_prevZoom = m_chart->minZoom();
        std::shared_ptr<VistraPointState> state = point->currentState();
        // The map's shape is carried as the marker of the point's state. A missing state or a
        // marker of another kind passes null to the zoom call.
        if (auto* map = dynamic_cast<VistraMapSeries*>(series.get()))
            map->zoomToShape(state ? std::dynamic_pointer_cast<VistraMapShape>(state->marker()) : nullptr, 0.5f, 0);
        m_isZoomed = true;
        return;
    }
    restoreZoom();
}

void ChartController::chartDelegatePointOfChartHoveredPhase(Vistra&, const std::shared_ptr<VistraPoint>& point,
                                                            uint64_t phase)
{
    // Phase 0 lights the point and phase 2 puts the light out; other phases are ignored.
    if (!point || (phase != 0 && phase != 2))
        return;
    if (m_seriesType == kTypeSankey) {
        if (phase == 0) {
            point->setHighlightShift(0.4f);
            highlight(*point, 6, 0.1f, 0);
        } else {
            highlight(*point, 0, 0.1f, 0);
        }
        return;
    }
    std::shared_ptr<VistraSeries> series = point->series();
    // The selected point and its whole series ignore hovering, so passing the pointer over them
    // does not replace the selection's highlight.
    if (point == m_prevSelectedPoint || series == m_prevSelectedSeries)
        return;
    if (phase == 2) {
        highlight(*point, 0, 0.25f, 0);
        return;
    }
    std::optional<vistra::Color> color;
    if (m_seriesType == kTypeCandlestick || m_seriesType == kTypeOHLC) {
        std::shared_ptr<VistraPointState> state = point->currentState();
        // Green needs a close above the open. An equal pair, or a point without a state, is red.
        color = state && state->close() > state->open() ? kGreen : kRed;
    } else {
        color = hoverColorOf(m_brushes, series ? series->tag() : 0);
    }
    point->setHighlightColor(color);
    highlight(*point, 5, 0.25f, 0);
}

void ChartController::chartDelegateTimeIndexOfChartChangedTo(Vistra&, double index)
{
    // The index runs through fractions while the chart moves in time. Going from 2.1 to 2.9
    // changes nothing, and reaching 3.0 rewrites the open tooltip from the point's then current
    // state.
    const int64_t truncated = int64_t(std::trunc(index));
    if (truncated == m_prevTimeIndex)
        return;
    m_prevTimeIndex = truncated;
    if (m_prevSelectedPoint)
        updateTooltipText(*m_prevSelectedPoint);
}

void ChartController::chartDelegateChartObjectDidEndAnimating(Vistra&, const AnimatedObject&, uint64_t)
{
    // The first animation to end after m_needUnlockUI was set unlocks the interface; later ones
    // find the flag cleared and do nothing.
    if (!m_needUnlockUI)
        return;
    lockUI(false);
    m_needUnlockUI = false;
}

void ChartController::chartDelegateChartColorThemeChanged(Vistra&)
{
    if (m_delegate)
        m_delegate->changeColorTheme();
}

// Drops the selection at once, with zero durations where a tap would fade. The zoom is restored
// while m_isZoomed and m_prevZoom still hold the old values, and only then are both renewed.
void ChartController::resetPopup()
{
    if (m_prevSelectedPoint)
        highlight(*m_prevSelectedPoint, 4, 0, 0);
    m_prevSelectedPoint = nullptr;
    m_prevSelectedSeries = nullptr;
    if (m_isZoomed)
        m_chart->zoomTo(m_prevZoom, 0, 0);
    m_prevZoom = m_chart->zoom();
    m_isZoomed = false;
    // The tree and tree-map node labels stay.
    if (m_seriesType == kTypeTree || m_seriesType == kTypeTreeMap)
        return;
    for (const std::shared_ptr<VistraSeries>& series : m_chart->series())
        for (const std::shared_ptr<VistraPoint>& point : pointsOf(series)) {
            if (!point)
                continue;
            // Popups are hidden and then detached. The next selection finds none and builds new
            // ones, which take the colour scheme in force at that time.
            if (point->tooltip()) {
                point->tooltip()->setVisible(false);
                point->setTooltip(nullptr);
            }
            if (point->label()) {
                point->label()->setVisible(false);
                point->setLabel(nullptr);
            }
        }
}

// ------------------------------------------------------------------ texts

std::shared_ptr<VistraTooltip> ChartController::createTooltip() const
{
    std::shared_ptr<VistraTooltip> tooltip = VistraTooltip::create();
    tooltip->setVisible(false);
    // Schemes 0 to 3 are styled here, with 1 and 3 dark. Another number returns the hidden tooltip
    // with its default look.
    if (m_colorScheme < 0 || m_colorScheme > 3)
        return tooltip;
    const bool dark = m_colorScheme == 1 || m_colorScheme == 3;
    std::shared_ptr<VistraBrush> background =
        VistraSolidColorBrush::create(dark ? vistra::Color::gray(44.0f / 255) : vistra::Color::gray(1));
    background->setOpacity(0.9f);
    tooltip->setBackground(background);
    tooltip->setPadding(VistraMarginMake(10, 10, 10, 10));
    tooltip->setBorderColor(vistra::Color::gray((dark ? 80.0f : 130.0f) / 255));
    tooltip->setBorderThickness(1);
    // Only the dark schemes set a text colour; the light ones keep the tooltip's default.
    if (dark)
        tooltip->setTextColor(vistra::Color::gray(1));
    return tooltip;
}

std::shared_ptr<VistraTooltip> ChartController::createLabel() const
{
    std::shared_ptr<VistraTooltip> label = VistraTooltip::create();
    label->setVisible(false);
    if (m_colorScheme < 0 || m_colorScheme > 3)
        return label;
    // Labels follow the same dark and light split as tooltips, but are more transparent, have half
    // the padding and set their text colour in both cases.
    const bool dark = m_colorScheme == 1 || m_colorScheme == 3;
    std::shared_ptr<VistraBrush> background =
        VistraSolidColorBrush::create(dark ? vistra::Color::gray(44.0f / 255) : vistra::Color::gray(1));
    background->setOpacity(0.7f);
    label->setBackground(background);
    label->setPadding(VistraMarginMake(5, 5, 5, 5));
    label->setTextColor(vistra::Color::gray(dark ? 1 : 0));
    return label;
}

void ChartController::updateTooltipText(VistraPoint& point)
{
    std::shared_ptr<VistraTooltip> tooltip = point.tooltip();
    std::shared_ptr<VistraPointState> state = point.currentState();
    // Both the tooltip and a current state are needed, so a call for a point that lacks either
    // changes nothing.
    if (!tooltip || !state)
        return;
    std::shared_ptr<VistraSeries> series = point.series();
    const std::string name = nameOfSeries(series.get());
    // Numbers pass through processDoubleValue on their way into the text, so tiny values show as
    // zero in each format below.
    auto value = [](double v) { return FormatArgument(processDoubleValue(v)); };
    const int64_t type = m_seriesType;
    // Stays empty for types without a branch, and for a map point whose marker is not a shape; the
    // tooltip then keeps the text it had.
    std::optional<std::string> text;
    if (isTableValueType(type))
        text = formatLocalized("%@\nYear = %@\nValue = %.2f", {name, yearAt(state->intX()), value(state->doubleY())});
    else if (type == kTypeBar)
        text = formatLocalized("%@\nValue = %.2f\nYear = %@", {name, value(state->doubleX()), yearAt(state->intY())});
    else if (type == kTypePie || type == kTypeDoughnut)
        text = formatLocalized("%@\nYear = %@\nValue = %.2f", {name, yearAt(state->circle()), value(state->value())});
    else if ((type == kTypeBubble || type == kTypeScatter) && !m_chart->drawIn3D())
        text = formatLocalized("%@\nX = %.2f\nY = %.2f", {name, value(state->doubleX()), value(state->doubleY())});
    else if (type == kTypeBubble || type == kTypeScatter || type == kTypeSurface)
        text = formatLocalized("%@\nX = %.2f\nY = %.2f\nZ = %.2f",
                               {name, value(state->doubleX()), value(state->doubleY()), value(state->doubleZ())});
    else if (type == kTypeCandlestick || type == kTypeOHLC)
        text = formatLocalized(
            "%@\nOpen = %.2f\nClose = %.2f\nLow = %.2f\nHigh = %.2f",
            {name, value(state->open()), value(state->close()), value(state->low()), value(state->high())});
    else if (type == kTypeBand)
        text = formatLocalized("%@\nLow = %.2f\nHigh = %.2f", {name, value(state->low()), value(state->high())});
    else if (type == kTypeSequence)
        text = formatLocalized("%@\nOpen = %.2f\nClose = %.2f", {name, value(state->open()), value(state->close())});
    else if (type == kTypeFunnel)
        text = formatLocalized("%@\nValue = %.2f", {name, value(state->doubleY())});
    else if (type == kTypeMap) {
        // The country's name alone, as the map has it, not translated.
        if (auto shape = std::dynamic_pointer_cast<VistraMapShape>(state->marker()))
            text = shape->name().value_or(std::string());
    }
    if (text)
        tooltip->setText(*text);
}

void ChartController::updateLabelText(VistraPoint& point)
{
    std::shared_ptr<VistraTooltip> label = point.label();
    std::shared_ptr<VistraPointState> state = point.currentState();
    if (!label || !state)
        return;
    const int64_t type = m_seriesType;
    // The value is read from y for the table types and from x for bars, matching how the points
    // were built. Bubbles and scatter points show the series name, and other types leave the
    // label's text untouched.
    if (isTableValueType(type))
        label->setText(formatLocalized("%.2f", {processDoubleValue(state->doubleY())}));
    else if (type == kTypeBar)
        label->setText(formatLocalized("%.2f", {processDoubleValue(state->doubleX())}));
    else if (type == kTypeBubble || type == kTypeScatter)
        label->setText(formatLocalized("%@", {nameOfSeries(point.series().get())}));
}

// ------------------------------------------------------------------ animations

void ChartController::rebuildSeries()
{
    // The interface is locked only while the series are rebuilt and the transition is started; it
    // is released without waiting for the half second to pass.
    lockUI(true);
    m_chart->rebuildSeries();
    m_chart->stopTransition();
    m_chart->playTransition(0.5f, false);
    lockUI(false);
}

void ChartController::playAnim()
{
    if (isStreamingType(m_seriesType))
        return;
    if (m_seriesType == kTypePieRotation) {
        pieAnimationWithStep(0);
        return;
    }
    // A second request during a running transition is dropped, so transitions do not pile up.
    if (m_chart->isTransitionPlaying())
        return;
    // Passing no point takes the clearing path of the selection: popups fade, the highlight ends
    // and any zoom is undone before the points move.
    chartDelegatePointOfChartSelected(*m_chart, nullptr);
    m_chart->stopTransition();
    m_chart->playTransition(0.5f, true);
    m_chart->playTransition(0.5f, false);
}

// Runs the pie rotation as a chain of four steps, each scheduling the next through
// performAfterDelay: open the hole, turn and light the slices, close the hole, release the
// interface. With 12 years the waits are 0.5, 5 and 0.5 seconds, so the last step comes after
// about 6 seconds. Changing a duration inside a step means changing the wait that follows it.
void ChartController::pieAnimationWithStep(int64_t step)
{
    std::weak_ptr<ChartController> weak = weak_from_this();
    // The pending call holds only a weak pointer, so the chain ends quietly if the controller is
    // gone by then.
    auto schedule = [this, weak](double seconds, int64_t next) {
        if (!m_services.performAfterDelay)
            return;
        m_services.performAfterDelay(seconds, [weak, next]() {
            if (std::shared_ptr<ChartController> self = weak.lock())
                self->pieAnimationWithStep(next);
        });
    };
    // A float keeps the divisions below from dropping fractions: 10 years turn for 3.33 seconds,
    // not 3.
    const float years = float(m_yearsCount);
    switch (step) {
    case 0: {
        lockUI(true);
        // With bit 8 set on entry, the exclusive or clears it for the length of the animation, and
        // the last step sets it again.
        m_chart->setUserInteractionMode(m_chart->userInteractionMode() ^ 8u);
        std::shared_ptr<VistraPieSeriesSettings> settings = VistraPieSeriesSettings::create();
        settings->setHoleRatio(0.3f);
        m_chart->addSeriesSettings(settings);
        m_chart->rebuildSeries();
        m_chart->stopTransition();
        m_chart->playTransition(0.5f, false);
        schedule(0.5, 1);
        break;
    }
    case 1: {
        // The turn grows with the number of years: for 12 it adds 16.752 and takes off 3, so the
        // chart ends 13.752 beyond its present angle.
        const float angle = m_chart->yAngle() + 2 * (0.698f * years) - std::floor(0.25f * years);
        std::shared_ptr<VistraBezierInterpolator> interpolator = VistraBezierInterpolator::create(angle);
        m_chart->rotateAroundYToAngle(angle, years / 3, 0, interpolator.get());
        for (const std::shared_ptr<VistraSeries>& series : m_chart->series())
            for (const std::shared_ptr<VistraPoint>& point : pointsOf(series)) {
                if (!point)
                    continue;
                std::shared_ptr<VistraPointState> state = point->currentState();
                point->setHighlightShift(0.3f);
                // Slices light up in year order, a third of a second apart: circle 0 at once,
                // circle 3 after one second. This keeps pace with the rotation, which spends a
                // third of a second on each year.
                highlight(*point, 2, 0.5f, float(state ? state->circle() : 0) * 0.5f / 1.5f);
                highlight(*point, 0, 0.5f, 0.25f);
            }
        // The wait is the rotation's own length plus one second, so 12 years give 4 + 1 = 5.
        schedule(double(years) * 0.5 / 1.5 + 1, 2);
        break;
    }
    case 2: {
        std::shared_ptr<VistraPieSeriesSettings> settings = VistraPieSeriesSettings::create();
        settings->setHoleRatio(0);
        m_chart->addSeriesSettings(settings);
        rebuildSeries();
        schedule(0.5, 3);
        break;
    }
    case 3:
        lockUI(false);
        m_chart->setUserInteractionMode(m_chart->userInteractionMode() | 8u);
        break;
    default:
        break;
    }
}

// Resets the chart's transformations when a change makes the old view unfit, and tells the caller
// whether it did. A new series count matters only in 3D, a changed z axis length matters in both
// modes, and the funnel resets both on entering and on leaving.
bool ChartController::resetTransformationsIfNeeded()
{
    const bool shorter = zAxisShouldBeShorter(m_seriesType, m_valueAxisType);
    const bool reset = (m_seriesCount != m_prevSeriesCount && m_chart->drawIn3D())
        || shorter != m_prevZAxisShouldBeShorter || m_seriesType == kTypeFunnel || m_prevSeriesType == kTypeFunnel;
    if (reset)
        m_chart->resetTransformations(0.5f);
    // The remembered values are renewed even when nothing was reset, so the next call compares
    // with this one. m_prevSeriesType is only read here.
    m_prevSeriesCount = m_seriesCount;
    m_prevZAxisShouldBeShorter = shorter;
    return reset;
}

void ChartController::setHoverEnabledIfNeed()
{
    const int64_t type = m_seriesType;
    // A number outside the known types leaves the hover setting as it was.
    if (type < 0 || type > kTypeLastStreaming)
        return;
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 15:
        // For the line types hovering follows the markers: with markers hidden it is switched off.
        m_chart->setHoverEnabled(m_showMarkers);
        break;
    case 0:
    case 1:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 14:
    case 16:
    case 20:
    case 21:
    case 22:
        m_chart->setHoverEnabled(true);
        break;
    default:
        // Reached by types 10, 13, 17, 18, 19, 23 and 24 to 28, which do not react to the pointer.
        m_chart->setHoverEnabled(false);
        break;
    }
}

} // namespace demo
