/*
 * Turns the current settings into the series on the chart. createSeries clears what the last build
 * left, sets the defaults of a build, has buildSeries make the series for m_seriesType, then
 * styles them, has the chart update its data and starts the transition or the audio. The defaults
 * come first because buildSeries overrides some of them: the dimension, the legend's visibility
 * and, through buildMap, the zoom limit. Most series pass through addSeries, which ties them to
 * this controller as their data source. The scheme's brushes and m_schemeColors are read here, so
 * a colour scheme has to be applied before a build.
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

// ------------------------------------------------------------------ building

void ChartController::addSeries(const std::shared_ptr<VistraSeries>& series, int64_t tag)
{
    // shared_from_this() needs the controller to be owned by a shared_ptr already, so no series
    // can be added from the constructor.
    series->setDataSource(shared_from_this());
    // The tag is how the data source callbacks can tell one series from another; most types use
    // the loop index, the fixed mixes use set numbers.
    series->setTag(tag);
    // Spline smoothing of the area, line, ribbon and radar series.
    const int64_t type = m_seriesType;
    // The smoother is chosen when the series is built, so a change of m_smoothData alone does
    // nothing to series already on the chart. Each series gets a smoother of its own.
    if (m_smoothData && (type == 2 || type == 3 || type == 5 || type == 15))
        series->setDataSmoother(VistraDataSmootherSpline::create());
    // This runs after the caller has set its own brushes and colours, so whatever colorSeries sets
    // for a series replaces them.
    colorSeries(*series);
    m_chart->addSeries(series);
}

// Runs a whole build with the interface locked. The order matters: the capture stops before the
// old series go, and the new capture starts last, when the series that take its spectra are in
// place. Settings are read as they stand, so callers store them first.
void ChartController::createSeries()
{
    lockUI(true);
    stopAudioCapture();
    // Compares the settings, not the chart's own dimension, which buildSeries may force. A change
    // of counts alone leaves the transition without this reset.
    if (m_seriesType != m_prevSeriesType || m_drawIn3D != m_prevDrawIn3D)
        m_chart->resetTransition();
    // Comes before the series are removed, so the highlight is taken from the selected point while
    // its series is still on the chart.
    resetPopup();
    m_chart->removeAllSeries();
    // This is the user's choice; types with a fixed dimension override it in buildSeries without
    // touching m_drawIn3D, so the choice returns with the next type that allows both.
    m_chart->setDrawIn3D(m_drawIn3D);
    if (std::shared_ptr<VistraLegend> legend = m_chart->legend())
        legend->setVisible(m_showLegend);
    m_chart->setMinZoom(m_chart->drawIn3D() ? 0.5f : 1.0f);
    // Set on every build, which also undoes the 1000 that buildMap sets for the world map. It must
    // stay ahead of buildSeries, or the map would lose its larger limit.
    m_chart->setMaxZoom(10);
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem()) {
        system->setVisible(true);
        system->setValueAxesType(VistraValueAxesType(m_valueAxisType));
    }

    buildSeries();
    styleAxes();

    bool streaming = isStreamingType(m_seriesType);
    // The capturer is made ready before updateData below, because spectrumStep() gives 0 while
    // there is none.
    if (streaming)
        prepareAudioCapture();
    // Written on every build, not just for streaming, so that selection comes back with the first
    // ordinary type after a streaming one.
    m_chart->setPointSelectionEnabled(!streaming);
    setHoverEnabledIfNeed();
    if (std::shared_ptr<VistraTimeAxis> timeAxis = m_chart->timeAxis()) {
        // Stopped first, so that playback left running by the previous build does not carry on
        // over the new data.
        timeAxis->stop();
        timeAxis->goToFirstTick();
    }
    m_chart->updateData();
    // Streamed values are drawn where the drawers' transition stands, and
    // nothing plays one over them: a streaming build lets the transition of
    // the build before it run to its end. Stopped on its way, it would hold
    // every streamed column and line at its start for as long as the
    // stream runs.
    if (!streaming) {
        m_chart->stopTransition();
        m_chart->playTransition(0.5f, false);
    }
    // Called before the two previous-build fields below are overwritten, so during the call they
    // still describe the build being replaced.
    const bool reset = resetTransformationsIfNeeded();
    m_prevSeriesType = m_seriesType;
    m_prevDrawIn3D = m_drawIn3D;
    if (streaming)
        startAudioCapture();
    // After a reset of the view the interface stays locked until the
    // chart reports the end of its animation.
    m_needUnlockUI = reset;
    if (!reset)
        lockUI(false);
}

// Makes the series and series settings of one type. The types named in neither branch below, such
// as 0 to 4, keep the dimension createSeries has just set. With a series count of 0 the counted
// loops add nothing, but the type's settings are still added.
void ChartController::buildSeries()
{
    const int64_t type = m_seriesType;
    const int64_t n = m_seriesCount;
    // Dimension of the types that fix it.
    if (type == 5 || type == 10 || type == 22 || type == 23 || type == 28)
        m_chart->setDrawIn3D(true);
    else if (type == 13 || type == 14 || type == 15 || type == 17 || (type >= 18 && type <= 21))
        m_chart->setDrawIn3D(false);
    // Streaming mode: on for the streaming types, off for every other type,
    // the tree, tree map, map and sankey included, whose points must stay
    // selectable after a streaming chart.
    if (type >= 0 && type <= 28)
        m_chart->setStreamingMode(isStreamingType(type));
    // Overrides the visibility createSeries took from m_showLegend; the next build of another type
    // sets it from there again.
    if (type >= 18 && type <= 21)
        if (std::shared_ptr<VistraLegend> legend = m_chart->legend())
            legend->setVisible(false);

    // A type without a caption key leaves the caption's text as it was.
    if (const char* key = captionKey(type))
        if (std::shared_ptr<VistraCaption> caption = m_chart->caption())
            caption->setText(localized(key));

    switch (type) {
    case 0:
    case 1: {
        // Both branches are cast to the base pointer because a conditional expression needs one
        // common type for its two results.
        for (int64_t k = 0; k < n; ++k)
            addSeries(type == 0 ? std::shared_ptr<VistraSeries>(VistraColumnSeries::create())
                                : std::shared_ptr<VistraSeries>(VistraBarSeries::create()),
                      k);
        std::shared_ptr<VistraColumnSeriesSettings> settings =
            type == 0 ? VistraColumnSeriesSettings::create() : VistraBarSeriesSettings::create();
        // The slice count is stored unclamped, and a negative one would wrap in the unsigned cast:
        // -1 would become 18446744073709551615 slices. The lower bound turns it into 0.
        settings->setCylindersResolution(uint64_t(std::max<int64_t>(m_sliceCount, 0)));
        settings->setShouldSmoothCylinders(m_smoothColumn);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 2:
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraAreaSeries::create(), k);
        break;
    case 3:
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraLineSeries::create(), k);
        break;
    case 4:
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraStepSeries::create(), k);
        break;
    case 5:
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraRibbonSeries::create(), k);
        break;
    case 8:
    case 9:
        // The bubbles' and scatter's colours ride on the markers of their
        // points' states; the series have no brush.
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraBubbleSeries::create(), k);
        // Matches the time axis, which createSeries sends back to its first tick after this.
        m_prevTimeIndex = 0;
        break;
    case 18:
    case 19: {
        // The tree's border brushes are the scheme's pair, which a scheme
        // change re-applies; the tree map's are a fixed pair.
        const bool treeMap = type == 19;
        // Indexed by node.border, so the table may hold just 0 or 1 there for the tree map.
        const vistra::Color treeMapBorders[2] = {toColor(rgb255(0, 112, 0)), toColor(rgb255(181, 23, 0))};
        std::vector<const char*> names = treeNameKeys();
        std::vector<std::shared_ptr<VistraTreeSeries>> nodes;
        for (int64_t k = 0; k < int64_t(std::size(kTreeNodes)); ++k) {
            const TreeNode& node = kTreeNodes[k];
            std::shared_ptr<VistraTreeSeries> series =
                treeMap ? VistraTreeMapSeries::create() : VistraTreeSeries::create();
            // These nodes bypass addSeries, so neither colorSeries nor a smoother is applied to
            // them here; their fill comes straight from the node table.
            series->setDataSource(shared_from_this());
            series->setTag(k);
            series->setBrush(VistraSolidColorBrush::create(node.fill));
            std::shared_ptr<VistraBrush> border = treeMap
                ? std::shared_ptr<VistraBrush>(VistraSolidColorBrush::create(treeMapBorders[node.border]))
                : treeBorderBrush(m_schemeColors.scheme, int64_t(node.border));
            series->setBorderBrush(border);
            // A tree node's connection line takes the colour of that node's own border. Roots,
            // marked by a negative parent, have no line to colour, and the tree map draws none
            // from here.
            if (!treeMap && node.parent >= 0)
                series->setConnectionLineColor(brushColor(border));
            series->setBorderThickness(node.thickness);
            series->setLabel(treeLabel(node.name < names.size() ? localized(names[node.name]) : std::string()));
            m_chart->addSeries(series);
            // The parent is looked up without a bounds check among the nodes made so far, so the
            // table must list every parent before its children: a node at index 5 may name parents
            // 0 to 4. Reordering the table breaks this.
            if (node.parent >= 0)
                nodes[size_t(node.parent)]->addSubSeries(series);
            nodes.push_back(series);
        }
        break;
    }
    case 10: {
        std::shared_ptr<VistraSurfaceSeries> surface = VistraSurfaceSeries::create();
        surface->setBorderThickness(m_showBorder ? 0.5f : 0.0f);
        addSeries(surface, 0);
        break;
    }
    case 11:
    case 12: {
        const vistra::Color positive = toColor(rgb255(73, 226, 141));
        const vistra::Color negative = toColor(rgb255(221, 73, 73));
        // In 2D there is a single series whatever the count, even for 0; in 3D there is one for
        // each, so 0 gives none.
        int64_t count = m_chart->drawIn3D() ? n : 1;
        for (int64_t k = 0; k < count; ++k) {
            if (type == 11) {
                std::shared_ptr<VistraCandlestickSeries> candles = VistraCandlestickSeries::create();
                candles->setPositiveColor(positive);
                candles->setPositiveBorderColor(toColor(rgb255(65, 204, 38)));
                candles->setNegativeColor(negative);
                candles->setNegativeBorderColor(toColor(rgb255(199, 15, 50)));
                candles->setBorderThickness(2);
                addSeries(candles, k);
            } else {
                std::shared_ptr<VistraOHLCSeries> bars = VistraOHLCSeries::create();
                bars->setPositiveColor(positive);
                bars->setNegativeColor(negative);
                bars->setBorderThickness(float(ohlcBorderThickness(m_yearsCount)));
                addSeries(bars, k);
            }
        }
        if (type == 11) {
            std::shared_ptr<VistraCandlestickSeriesSettings> settings = VistraCandlestickSeriesSettings::create();
            settings->setCylindersResolution(uint64_t(candlestickResolution(m_seriesCount, m_yearsCount)));
            m_chart->addSeriesSettings(settings);
        }
        break;
    }
    case 13: {
        std::shared_ptr<VistraBandSeries> band = VistraBandSeries::create();
        // The scheme supplies just this brush; the four colours below are fixed, each with an
        // alpha of 0.8.
        band->setBrush(brushAt(m_brushes, 0));
        band->setPositiveColor(vistra::Color::rgb(0.41f, 0.67f, 0.95f, 0.8f));
        band->setNegativeColor(vistra::Color::rgb(0.77f, 0.94f, 0.36f, 0.8f));
        band->setHighBorderColor(vistra::Color::rgb(0.51f, 0.78f, 1.0f, 0.8f));
        band->setLowBorderColor(vistra::Color::rgb(0.89f, 1.0f, 0.44f, 0.8f));
        band->setBorderThickness(2);
        addSeries(band, 0);
        break;
    }
    case 14:
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraSequenceSeries::create(), k);
        break;
    case 23: {
        // A fixed mix that ignores the series count: tags 0, 1 and 2 stand for the area, the
        // column and the line, and the data source has to answer by them.
        std::shared_ptr<VistraAreaSeries> area = VistraAreaSeries::create();
        area->setBrush(brushAt(m_gradientBrushes, 0));
        area->setBorderBrush(VistraSolidColorBrush::create(vistra::Color::rgb(0, 0, 0)));
        area->setBorderThickness(1);
        addSeries(area, 0);
        std::shared_ptr<VistraColumnSeries> column = VistraColumnSeries::create();
        column->setBrush(brushAt(m_gradientBrushes, 7));
        addSeries(column, 1);
        std::shared_ptr<VistraLineSeries> line = VistraLineSeries::create();
        line->setBrush(VistraSolidColorBrush::create(vistra::Color::rgb(0, 0.6f, 0.2f)));
        line->setLineThickness(2);
        // Red lit spheres on the line's points, which a tap animates.
        std::shared_ptr<VistraMarker> marker = VistraMarker::create();
        marker->setShape(2);
        marker->setResolution(32);
        marker->setSize(0.25f);
        std::shared_ptr<VistraBrush> red = VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0));
        red->setShadingModel(1);
        marker->setBrush(red);
        line->setMarker(marker);
        addSeries(line, 2);
        std::shared_ptr<VistraColumnSeriesSettings> settings = VistraColumnSeriesSettings::create();
        settings->setCylindersResolution(4);
        settings->setShouldSmoothCylinders(false);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 21: {
        std::vector<const char*> names = sankeyNameKeys();
        std::vector<std::shared_ptr<VistraSankeySeries>> nodes;
        for (int64_t k = 0; k < kSankeyNodeCount; ++k) {
            std::shared_ptr<VistraSankeySeries> node = VistraSankeySeries::create();
            // Nodes beyond the scheme's list of sankey colours are given no brush here.
            if (size_t(k) < m_schemeColors.sankey.size())
                node->setBrush(solidBrush(m_schemeColors.sankey[size_t(k)]));
            std::shared_ptr<VistraTooltip> label = VistraTooltip::create();
            label->setVerticalAlignment(1);
            label->setAlwaysInPlotArea(false);
            label->setBackground(VistraSolidColorBrush::create(vistra::Color::gray(1, 0.8f)));
            label->setBorderColor(vistra::Color::rgb(0, 0, 0));
            label->setBorderThickness(1);
            label->setBorderRadius(10);
            label->setDefaultArrowOrientation(0);
            label->setText(size_t(k) < names.size() ? localized(names[size_t(k)]) : std::string());
            node->setLabel(label);
            addSeries(node, k);
            nodes.push_back(node);
        }
        // Links are joined in a second pass, once all nodes exist, so a link may point to a node
        // later in the order. A link with an index outside 0 to kSankeyNodeCount - 1 is skipped.
        for (const SankeyLink& link : sankeyLinks())
            if (link.source >= 0 && link.target >= 0 && size_t(link.source) < nodes.size()
                && size_t(link.target) < nodes.size())
                nodes[size_t(link.source)]->addSubSeries(nodes[size_t(link.target)]);
        std::shared_ptr<VistraSankeySeriesSettings> settings = VistraSankeySeriesSettings::create();
        settings->setDragEnabled(true);
        settings->setNodeMargin(40);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 15: {
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraRadarSeries::create(), k);
        std::shared_ptr<VistraRadarSeriesSettings> settings = VistraRadarSeriesSettings::create();
        settings->setShouldSmoothAxesGrid(m_smoothGrid);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 16: {
        for (int64_t k = 0; k < n; ++k) {
            std::shared_ptr<VistraFunnelSeries> funnel = VistraFunnelSeries::create();
            // The radii depend on the position and the total, so a change of the series count
            // needs a rebuild. With n at 0 the loop does not run and funnelRadii is not asked to
            // divide up an empty funnel.
            FunnelRadii radii = funnelRadii(k, n);
            funnel->setBottomRadius(radii.bottom);
            funnel->setTopRadius(radii.top);
            addSeries(funnel, k);
        }
        std::shared_ptr<VistraFunnelSeriesSettings> settings = VistraFunnelSeriesSettings::create();
        settings->setGapSum(0.2f);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 17: {
        std::shared_ptr<VistraHeatmapSeries> heatmap = VistraHeatmapSeries::create();
        HeatScale scale = heatScale();
        const std::vector<demo::Color>& colors = rainbow();
        // One brush is made per ratio, in order, and is paired with the scale value at the same
        // index, so the ratios and values of the heat scale must stay aligned.
        std::vector<std::shared_ptr<VistraBrush>> brushes;
        for (float ratio : scale.ratios)
            brushes.push_back(solidBrush(interpolatedColor(colors, ratio)));
        std::vector<double> values(scale.values.begin(), scale.values.end());
        heatmap->setScale(VistraBrushScale::create(brushes, values));
        addSeries(heatmap, 0);
        break;
    }
    case 6:
    case 7:
    case 22: {
        for (int64_t k = 0; k < n; ++k)
            addSeries(VistraPieSeries::create(), k);
        std::shared_ptr<VistraPieSeriesSettings> settings = VistraPieSeriesSettings::create();
        // Of the three types here, 7 alone has a hole; 22 differs from 6 by the 3D forced at the
        // top.
        settings->setHoleRatio(type == 7 ? 0.1f : 0.0f);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 24: {
        // A single series is enough in 3D too, since the history of the spectra lies in its
        // columns; types 25 to 27 use a series for each step instead.
        addSeries(VistraColumnSeries::create(), 0);
        std::shared_ptr<VistraColumnSeriesSettings> settings = VistraColumnSeriesSettings::create();
        settings->setCylindersResolution(4);
        settings->setShouldSmoothCylinders(false);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 25:
    case 26:
    case 27: {
        // The return type is spelled out because the three returns have different pointer types,
        // from which none could be deduced.
        auto make = [type]() -> std::shared_ptr<VistraSeries> {
            if (type == 25)
                return VistraAreaSeries::create();
            if (type == 26)
                return VistraLineSeries::create();
            return VistraStepSeries::create();
        };
        if (m_chart->drawIn3D()) {
            // Tags start at 1, so a spectrum count of 80 gives 79 series, tagged 1 to 79, and a
            // count of 1 or less gives none. The 2D branch uses tag 0.
            for (int64_t tag = 1; tag < m_spectrumCount; ++tag)
                addSeries(make(), tag);
        } else {
            addSeries(make(), 0);
        }
        break;
    }
    case 20:
        buildMap();
        break;
    case 28: {
        std::shared_ptr<VistraSurfaceSeries> surface = VistraSurfaceSeries::create();
        surface->setBrush(VistraSolidColorBrush::create(vistra::Color::gray(0.5f)));
        addSeries(surface, 0);
        break;
    }
    default:
        // Types whose public series classes are not complete yet build an
        // empty chart with their caption.
        break;
    }
}

// Reads the map afresh on each map build and keeps it in m_map for addMapPoints. The scale uses
// the scheme's brushes as they are at this moment.
void ChartController::buildMap()
{
    // The topobase decodes the text as UTF-8; bytes that do not decode
    // read as no text.
    std::optional<std::string> text;
    // The service may be unset, and calling an empty std::function throws, hence the check. An
    // unset service and an absent resource both leave the text without a value.
    if (m_services.resource)
        if (std::optional<std::vector<uint8_t>> bytes = m_services.resource("world.geo.json"))
            text = std::string(bytes->begin(), bytes->end());
    m_map = VistraMapTopobase::mapTopobaseWithGeoJSON(text);
    m_chart->setMaxZoom(1000);
    std::shared_ptr<VistraMapSeries> series = VistraMapSeries::create();
    // The number of scale values is derived from the number of brushes, so the two lists follow
    // each other if the scheme's brush count changes.
    series->setScale(VistraBrushScale::create(m_brushes, mapScaleValues(int64_t(m_brushes.size()))));
    addSeries(series, 0);
}

// Appends to the given list without clearing it. The values are drawn anew on each call, so asking
// for the points again recolours the map.
void ChartController::addMapPoints(VistraPointList& points, const std::shared_ptr<VistraSeries>& owner) const
{
    // Without a map or its shapes the list stays as it was, which leaves an empty map series.
    if (!m_map || !m_map->shapes())
        return;
    for (const auto& [identifier, shape] : *m_map->shapes()) {
        // Antarctica would stretch the map's bounds far to the south.
        if (identifier == "ATA")
            continue;
        // Gives 0 to 0.999 in steps of 0.001: a random 1234 leaves 234, hence 0.234. The cast
        // comes before the division; dividing the integers would make every value 0.
        std::shared_ptr<VistraPointState> state = VistraPointState::withValue(double(std::rand() % 1000) / 1000);
        // The country's outline travels as the marker of the point's state, so each point brings
        // its own shape.
        state->setMarker(shape);
        points.push_back(VistraPoint::create(state, owner));
    }
}

} // namespace demo
