// A value axis of the chart: the map between data values and positions
// along the axis in scene units (axis coordinates), which every drawer uses
// to place points.
//
// The map (main thread, from the axis fields):
// - a logarithmic axis takes the logarithm of the value first (a value not
//   above 0, or a base not above 0, logs a warning and counts as 0);
// - a linear axis maps [min, max] onto [0, length]; with the offset flag
//   the range is widened by half a step at each end (cell-centred ticks);
// - a category axis (one with labels, m_ticks), and a degenerate one (no
//   labels and a range of no width: min == max, plus no step with the
//   offset), maps the category index i to (i + 0.5 with offset) × length /
//   intervals, where intervals = max(1, tickCount - (offset ? 0 : 1));
// - an inverted axis mirrors the result: length - d.
// Cells are the stacking slots: resolveCell rounds (v - cellMin) / cellStep
// half away from zero (0 when the cell step is not above 0), and
// resolveCellStep is the length of one cell along the axis.
//
// The render side never reads the fields: each change of range or length
// ends with updateAtomicCache, which posts an immutable snapshot that the
// *Nonatomic twins read.
//
// Ranges are widened to round numbers (beautifyMinMax*), and tick labels
// are "%.2f" in the C locale whatever the process locale is.
//
// Fields are plain: the chart's layout (and tests) write them directly.
#pragma once

#include <cstdint>

#include <vector>

#include "GrafonAxis.h"
#include "GrafonValueAxisLabel.h"
#include "MBitmapDrawing.h"
#include "NArray.h"
#include "NCallback.h"
#include "NDate.h"
#include "NFont.h"
#include "NGLDirectedProjection.h"
#include "NGLTypes.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "NTransform.h"

class GrafonValueAxisMark;
class NDate;
class NGLSceneObject;
class NGLModel;
class NWLabel;

N_DECLARE_CLASSNAME(GrafonValueAxis);
N_DECLARE_CLASSNAME(GrafonValueAxisAtomicCache);

// 0 X, 1 secondary X, 2 Y, 3 secondary Y, 4 Z, 5 secondary Z, 6 azimuth, 7 radius.
typedef int32_t GrafonValueAxisKind;
// How a label lies within the widest label: 0 centred, 1 left, 2 right.
typedef int32_t GrafonAxisLabelsAlignment;

class GrafonValueAxis;

// The user's supplier of an axis: name, range, ticks, length and label text.
// Every answer may be none; the axis then falls back to its own.
class GrafonValueAxisDataSource {
public:
    virtual ~GrafonValueAxisDataSource() = default;
    virtual NSmartPtr<NString> valueAxisDataSourceNameForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceMinForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceMaxForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceStepForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NArray> valueAxisDataSourceTicksForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NArray> valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceLengthForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NString> valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis* axis, double value) = 0;
    virtual NSmartPtr<NDate> valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NDate> valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NString> valueAxisDataSourceDateToStringForAxis(GrafonValueAxis* axis, NDate* date,
                                                                      double interval) = 0;
};

// The render side's view of an axis: never changed after it is posted.
class GrafonValueAxisAtomicCache
    : public NInherits<GrafonValueAxisAtomicCache, NObject, GrafonValueAxisAtomicCache_className> {
public:
    static NSmartPtr<GrafonValueAxisAtomicCache> atomicCache(double offset, double stepLength, double length,
                                                             bool hasTicks, double min, double max, double step,
                                                             bool isFlipped, bool isLogarithmic, double logarithmBase,
                                                             int64_t tickCount, double zoomScale, double zoomShift,
                                                             double dataMin);

    double offset = 0;
    double stepLength = 0;
    double length = 0;
    bool hasTicks = false;
    double min = 0;
    double max = 0;
    double step = 0;
    bool isFlipped = false;
    bool isLogarithmic = false;
    double logarithmBase = 10;
    int64_t tickCount = 0;
    double zoomScale = 1;
    double zoomShift = 0;
    double dataMin = 0;
};

// Two ends of a range of an axis, minimum then maximum.
struct GrafonValueAxisRange {
    double minimum = 0;
    double maximum = 0;
};
struct GrafonValueAxisDatesRange {
    NSmartPtr<NDate> minimum;
    NSmartPtr<NDate> maximum;
};

class GrafonValueAxis : public NInherits<GrafonValueAxis, GrafonAxis, GrafonValueAxis_className> {
public:
    static NSmartPtr<GrafonValueAxis> valueAxis(Grafon* chart, GrafonValueAxisKind kind);
    ~GrafonValueAxis() override;

    double resolveCoordinate(double value) const;
    double inverseResolveCoordinate(double position) const;
    // Positions from the axis start, without logarithm or mirroring.
    double resolveDistance(double value) const;
    double inverseResolveDistance(double distance) const;
    // A span of values as a length along the axis.
    double resolveLength(double span) const;
    // The length between two ticks and of one cell.
    double resolveStep() const;
    double resolveCellStep() const;
    int64_t resolveCell(double value) const;
    // The position of the axis baseline (see m_referenceValueInZero).
    double resolveZero() const;
    static int64_t tickCountWithOffset(int64_t count, bool hasOffset);
    // The fixed size of probe markers, in pixels.
    float probeCubeSize() const { return 20; }

    // The same maps on the render side, from the last posted snapshot
    // (0 before the first one).
    double resolveCoordinateNonatomic(double value) const;
    double inverseResolveCoordinateNonatomic(double position) const;
    double resolveStepNonatomic() const;
    // Property 1 carries a new snapshot.
    bool setValueForProp(NObject* value, int key) override;
    GrafonValueAxisAtomicCache* atomicCache() const { return m_atomicCache.get(); }

    // log(value) / log(base); a value or base not above 0 logs and gives 0.
    static double calcLog(double value, double base);

    GrafonValueAxisKind kind() const { return m_kind; }
    // Kinds 0 to 5 also get their positions along the other two axes.
    void setKind(GrafonValueAxisKind kind);
    void setChart(Grafon* chart) override;

    // Data: the range from the data source, or the stored numbers (dates in
    // seconds since 1970 in date mode).
    NSmartPtr<NNumber> minFromDataSource();
    NSmartPtr<NNumber> maxFromDataSource();
    NSmartPtr<NNumber> stepFromDataSource();
    NSmartPtr<NArray> ticksFromDataSource();
    NSmartPtr<NArray> extendedTicksFromDataSource();
    // Takes the data range (none: 0) and the chart's data processor's
    // answers for the kind (category labels, cells, a fixed step; none
    // without a chart), rounds the range, counts the ticks and posts a
    // snapshot. True when the range, the step or the category labels
    // changed.
    bool updateData(NNumber* minimum, NNumber* maximum, bool percent);
    // Streaming: how far the ends move, as fractions of the axis length.
    // Category labels that arrived (the processor's labels after its
    // extend pass) are appended, keeping the chart's points-history length.
    bool extendData(NNumber* minimum, NNumber* maximum, double& shiftMin, double& shiftMax);
    // Appends category labels, keeping at most `limit` (dropped ones count in m_ticksOffset).
    void extendTicks(NArray* newTicks, unsigned long long limit);
    void updateTickCount();
    void updateAtomicCache();

    // Ranges and label text.
    void beautifyMinMax(double lo, double hi, double& newMin, double& newMax, int& count) const;
    void beautifyMinMaxLinear(double lo, double hi, double& newMin, double& newMax, int& count) const;
    void beautifyMinMaxLogarythmic(double lo, double hi, double& newMin, double& newMax, int& count) const;
    void calcBeautifulMinMaxStep(double lo, double hi);
    void calcPercentMinMaxStep(double lo, double hi);
    void calcBeautifulDateMinMaxStep(double lo, double hi);
    // A label's text: the data source's, else "%.2f" for numbers and, for
    // dates, a text that follows the interval between ticks (the RFC text
    // of the date without an interval).
    NSmartPtr<NString> doubleToString(double value);
    NSmartPtr<NString> doubleToString(double value, double interval);

    GrafonValueAxisDataSource* m_dataSource = nullptr; // not owned
    NSmartPtr<NNumber> m_minNumber;
    NSmartPtr<NNumber> m_maxNumber;
    NSmartPtr<NNumber> m_stepNumber;
    NSmartPtr<NDate> m_minDate;
    NSmartPtr<NDate> m_maxDate;
    NSmartPtr<NNumber> m_dateStepNumber;
    // The range (exponents on a logarithmic axis) and the tick step.
    double m_min = 0;
    double m_max = 0;
    double m_step = 0;
    double m_cellMin = 0;
    double m_cellMax = 0;
    double m_cellStep = 0;
    double m_controlValuesCellStep = 0;
    int64_t m_cellCount = 0;
    // Intervals resolveCellStep divides the length into (see tickCountWithOffset).
    int64_t m_controlCellCount = 0;
    // Category labels: when set the axis is a category axis.
    NSmartPtr<NArray> m_ticks;
    int64_t m_tickCount = 0;
    // Length of the axis in scene units.
    double m_length = 1;
    bool m_hasOffset = true;
    bool m_alwaysShowZero = false;
    bool m_shouldBeautifyMinAndMax = true;
    bool m_isPercent = false;
    bool m_isFlipped = false;
    bool m_hasDates = false;
    // A range that does not hold 0 still has its baseline at the edge
    // nearest to 0 (min, or max when every value is negative).
    bool m_referenceValueInZero = true;
    bool m_isLogarithmic = false;
    double m_logarithmBase = 10;
    int64_t m_tickTotal = 0;
    int64_t m_ticksOffset = 0;
    double m_zoomScale = 1;
    double m_zoomShift = 0;
    double m_dataMin = 0;
    double m_dataMax = 0;
    NSmartPtr<GrafonAxisTick> m_majorTicks;
    NSmartPtr<GrafonAxisTick> m_minorTicks;
    NSmartPtr<GrafonAxisTick> m_tinyTicks;
    NSmartPtr<GrafonAxisPositionCoord> m_positionX;
    NSmartPtr<GrafonAxisPositionCoord> m_positionY;
    NSmartPtr<GrafonAxisPositionCoord> m_positionZ;

    // ------------------------------------------------ look and decorations
    // (GrafonValueAxisDecorations.cpp.) Settings: the setters below retain
    // their objects; the visibility setters also ask the chart for a layout.
    // The labels' rotation is m_labelsRotation, its Z component the labels
    // angle; m_labelsTransform is the rotation about Z by the angle folded
    // into 0..pi/2 (|asin(sin a)|), negated on an axis whose direction has
    // a non-zero X.
    void setDirection(const NVector& direction) { m_direction = direction; }
    void setLabelsRotation(const NVector& rotation);
    void setLabelsAngle(float angle);
    float labelsAngle() const { return m_labelsRotation.z; }
    void setLabelsVisible(bool visible);
    void setLineVisible(bool visible);
    void setColor(NColor* color) { m_color = color; }
    void setFont(NFont* font) { m_font = font; }
    void setTextColor(NColor* color) { m_textColor = color; }
    void setLineDash(GrafonLineDash* dash) { m_lineDash = dash; }
    // The label font at the render manager's content and font scales,
    // cached while it matches; none without a font or a render manager.
    NSmartPtr<NFont> scaledFont();

    // Measuring, for the chart's layout (length: the screen length of the
    // axis in points). All zero while the axis or its display is off.
    NGLMargin marginForSubscriptions(double length);
    float outerLengthOfTicks() const;
    bool tickOnBorder(double length);
    // On an axis whose ticks sit half a cell in, the room (points) that its
    // first and its last labelled tick lack for half a label of `half`
    // points along the axis, before its start and beyond its end; 0 where
    // the half cell holds it.
    void endLabelRoom(double length, double half, double& start, double& end);
    // The largest label (points) when every label-step-th tick is labelled.
    NSize calcMaxLabelSize(double length);
    // The box one label is measured in: (maxLength, 9999) with a maximum
    // label length; else by kind: X axes (ceil(length / labels), 9999),
    // Y and Z axes (300, ceil(length / labels)), polar axes (9999, 9999).
    NSize calcMaxLabelSizeAllowed(double length, double labels, float maxLabelLength) const;
    float labelsLengthForSize(const NSize& size, const NTransform& transform) const;
    // In 2D the length times the rotate tree's zoom along the direction.
    double calcAxisScreenLength(double length) const;
    // The label step of calcMaxLabelSize: every step-th tick is labelled,
    // from tick step / 2.
    int64_t labelStep(double length);
    // The least distance between labelled ticks, in points: the minimal tick
    // spacing, raised on Y and Z axes to one line of the label font, and on
    // an X axis of dates to the widest date text (as the labels are turned,
    // measured over up to 32 ticks spread along the axis) and half the font
    // size, so that every label left in keeps a box its text fits and
    // clear of its neighbours. The label step, the border test and the
    // drawn stride all use it.
    float labelSpacing();
    // Whether the labels lie side by side along the axis, each needing its
    // text's width: the dates (without category texts) of an X axis.
    bool labelsLieSideBySide() const;
    // calcMaxLabelSizeAllowed, its length along a Y or Z axis, or its width
    // across an X axis of dates, at least the spacing of labelled ticks
    // (labelSpacing): the box both the layout and the label displayer
    // measure a label in.
    NSize labelBox(double length, double labels, float maxLabelLength, float spacing) const;
    // Places the caption in the room that marginForSubscriptions left
    // around `rect` (the plot area).
    void alignCaptionBasedOnRect(const NRect& rect, const NGLMargin& margin);
    void alignCaptionInRect(const NRect& rect);
    // Fires tickTappedCallback.
    void labelTapped(NSmartPtr<NString> text, double value);

    // Building, per layout (GrafonValueAxisBuilders.cpp): the axis start,
    // the starts of the first and second rows of ticks and grid lines, the
    // mirrored flag (ticks point the other way), the outward direction
    // (towards the labels), the two grids, whether to drop the first
    // label, and the scenes for ticks and grid lines, for the axis line,
    // and for stripes and labels. Nothing (and no tick scene kept) while
    // the axis is hidden, has no ticks, no label font or no text colour.
    void addAxisLabels(const NVector& start, const NVector& firstRow, const NVector& secondRow, bool mirrored,
                       const NVector& outward, GrafonAxisGrid* firstGrid, GrafonAxisGrid* secondGrid,
                       bool suppressLabels, NGLSceneObject* tickScene, NGLSceneObject* lineScene,
                       NGLSceneObject* stripeScene);
    // One row: its stripes (the row's stepper), grid lines, ticks and,
    // when asked, labels.
    void addAxisStuff(GrafonAxisGrid* grid, const NVector& outward, const NVector& stripeOrigin,
                      const NVector& rowStart, bool noLine, bool mirrored, float half, float markOffset,
                      bool suppressLabels, float pixelScale, bool withLabels, NGLSceneObject* stripeScene,
                      bool withTicks);
    NSmartPtr<GrafonValueAxisLineDisplayer> createAxisLine(const NVector& position) const;
    NSmartPtr<NGLModel> createAxisTickModel(const NVector& outward, const NVector& position, bool mirrored,
                                            GrafonAxisTick* tick) const;
    NSmartPtr<GrafonValueAxisTickDisplayer> createAxisTick(const NVector& outward, const NVector& position,
                                                           bool mirrored, GrafonAxisTick* tick, int64_t count,
                                                           int32_t discarder, float pixelScale) const;
    // A caption takes room and is drawn when it shows text in a font; one
    // not yet attached to the engine (an axis without chart) shows nothing.
    bool captionShown() const;
    // In 2D the caption joins the chart's layer of axis captions (framed by
    // the layout) when it shows text. In 3D (with m_captionIn3D) it stands
    // in `scene3D`, flat on the plane of the labels by m_captionRotation,
    // at the axis' middle beyond the labels (`labelSize` the widest one)
    // and outer ticks, in points scaled by `pixelScale`. Without
    // m_captionIn3D it stays flat on screen: it rides a projection in the
    // chart's layer of axis captions, pinned beyond the labels at the
    // axis' middle and turned along the axis as the screen shows it.
    void placeCaption(NGLSceneObject* scene3D, const NVector& outward, const NSize& labelSize, float pixelScale);
    // Pixels the ticks move across the axis in 2D (signed, outward): half
    // the cartesian border for the primary axes, 0 for the others and in 3D.
    float tickBorderShift2D(const NVector& outward) const;
    NSmartPtr<GrafonValueAxisGridDisplayer> createGridLines(GrafonAxisGrid* grid, GrafonAxisGridLines* lines,
                                                            int64_t count, int32_t discarder,
                                                            const NVector& start) const;
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> createInterlacedBackground(float half, GrafonAxisGrid* grid,
                                                                             const NVector& stripeOrigin, bool noLine);
    // Where 2D labels and ticks are anchored in the chart's 2D scene (the
    // plot as a unit square): the plot edge the axis labels.
    NTransform labelsAnchor2D() const;

    NVector m_direction{0, 0, 0, 1};
    NVector m_labelsRotation{0, 0, 0, 1};
    NVector m_labelsOffsetW{0, 0, 0, 1};
    NVector m_labelsOffsetH{0, 0, 0, 1};
    NVector m_captionRotation{0, 0, 0, 1};
    bool m_isCaptionReversed = false;
    NTransform m_labelsTransform;
    NSmartPtr<NColor> m_color = NColor::blackColor();
    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_textColor = NColor::blackColor();
    float m_minTickSpacing = 50;
    float m_maxLabelLength = 0;
    _NLineBreakMode m_labelsLineBreakMode = NLineBreakModeWordWrap;
    GrafonAxisLabelsAlignment m_labelsAlignment = 0;
    float m_thickness = 1;
    NSmartPtr<GrafonLineDash> m_lineDash;
    int64_t m_tinyTickIntervalsPerInterval = 0;
    NSmartPtr<NWLabel> m_caption;
    // Carries the caption in 3D without m_captionIn3D; made once and kept.
    NSmartPtr<NGLDirectedProjection> m_captionProjection;
    bool m_labelsVisible = true;
    bool m_lineVisible = false;
    bool m_labelsIn3D = true;
    bool m_captionIn3D = true;
    bool m_isContinuous = true;
    // Set by the layout.
    double m_maxLabelWidth = 0;
    // In 3D the first label moves along the axis to begin a little after
    // the axis' start, clear of another axis' labels at the same corner
    // (the cartesian layout sets it before placing the labels).
    bool m_firstLabelOffCorner = false;
    // The tallest label, in points (3D: how far neighbouring labels reach).
    double m_maxLabelHeight = 0;
    double m_subscriptionsLength = 0;
    double m_captionSpace = 0;
    NGLSceneObject* m_stuffScene = nullptr; // not owned
    NSmartPtr<GrafonValueAxisLabelDisplayer> m_labelDisplayer;
    NVector m_origin{0, 0, 0, 1};
    // Render side: screen frames series marks took in the current frame.
    std::vector<NRect> m_markFrames;
    NCallback<NSmartPtr<GrafonValueAxis>, NSmartPtr<NString>, double> tickTappedCallback;

    // ------------------------------------------------ zoom and visible range
    // (GrafonValueAxisZoom.cpp, main thread unless said otherwise.)
    // Shows the values from..to: before the chart's first valid frame the
    // call waits for the next complete layout. In 3D the axis range itself
    // becomes from..to (kinds 0 to 5); in 2D the rotate render tree's zoom
    // and pivot along the axis' direction move there, animated. A zoom
    // whose span is not positive (from >= to, a category `from` at or past
    // the last tick, an axis whose data range has no width) is ignored.
    void zoomToRegion(double from, double to, float duration, float delay);
    // Nothing when either date is missing; else the value form in seconds
    // since 1970.
    void zoomToRegion(NDate* from, NDate* to, float duration, float delay);
    // The values at the two ends of the visible part of the axis.
    GrafonValueAxisRange visibleValuesRange() const;
    // The same on the render side, from the tree's render-side pivot and
    // zoom and the posted snapshot.
    GrafonValueAxisRange visibleValuesRangeNonatomic() const;
    GrafonValueAxisDatesRange visibleDatesRange() const;
    // The two ends as NNumbers.
    NSmartPtr<NArray> visibleValuesRangeArray() const;
    // m_minTickSpacing from the widest label (the category labels, or the
    // texts of the minimum and maximum) plus half the font size.
    void calcOptimalMinTickSpacing();
    // Zooms to the ticks 0 .. (as many as fit at m_minTickSpacing) - 1 of
    // the rectangle's side along the axis (the rotate tree's frame in the
    // first form); nothing with a spacing below 1.
    void fitZoomByMinTickSpacing(float duration, float delay);
    void fitZoomByMinTickSpacing(const NRect& rect, float duration, float delay);

    // The chart's layout fits the zoom to the tick spacing.
    bool m_shouldAutoFitZoomByMinTickSpacing = false;
    // The cartesian system zooms this axis to the data of each time index;
    // only the first such zoom is animated, for this long.
    bool m_autoZoomByTimeAxis = false;
    float m_autoZoomByTimeAxisFirstDuration = 0;

    // ------------------------------------------------ marks
    // (GrafonValueAxisMark.cpp.) The axis holds its marks in the order
    // added and is their axis while it holds them; null marks are ignored,
    // and the list is made by the first addMark.
    void addMark(GrafonValueAxisMark* mark);
    void removeMark(GrafonValueAxisMark* mark);
    void removeAllMarks();
    // Places a mark with the axis' decorations (every layout): it becomes
    // the mark's axis; in 2D its bubble goes under the chart's tooltip
    // tree and its origin into the axis' scene; its tick (when shown) is
    // drawn from the row start along the outward direction, and the bubble
    // keeps at least the tick's outer length (else `offset`) from the
    // axis. The 3D placement (rotation, pixel scale) is posted but the
    // mark is not yet put into the 3D scene.
    void addAxisMark(GrafonValueAxisMark* mark, float offset, bool mirrored, const NVector& outward,
                     const NVector& position, float pixelScale, bool in3D);
    // Takes the mark out of the scenes and clears its axis.
    void removeAxisMark(GrafonValueAxisMark* mark);
    NMutableArray* marks() const { return m_marks; }
    NSmartPtr<NMutableArray> m_marks;

private:
    bool usesCategoryFormula() const;
    double valueSpan() const;
    // The widest date label's reach along the axis and half the font size
    // (labelSpacing), in points; 0 without a step or a text.
    double dateLabelsFootprint(NGLRenderManager* manager, NFont* font, float contentScale, double unbounded);

    GrafonValueAxisKind m_kind = 0;
    NSmartPtr<GrafonValueAxisAtomicCache> m_atomicCache;
};
