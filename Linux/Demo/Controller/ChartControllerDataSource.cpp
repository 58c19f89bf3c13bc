/*
 * Answers the chart's requests for points, names, axis ranges, tick titles and labels, with the
 * demo type in m_seriesType choosing the answer. For points, the series tag and the year count go
 * to a table function that returns plain numbers; these are wrapped in point states, and the
 * states in points tied to the series that asked. Axis requests first reduce the axis to its kind,
 * then look up the type and kind together. An empty optional means the controller has no answer of
 * its own. The same type number drives points and axes, so a new type needs entries on both sides.
 */
#include "ChartController.h"
#include "ChartControllerParts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DemoAxisAnswers.h"
#include "DemoFormulas.h"
#include "DemoTables.h"
#include "NMainThreadDispatcher.h"
#include "NObject.h"
#include "NSelector.h"
#include "VistraAreaSeries.h"
#include "VistraBrush.h"
#include "VistraBrushScale.h"
#include "VistraBubbleSeries.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraDataSmoother.h"
#include "VistraLegend.h"
#include "VistraLineSeries.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraMarker.h"
#include "VistraOHLCSeries.h"
#include "VistraPieSeries.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraPolarSystem.h"
#include "VistraSankeySeries.h"
#include "VistraSequenceSeries.h"
#include "VistraSizeAxis.h"
#include "VistraSurfaceSeries.h"
#include "VistraTimeAxis.h"
#include "VistraTooltip.h"
#include "VistraTreeSeries.h"
#include "VistraValueAxis.h"

using namespace vistra;

namespace demo {

// ------------------------------------------------------------------ data sources

std::optional<VistraPointList> ChartController::seriesDataSourcePointsForSeries(VistraSeries& series)
{
    // Each point is created with its owning series, so the series must already be held by a shared
    // pointer; shared_from_this throws otherwise.
    std::shared_ptr<VistraSeries> owner = series.shared_from_this();
    const int64_t tag = series.tag();
    const bool in3D = m_chart->drawIn3D();
    VistraPointList points;
    // One point of one state aligned to x and z for each of the states.
    auto addAlignedToXZ = [&](const std::vector<PointXYZ>& states) {
        // x and z are cut to whole indices while y keeps its fraction, so a state of (3, 41.5, 1)
        // becomes column 3, row 1, value 41.5.
        for (const PointXYZ& state : states)
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToXZ(int64_t(state.x), state.y, int64_t(state.z)), owner));
    };
    switch (m_seriesType) {
    case 0:
        addAlignedToXZ(columnStates(tag, m_yearsCount, in3D));
        break;
    case 1:
        // Bars lie on their side: the value stays in x and the year index goes to y. The tooltip
        // and label texts read bar points the same way round, so both must change together.
        for (const PointXYZ& state : barStates(tag, m_yearsCount, in3D))
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToYZ(state.x, int64_t(state.y), int64_t(state.z)), owner));
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 15:
        addAlignedToXZ(lineStates(tag, m_yearsCount, in3D, m_valueAxisType));
        break;
    case 8: {
        // One point moving through the years, each year's bubble sized
        // and coloured by its marker.
        VistraPoint::States states;
        // All the states are gathered first and handed to a single point, so a series yields one
        // bubble with many states rather than one bubble per year.
        for (const BubbleState& state : bubbleStates(tag, m_yearsCount)) {
            std::shared_ptr<VistraPointState> made =
                VistraPointState::withXYZ(state.position.x, state.position.y, state.position.z);
            made->setMarker(bubbleMarker(brushAt(m_brushes, state.brushIndex), state.size, in3D, m_showBorder));
            states.push_back(made);
        }
        points.push_back(VistraPoint::create(std::optional<VistraPoint::States>(states), owner));
        break;
    }
    case 9:
        // Eleven points per series on a closed curve; in 2D a series keeps
        // one colour, in 3D the colours turn with the years.
        if (m_seriesCount > 0)
            for (const std::vector<PointXYZ>& track : scatterPoints(tag, m_yearsCount, m_seriesCount)) {
                VistraPoint::States states;
                // A track becomes one point and its entries become that point's states. In 3D the
                // brush index is the tag plus the entry's place, so entry 3 of series 2 asks for
                // brush 5; in 2D each entry asks for brush 2.
                for (size_t i = 0; i < track.size(); ++i) {
                    std::shared_ptr<VistraPointState> made =
                        VistraPointState::withXYZ(track[i].x, track[i].y, track[i].z);
                    made->setMarker(
                        bubbleMarker(brushAt(m_brushes, in3D ? tag + int64_t(i) : tag), 1, in3D, m_showBorder));
                    states.push_back(made);
                }
                points.push_back(VistraPoint::create(std::optional<VistraPoint::States>(states), owner));
            }
        break;
    case 18:
    case 19: {
        // The key list is fetched once, before the loop, and the leaves refer to it by index.
        std::vector<const char*> names = treeNameKeys();
        for (const TreeLeaf& leaf : treeLeaves(tag)) {
            std::shared_ptr<VistraPointState> state = VistraPointState::withValue(leaf.value);
            // Types 18 and 19 share the same leaves; only 19 gives its states a rim marker.
            if (m_seriesType == 19)
                state->setMarker(treeMapRim(tag, m_showBorder));
            std::shared_ptr<VistraPoint> point = VistraPoint::create(state, owner);
            // A leaf whose name index lies past the key list gets a label with empty text. These
            // labels belong to the node itself, which is why resetPopup leaves them alone for both
            // types.
            point->setLabel(treeLabel(leaf.name < names.size() ? localized(names[leaf.name]) : std::string()));
            points.push_back(point);
        }
        break;
    }
    case 10:
        // The grid depends on the chosen function alone and not on the tag, so each grid state
        // becomes a point of its own with its own fill and border colour.
        for (const SurfaceState& state : surfaceStates(m_functionType)) {
            std::shared_ptr<VistraPointState> made =
                VistraPointState::withXYZ(state.position.x, state.position.y, state.position.z);
            made->setBrush(solidBrush(state.color));
            made->setBorderBrush(solidBrush(state.border));
            points.push_back(VistraPoint::create(made, owner));
        }
        break;
    case 11:
    case 12:
        // The state takes its prices in the order low, open, close, high. The tooltip lists them
        // in another order, so take care not to copy one order to the other.
        for (const CandleState& state : candleStates(tag, m_yearsCount, in3D))
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToXZ(int64_t(state.x), int64_t(state.z), state.low,
                                                                  state.open, state.close, state.high),
                                    owner));
        break;
    case 13:
        for (const BandState& state : bandStates(tag, m_yearsCount))
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToX(int64_t(state.x), state.low, state.high), owner));
        break;
    case 21: {
        std::vector<std::vector<double>> values = sankeyLinkValues();
        // The tag picks a row of link values. A negative tag or one past the last row leaves the
        // series with no points; the sign is tested before the cast to an unsigned index.
        if (tag >= 0 && size_t(tag) < values.size())
            for (double value : values[size_t(tag)])
                points.push_back(VistraPoint::create(VistraPointState::withValue(value), owner));
        break;
    }
    case 14:
        // Here the row index is whole and lies on y, while open and close give the two ends of the
        // span.
        for (const SequenceState& state : sequenceStates(tag, m_yearsCount))
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToY(int64_t(state.y), state.open, state.close), owner));
        break;
    case 23:
        addAlignedToXZ(multichartStates(tag, m_yearsCount));
        break;
    case 16: {
        // A funnel series holds a single point, so the stages of the funnel come from the number
        // of series.
        PointXYZ state = funnelState(tag);
        points.push_back(VistraPoint::create(VistraPointState::withXYZ(state.x, state.y, state.z), owner));
        break;
    }
    case 17:
        // The heat map ignores the tag: a series that asks receives the whole grid.
        for (const HeatState& state : heatmapStates())
            points.push_back(VistraPoint::create(VistraPointState::withXYValue(state.x, state.y, state.value), owner));
        break;
    case 6:
    case 7:
    case 22:
        // The circle number is the year index, which the tooltip turns back into a year. Type 22
        // uses the same points and differs in its animation.
        for (const CircleValue& state : pieStates(tag, m_yearsCount))
            points.push_back(VistraPoint::create(VistraPointState::withCircle(state.circle, state.value), owner));
        break;
    case 20:
        addMapPoints(points, owner);
        break;
    default:
        // The streaming types start at zero; the spectrum moves them.
        if (isStreamingType(m_seriesType))
            points = streamingPoints(owner);
        break;
    }
    // A type that matches no case returns an empty list, not an empty optional.
    return points;
}

std::optional<std::string> ChartController::seriesDataSourceNameForSeries(VistraSeries& series)
{
    // The surface is named by its formula.
    if (m_seriesType == 10) {
        // A function without a name gives no answer instead of falling back to the numbered name.
        if (const char* name = surfaceFunctionName(m_functionType))
            return localized(name);
        return std::nullopt;
    }
    // Tags count from zero and names from one, so tag 0 reads as Series 1 before translation.
    return formatLocalized("Series %d", {series.tag() + 1});
}

int64_t ChartController::axisKind(VistraValueAxis& axis) const { return int64_t(axis.kind()); }

std::optional<std::string> ChartController::valueAxisDataSourceNameForAxis(VistraValueAxis& axis)
{
    // A null key means this kind of axis has no title for the current type.
    if (const char* key = valueAxisNameKey(m_seriesType, axisKind(axis)))
        return localized(key);
    return std::nullopt;
}

std::optional<double> ChartController::valueAxisDataSourceMinForValueAxis(VistraValueAxis& axis)
{
    return valueAxisMin(m_seriesType, axisKind(axis));
}

std::optional<double> ChartController::valueAxisDataSourceMaxForValueAxis(VistraValueAxis& axis)
{
    // The spectrum's count and step are passed for the upper end, and the axis step below takes
    // the same spectrumStep(), so the range and its divisions follow one source.
    return valueAxisMax(m_seriesType, axisKind(axis), m_spectrumCount, spectrumStep());
}

std::optional<double> ChartController::valueAxisDataSourceStepForValueAxis(VistraValueAxis& axis)
{
    return valueAxisStep(m_seriesType, axisKind(axis), spectrumStep());
}

std::optional<double> ChartController::valueAxisDataSourceLengthForValueAxis(VistraValueAxis& axis)
{
    // Stacked lines share one row of depth: a shallow z axis keeps the
    // slab from filling a cube.
    if (std::optional<float> length = valueAxisLength(m_seriesType, axisKind(axis), m_valueAxisType))
        return double(*length);
    return std::nullopt;
}

std::optional<std::vector<std::string>> ChartController::valueAxisDataSourceTicksForValueAxis(VistraValueAxis& axis)
{
    // The lookup returns a category, not texts. Years and series names are built by the controller
    // at run time; the remaining categories are lists of keys that are translated one by one
    // below.
    TickTitles titles = valueAxisTicks(m_seriesType, axisKind(axis), m_valueAxisType);
    switch (titles) {
    case TickTitles::None:
        return std::nullopt;
    case TickTitles::Years:
        return arrayOfYears();
    case TickTitles::SeriesNames:
        return arrayOfSeriesNames();
    default:
        break;
    }
    std::vector<std::string> texts;
    for (const char* key : tickTitleKeys(titles))
        texts.push_back(localized(key));
    return texts;
}

std::optional<std::string> ChartController::valueAxisDataSourceDoubleToStringForValueAxis(double value,
                                                                                          VistraValueAxis& axis)
{
    // The flag is true only for the x axis of a streaming type. The text is copied into a
    // std::string because the smart pointer gives up its hold on the label when the method
    // returns.
    NSmartPtr<NString> label = axisLabel(value, isStreamingType(m_seriesType) && axisKind(axis) == AxisKindX);
    return label ? std::optional<std::string>(label->UTF8String()) : std::nullopt;
}

float ChartController::sizeAxisDataSourceMinSizeForSizeAxis(VistraSizeAxis&) { return sizeAxisMin(m_seriesType); }

float ChartController::sizeAxisDataSourceMaxSizeForSizeAxis(VistraSizeAxis&) { return sizeAxisMax(m_seriesType); }

std::optional<std::vector<std::string>> ChartController::timeAxisDataSourceTimestampsForAxis(VistraTimeAxis&)
{
    // Types that do not take years get no timestamps from here.
    if (timeAxisTakesYears(m_seriesType))
        return arrayOfYears();
    return std::nullopt;
}

} // namespace demo
