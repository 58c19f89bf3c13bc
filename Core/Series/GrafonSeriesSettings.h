// The per-chart settings of a series class: one object per class per
// chart (Grafon::seriesSettings, which makes it with the defaults on first
// request), shared by every series of the class and read by its drawers
// at each rebuild. Each class has its own registry entry, derived classes
// too: bar series never read the column settings, nor the reverse.
//
// GrafonSeriesSettings: isRudimentEnabled (on), whether drawers draw the
// vanishing remains of points that disappeared.
// GrafonSolidSeriesSettings: adds fillRatio (0.7), the share of a cell a
// body fills.
// The others add the options of their series (defaults beside the
// fields). The pie's centre caption and the touch area's background are
// held with a reference; setting the object already held is safe.
#pragma once

#include <cstdint>

#include "NGLTypes.h"
#include "NInherits.h"

// Forward declarations are enough for the smart pointer members below, and spare users of this
// header the tooltip and brush headers.
class GrafonTooltip;
class NWBrush;

// The four repulsion weights of the bubble simulation.
struct GrafonRepulsionFactor {
    // The weights are held by value in the bubble settings, so changing them for one settings
    // object leaves the others at their own values.
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
    float w = 1.0f;
};

// The names must be declared before the classes, since each class passes its own as the third
// argument of NInherits.
N_DECLARE_CLASSNAME(GrafonSeriesSettings);
N_DECLARE_CLASSNAME(GrafonSolidSeriesSettings);
N_DECLARE_CLASSNAME(GrafonColumnSeriesSettings);
N_DECLARE_CLASSNAME(GrafonBarSeriesSettings);
N_DECLARE_CLASSNAME(GrafonSequenceSeriesSettings);
N_DECLARE_CLASSNAME(GrafonRibbonSeriesSettings);
N_DECLARE_CLASSNAME(GrafonAreaSeriesSettings);
N_DECLARE_CLASSNAME(GrafonMapSeriesSettings);
N_DECLARE_CLASSNAME(GrafonLineSeriesSettings);
N_DECLARE_CLASSNAME(GrafonStepSeriesSettings);
N_DECLARE_CLASSNAME(GrafonOHLCSeriesSettings);
N_DECLARE_CLASSNAME(GrafonCandlestickSeriesSettings);
N_DECLARE_CLASSNAME(GrafonBandSeriesSettings);
N_DECLARE_CLASSNAME(GrafonSurfaceSeriesSettings);
N_DECLARE_CLASSNAME(GrafonTreeSeriesSettings);
N_DECLARE_CLASSNAME(GrafonTreeMapSeriesSettings);
N_DECLARE_CLASSNAME(GrafonSankeySeriesSettings);
N_DECLARE_CLASSNAME(GrafonHeatmapSeriesSettings);
N_DECLARE_CLASSNAME(GrafonRadarSeriesSettings);
N_DECLARE_CLASSNAME(GrafonPieSeriesSettings);
N_DECLARE_CLASSNAME(GrafonFunnelSeriesSettings);
N_DECLARE_CLASSNAME(GrafonBubbleSeriesSettings);
N_DECLARE_CLASSNAME(GrafonTouchAreaSeriesSettings);

// Root of the settings tree. NInherits takes the class itself, its direct base and its class name,
// in that order; when a class is added by copying, all three must change, or it would carry
// another class's identity or miss its base's fields.
class GrafonSeriesSettings : public NInherits<GrafonSeriesSettings, NObject, GrafonSeriesSettings_className> {
public:
    bool isRudimentEnabled = true;
};

// Base of the settings that have a fill ratio. Heatmap, radar, pie, funnel, bubble and touch area
// settings derive from the root instead, so code that handles any settings object must not assume
// this class.
class GrafonSolidSeriesSettings
    : public NInherits<GrafonSolidSeriesSettings, GrafonSeriesSettings, GrafonSolidSeriesSettings_className> {
public:
    // With 0.7, a cell 10 units wide gets a body of 7 units and leaves 3 free.
    float fillRatio = 0.7f;
};

class GrafonColumnSeriesSettings
    : public NInherits<GrafonColumnSeriesSettings, GrafonSolidSeriesSettings, GrafonColumnSeriesSettings_className> {
public:
    static NSmartPtr<GrafonColumnSeriesSettings> columnSeriesSettings();

    // Unsigned, so assigning a negative number wraps to a huge count instead of failing.
    uint64_t cylindersResolution = 4;
    bool shouldSmoothCylinders = false;
    bool shouldGroupColumns = true;
    float columnGroupFillRatio = 1.0f;
    // Line settings declare a field of the same name, but the two share no base that holds it;
    // code that sets both must treat the classes separately.
    int32_t animationType = 0;
    float cornerRadius = 0;
    float thickness = 0;
    uint32_t thicknessResolvingValueAxis = 0;
};

// Adds no fields: it inherits the column options and their defaults, and exists as a class so that
// bars can hold values of their own.
class GrafonBarSeriesSettings
    : public NInherits<GrafonBarSeriesSettings, GrafonColumnSeriesSettings, GrafonBarSeriesSettings_className> {
public:
    static NSmartPtr<GrafonBarSeriesSettings> barSeriesSettings();
};

// Has just the inherited fill ratio and rudiment switch; the separate class gives these series
// their own copy of both.
class GrafonSequenceSeriesSettings : public NInherits<GrafonSequenceSeriesSettings, GrafonSolidSeriesSettings,
                                                      GrafonSequenceSeriesSettings_className> {
public:
    static NSmartPtr<GrafonSequenceSeriesSettings> sequenceSeriesSettings();
};

class GrafonRibbonSeriesSettings
    : public NInherits<GrafonRibbonSeriesSettings, GrafonSolidSeriesSettings, GrafonRibbonSeriesSettings_className> {
public:
    static NSmartPtr<GrafonRibbonSeriesSettings> ribbonSeriesSettings();
};

class GrafonAreaSeriesSettings
    : public NInherits<GrafonAreaSeriesSettings, GrafonSolidSeriesSettings, GrafonAreaSeriesSettings_className> {
public:
    static NSmartPtr<GrafonAreaSeriesSettings> areaSeriesSettings();
};

class GrafonMapSeriesSettings
    : public NInherits<GrafonMapSeriesSettings, GrafonSolidSeriesSettings, GrafonMapSeriesSettings_className> {
public:
    static NSmartPtr<GrafonMapSeriesSettings> mapSeriesSettings();
};

// Also the base of the step settings, so a field or default changed here changes them too.
class GrafonLineSeriesSettings
    : public NInherits<GrafonLineSeriesSettings, GrafonSolidSeriesSettings, GrafonLineSeriesSettings_className> {
public:
    static NSmartPtr<GrafonLineSeriesSettings> lineSeriesSettings();

    int32_t animationType = 0;
};

// Takes animationType from the line settings as a separate copy, starting at 0 as well.
class GrafonStepSeriesSettings
    : public NInherits<GrafonStepSeriesSettings, GrafonLineSeriesSettings, GrafonStepSeriesSettings_className> {
public:
    static NSmartPtr<GrafonStepSeriesSettings> stepSeriesSettings();
};

// Base of both the candlestick and the band settings; an option added here appears in those two as
// well.
class GrafonOHLCSeriesSettings
    : public NInherits<GrafonOHLCSeriesSettings, GrafonSolidSeriesSettings, GrafonOHLCSeriesSettings_className> {
public:
    static NSmartPtr<GrafonOHLCSeriesSettings> OHLCSeriesSettings();
};

class GrafonCandlestickSeriesSettings : public NInherits<GrafonCandlestickSeriesSettings, GrafonOHLCSeriesSettings,
                                                         GrafonCandlestickSeriesSettings_className> {
public:
    static NSmartPtr<GrafonCandlestickSeriesSettings> candlestickSeriesSettings();

    // Unrelated to the column settings' field of the same name, which starts at 4: candlesticks
    // descend from the OHLC settings, not from the column ones.
    uint64_t cylindersResolution = 20;
    bool showShadowEndingLines = true;
};

// A sibling of the candlestick settings, so it has neither their cylindersResolution nor their
// showShadowEndingLines.
class GrafonBandSeriesSettings
    : public NInherits<GrafonBandSeriesSettings, GrafonOHLCSeriesSettings, GrafonBandSeriesSettings_className> {
public:
    static NSmartPtr<GrafonBandSeriesSettings> bandSeriesSettings();
};

class GrafonSurfaceSeriesSettings
    : public NInherits<GrafonSurfaceSeriesSettings, GrafonSolidSeriesSettings, GrafonSurfaceSeriesSettings_className> {
public:
    static NSmartPtr<GrafonSurfaceSeriesSettings> surfaceSeriesSettings();

    bool fillGaps = false;
    // Keeps its value whatever fillGaps says; switching fillGaps off and on again does not bring
    // the default back.
    uint64_t maxGapRadius = 2;
};

// Base of the tree map settings, which therefore carry margin and childrenInLine too.
class GrafonTreeSeriesSettings
    : public NInherits<GrafonTreeSeriesSettings, GrafonSolidSeriesSettings, GrafonTreeSeriesSettings_className> {
public:
    static NSmartPtr<GrafonTreeSeriesSettings> treeSeriesSettings();

    float margin = 5.0f;
    int32_t childrenInLine = 0;
};

// Tree maps start from the same margin of 5 as trees, but change it on their own object.
class GrafonTreeMapSeriesSettings
    : public NInherits<GrafonTreeMapSeriesSettings, GrafonTreeSeriesSettings, GrafonTreeMapSeriesSettings_className> {
public:
    static NSmartPtr<GrafonTreeMapSeriesSettings> treeMapSeriesSettings();

    bool preventSmallBoxes = false;
    float minimalSizeApproximation = 10.0f;
};

// The lengths and ratios here are doubles, where the other settings classes use float; comparing a
// value with one of theirs can fail on rounding, as 0.3 and 0.3f differ.
class GrafonSankeySeriesSettings
    : public NInherits<GrafonSankeySeriesSettings, GrafonSolidSeriesSettings, GrafonSankeySeriesSettings_className> {
public:
    static NSmartPtr<GrafonSankeySeriesSettings> sankeySeriesSettings();

    double nodeWidth = 30.0;
    double nodeMargin = 10.0;
    // Four separate values, all starting at 10; the tree settings' margin is a single float, and
    // the two classes do not inherit from each other.
    NGLMargin margin = {10.0, 10.0, 10.0, 10.0};
    double edgeCurvature = 0.5;
    double edgeAlpha = 0.3;
    double edgeMargin = 0.0;
    bool dragEnabled = false;
};

class GrafonHeatmapSeriesSettings
    : public NInherits<GrafonHeatmapSeriesSettings, GrafonSeriesSettings, GrafonHeatmapSeriesSettings_className> {
public:
    static NSmartPtr<GrafonHeatmapSeriesSettings> heatmapSeriesSettings();
};

class GrafonRadarSeriesSettings
    : public NInherits<GrafonRadarSeriesSettings, GrafonSeriesSettings, GrafonRadarSeriesSettings_className> {
public:
    static NSmartPtr<GrafonRadarSeriesSettings> radarSeriesSettings();

    bool shouldSmoothAxesGrid = true;
};

// Derives from the root, so a pie has no fillRatio; its proportions come from the two ratios
// below.
class GrafonPieSeriesSettings
    : public NInherits<GrafonPieSeriesSettings, GrafonSeriesSettings, GrafonPieSeriesSettings_className> {
public:
    static NSmartPtr<GrafonPieSeriesSettings> pieSeriesSettings();
    ~GrafonPieSeriesSettings() override;

    // A plain field: any value is stored as given, with no range check on writing.
    float holeRatio = 0.1f;
    float bevelRatio = 0.0f;

    // Answers a borrowed pointer, null until a caption is set. A caller that keeps it past the
    // next setCenterCaption() or the end of these settings must hold its own reference.
    GrafonTooltip* centerCaption() const { return m_centerCaption.get(); }
    void setCenterCaption(GrafonTooltip* caption);

private:
    NSmartPtr<GrafonTooltip> m_centerCaption;
};

class GrafonFunnelSeriesSettings
    : public NInherits<GrafonFunnelSeriesSettings, GrafonSeriesSettings, GrafonFunnelSeriesSettings_className> {
public:
    static NSmartPtr<GrafonFunnelSeriesSettings> funnelSeriesSettings();

    float gapSum = 0.0f;
    // Unsigned like the other resolutions, so a computed value must not drop below zero before it
    // is stored.
    uint64_t resolution = 120;
    bool shouldSmooth = true;
};

class GrafonBubbleSeriesSettings
    : public NInherits<GrafonBubbleSeriesSettings, GrafonSeriesSettings, GrafonBubbleSeriesSettings_className> {
public:
    static NSmartPtr<GrafonBubbleSeriesSettings> bubbleSeriesSettings();

    // Signed, unlike the resolution fields, and stored without a check on its sign.
    int32_t gasSimulationIterations = 300;
    GrafonRepulsionFactor gasSimulationRepulsionFactor;
};

class GrafonTouchAreaSeriesSettings
    : public NInherits<GrafonTouchAreaSeriesSettings, GrafonSeriesSettings, GrafonTouchAreaSeriesSettings_className> {
public:
    static NSmartPtr<GrafonTouchAreaSeriesSettings> touchAreaSeriesSettings();
    ~GrafonTouchAreaSeriesSettings() override;

    bool areasDebugMode = false;

    // Borrowed like the pie's caption: the settings own the reference, and setting another brush
    // may release this one.
    NWBrush* background() const { return m_background.get(); }
    void setBackground(NWBrush* background);

private:
    NSmartPtr<NWBrush> m_background;
};
