// Every public setter of a number, a point, a size or a margin that has a
// getter keeps its last valid value when it is handed a number that is not
// finite (and, where only a number above 0 means anything, 0 or below):
// the getter answers what it answered before. The table below names each
// setter once; the public headers are read to find every such setter, so
// that one added later without a row fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Vistra.h"
#include "VistraAutoScrollLabel.h"
#include "VistraAxisCoords.h"
#include "VistraAxisGrid.h"
#include "VistraBrush.h"
#include "VistraBrushScale.h"
#include "VistraBubbleSeries.h"
#include "VistraCallout.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraCrosshair.h"
#include "VistraLegend.h"
#include "VistraLineDash.h"
#include "VistraLineSeries.h"
#include "VistraMarker.h"
#include "VistraPieSeries.h"
#include "VistraPlane.h"
#include "VistraPoint.h"
#include "VistraPointAnalyzer.h"
#include "VistraPointState.h"
#include "VistraPolarSystem.h"
#include "VistraRange.h"
#include "VistraSankeySeries.h"
#include "VistraScaleLegend.h"
#include "VistraStaticLine.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"
#include "VistraTooltip.h"
#include "VistraTreeSeries.h"
#include "VistraValueAxis.h"
#include "VistraValueAxisMark.h"

namespace settingnumberstests {

using namespace vistra;

// A NaN that slipped into a setting would show in the comparisons below, because NaN is not equal
// to any number, itself included.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A chart on the recording back end; its render-tree settings reach their
// getters after a flush.
struct Ground {
    // The initializer reads recording.grafon, so recording has to be constructed by then. Members
    // are built in the order they are declared, not in the order of this list.
    Ground() : chart(ChartAccess::createWithGrafon(recording.grafon)) {}
    void flush() { chart->flushChanges(); }
    // Must stay above chart: it is built first, because the chart needs its grafon, and destroyed
    // last, after this struct has let go of the chart.
    vistratest::RecordingChart recording;
    std::shared_ptr<Vistra> chart;
};

// The abstract bases, as an application may derive from them.
struct PlainPlaced : VistraPlaced {};
// Adds nothing of its own, so pointers such as &PlainCoordSystem::margin reach the members
// inherited from the base, and the row is filed under VistraCoordSystem.
struct PlainCoordSystem : VistraCoordSystem {};

// One line of the table: the name is matched against the headers by one test, and the check is run
// by the other. Keeping both in one object means that a setter cannot be listed without also being
// exercised.
struct Row {
    std::string setter; // "Class::setName", the class that declares it
    // Runs on the ground it is handed and reports through the test framework's macros, so it
    // returns nothing. The ASSERT macros inside need a void function, and they end only this
    // check, not the loop over the rows.
    std::function<void(Ground&)> check;
};

// Tells the check which numbers a setter must turn down. Both kinds refuse NaN and the two
// infinities; the second adds 0, -0 and -1.
enum class Refuses {
    NotFinite,
    NotPositive // not finite, 0 or below
};

// A number: a valid value is taken, then each refused one leaves it.
template <class Make, class Get, class Set>
Row number(std::string setter, Make make, Get get, Set set, double valid, Refuses refuses = Refuses::NotFinite)
{
    // Everything is captured by copy because the row outlives the call that made it: a reference
    // to setter, make, get or set would dangle by the time the check runs.
    return Row{setter, [=](Ground& ground) {
                   // The object is made once and held for the whole check, so that the refused
                   // values meet the same object that took the valid one.
                   auto object = make(ground);
                   // A maker that answers null ends this row here, before the pointer is
                   // dereferenced.
                   ASSERT_TRUE(object);
                   // std::invoke calls the member pointer on the object, also when the member
                   // belongs to a base class of it. The double converts to the setter's own
                   // parameter type, and NaN and the infinities survive the conversion to float.
                   std::invoke(set, *object, valid);
                   // Some settings reach their getter only after a flush. Without it the getter
                   // could still answer the old value, and a refused number could pass unseen.
                   ground.flush();
                   // What the getter really answers is kept, not the number passed in: a setting
                   // stored with less precision may come back slightly off, and the refusals below
                   // are compared exactly with this value.
                   const double before = double(std::invoke(get, *object));
                   // The tolerance is relative, so 0.6 may be off by 0.00006 and 120 by 0.012. A
                   // valid value of 0 would leave no tolerance at all. This step also shows that
                   // the setter works; one that ignored everything would otherwise pass the
                   // refusals.
                   EXPECT_NEAR(before, valid, 1e-4 * std::fabs(valid)) << "the valid value was not taken";
                   std::vector<double> refused = {kNaN, kInf, -kInf};
                   // The added values sit on and below the limit. -0.0 compares equal to 0.0 but
                   // carries a sign, so it is tried on its own.
                   if (refuses == Refuses::NotPositive)
                       refused.insert(refused.end(), {0.0, -0.0, -1.0});
                   // The values are tried one after another on the same object, and the answer is
                   // compared each time with the first reading, so a value that slips through is
                   // named by the message.
                   for (double bad : refused) {
                       std::invoke(set, *object, bad);
                       ground.flush();
                       // With a setter given 1.5, the getter must still answer 1.5 after NaN,
                       // after infinity and after minus infinity. The comparison is exact, since a
                       // refused number may not move the setting even slightly.
                       EXPECT_EQ(double(std::invoke(get, *object)), before) << "after " << bad;
                   }
               }};
}

// The overloads of partsOf take a value apart into a plain list, and fromParts puts it together
// again. That lets one check serve points, sizes and margins, which differ only in how many parts
// they have.
std::vector<double> partsOf(Point2D p) { return {p.x, p.y}; }
std::vector<double> partsOf(Size2D s) { return {s.width, s.height}; }
// The order left, right, bottom, top is the order in which fromParts hands the parts to
// VistraMarginMake. Change the two together, or the expected values land on the wrong sides.
std::vector<double> partsOf(const VistraMargin& m) { return {m.left, m.right, m.bottom, m.top}; }
// The type appears only in the result, so callers have to name it, as in fromParts<Size2D>. There
// is no general body: a further kind of value needs its own specialization here and its own
// partsOf overload.
template <class T> T fromParts(const std::vector<double>& v);
// Indexes the list without a check, so it must hold at least two entries; the check below sizes
// its lists by partsOf of the same type.
template <> Point2D fromParts<Point2D>(const std::vector<double>& v) { return Point2D{v[0], v[1]}; }
template <> Size2D fromParts<Size2D>(const std::vector<double>& v) { return Size2D{v[0], v[1]}; }
template <> VistraMargin fromParts<VistraMargin>(const std::vector<double>& v)
{
    // The parts are narrowed to float. The small whole numbers used by the check survive that
    // exactly, so they can be compared with plain equality afterwards.
    return VistraMarginMake(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

// A value of parts (a point, a size, a margin): each part that is not a
// number keeps its last valid value, the others are taken.
template <class Value, class Make, class Get, class Set> Row parts(std::string setter, Make make, Get get, Set set)
{
    // Works in three steps on one object: a wholly valid value, a value with every other part
    // refused, and a value with nothing valid in it. Like number, it captures by copy, since the
    // row is run after this function has returned.
    return Row{setter, [=](Ground& ground) {
                   auto object = make(ground);
                   ASSERT_TRUE(object);
                   // A default value is taken apart only to learn its number of parts: 2 for a
                   // point or a size, 4 for a margin.
                   const size_t n = partsOf(Value{}).size();
                   std::vector<double> valid, next, mixed;
                   // For a margin this gives valid 3, 4, 5, 6 and next 11, 12, 13, 14, and mixed
                   // becomes NaN, 12, minus infinity, 14. For a point it gives 3, 4 and 11, 12,
                   // with NaN, 12 as the mix. All the numbers differ, so a part stored in the
                   // wrong place shows.
                   for (size_t i = 0; i < n; ++i) {
                       valid.push_back(double(i) + 3);
                       next.push_back(double(i) + 11);
                       // The even parts are refused, the odd ones taken.
                       mixed.push_back(i % 2 == 0 ? (i % 4 == 0 ? kNaN : -kInf) : next.back());
                   }
                   // Sets the baseline that the refused parts must fall back to; without it they
                   // could only be compared with defaults unknown to this check.
                   std::invoke(set, *object, fromParts<Value>(valid));
                   ground.flush();
                   EXPECT_EQ(partsOf(std::invoke(get, *object)), valid) << "the valid value was not taken";
                   // A setter that dropped the whole value because one part is bad fails here, and
                   // so does one that stored the bad part.
                   std::invoke(set, *object, fromParts<Value>(mixed));
                   ground.flush();
                   // Starts from the first value and replaces the odd parts with the new ones. A
                   // margin is expected to read 3, 12, 5, 14, and a point 3, 12.
                   std::vector<double> expected = valid;
                   for (size_t i = 1; i < n; i += 2)
                       expected[i] = next[i];
                   EXPECT_EQ(partsOf(std::invoke(get, *object)), expected);
                   // With every part infinite nothing may change, so the mixed result of the step
                   // before must still stand, not the first valid value.
                   std::invoke(set, *object, fromParts<Value>(std::vector<double>(n, kInf)));
                   ground.flush();
                   EXPECT_EQ(partsOf(std::invoke(get, *object)), expected);
               }};
}

// Makers of the objects that own the setters.
auto chartOf = [](Ground& g) { return g.chart; };
// The makers that use their argument answer parts of the ground's own chart. Each row gets a fresh
// ground, so these parts start with their defaults.
auto cartesian = [](Ground& g) { return g.chart->cartesianSystem(); };
auto polar = [](Ground& g) { return g.chart->polarSystem(); };
auto yAxis = [](Ground& g) { return g.chart->cartesianSystem()->yAxis(); };
auto majorTicks = [](Ground& g) { return g.chart->cartesianSystem()->yAxis()->majorTicks(); };
// The grid itself and, in the next maker, its major lines are separate objects, each with its own
// thickness and its own row in the table.
auto grid = [](Ground& g) { return g.chart->cartesianSystem()->yAlongX(); };
auto gridLines = [](Ground& g) { return g.chart->cartesianSystem()->yAlongX()->majorGridLines(); };
auto positionCoord = [](Ground& g) { return g.chart->cartesianSystem()->yAxis()->positionX(); };
auto planesCoord = [](Ground& g) { return g.chart->cartesianSystem()->planesIntersectionCoordX(); };
auto axesPlane = [](Ground& g) { return g.chart->cartesianSystem()->xyPlane(); };
auto legend = [](Ground& g) { return g.chart->legend(); };
auto caption = [](Ground& g) { return g.chart->caption(); };
auto timeAxis = [](Ground& g) { return g.chart->timeAxis(); };
// Makers that leave the ground unnamed build an object that belongs to no chart, so their rows
// check the setter on the object alone.
auto timeTooltip = [](Ground&) { return VistraTimeAxisTooltip::create(); };
auto tooltip = [](Ground&) { return VistraTooltip::create(); };
auto callout = [](Ground&) { return VistraCallout::create(); };
auto autoScrollLabel = [](Ground&) { return VistraAutoScrollLabel::create(); };
// Made through the plain derived struct, as an application would do it, so the rows cover the
// setters of the base without the help of a concrete class.
auto placed = [](Ground&) { return std::make_shared<PlainPlaced>(); };
auto coordSystem = [](Ground&) { return std::make_shared<PlainCoordSystem>(); };
auto solidBrush = [](Ground&) { return VistraSolidColorBrush::create(Color::rgb(1, 0, 0)); };
auto gradientBrush = [](Ground&) { return VistraLinearGradientBrush::create(); };
// The stop starts at 0.5 while its row sets 0.25, so a setter that did nothing would be noticed.
auto gradientStop = [](Ground&) { return VistraGradientStop::create(Color::rgb(0, 1, 0), 0.5f); };
// A scale over one brush and one value, since the row needs no more than an object whose sharpness
// can be set.
auto brushScale = [](Ground&) {
    std::vector<std::shared_ptr<VistraBrush>> brushes = {VistraSolidColorBrush::create(Color::rgb(1, 0, 0))};
    return VistraBrushScale::create(brushes, std::vector<double>{0});
};
auto scaleLegend = [](Ground&) { return VistraScaleLegend::create(); };
auto crosshair = [](Ground&) { return VistraCrosshair::crosshair(); };
// The crosshair is a temporary whose pointer is gone once this returns; the check holds on to the
// hair only.
auto hair = [](Ground&) { return VistraCrosshair::crosshair()->xHair(); };
auto lineDash = [](Ground&) { return VistraLineDash::create(); };
auto marker = [](Ground&) { return VistraMarker::create(); };
auto rim = [](Ground&) { return VistraRim::create(); };
auto plane = [](Ground&) { return VistraPlane::plane(); };
// The point gets a normal state and null as its second argument; only its highlight shift is
// looked at.
auto point = [](Ground&) { return VistraPoint::create(VistraPointState::alignedToX(0, 1), nullptr); };
auto peakDetector = [](Ground&) { return VistraPeakDetector::create(); };
// Built by hand from the chart and the range of the recording grafon, so wrapper and core range
// belong to the same ground.
auto range = [](Ground& g) { return std::make_shared<VistraRange>(g.chart, g.recording.grafon->range()); };
auto staticLine = [](Ground&) { return VistraStaticLine::create(); };
auto mark = [](Ground&) { return VistraValueAxisMark::mark(); };
auto columnSeries = [](Ground&) { return VistraColumnSeries::create(); };
auto lineSeries = [](Ground&) { return VistraLineSeries::create(); };
auto funnelSeries = [](Ground&) { return VistraFunnelSeries::create(); };
auto treeSeries = [](Ground&) { return VistraTreeSeries::create(); };
// A maker for each settings class, chosen by the template argument:
// settings<VistraPieSeriesSettings> asks the chart for the pie settings. Naming the type in the
// row spares a maker per class.
template <class T> auto settings = [](Ground& g) { return g.chart->seriesSettings<T>(); };

// Builds the whole table anew on each call; the rows share no state. A row names the class that
// declares the setter, even when the object is of a derived class: the VistraLabel rows go through
// a caption and VistraBrush::setOpacity through a solid brush. The name must match what
// settersInHeaders finds, letter for letter.
std::vector<Row> rows()
{
    // Shortens the rows whose setter also refuses 0 and below. Rows without it say nothing about 0
    // or negative numbers; they check only NaN and the infinities.
    const Refuses positive = Refuses::NotPositive;
    return {
        // The chart.
        number("Vistra::setZoom", chartOf, &Vistra::zoom, &Vistra::setZoom, 1.5, positive),
        number("Vistra::setMinZoom", chartOf, &Vistra::minZoom, &Vistra::setMinZoom, 0.5, positive),
        number("Vistra::setMaxZoom", chartOf, &Vistra::maxZoom, &Vistra::setMaxZoom, 20, positive),
        number("Vistra::setAutoScrollDuration", chartOf, &Vistra::autoScrollDuration, &Vistra::setAutoScrollDuration,
               2),
        number("Vistra::setInitialXAngle", chartOf, &Vistra::initialXAngle, &Vistra::setInitialXAngle, 0.25),
        number("Vistra::setInitialYAngle", chartOf, &Vistra::initialYAngle, &Vistra::setInitialYAngle, 0.5),
        number("Vistra::setInitialPolarAngle", chartOf, &Vistra::initialPolarAngle, &Vistra::setInitialPolarAngle,
               0.75),
        number("Vistra::setXAngle", chartOf, &Vistra::xAngle, &Vistra::setXAngle, 0.25),
        number("Vistra::setYAngle", chartOf, &Vistra::yAngle, &Vistra::setYAngle, 0.5),
        number("Vistra::setPolarAngle", chartOf, &Vistra::polarAngle, &Vistra::setPolarAngle, 0.75),
        number("Vistra::setPermanentRotationXSpeed", chartOf, &Vistra::permanentRotationXSpeed,
               &Vistra::setPermanentRotationXSpeed, 2),
        number("Vistra::setPermanentRotationYSpeed", chartOf, &Vistra::permanentRotationYSpeed,
               &Vistra::setPermanentRotationYSpeed, 3),
        parts<VistraMargin>("Vistra::setMargin", chartOf, &Vistra::margin, &Vistra::setMargin),
        parts<Point2D>("Vistra::setPivot", chartOf, &Vistra::pivot, &Vistra::setPivot),
        // Systems, axes, ticks, grids, planes.
        number("VistraCartesianSystem::setBorderThickness", cartesian, &VistraCartesianSystem::borderThickness,
               &VistraCartesianSystem::setBorderThickness, 2),
        parts<VistraMargin>("VistraCartesianSystem::setMargin", cartesian, &VistraCartesianSystem::margin,
                            &VistraCartesianSystem::setMargin),
        number("VistraPolarSystem::setBorderThickness", polar, &VistraPolarSystem::borderThickness,
               &VistraPolarSystem::setBorderThickness, 2),
        parts<VistraMargin>("VistraPolarSystem::setMargin", polar, &VistraPolarSystem::margin,
                            &VistraPolarSystem::setMargin),
        parts<VistraMargin>("VistraCoordSystem::setMargin", coordSystem, &PlainCoordSystem::margin,
                            &PlainCoordSystem::setMargin),
        number("VistraValueAxis::setMinTickSpacing", yAxis, &VistraValueAxis::minTickSpacing,
               &VistraValueAxis::setMinTickSpacing, 30),
        number("VistraValueAxis::setMaxLabelLength", yAxis, &VistraValueAxis::maxLabelLength,
               &VistraValueAxis::setMaxLabelLength, 80),
        number("VistraValueAxis::setThickness", yAxis, &VistraValueAxis::thickness, &VistraValueAxis::setThickness, 2),
        number("VistraValueAxis::setLabelsAngle", yAxis, &VistraValueAxis::labelsAngle,
               &VistraValueAxis::setLabelsAngle, 0.5),
        number("VistraValueAxis::setLogarithmBase", yAxis, &VistraValueAxis::logarithmBase,
               &VistraValueAxis::setLogarithmBase, 2),
        number("VistraValueAxis::setAutoZoomByTimeAxisFirstDuration", yAxis,
               &VistraValueAxis::autoZoomByTimeAxisFirstDuration, &VistraValueAxis::setAutoZoomByTimeAxisFirstDuration,
               5),
        number("VistraAxisTick::setLength", majorTicks, &VistraAxisTick::length, &VistraAxisTick::setLength, 7),
        number("VistraAxisTick::setThickness", majorTicks, &VistraAxisTick::thickness, &VistraAxisTick::setThickness,
               2),
        number("VistraAxisGridLines::setThickness", gridLines, &VistraAxisGridLines::thickness,
               &VistraAxisGridLines::setThickness, 2),
        number("VistraAxisGrid::setThickness", grid, &VistraAxisGrid::thickness, &VistraAxisGrid::setThickness, 2),
        number("VistraAxisPositionCoord::setValue", positionCoord, &VistraAxisPositionCoord::value,
               &VistraAxisPositionCoord::setValue, 4),
        number("VistraCartesianPlanesIntersectionCoord::setValue", planesCoord,
               &VistraCartesianPlanesIntersectionCoord::value, &VistraCartesianPlanesIntersectionCoord::setValue, 4),
        number("VistraAxesPlane::setWidth", axesPlane, &VistraAxesPlane::width, &VistraAxesPlane::setWidth, 3),
        number("VistraPlane::setA", plane, &VistraPlane::a, &VistraPlane::setA, 1),
        number("VistraPlane::setB", plane, &VistraPlane::b, &VistraPlane::setB, 2),
        number("VistraPlane::setC", plane, &VistraPlane::c, &VistraPlane::setC, 3),
        number("VistraPlane::setD", plane, &VistraPlane::d, &VistraPlane::setD, 4),
        number("VistraValueAxisMark::setValue", mark, &VistraValueAxisMark::value, &VistraValueAxisMark::setValue, 6),
        number("VistraStaticLine::setThickness", staticLine, &VistraStaticLine::thickness,
               &VistraStaticLine::setThickness, 2),
        number("VistraStaticLine::setPosition", staticLine, &VistraStaticLine::position, &VistraStaticLine::setPosition,
               0.5),
        number("VistraRange::setXRangeMinimalLength", range, &VistraRange::xRangeMinimalLength,
               &VistraRange::setXRangeMinimalLength, 2),
        number("VistraRange::setSxRangeMinimalLength", range, &VistraRange::sxRangeMinimalLength,
               &VistraRange::setSxRangeMinimalLength, 2),
        // The time axis and its tooltip.
        number("VistraTimeAxis::setTickOffset", timeAxis, &VistraTimeAxis::tickOffset, &VistraTimeAxis::setTickOffset,
               3),
        number("VistraTimeAxis::setTickTitlesOffset", timeAxis, &VistraTimeAxis::tickTitlesOffset,
               &VistraTimeAxis::setTickTitlesOffset, 3),
        number("VistraTimeAxis::setMinTickSpacing", timeAxis, &VistraTimeAxis::minTickSpacing,
               &VistraTimeAxis::setMinTickSpacing, 40),
        number("VistraTimeAxis::setAnimationTime", timeAxis, &VistraTimeAxis::animationTime,
               &VistraTimeAxis::setAnimationTime, 0.5),
        parts<Size2D>("VistraTimeAxis::setTickSize", timeAxis, &VistraTimeAxis::tickSize, &VistraTimeAxis::setTickSize),
        parts<VistraMargin>("VistraTimeAxis::setMargin", timeAxis, &VistraTimeAxis::margin, &VistraTimeAxis::setMargin),
        parts<VistraMargin>("VistraTimeAxis::setPadding", timeAxis, &VistraTimeAxis::padding,
                            &VistraTimeAxis::setPadding),
        number("VistraTimeAxisTooltip::setBorderRadius", timeTooltip, &VistraTimeAxisTooltip::borderRadius,
               &VistraTimeAxisTooltip::setBorderRadius, 4),
        number("VistraTimeAxisTooltip::setBorderThickness", timeTooltip, &VistraTimeAxisTooltip::borderThickness,
               &VistraTimeAxisTooltip::setBorderThickness, 2),
        number("VistraTimeAxisTooltip::setOpacity", timeTooltip, &VistraTimeAxisTooltip::opacity,
               &VistraTimeAxisTooltip::setOpacity, 0.5),
        number("VistraTimeAxisTooltip::setMaxWidth", timeTooltip, &VistraTimeAxisTooltip::maxWidth,
               &VistraTimeAxisTooltip::setMaxWidth, 120),
        parts<VistraMargin>("VistraTimeAxisTooltip::setMargin", timeTooltip, &VistraTimeAxisTooltip::margin,
                            &VistraTimeAxisTooltip::setMargin),
        parts<VistraMargin>("VistraTimeAxisTooltip::setPadding", timeTooltip, &VistraTimeAxisTooltip::padding,
                            &VistraTimeAxisTooltip::setPadding),
        // Boxes of text and the legends.
        number("VistraPlaced::setBorderRadius", placed, &PlainPlaced::borderRadius, &PlainPlaced::setBorderRadius, 4),
        number("VistraPlaced::setBorderThickness", placed, &PlainPlaced::borderThickness,
               &PlainPlaced::setBorderThickness, 2),
        number("VistraPlaced::setOpacity", placed, &PlainPlaced::opacity, &PlainPlaced::setOpacity, 0.5),
        parts<VistraMargin>("VistraPlaced::setMargin", placed, &PlainPlaced::margin, &PlainPlaced::setMargin),
        parts<VistraMargin>("VistraPlaced::setPadding", placed, &PlainPlaced::padding, &PlainPlaced::setPadding),
        number("VistraLabel::setBorderRadius", caption, &VistraCaption::borderRadius, &VistraCaption::setBorderRadius,
               4),
        number("VistraLabel::setBorderThickness", caption, &VistraCaption::borderThickness,
               &VistraCaption::setBorderThickness, 2),
        number("VistraLabel::setOpacity", caption, &VistraCaption::opacity, &VistraCaption::setOpacity, 0.5),
        number("VistraLabel::setMaxWidth", caption, &VistraCaption::maxWidth, &VistraCaption::setMaxWidth, 120),
        parts<VistraMargin>("VistraLabel::setMargin", caption, &VistraCaption::margin, &VistraCaption::setMargin),
        parts<VistraMargin>("VistraLabel::setPadding", caption, &VistraCaption::padding, &VistraCaption::setPadding),
        number("VistraAutoScrollLabel::setFadeTime", autoScrollLabel, &VistraAutoScrollLabel::fadeTime,
               &VistraAutoScrollLabel::setFadeTime, 0.5),
        number("VistraAutoScrollLabel::setVisibleTime", autoScrollLabel, &VistraAutoScrollLabel::visibleTime,
               &VistraAutoScrollLabel::setVisibleTime, 2),
        number("VistraTooltip::setBorderRadius", tooltip, &VistraTooltip::borderRadius, &VistraTooltip::setBorderRadius,
               4),
        number("VistraTooltip::setBorderThickness", tooltip, &VistraTooltip::borderThickness,
               &VistraTooltip::setBorderThickness, 2),
        number("VistraTooltip::setOpacity", tooltip, &VistraTooltip::opacity, &VistraTooltip::setOpacity, 0.5),
        number("VistraTooltip::setMaxWidth", tooltip, &VistraTooltip::maxWidth, &VistraTooltip::setMaxWidth, 120),
        parts<VistraMargin>("VistraTooltip::setMargin", tooltip, &VistraTooltip::margin, &VistraTooltip::setMargin),
        parts<VistraMargin>("VistraTooltip::setPadding", tooltip, &VistraTooltip::padding, &VistraTooltip::setPadding),
        number("VistraCallout::setLineThickness", callout, &VistraCallout::lineThickness,
               &VistraCallout::setLineThickness, 2),
        number("VistraCallout::setDistance", callout, &VistraCallout::distance, &VistraCallout::setDistance, 12),
        number("VistraLegend::setBorderRadius", legend, &VistraLegend::borderRadius, &VistraLegend::setBorderRadius, 4),
        number("VistraLegend::setBorderThickness", legend, &VistraLegend::borderThickness,
               &VistraLegend::setBorderThickness, 2),
        number("VistraLegend::setOpacity", legend, &VistraLegend::opacity, &VistraLegend::setOpacity, 0.5),
        number("VistraLegend::setMaxSize", legend, &VistraLegend::maxSize, &VistraLegend::setMaxSize, 150),
        number("VistraLegend::setMinimalEntriesPadding", legend, &VistraLegend::minimalEntriesPadding,
               &VistraLegend::setMinimalEntriesPadding, 6),
        parts<VistraMargin>("VistraLegend::setMargin", legend, &VistraLegend::margin, &VistraLegend::setMargin),
        parts<VistraMargin>("VistraLegend::setPadding", legend, &VistraLegend::padding, &VistraLegend::setPadding),
        parts<VistraMargin>("VistraLegend::setScrollerPadding", legend, &VistraLegend::scrollerPadding,
                            &VistraLegend::setScrollerPadding),
        parts<Point2D>("VistraLegend::setOrigin", legend, &VistraLegend::origin, &VistraLegend::setOrigin),
        parts<Size2D>("VistraScaleLegend::setMarkerSize", scaleLegend, &VistraScaleLegend::markerSize,
                      &VistraScaleLegend::setMarkerSize),
        // Brushes, dashes, markers, crosshairs.
        number("VistraBrush::setOpacity", solidBrush, &VistraSolidColorBrush::opacity,
               &VistraSolidColorBrush::setOpacity, 0.6), // kept as a byte: 153 / 255
        number("VistraGradientStop::setOffset", gradientStop, &VistraGradientStop::offset,
               &VistraGradientStop::setOffset, 0.25),
        parts<Point2D>("VistraLinearGradientBrush::setStartPoint", gradientBrush,
                       &VistraLinearGradientBrush::startPoint, &VistraLinearGradientBrush::setStartPoint),
        parts<Point2D>("VistraLinearGradientBrush::setEndPoint", gradientBrush, &VistraLinearGradientBrush::endPoint,
                       &VistraLinearGradientBrush::setEndPoint),
        number("VistraBrushScale::setGradientSharpness", brushScale, &VistraBrushScale::gradientSharpness,
               &VistraBrushScale::setGradientSharpness, 0.5),
        number("VistraLineDash::setPhase", lineDash, &VistraLineDash::phase, &VistraLineDash::setPhase, 3),
        number("VistraMarker::setBorderThickness", marker, &VistraMarker::borderThickness,
               &VistraMarker::setBorderThickness, 2),
        number("VistraMarker::setAngleX", marker, &VistraMarker::angleX, &VistraMarker::setAngleX, 0.25),
        number("VistraMarker::setAngleY", marker, &VistraMarker::angleY, &VistraMarker::setAngleY, 0.5),
        number("VistraMarker::setAngleZ", marker, &VistraMarker::angleZ, &VistraMarker::setAngleZ, 0.75),
        number("VistraMarker::setSize", marker, &VistraMarker::size, &VistraMarker::setSize, 12),
        number("VistraMarker::setSelectionSize", marker, &VistraMarker::selectionSize, &VistraMarker::setSelectionSize,
               16),
        number("VistraRim::setThickness", rim, &VistraRim::thickness, &VistraRim::setThickness, 2),
        number("VistraCrosshair::setThickness", crosshair, &VistraCrosshair::thickness, &VistraCrosshair::setThickness,
               2),
        parts<Point2D>("VistraCrosshair::setImageOffset", crosshair, &VistraCrosshair::imageOffset,
                       &VistraCrosshair::setImageOffset),
        number("VistraHair::setValue", hair, &VistraHair::value, &VistraHair::setValue, 5),
        // Points and analyzers.
        number("VistraPoint::setHighlightShift", point, &VistraPoint::highlightShift, &VistraPoint::setHighlightShift,
               0.5),
        number("VistraPeakDetector::setThreshold", peakDetector, &VistraPeakDetector::threshold,
               &VistraPeakDetector::setThreshold, 0.5),
        // Series and their settings.
        number("VistraSeries::setLegendMarkerSize", columnSeries, &VistraColumnSeries::legendMarkerSize,
               &VistraColumnSeries::setLegendMarkerSize, 14),
        number("VistraSolidSeries::setBorderThickness", columnSeries, &VistraColumnSeries::borderThickness,
               &VistraColumnSeries::setBorderThickness, 2),
        number("VistraSolidSeriesSettings::setFillRatio", settings<VistraColumnSeriesSettings>,
               &VistraColumnSeriesSettings::fillRatio, &VistraColumnSeriesSettings::setFillRatio, 0.5, positive),
        number("VistraColumnSeriesSettings::setColumnGroupFillRatio", settings<VistraColumnSeriesSettings>,
               &VistraColumnSeriesSettings::columnGroupFillRatio, &VistraColumnSeriesSettings::setColumnGroupFillRatio,
               0.5, positive),
        number("VistraColumnSeriesSettings::setCornerRadius", settings<VistraColumnSeriesSettings>,
               &VistraColumnSeriesSettings::cornerRadius, &VistraColumnSeriesSettings::setCornerRadius, 3),
        number("VistraColumnSeriesSettings::setThickness", settings<VistraColumnSeriesSettings>,
               &VistraColumnSeriesSettings::thickness, &VistraColumnSeriesSettings::setThickness, 0.5),
        number("VistraLineSeries::setLineThickness", lineSeries, &VistraLineSeries::lineThickness,
               &VistraLineSeries::setLineThickness, 3),
        number("VistraFunnelSeries::setBottomRadius", funnelSeries, &VistraFunnelSeries::bottomRadius,
               &VistraFunnelSeries::setBottomRadius, 0.5),
        number("VistraFunnelSeries::setTopRadius", funnelSeries, &VistraFunnelSeries::topRadius,
               &VistraFunnelSeries::setTopRadius, 0.75),
        number("VistraPieSeriesSettings::setHoleRatio", settings<VistraPieSeriesSettings>,
               &VistraPieSeriesSettings::holeRatio, &VistraPieSeriesSettings::setHoleRatio, 0.5),
        number("VistraPieSeriesSettings::setBevelRatio", settings<VistraPieSeriesSettings>,
               &VistraPieSeriesSettings::bevelRatio, &VistraPieSeriesSettings::setBevelRatio, 0.5),
        number("VistraFunnelSeriesSettings::setGapSum", settings<VistraFunnelSeriesSettings>,
               &VistraFunnelSeriesSettings::gapSum, &VistraFunnelSeriesSettings::setGapSum, 0.25),
        number("VistraSankeySeriesSettings::setNodeWidth", settings<VistraSankeySeriesSettings>,
               &VistraSankeySeriesSettings::nodeWidth, &VistraSankeySeriesSettings::setNodeWidth, 20),
        number("VistraSankeySeriesSettings::setNodeMargin", settings<VistraSankeySeriesSettings>,
               &VistraSankeySeriesSettings::nodeMargin, &VistraSankeySeriesSettings::setNodeMargin, 8),
        number("VistraSankeySeriesSettings::setEdgeCurvature", settings<VistraSankeySeriesSettings>,
               &VistraSankeySeriesSettings::edgeCurvature, &VistraSankeySeriesSettings::setEdgeCurvature, 0.25),
        number("VistraSankeySeriesSettings::setEdgeAlpha", settings<VistraSankeySeriesSettings>,
               &VistraSankeySeriesSettings::edgeAlpha, &VistraSankeySeriesSettings::setEdgeAlpha, 0.25),
        number("VistraSankeySeriesSettings::setEdgeMargin", settings<VistraSankeySeriesSettings>,
               &VistraSankeySeriesSettings::edgeMargin, &VistraSankeySeriesSettings::setEdgeMargin, 4),
        parts<VistraMargin>("VistraSankeySeriesSettings::setMargin", settings<VistraSankeySeriesSettings>,
                            &VistraSankeySeriesSettings::margin, &VistraSankeySeriesSettings::setMargin),
        number("VistraTreeSeries::setConnectionLineThickness", treeSeries, &VistraTreeSeries::connectionLineThickness,
               &VistraTreeSeries::setConnectionLineThickness, 2),
        number("VistraTreeSeriesSettings::setMargin", settings<VistraTreeSeriesSettings>,
               &VistraTreeSeriesSettings::margin, &VistraTreeSeriesSettings::setMargin, 6),
        number("VistraTreeMapSeriesSettings::setMinimalSizeApproximation", settings<VistraTreeMapSeriesSettings>,
               &VistraTreeMapSeriesSettings::minimalSizeApproximation,
               &VistraTreeMapSeriesSettings::setMinimalSizeApproximation, 3),
        number("VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorX", settings<VistraBubbleSeriesSettings>,
               &VistraBubbleSeriesSettings::gasSimulationRepulsionFactorX,
               &VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorX, 2),
        number("VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorY", settings<VistraBubbleSeriesSettings>,
               &VistraBubbleSeriesSettings::gasSimulationRepulsionFactorY,
               &VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorY, 2),
        number("VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorZ", settings<VistraBubbleSeriesSettings>,
               &VistraBubbleSeriesSettings::gasSimulationRepulsionFactorZ,
               &VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorZ, 2),
        number("VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorW", settings<VistraBubbleSeriesSettings>,
               &VistraBubbleSeriesSettings::gasSimulationRepulsionFactorW,
               &VistraBubbleSeriesSettings::setGasSimulationRepulsionFactorW, 2),
    };
}

// Setters of numbers that are data rather than settings: a NaN there is
// the application's "no value", and the value reaches the chart as given.
const std::set<std::string> kData = {
    "VistraPointState::setDoubleX",
    "VistraPointState::setDoubleY",
    "VistraPointState::setDoubleZ",
    "VistraPointState::setValue",
    "VistraPointState::setHeight",
    "VistraPointState::setLow",
    "VistraPointState::setOpen",
    "VistraPointState::setClose",
    "VistraPointState::setHigh",
    // The position the chart hands an application's interpolator.
    "VistraInterpolationRange::setT",
};

// Setters checked, whose getter this test cannot read: reading a callout's
// origin back is flagged by the undefined-behaviour sanitizer (the core
// callout answers an object that is not the point value it is taken as).
const std::set<std::string> kUnread = {"VistraCallout::setOrigin"};

// Every one-argument setter of a float, a double, a point, a size or a
// margin in the public headers whose class has the matching getter.
std::set<std::string> settersInHeaders()
{
    // Only a class marked VISTRA_EXPORT at the start of its line is taken up, and the name after
    // the mark is captured. Setters of a class without the mark are not asked for in the table.
    const std::regex classLine(R"(^\s*(?:class|struct)\s+VISTRA_EXPORT\s+(\w+))");
    // Matches a setter with exactly one parameter of the listed types, by value or by reference,
    // and captures the name without "set": "void setMargin(const VistraMargin& margin)" gives
    // "Margin". A second parameter or a default value prevents the match, and the declaration must
    // stand on one line.
    const std::regex setterLine(
        R"(\bvoid\s+set(\w+)\(\s*(?:const\s+)?(?:float|double|Point2D|Size2D|VistraMargin)\s*&?\s*\w+\s*\))");
    // Matches a const getter without parameters that answers one of the same types by value:
    // "float zoom() const" gives "zoom". A getter that answers a reference, or an optional around
    // the type, is not matched.
    const std::regex getterLine(R"(\b(?:float|double|Point2D|Size2D|VistraMargin)\s+(\w+)\(\)\s*const)");
    std::set<std::string> found;
    // Looks at the files directly in the directory, not in folders below it. The order in which
    // they come does not matter, as the results go into a sorted set.
    for (const auto& entry : std::filesystem::directory_iterator(VISTRA_PUBLIC_HEADER_DIR)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream file(entry.path());
        // The name of a class whose line was read but whose opening brace has not come yet.
        // Holding it back lets the base list or the brace stand on a later line.
        std::string line, pending;
        // The classes open at this point, innermost last, with the depth
        // of braces their bodies stand at.
        std::vector<std::pair<std::string, int>> open;
        // Starts at 0 for each file and also counts braces that open no class, such as those of a
        // namespace: in a header with one namespace a class body stands at depth 2.
        int depth = 0;
        // Names are gathered per class and paired only after the whole file is read, so a getter
        // may stand before or after its setter.
        std::map<std::string, std::set<std::string>> setters, getters;
        while (std::getline(file, line)) {
            std::smatch match;
            // The name is only noted here. The class counts as open once the brace loop below
            // meets its brace, so that a forward declaration opens nothing.
            if (std::regex_search(line, match, classLine))
                pending = match[1];
            // The line is matched before its braces are counted, so it belongs to the class that
            // was open when the line began. A setter with its body on the same line is therefore
            // still filed under its class.
            if (!open.empty()) {
                // A reference into the vector, good only until the brace loop below adds or
                // removes entries; it is not used beyond this block. The innermost class wins, so
                // members of a nested exported class are not credited to the outer one.
                const std::string& current = open.back().first;
                // One search finds one match, so a header line contributes at most one setter and
                // one getter.
                if (std::regex_search(line, match, setterLine))
                    setters[current].insert(match[1]);
                if (std::regex_search(line, match, getterLine))
                    getters[current].insert(match[1]);
            }
            // Goes through the line character by character, because one line may open and close
            // several bodies. Braces in comments and strings count as well, so they have to
            // balance in a header for the depth to stay right.
            for (char c : line) {
                if (c == '{') {
                    ++depth;
                    // Only the first brace after a class line opens a class. A brace that comes
                    // with no name pending, from a function body or a namespace, changes nothing
                    // but the depth.
                    if (!pending.empty())
                        open.emplace_back(pending, depth);
                    // The name is used up, so that the next brace, that of an inline function for
                    // instance, does not open the same class again.
                    pending.clear();
                } else if (c == '}') {
                    // Has to come before the depth is lowered, since the depth was stored after it
                    // had been raised. With a class at depth 2, the brace closing a function body
                    // at depth 3 leaves it open, and the one met at depth 2 closes it.
                    if (!open.empty() && open.back().second == depth)
                        open.pop_back();
                    --depth;
                } else if (c == ';') {
                    pending.clear(); // a declaration only
                }
            }
        }
        // Setter and getter must be declared in the same class and the same header to form a pair.
        // A setter whose getter is missing, or stands only in a base class, is left out, since
        // there would be nothing of its own to read back.
        for (const auto& [cls, names] : setters)
            for (const std::string& name : names) {
                // Turns the setter's name into the getter's by lowering the first letter:
                // "MinZoom" gives "minZoom", and "A" gives "a". A getter named in another way is
                // not recognised.
                std::string getter = name;
                getter[0] = char(std::tolower(getter[0]));
                // The lookup adds an empty set for a class that has no getters at all, which does
                // no harm as the map is dropped with the file.
                if (getters[cls].count(getter))
                    found.insert(cls + "::set" + name);
            }
    }
    return found;
}

// Compares the table and the headers in both directions: a setter in the headers needs a row or an
// entry in kData or kUnread, and a row needs a setter in the headers. No setter is called here.
TEST(SettingNumbers, TheTableNamesEverySetterOfANumberInTheHeaders)
{
    const std::set<std::string> inHeaders = settersInHeaders();
    // Guards the scan itself. If the patterns stopped matching the style of the headers, the loop
    // over the found setters would have little or nothing to check.
    EXPECT_GT(inHeaders.size(), 100u);
    std::set<std::string> inTable;
    // The insertion reports whether the name was new, which catches a row copied without changing
    // its name.
    for (const Row& row : rows())
        EXPECT_TRUE(inTable.insert(row.setter).second) << row.setter << " is listed twice";
    // This is the loop that fails when a setter is added to a header without a row. Either add the
    // row or, if the number is data, list the name in kData.
    for (const std::string& setter : inHeaders)
        EXPECT_TRUE(inTable.count(setter) || kData.count(setter) || kUnread.count(setter)) << setter << " has no row";
    // Catches a row left behind after a setter was renamed or removed, and one filed under a
    // derived class instead of the class that declares the setter.
    for (const std::string& setter : inTable)
        EXPECT_TRUE(inHeaders.count(setter)) << setter << " is not a setter of the headers";
}

// Runs the check stored in each row. A failed row does not stop the others, so one run shows every
// setter that took a number it should have refused.
TEST(SettingNumbers, EverySettingKeepsItsLastValidValueWhenHandedANumberItCannotTake)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.setter);
        // A new chart for every row: settings made by one row, such as a zoom limit, cannot
        // influence the next.
        Ground ground;
        row.check(ground);
    }
}

// The zoom limits stay in order as the render tree keeps them: a minimum
// above the maximum raises the maximum with it, a maximum below the
// minimum lowers the minimum, so that a pair set in either order ends as
// given, in 2D and in 3D.
TEST(SettingNumbers, ZoomLimitsSetInEitherOrderEndAsGiven)
{
    // The same sequence runs in both modes, each on a fresh chart, so the limits left by the first
    // run do not carry over into the second.
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        Ground ground;
        Vistra& chart = *ground.chart;
        // Switched before any limit is set, so that the whole sequence runs in one mode.
        chart.setDrawIn3D(in3D);
        // Lifts the minimum above the maximum the chart starts with, so the maximum has to follow
        // it to 20.
        chart.setMinZoom(20);
        EXPECT_EQ(chart.minZoom(), 20);
        EXPECT_EQ(chart.maxZoom(), 20);
        // Raising the maximum alone leaves the minimum at 20, and the pair 20 and 40, set with the
        // minimum first, stands as given.
        chart.setMaxZoom(40);
        EXPECT_EQ(chart.minZoom(), 20);
        EXPECT_EQ(chart.maxZoom(), 40);

        // Now the other way round: 8 lies below the minimum of 20 and pulls it down to 8.
        chart.setMaxZoom(8);
        EXPECT_EQ(chart.minZoom(), 8);
        EXPECT_EQ(chart.maxZoom(), 8);
        // 0.5 is below the maximum of 8, so only the minimum moves. Like the other fractions here
        // it is exact as a float, which allows plain equality.
        chart.setMinZoom(0.5f);
        EXPECT_EQ(chart.minZoom(), 0.5f);
        EXPECT_EQ(chart.maxZoom(), 8);
        // Below the minimum of 0.5, so this brings both limits to 0.25 before the next call lowers
        // the minimum to 0.125. The pair 0.125 and 0.25, set with the maximum first, ends as
        // given.
        chart.setMaxZoom(0.25f);
        chart.setMinZoom(0.125f);
        EXPECT_EQ(chart.minZoom(), 0.125f);
        EXPECT_EQ(chart.maxZoom(), 0.25f);
    }
}

// An animated zoom takes what setZoom takes: a zoom of 0 or below, or one
// that is not finite, leaves the chart's zoom as it is.
TEST(SettingNumbers, AnAnimatedZoomRefusesWhatSetZoomRefuses)
{
    Ground ground;
    Vistra& chart = *ground.chart;
    // A zoom of 2 differs from the values tried below, so any of them that got through would show.
    chart.setZoom(2);
    ground.flush();
    // Zero, a negative number, NaN and infinity: one of each sort that a setter of the NotPositive
    // kind has to refuse.
    for (float zoom : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(zoom);
        chart.zoomTo(zoom, 0, 0);
        // Flushed after each attempt, so that a zoom that was wrongly taken has reached the getter
        // before it is read.
        ground.flush();
        EXPECT_EQ(chart.zoom(), 2);
    }
    // The counterpart to the refusals: a valid zoom given in the same way is taken. Without it, a
    // zoomTo that did nothing at all would pass the loop above.
    chart.zoomTo(3, 0, 0);
    ground.flush();
    EXPECT_EQ(chart.zoom(), 3);
}

} // namespace settingnumberstests
