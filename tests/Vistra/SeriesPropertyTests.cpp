// The properties of the series and settings classes: one table of public
// getters and setters checked against the library's property table (every
// row reached, every default on a new object, every write landing in the
// core member), the limits as a table of cases, and the properties that
// are not plain numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GrafonLineSeries.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPieSeries.h"
#include "GrafonSequenceSeries.h"
#include "GrafonSeriesSettings.h"
#include "VistraAreaSeries.h"
#include "VistraBrushAccess.h"
#include "VistraBubbleSeries.h"
#include "VistraColumnSeries.h"
#include "VistraLineSeries.h"
#include "VistraMapSeries.h"
#include "VistraOHLCSeries.h"
#include "VistraPieSeries.h"
#include "VistraPointState.h"
#include "VistraSankeySeries.h"
#include "VistraScalarProperties.h"
#include "VistraSequenceSeries.h"
#include "VistraSeriesInternals.h"
#include "VistraSurfaceSeries.h"
#include "VistraTouchAreaSeries.h"
#include "VistraTreeSeries.h"

using vistra::internal::ScalarProperty;

namespace seriespropertytests {

// A public property reached through its public getter and setter.
struct Accessor {
    // The class whose create() makes the object. For a property of a solid base it is a concrete
    // class, not the one the library's row names; declaringClass() maps between the two.
    std::string publicClass;
    // Must match the name in the library's row, which need not be the getter's: "dragEnabled" is
    // read through isDragEnabled().
    std::string name;
    // The pointer loses its type but keeps its control block, so the object is still destroyed as
    // the class it was made as.
    std::function<std::shared_ptr<void>()> make;
    // Takes only an object made by this same accessor's `make`, since the pointer is cast back
    // without a check. Every value travels as a double: booleans as 0 or 1, integers exactly up to
    // 2^53.
    std::function<double(void*)> get;
    std::function<void(void*, double)> set;
    std::function<NObject*(void*)> core;
};

// Builds one Accessor from a class and its getter and setter, with the class name taken from the
// macro argument itself. The object goes from Cls to void and back to the same Cls, as such a cast
// requires. Type(value) converts the double before the setter sees it: 7.0 becomes 7, and anything
// but 0 becomes true for a bool. Converting a negative value to an unsigned Type is undefined in
// C++, so test values for those properties must not be negative.
#define VISTRA_ACCESSOR(Cls, property, getter, setter, Type)                                            \
    Accessor                                                                                            \
    {                                                                                                   \
#Cls, property, [] { return std::static_pointer_cast<void>(vistra::Cls::create()); },                 \
            [](void* object) { return double(static_cast<vistra::Cls*>(object)->getter()); },                  \
            [](void* object, double value) { static_cast<vistra::Cls*>(object)->setter(Type(value)); },        \
            [](void* object) { return vistra::internal::coreObjectOf(*static_cast<vistra::Cls*>(object)); } \
    }

// The solid bases have no factory: they are reached through a concrete
// class of the library's table.
std::vector<Accessor> accessors()
{
    // The order is free, since entries are found by class and name. There has to be exactly one
    // entry for each row of the library's table: a row added there needs one here, or the first
    // test fails on both the size and the lookup.
    return {
        VISTRA_ACCESSOR(VistraColumnSeries, "borderThickness", borderThickness, setBorderThickness, float),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "fillRatio", fillRatio, setFillRatio, float),
        VISTRA_ACCESSOR(VistraColumnSeries, "uniformGradient", uniformGradient, setUniformGradient, bool),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "cylindersResolution", cylindersResolution, setCylindersResolution,
                        uint64_t),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "shouldSmoothCylinders", shouldSmoothCylinders,
                        setShouldSmoothCylinders, bool),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "shouldGroupColumns", shouldGroupColumns, setShouldGroupColumns,
                        bool),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "columnGroupFillRatio", columnGroupFillRatio,
                        setColumnGroupFillRatio, float),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "animationType", animationType, setAnimationType, uint64_t),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "cornerRadius", cornerRadius, setCornerRadius, float),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "thickness", thickness, setThickness, float),
        VISTRA_ACCESSOR(VistraColumnSeriesSettings, "thicknessResolvingValueAxis", thicknessResolvingValueAxis,
                        setThicknessResolvingValueAxis, int64_t),
        VISTRA_ACCESSOR(VistraAreaSeries, "uniformGradient", uniformGradient, setUniformGradient, bool),
        VISTRA_ACCESSOR(VistraRadarSeriesSettings, "shouldSmoothAxesGrid", shouldSmoothAxesGrid,
                        setShouldSmoothAxesGrid, bool),
        VISTRA_ACCESSOR(VistraLineSeries, "lineThickness", lineThickness, setLineThickness, float),
        VISTRA_ACCESSOR(VistraLineSeriesSettings, "animationType", animationType, setAnimationType, uint64_t),
        VISTRA_ACCESSOR(VistraCandlestickSeriesSettings, "cylindersResolution", cylindersResolution,
                        setCylindersResolution, uint64_t),
        VISTRA_ACCESSOR(VistraCandlestickSeriesSettings, "showShadowEndingLines", showShadowEndingLines,
                        setShowShadowEndingLines, bool),
        VISTRA_ACCESSOR(VistraPieSeriesSettings, "holeRatio", holeRatio, setHoleRatio, float),
        VISTRA_ACCESSOR(VistraPieSeriesSettings, "bevelRatio", bevelRatio, setBevelRatio, float),
        VISTRA_ACCESSOR(VistraFunnelSeries, "bottomRadius", bottomRadius, setBottomRadius, float),
        VISTRA_ACCESSOR(VistraFunnelSeries, "topRadius", topRadius, setTopRadius, float),
        VISTRA_ACCESSOR(VistraFunnelSeriesSettings, "gapSum", gapSum, setGapSum, float),
        VISTRA_ACCESSOR(VistraFunnelSeriesSettings, "resolution", resolution, setResolution, uint64_t),
        VISTRA_ACCESSOR(VistraFunnelSeriesSettings, "shouldSmooth", shouldSmooth, setShouldSmooth, bool),
        VISTRA_ACCESSOR(VistraSurfaceSeries, "useBrushScaleForYValues", useBrushScaleForYValues,
                        setUseBrushScaleForYValues, bool),
        VISTRA_ACCESSOR(VistraSurfaceSeriesSettings, "fillGaps", fillGaps, setFillGaps, bool),
        VISTRA_ACCESSOR(VistraSurfaceSeriesSettings, "maxGapRadius", maxGapRadius, setMaxGapRadius, int64_t),
        VISTRA_ACCESSOR(VistraSankeySeriesSettings, "nodeWidth", nodeWidth, setNodeWidth, double),
        VISTRA_ACCESSOR(VistraSankeySeriesSettings, "nodeMargin", nodeMargin, setNodeMargin, double),
        VISTRA_ACCESSOR(VistraSankeySeriesSettings, "edgeCurvature", edgeCurvature, setEdgeCurvature, double),
        VISTRA_ACCESSOR(VistraSankeySeriesSettings, "edgeAlpha", edgeAlpha, setEdgeAlpha, double),
        VISTRA_ACCESSOR(VistraSankeySeriesSettings, "edgeMargin", edgeMargin, setEdgeMargin, double),
        VISTRA_ACCESSOR(VistraSankeySeriesSettings, "dragEnabled", isDragEnabled, setDragEnabled, bool),
        VISTRA_ACCESSOR(VistraTreeSeries, "connectionLineThickness", connectionLineThickness,
                        setConnectionLineThickness, float),
        VISTRA_ACCESSOR(VistraTreeSeriesSettings, "margin", margin, setMargin, float),
        VISTRA_ACCESSOR(VistraTreeSeriesSettings, "childrenInLine", childrenInLine, setChildrenInLine, int32_t),
        VISTRA_ACCESSOR(VistraTreeMapSeriesSettings, "preventSmallBoxes", preventSmallBoxes, setPreventSmallBoxes,
                        bool),
        VISTRA_ACCESSOR(VistraTreeMapSeriesSettings, "minimalSizeApproximation", minimalSizeApproximation,
                        setMinimalSizeApproximation, float),
        VISTRA_ACCESSOR(VistraBubbleSeries, "preventOverlapping", preventOverlapping, setPreventOverlapping, bool),
        VISTRA_ACCESSOR(VistraBubbleSeriesSettings, "gasSimulationIterations", gasSimulationIterations,
                        setGasSimulationIterations, int32_t),
        VISTRA_ACCESSOR(VistraBubbleSeriesSettings, "gasSimulationRepulsionFactorX", gasSimulationRepulsionFactorX,
                        setGasSimulationRepulsionFactorX, float),
        VISTRA_ACCESSOR(VistraBubbleSeriesSettings, "gasSimulationRepulsionFactorY", gasSimulationRepulsionFactorY,
                        setGasSimulationRepulsionFactorY, float),
        VISTRA_ACCESSOR(VistraBubbleSeriesSettings, "gasSimulationRepulsionFactorZ", gasSimulationRepulsionFactorZ,
                        setGasSimulationRepulsionFactorZ, float),
        VISTRA_ACCESSOR(VistraBubbleSeriesSettings, "gasSimulationRepulsionFactorW", gasSimulationRepulsionFactorW,
                        setGasSimulationRepulsionFactorW, float),
        VISTRA_ACCESSOR(VistraTouchAreaSeriesSettings, "areasDebugMode", areasDebugMode, setAreasDebugMode, bool),
    };
}

// The class a row's property is declared in, for rows of the solid bases.
std::string declaringClass(const Accessor& accessor)
{
    // The name alone decides, whatever the accessor's class. An entry called borderThickness or
    // fillRatio on a class outside the solid family would therefore be taken for the solid base's
    // property. The pie settings' fillRatio, which is not a core member, is tested on its own
    // below.
    if (accessor.name == "borderThickness")
        return "VistraSolidSeries";
    if (accessor.name == "fillRatio")
        return "VistraSolidSeriesSettings";
    return accessor.publicClass;
}

// The result points into `all`, so it is good only while that vector lives unchanged. Null means
// that no entry matches the row.
const Accessor* accessorFor(const std::vector<Accessor>& all, const ScalarProperty& row)
{
    for (const Accessor& accessor : all)
        if (declaringClass(accessor) == row.publicClass && accessor.name == row.name)
            return &accessor;
    return nullptr;
}

// A value that differs from the default and passes the row's limits.
double otherValue(const ScalarProperty& row, const std::string& name)
{
    // Comes first because the 0 or 1 that later branches can give lies outside the accepted
    // resolutions. 7 is within both 3 to 32 and 3 to 360, and differs from the defaults 4, 20 and
    // 120.
    if (name.find("Resolution") != std::string::npos || name == "resolution")
        return 7;
    // Both ends of the unit interval are accepted, so one of them can serve: a hole ratio of 0.1
    // is tested with 1, and a default of 1 with 0.
    if (row.limit == vistra::internal::ScalarLimit::Range || row.limit == vistra::internal::ScalarLimit::ClampUnit)
        return row.defaultValue == 1 ? 0 : 1;
    // A default of 1 cannot be tested with 0 here, because a property that must be positive
    // ignores 0 and would keep its default. 0.5 is both accepted and different.
    if (row.limit == vistra::internal::ScalarLimit::Positive)
        return row.defaultValue == 1 ? 0.5 : 3;
    // Without a limit, 0 and 1 are swapped, which flips a boolean either way; other defaults get
    // 3, a whole number that integer properties hold as well.
    if (row.defaultValue == 0)
        return 1;
    return row.defaultValue == 1 ? 0 : 3;
}

} // namespace seriespropertytests

using namespace seriespropertytests;

// Walks the library's table and not the accessors, making a new object for each row. Equal sizes,
// no row listed twice and an accessor found for each row together mean that the two lists match
// one to one, so neither side can hold an entry the other lacks.
TEST(SeriesProperties, EveryRowHasItsDefaultAndWritesItsCoreMember)
{
    std::vector<Accessor> all = accessors();
    const auto& table = vistra::internal::scalarProperties();
    EXPECT_EQ(all.size(), table.size());
    std::set<std::string> seen;
    for (const ScalarProperty& row : table) {
        SCOPED_TRACE(std::string(row.publicClass) + "." + row.name);
        // insert() reports false in `second` when the key was there already, which exposes a
        // repeated row.
        EXPECT_TRUE(seen.insert(std::string(row.publicClass) + "." + row.name).second) << "listed twice";
        const Accessor* accessor = accessorFor(all, row);
        // Ends the whole test at the first row without an accessor, because the lines below use
        // the pointer; later rows are then not checked.
        ASSERT_TRUE(accessor) << "no public accessor in the test table";
        std::shared_ptr<void> object = accessor->make();
        NObject* core = accessor->core(object.get());
        ASSERT_TRUE(core);
        // Asked before any read, so that row.read() is not given a core object the row does not
        // apply to.
        ASSERT_TRUE(row.owns(core));
        // For a solid base's property the object is of a concrete class while the row names the
        // base, so the core class names need not agree. There row.owns() alone vouches for the
        // core object.
        if (accessor->publicClass == row.publicClass) {
            EXPECT_STREQ(core->className(), row.coreClass);
        }
        // The default of a new object, from the public getter and the core.
        EXPECT_NEAR(accessor->get(object.get()), row.defaultValue, 1e-6);
        // The tolerance is for values kept as floats: 0.7 comes back as about 0.69999999 once
        // widened to a double, so an exact comparison could fail.
        EXPECT_NEAR(row.read(core), row.defaultValue, 1e-6);
        // A write reaches the core member at once.
        double value = otherValue(row, accessor->name);
        // The value differs from the default, so a setter that did nothing would be caught by the
        // reads below. The core member is read straight after the write, with no chart and no
        // update in between.
        accessor->set(object.get(), value);
        EXPECT_NEAR(row.read(core), value, 1e-6);
        EXPECT_NEAR(accessor->get(object.get()), value, 1e-6);
    }
}

// Each case writes one value through the public setter and reads it back through the public
// getter. A refused write shows as the default, a clamped one as the nearer end of the range, a
// truncated one as the low 32 bits.
TEST(SeriesProperties, LimitsIgnoreClampOrTruncateAsTheTableSays)
{
    struct Case {
        const char* publicClass;
        const char* name;
        double written;
        double read; // after writing on a new object
    };
    // 2^32 + 1, whose low 32 bits are 1. Reading 1 after writing it shows that the core keeps 32
    // bits; with 6 added, 7 is left. The case with 4294967295 (2^32 - 1) still fits and comes back
    // whole, so the line settings' value is unsigned.
    const double kPow32Plus1 = 4294967297.0;
    // Limits are tried just outside and exactly on their ends: 2 and 33 leave the column's
    // cylinder resolution at its default 4, while 3 and 32 are stored. The hole ratio ignores 1.01
    // and stays at 0.1, whereas the Sankey edge values are clamped, so 1.7 becomes 1 and -0.2
    // becomes 0.
    const Case cases[] = {
        {"VistraColumnSeriesSettings", "cylindersResolution", 2, 4},
        {"VistraColumnSeriesSettings", "cylindersResolution", 33, 4},
        {"VistraColumnSeriesSettings", "cylindersResolution", 3, 3},
        {"VistraColumnSeriesSettings", "cylindersResolution", 32, 32},
        {"VistraCandlestickSeriesSettings", "cylindersResolution", 2, 20},
        {"VistraCandlestickSeriesSettings", "cylindersResolution", 33, 20},
        {"VistraCandlestickSeriesSettings", "cylindersResolution", 3, 3},
        {"VistraFunnelSeriesSettings", "resolution", 2, 120},
        {"VistraFunnelSeriesSettings", "resolution", 361, 120},
        {"VistraFunnelSeriesSettings", "resolution", 3, 3},
        {"VistraFunnelSeriesSettings", "resolution", 360, 360},
        {"VistraPieSeriesSettings", "holeRatio", -0.01, 0.1},
        {"VistraPieSeriesSettings", "holeRatio", 1.01, 0.1},
        {"VistraPieSeriesSettings", "holeRatio", 0, 0},
        {"VistraPieSeriesSettings", "holeRatio", 1, 1},
        {"VistraPieSeriesSettings", "bevelRatio", -0.01, 0},
        {"VistraPieSeriesSettings", "bevelRatio", 1.01, 0},
        {"VistraPieSeriesSettings", "bevelRatio", 1, 1},
        {"VistraSankeySeriesSettings", "edgeCurvature", 1.7, 1.0},
        {"VistraSankeySeriesSettings", "edgeCurvature", -0.2, 0.0},
        {"VistraSankeySeriesSettings", "edgeAlpha", 1.7, 1.0},
        {"VistraSankeySeriesSettings", "edgeAlpha", -0.2, 0.0},
        {"VistraSankeySeriesSettings", "edgeAlpha", 0.45, 0.45},
        {"VistraColumnSeriesSettings", "animationType", kPow32Plus1, 1},
        {"VistraLineSeriesSettings", "animationType", kPow32Plus1, 1},
        {"VistraLineSeriesSettings", "animationType", 4294967295.0, 4294967295.0},
        {"VistraColumnSeriesSettings", "thicknessResolvingValueAxis", kPow32Plus1 + 6, 7},
        {"VistraColumnSeriesSettings", "fillRatio", 0, 0.7},
        {"VistraColumnSeriesSettings", "fillRatio", -0.5, 0.7},
        {"VistraColumnSeriesSettings", "columnGroupFillRatio", 0, 1},
        {"VistraColumnSeriesSettings", "columnGroupFillRatio", -1, 1},
        {"VistraColumnSeriesSettings", "columnGroupFillRatio", 0.25, 0.25},
    };
    std::vector<Accessor> all = accessors();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.publicClass) + "." + c.name + " = " + std::to_string(c.written));
        const Accessor* accessor = nullptr;
        // Compares with the concrete class and not with the declaring one, so a case for a solid
        // property has to name the class used in accessors(), as fillRatio does with
        // VistraColumnSeriesSettings.
        for (const Accessor& candidate : all)
            if (candidate.publicClass == c.publicClass && candidate.name == c.name)
                accessor = &candidate;
        ASSERT_TRUE(accessor);
        // A new object for each case, so that an ignored write shows the default and not what an
        // earlier case left behind.
        std::shared_ptr<void> object = accessor->make();
        accessor->set(object.get(), c.written);
        EXPECT_NEAR(accessor->get(object.get()), c.read, 1e-6);
    }

    // A boolean stores 1 for any value that is not 0.
    std::shared_ptr<vistra::VistraFunnelSeriesSettings> funnel = vistra::VistraFunnelSeriesSettings::create();
    funnel->setShouldSmooth(false);
    EXPECT_FALSE(NQueryClass<GrafonFunnelSeriesSettings>(vistra::internal::coreObjectOf(*funnel))->shouldSmooth);
}

// Makes one object of each class listed and checks the defaults they share, then writes a few
// properties and reads them in the core object. The writes follow the default checks on the same
// object, so their order matters.
TEST(SeriesProperties, SharedDefaultsOfEverySeriesAndSettingsClass)
{
    std::vector<std::shared_ptr<vistra::VistraSeries>> series = {
        vistra::VistraColumnSeries::create(),    vistra::VistraBarSeries::create(),
        vistra::VistraAreaSeries::create(),      vistra::VistraRadarSeries::create(),
        vistra::VistraLineSeries::create(),      vistra::VistraStepSeries::create(),
        vistra::VistraRibbonSeries::create(),    vistra::VistraSequenceSeries::create(),
        vistra::VistraOHLCSeries::create(),      vistra::VistraCandlestickSeries::create(),
        vistra::VistraBandSeries::create(),      vistra::VistraPieSeries::create(),
        vistra::VistraFunnelSeries::create(),    vistra::VistraSurfaceSeries::create(),
        vistra::VistraHeatmapSeries::create(),   vistra::VistraMapSeries::create(),
        vistra::VistraSankeySeries::create(),    vistra::VistraTreeSeries::create(),
        vistra::VistraTreeMapSeries::create(),   vistra::VistraBubbleSeries::create(),
        vistra::VistraTouchAreaSeries::create(),
    };
    // A set drops repeated names, so it ends up as large as the list only if each public class has
    // a core class of its own.
    std::set<std::string> coreClasses;
    for (const std::shared_ptr<vistra::VistraSeries>& one : series) {
        GrafonSeries* core = vistra::SeriesAccess::series3D(*one);
        ASSERT_TRUE(core);
        SCOPED_TRACE(core->className());
        coreClasses.insert(core->className());
        EXPECT_TRUE(one->isVisible());
        EXPECT_EQ(one->legendMarkerSize(), 20);
        EXPECT_EQ(one->tag(), 0);
        EXPECT_FALSE(one->hostsOnSX() || one->hostsOnSY() || one->hostsOnSZ() || one->forceAbsolute());
        // Surfaces and heatmaps are made unselectable by their core series.
        const std::string name = core->className();
        // The expected value depends on the core class: false for the two named here, true for the
        // others. `name` is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(one->isPointSelectionEnabled(), name != "GrafonSurfaceSeries" && name != "GrafonHeatmapSeries");
        EXPECT_TRUE(one->needsSeparateSums());
        // The smallest 64-bit value has 32 zero low bits, so a tag cut to 32 bits would read 0,
        // the same as the default, and fail the next line.
        one->setTag(INT64_MIN);
        EXPECT_EQ(core->tag, INT64_MIN);
        one->setHostsOnSY(true);
        EXPECT_TRUE(core->hostsOnSY);
    }
    EXPECT_EQ(coreClasses.size(), series.size()) << "two public classes share a core class";

    std::vector<std::shared_ptr<vistra::VistraSeriesSettings>> settings = {
        vistra::VistraColumnSeriesSettings::create(),    vistra::VistraBarSeriesSettings::create(),
        vistra::VistraAreaSeriesSettings::create(),      vistra::VistraRadarSeriesSettings::create(),
        vistra::VistraLineSeriesSettings::create(),      vistra::VistraStepSeriesSettings::create(),
        vistra::VistraRibbonSeriesSettings::create(),    vistra::VistraSequenceSeriesSettings::create(),
        vistra::VistraOHLCSeriesSettings::create(),      vistra::VistraCandlestickSeriesSettings::create(),
        vistra::VistraBandSeriesSettings::create(),      vistra::VistraPieSeriesSettings::create(),
        vistra::VistraFunnelSeriesSettings::create(),    vistra::VistraSurfaceSeriesSettings::create(),
        vistra::VistraHeatmapSeriesSettings::create(),   vistra::VistraMapSeriesSettings::create(),
        vistra::VistraSankeySeriesSettings::create(),    vistra::VistraTreeSeriesSettings::create(),
        vistra::VistraTreeMapSeriesSettings::create(),   vistra::VistraBubbleSeriesSettings::create(),
        vistra::VistraTouchAreaSeriesSettings::create(),
    };
    std::set<std::string> settingsClasses;
    for (const std::shared_ptr<vistra::VistraSeriesSettings>& one : settings) {
        NObject* core = vistra::internal::coreObjectOf(*one);
        ASSERT_TRUE(core);
        SCOPED_TRACE(core->className());
        settingsClasses.insert(core->className());
        EXPECT_TRUE(one->isRudimentEnabled());
        // Solid core settings keep the fill ratio of 0.7, offered publicly
        // or not (line, step and surface settings).
        if (GrafonSolidSeriesSettings* solid = NQueryClass<GrafonSolidSeriesSettings>(core)) {
            // Reached only where the core settings are of the solid family; for others, such as
            // the pie's, the query gives null and the check is skipped.
            EXPECT_FLOAT_EQ(solid->fillRatio, 0.7f);
        }
        // The default was found to be true above, so false is a real change that the core has to
        // show.
        one->setRudimentEnabled(false);
        EXPECT_FALSE(NQueryClass<GrafonSeriesSettings>(core)->isRudimentEnabled);
    }
    EXPECT_EQ(settingsClasses.size(), settings.size());
}

TEST(SeriesProperties, NoDataColoursStartAsTheCoresAndNilClearsThem)
{
    std::shared_ptr<vistra::VistraLineSeries> line = vistra::VistraLineSeries::create();
    // The colour is optional, so it has to be there before the next line dereferences it.
    ASSERT_TRUE(line->noDataColor());
    vistra::Color::RGBA red = line->noDataColor()->rgba();
    EXPECT_EQ(red.red, 1);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.blue, 0);
    EXPECT_EQ(red.alpha, 1);
    EXPECT_TRUE(vistra::VistraStepSeries::create()->noDataColor());

    std::shared_ptr<vistra::VistraRibbonSeries> ribbon = vistra::VistraRibbonSeries::create();
    ASSERT_TRUE(ribbon->noDataColor());
    vistra::Color::RGBA black = ribbon->noDataColor()->rgba();
    EXPECT_EQ(black.red + black.green + black.blue, 0);
    EXPECT_EQ(black.alpha, 1);

    // Clearing leaves no colour on either side; the default red does not come back.
    line->setNoDataColor(std::nullopt);
    EXPECT_FALSE(line->noDataColor());
    EXPECT_EQ(NQueryClass<GrafonLineSeries>(vistra::internal::coreObjectOf(*line))->noDataColor(), nullptr);
    ribbon->setNoDataColor(vistra::Color::gray(0.5f));
    NColor* grey = NQueryClass<GrafonRibbonSeries>(vistra::internal::coreObjectOf(*ribbon))->noDataColor();
    ASSERT_TRUE(grey);
    // Only the channels are compared with each other, so the check does not depend on how 0.5 is
    // rounded when the core stores it.
    EXPECT_EQ(grey->rgba32().r, grey->rgba32().b);

    // The tree's connection line colour is read from the core each time.
    std::shared_ptr<vistra::VistraTreeSeries> tree = vistra::VistraTreeSeries::create();
    ASSERT_TRUE(tree->connectionLineColor());
    EXPECT_EQ(tree->connectionLineColor()->rgba().red, 0);
    tree->setConnectionLineColor(vistra::Color::rgb(0, 0, 1));
    EXPECT_EQ(tree->connectionLineColor()->rgba().blue, 1);

    std::shared_ptr<vistra::VistraOHLCSeries> ohlc = vistra::VistraCandlestickSeries::create();
    // Unlike the no-data colours, this one starts unset. The object is a candlestick series held
    // as its OHLC base, and its core answers to the OHLC core class as well.
    EXPECT_FALSE(ohlc->positiveColor());
    ohlc->setPositiveColor(vistra::Color::rgb(0, 1, 0));
    EXPECT_TRUE(NQueryClass<GrafonOHLCSeries>(vistra::internal::coreObjectOf(*ohlc))->positiveColor());
}

// The core pie settings have no fill ratio to write to, so the public value has to live in the
// wrapper. The test writes it and then checks that the core's two ratios still have their
// defaults.
TEST(SeriesProperties, PieFillRatioStaysInTheWrapperAndTheCorePieSettingsAreUntouched)
{
    std::shared_ptr<vistra::VistraPieSeriesSettings> pie = vistra::VistraPieSeriesSettings::create();
    NObject* core = vistra::internal::coreObjectOf(*pie);
    // The premise of the test: were the pie's core a solid one, the ratio would belong in the core
    // member.
    ASSERT_FALSE(NQueryClass<GrafonSolidSeriesSettings>(core));
    EXPECT_FLOAT_EQ(pie->fillRatio(), 0.7f);
    pie->setFillRatio(0.4f);
    EXPECT_FLOAT_EQ(pie->fillRatio(), 0.4f);
    GrafonPieSeriesSettings* pie3D = NQueryClass<GrafonPieSeriesSettings>(core);
    EXPECT_FLOAT_EQ(pie3D->holeRatio, 0.1f);
    EXPECT_FLOAT_EQ(pie3D->bevelRatio, 0.0f);
}

// The order is left, right, bottom, top, in the public margin and in the core's fields alike.
TEST(SeriesProperties, SankeyMarginKeepsItsOrder)
{
    std::shared_ptr<vistra::VistraSankeySeriesSettings> sankey = vistra::VistraSankeySeriesSettings::create();
    EXPECT_EQ(sankey->margin(), vistra::VistraMarginMake(10, 10, 10, 10));
    // Four different values, because the default of four tens could not reveal two swapped sides.
    // Halves are exact in binary, so the float values equal the core's numbers without a
    // tolerance.
    sankey->setMargin(vistra::VistraMarginMake(1.5f, 2.5f, 3.5f, 4.5f));
    EXPECT_EQ(sankey->margin(), vistra::VistraMarginMake(1.5f, 2.5f, 3.5f, 4.5f));
    const NGLMargin& margin = NQueryClass<GrafonSankeySeriesSettings>(vistra::internal::coreObjectOf(*sankey))->margin;
    EXPECT_EQ(margin.left, 1.5);
    EXPECT_EQ(margin.right, 2.5);
    EXPECT_EQ(margin.bottom, 3.5);
    EXPECT_EQ(margin.top, 4.5);
}

// For each property the public getter has to return the very object that was set, while the core
// holds that object's own core object. Both are compared by pointer, so an equal copy would fail.
// Setting null has to clear the core side too.
TEST(SeriesProperties, ObjectPropertiesKeepTheirObjectAndHandTheCoreItsCoreObject)
{
    std::shared_ptr<vistra::VistraSolidColorBrush> brush =
        vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0));
    std::shared_ptr<vistra::VistraLineSeries> line = vistra::VistraLineSeries::create();
    GrafonLineSeries* line3D = NQueryClass<GrafonLineSeries>(vistra::internal::coreObjectOf(*line));
    line->setBrush(brush);
    EXPECT_EQ(line->brush(), brush);
    EXPECT_EQ(line3D->brush(), vistra::BrushAccess::brush3D(brush.get()));
    // The comparison above would also hold with null on both sides; this rules that out.
    ASSERT_TRUE(line3D->brush());
    line->setBorderBrush(brush);
    // One public brush used for two properties gives the core the same brush object twice.
    EXPECT_EQ(line3D->borderBrush(), line3D->brush());
    line->setBrush(nullptr);
    EXPECT_EQ(line->brush(), nullptr);
    EXPECT_EQ(line3D->brush(), nullptr);

    std::shared_ptr<vistra::VistraLineDash> dash = vistra::VistraLineDash::create();
    line->setLineDash(dash);
    EXPECT_EQ(line->lineDash(), dash);
    EXPECT_EQ(line3D->lineDash(), vistra::BrushAccess::lineDash3D(*dash));
    line->setLineDash(nullptr);
    EXPECT_EQ(line3D->lineDash(), nullptr);

    std::shared_ptr<vistra::VistraBrushScale> scale = vistra::VistraBrushScale::create(
        std::vector<std::shared_ptr<vistra::VistraBrush>>{brush, brush}, std::vector<double>{0, 1});
    line->setScale(scale);
    EXPECT_EQ(line->scale(), scale);
    EXPECT_EQ(line3D->scale(), vistra::BrushAccess::scale3D(*scale));
    line->setScale(nullptr);
    EXPECT_EQ(line->scale(), nullptr);
    EXPECT_EQ(line3D->scale(), nullptr);

    // A state's brush is the core state's.
    std::shared_ptr<vistra::VistraPointState> state = vistra::VistraPointState::withValue(1);
    state->setBrush(brush);
    EXPECT_EQ(vistra::PointStateAccess::pointState3D(*state)->brush(), vistra::BrushAccess::brush3D(brush.get()));
    state->setBrush(nullptr);
    EXPECT_EQ(vistra::PointStateAccess::pointState3D(*state)->brush(), nullptr);

    // The touch-area settings' background.
    std::shared_ptr<vistra::VistraTouchAreaSeriesSettings> touch = vistra::VistraTouchAreaSeriesSettings::create();
    // The touch-area settings follow the same rule as the series: the core gets the brush's own
    // core object.
    touch->setBackground(brush);
    EXPECT_EQ(NQueryClass<GrafonTouchAreaSeriesSettings>(vistra::internal::coreObjectOf(*touch))->background(),
              vistra::BrushAccess::brush3D(brush.get()));
}
