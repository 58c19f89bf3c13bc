#include "ChartController.h"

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

namespace {

vistra::Color toColor(const demo::Color& color)
{
    return vistra::Color::rgb(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

std::shared_ptr<VistraBrush> solidBrush(const demo::Color& color)
{
    return VistraSolidColorBrush::create(toColor(color));
}

std::shared_ptr<VistraBrush> gradientBrush(const Gradient& gradient)
{
    return VistraLinearGradientBrush::create(toColor(gradient.from), toColor(gradient.to));
}

// B[k] of a brush array, indexed modulo its count.
std::shared_ptr<VistraBrush> brushAt(const std::vector<std::shared_ptr<VistraBrush>>& brushes, int64_t k)
{
    if (brushes.empty())
        return nullptr;
    int64_t count = int64_t(brushes.size());
    return brushes[size_t(((k % count) + count) % count)];
}

// The caption key of each demo type; the streaming types set theirs in the
// build's tail.
const char* captionKey(int64_t type)
{
    static const char* const keys[] = {"Column",
                                       "Bar",
                                       "Area",
                                       "Line",
                                       "Step line",
                                       "Ribbon",
                                       "Pie",
                                       "Doughnut",
                                       "Bubble",
                                       "Scatter",
                                       "Surface",
                                       "Candlestick",
                                       "OHLC",
                                       "Band",
                                       "Sequence",
                                       "Radar",
                                       "Funnel",
                                       "Heatmap",
                                       "Tree",
                                       "Tree Map",
                                       "World Map",
                                       "Sankey",
                                       "Rotation of pie, tap play to see animation",
                                       "Multichart, tap point to see animation"};
    if (type < 0 || type >= int64_t(std::size(keys)))
        return nullptr;
    return keys[type];
}

std::string utf8(NString* text) { return text ? std::string(text->UTF8String()) : std::string(); }

// The marker of one state of a bubble or scatter point: in 3D a lit sphere
// in a copy of the brush; in 2D a flat circle in a see-through copy,
// ringed in a darker copy of the colour while borders are shown.
std::shared_ptr<VistraMarker> bubbleMarker(const std::shared_ptr<VistraBrush>& brush, float size, bool in3D,
                                           bool showBorder)
{
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    marker->setSize(size);
    marker->setShape(in3D ? 2 : 1);
    if (!brush)
        return marker;
    std::shared_ptr<VistraBrush> fill = brush->copy();
    fill->setShadingModel(in3D ? 1 : 0);
    if (!in3D)
        fill->setOpacity(0.8f);
    marker->setBrush(fill);
    if (!in3D && showBorder) {
        std::shared_ptr<VistraBrush> ring = brush->copy();
        ring->scaleColor(0.85f, 0.85f, 0.85f);
        marker->setBorderBrush(ring);
        marker->setBorderThickness(2);
    }
    return marker;
}

// The four nodes of the tree and tree-map charts, by tag: the root (tag 0)
// over tags 1 and 2, tag 3 under tag 2. Each has a fill, the index of its
// border brush in a pair (the scheme's tree brushes for the tree, a fixed
// pair for the tree map), a border thickness and the index of its name.
struct TreeNode {
    int64_t parent;
    vistra::Color fill;
    size_t border;
    float thickness;
    size_t name;
};
const TreeNode kTreeNodes[] = {
    {-1, vistra::Color::gray(0.8f), 0, 2, 0},
    {0, vistra::Color::rgb(0.99f, 0.68f, 0.0f), 1, 1, 1},
    {0, vistra::Color::rgb(0.38f, 0.85f, 0.21f), 0, 1, 2},
    {2, vistra::Color::rgb(0.99f, 0.68f, 0.0f), 1, 1, 7},
};

// The leaves of a tree node: each point's value and the index of its name
// (tag 0 has none).
struct TreeLeaf {
    double value;
    size_t name;
};
std::vector<TreeLeaf> treeLeaves(int64_t tag)
{
    switch (tag) {
    case 1:
        return {{6, 3}, {5, 4}, {4, 5}, {3, 6}};
    case 2:
        return {{8, 8}};
    case 3:
        return {{9, 9}, {10, 10}};
    default:
        return {};
    }
}

// A node's or leaf's label: a tooltip over its place, free to leave the
// plot area.
std::shared_ptr<VistraTooltip> treeLabel(const std::string& text)
{
    std::shared_ptr<VistraTooltip> label = VistraTooltip::create();
    label->setVerticalAlignment(1);
    label->setAlwaysInPlotArea(false);
    label->setText(text);
    return label;
}

// Border brush `index` (modulo 2) of the tree's nodes: the scheme's pair
// (scheme 0's while none is applied).
std::shared_ptr<VistraBrush> treeBorderBrush(const ColorScheme* scheme, int64_t index)
{
    if (!scheme)
        scheme = colorScheme(0);
    return solidBrush(scheme->treeBorders[((index % 2) + 2) % 2]);
}

std::optional<vistra::Color> brushColor(const std::shared_ptr<VistraBrush>& brush)
{
    auto* solid = dynamic_cast<VistraSolidColorBrush*>(brush.get());
    return solid ? solid->color() : std::nullopt;
}

// The rim of a tree-map leaf: the first node's leaves sunk in orange, the
// second's raised in green; as thick as borders are shown.
std::shared_ptr<VistraRim> treeMapRim(int64_t tag, bool showBorder)
{
    std::shared_ptr<VistraRim> rim = VistraRim::create();
    rim->setThickness(showBorder ? 5.0f : 0.0f);
    if (tag == 2)
        rim->outset(toColor(rgb255(29, 161, 0)));
    else
        rim->inset(toColor(rgb255(210, 114, 0)));
    return rim;
}

} // namespace

ChartServices defaultChartServices()
{
    ChartServices services;
    services.localizedString = [](const std::string& key) { return key; };
    services.image = [](const std::string&) { return std::optional<Image>(); };
    static int token = 0;
    services.performAfterDelay = [](double seconds, std::function<void()> call) {
        NObject::performSelectorOnMainThreadAfterDelay(new NObjCSelector<>(&token, std::move(call)), seconds);
    };
    services.dispatchMain = [](std::function<void()> call) {
        NObject::performSelectorOnMainThread(new NObjCSelector<>(&token, std::move(call)), false);
    };
    return services;
}

std::shared_ptr<ChartController> ChartController::create(std::shared_ptr<Vistra> chart, ChartServices services)
{
    std::shared_ptr<ChartController> controller(new ChartController(std::move(chart), std::move(services)));
    controller->configureChart();
    controller->m_chart->setDelegate(controller);
    return controller;
}

ChartController::ChartController(std::shared_ptr<Vistra> chart, ChartServices services)
    : m_chart(std::move(chart)), m_services(std::move(services))
{
}

std::string ChartController::localized(const std::string& key) const
{
    return m_services.localizedString ? m_services.localizedString(key) : key;
}

void ChartController::configureChart()
{
    std::shared_ptr<ChartController> self = shared_from_this();
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem()) {
        system->setBorderVisible(true);
        for (const std::shared_ptr<VistraValueAxis>& axis : {system->xAxis(), system->yAxis(), system->zAxis()})
            if (axis) {
                axis->setDataSource(self);
                axis->setLineVisible(false);
            }
    }
    if (std::shared_ptr<VistraPolarSystem> polar = m_chart->polarSystem()) {
        for (const std::shared_ptr<VistraValueAxis>& axis : {polar->azimuthAxis(), polar->radiusAxis()})
            if (axis) {
                axis->setDataSource(self);
                axis->setLineVisible(true);
            }
    }
    if (std::shared_ptr<VistraSizeAxis> sizeAxis = m_chart->sizeAxis())
        sizeAxis->setDataSource(self);
    if (std::shared_ptr<VistraTimeAxis> timeAxis = m_chart->timeAxis()) {
        timeAxis->setDataSource(self);
        timeAxis->setTickShape(0);
        timeAxis->setTickTitlesFont(Font{"sans-serif", 11, true});
        timeAxis->setTickTitlesLayout(1);
        timeAxis->setTickTitlesPosition(1);
        timeAxis->setMargin(VistraMarginMake(20, 20, 10, 0));
        timeAxis->setAutohideTooltip(false);
        std::shared_ptr<VistraTimeAxisTooltip> tooltip = VistraTimeAxisTooltip::create();
        tooltip->setTextColor(toColor(rgb255(145, 143, 141)));
        tooltip->setFont(Font{"sans-serif", 11, false});
        timeAxis->setTooltip(tooltip);
    }
    if (std::shared_ptr<VistraLegend> legend = m_chart->legend()) {
        legend->setBackground(VistraSolidColorBrush::create(vistra::Color::gray(1, 0.8f)));
        legend->setBorderThickness(0.5f);
        legend->setBorderColor(toColor(grey255(185)));
        legend->setPadding(VistraMarginMake(10, 10, 10, 10));
        legend->setBlockAlignment(11);
        legend->setContentAlignment(2);
        legend->setShouldAutodetectColumnCount(true);
    }
    if (std::shared_ptr<VistraCaption> caption = m_chart->caption())
        caption->setMargin(VistraMarginMake(0, 0, 0, 5));
    m_chart->setShouldAntialias(true);
    m_chart->setAdaptiveAntialiasing(false);
    m_chart->setPointSelectionEnabled(true);
    m_chart->setShouldBounceZoom(false);
    m_chart->setZoomToPointMode(true);
}

void ChartController::lockUI(bool locked)
{
    if (m_delegate)
        m_delegate->lockUI(locked);
}

// ------------------------------------------------------------------ settings

void ChartController::setSeriesCount(int64_t count) { m_seriesCount = tableSeriesCount(count); }

void ChartController::setYearsCount(int64_t count) { m_yearsCount = tableYearCount(count); }

void ChartController::changeScaleFactor(double scale)
{
    m_scaleFactor = float(scale);
    loadSliderImages();
}

void ChartController::loadSliderImages()
{
    m_sliderImageNames = demo::sliderImageNames(m_colorScheme, double(m_scaleFactor));
    std::shared_ptr<VistraTimeAxis> timeAxis = m_chart->timeAxis();
    if (m_sliderImageNames.size() != 6 || !timeAxis)
        return;
    auto load = [this](const std::string& name) {
        return m_services.image ? m_services.image(name) : std::optional<Image>();
    };
    VistraTimeAxis::Images images;
    images.slider = load(m_sliderImageNames[0]);
    images.handler = load(m_sliderImageNames[1]);
    images.playNormal = load(m_sliderImageNames[2]);
    images.playPushed = load(m_sliderImageNames[3]);
    images.pauseNormal = load(m_sliderImageNames[4]);
    images.pausePushed = load(m_sliderImageNames[5]);
    timeAxis->setImages(images, double(m_scaleFactor));
}

const std::vector<std::string>& ChartController::arrayOfYears()
{
    if (int64_t(m_arrayOfYears.size()) != m_yearsCount) {
        m_arrayOfYears.clear();
        NSmartPtr<NArray> titles = yearTitles(m_yearsCount);
        for (uint64_t i = 0; i < titles->count(); ++i)
            m_arrayOfYears.push_back(utf8(NQueryClass<NString>(titles->objectAtIndexNR(i))));
    }
    return m_arrayOfYears;
}

const std::vector<std::string>& ChartController::arrayOfSeriesNames()
{
    if (int64_t(m_arrayOfSeriesNames.size()) != m_seriesCount) {
        m_arrayOfSeriesNames.clear();
        for (int64_t tag = 0; tag < m_seriesCount; ++tag)
            m_arrayOfSeriesNames.push_back(formatLocalized("Series %d", {tag + 1}));
    }
    return m_arrayOfSeriesNames;
}

// ------------------------------------------------------------------ colours

void ChartController::applyColorScheme()
{
    m_schemeColors.apply(m_colorScheme);
    const ColorScheme* scheme = m_schemeColors.scheme;
    if (!scheme)
        return;
    m_brushes.clear();
    m_gradientBrushes.clear();
    m_contrastGradientBrushes.clear();
    for (int64_t k = 0; k < kPaletteSize; ++k) {
        m_brushes.push_back(solidBrush(scheme->palette.brushes[k]));
        m_gradientBrushes.push_back(gradientBrush(scheme->palette.gradients[k]));
        m_contrastGradientBrushes.push_back(gradientBrush(scheme->palette.contrastGradients[k]));
    }
    const Background& background = scheme->background;
    if (background.kind == BackgroundKind::Gradient)
        m_chart->setBackground(gradientBrush(Gradient{background.from, background.to}));
    else if (background.kind == BackgroundKind::Solid)
        m_chart->setBackground(solidBrush(background.from));
    else {
        std::optional<Image> texture;
        if (background.textureName && m_services.image)
            texture = m_services.image(std::string(background.textureName) + ".png");
        m_chart->setBackground(texture ? std::shared_ptr<VistraBrush>(VistraTextureBrush::create(texture))
                                       : solidBrush(background.from));
    }
    loadSliderImages();
}

std::shared_ptr<VistraMarker> ChartController::makeMarker(int64_t tag, bool in3D) const
{
    if (!m_showMarkers)
        return nullptr;
    std::shared_ptr<VistraMarker> marker = VistraMarker::create();
    marker->setShape(in3D ? 2 : 1);
    marker->setResolution(in3D ? 32u : 20u);
    marker->setSize(0.25f);
    std::shared_ptr<VistraBrush> brush = brushAt(m_brushes, tag);
    if (brush)
        brush->setShadingModel(in3D ? 1 : 0);
    marker->setBrush(brush);
    return marker;
}

void ChartController::colorSeries(VistraSeries& series)
{
    if (m_seriesType == 23)
        return;
    int64_t k = series.tag();
    auto* solid = dynamic_cast<VistraSolidSeries*>(&series);
    switch (m_seriesType) {
    case 0:
    case 1:
    case 16:
        if (solid) {
            solid->setBrush(brushAt(m_gradientBrushes, k));
            if (m_showBorder) {
                solid->setBorderThickness(m_seriesType == 16 ? 1.0f : 1.01f);
                std::shared_ptr<VistraBrush> border = brushAt(m_gradientBrushes, k)->copy();
                border->scaleColor(0.65f, 0.65f, 0.65f);
                solid->setBorderBrush(border);
            } else {
                solid->setBorderThickness(0);
            }
        }
        break;
    case 2:
    case 15:
        if (solid) {
            std::shared_ptr<VistraBrush> fill = brushAt(m_brushes, k)->copy();
            fill->setOpacity(m_seriesType == 2 && m_chart->drawIn3D() ? 1.0f : 0.8f);
            solid->setBrush(fill);
            solid->setBorderThickness(m_showBorder ? 2.0f : 0.0f);
            solid->setBorderBrush(brushAt(m_brushes, k));
        }
        if (auto* area = dynamic_cast<VistraAreaSeries*>(&series))
            area->setMarker(makeMarker(k, m_seriesType == 2 && m_chart->drawIn3D()));
        break;
    case 3:
    case 4:
    case 14:
        if (auto* line = dynamic_cast<VistraLineSeries*>(&series)) {
            line->setBrush(brushAt(m_brushes, k));
            line->setLineThickness(2);
            line->setMarker(makeMarker(k, m_chart->drawIn3D()));
        } else if (solid) {
            solid->setBrush(brushAt(m_brushes, k));
        }
        break;
    case 5:
        if (solid) {
            solid->setBrush(brushAt(m_contrastGradientBrushes, k));
            solid->setBorderThickness(m_showBorder ? 2.0f : 0.0f);
            solid->setBorderBrush(brushAt(m_contrastGradientBrushes, k));
        }
        if (auto* ribbon = dynamic_cast<VistraRibbonSeries*>(&series))
            ribbon->setMarker(makeMarker(k, true));
        break;
    case 18:
    case 19:
        // The tree map's leaves show their rims while borders are shown;
        // its border brushes are its own. The tree's nodes take the
        // scheme's border pair, their connections the same colour.
        if (dynamic_cast<VistraTreeMapSeries*>(&series)) {
            if (series.points())
                for (const std::shared_ptr<VistraPoint>& point : *series.points()) {
                    std::shared_ptr<VistraPointState> state = point ? point->currentState() : nullptr;
                    if (auto rim = std::dynamic_pointer_cast<VistraRim>(state ? state->marker() : nullptr))
                        rim->setThickness(m_showBorder ? 5.0f : 0.0f);
                }
        } else if (auto* tree = dynamic_cast<VistraTreeSeries*>(&series)) {
            std::shared_ptr<VistraBrush> border = treeBorderBrush(m_schemeColors.scheme, k);
            tree->setBorderBrush(border);
            tree->setConnectionLineColor(brushColor(border));
        }
        break;
    case 6:
    case 7:
    case 22:
        if (solid) {
            solid->setBrush(brushAt(m_gradientBrushes, k));
            solid->setBorderThickness(m_showBorder ? 2.0f : 0.0f);
            solid->setBorderBrush(VistraSolidColorBrush::create(vistra::Color::rgb(0, 0, 0)));
        }
        break;
    case 24:
    case 25:
    case 26:
    case 27:
        if (solid)
            solid->setBrush(brushAt(m_gradientBrushes, 0));
        break;
    case 20:
        if (auto* map = dynamic_cast<VistraMapSeries*>(&series)) {
            if (m_schemeColors.scheme)
                map->setBorderBrush(solidBrush(m_schemeColors.scheme->mapBorder));
            map->setBorderThickness(m_showBorder ? 2.0f : 0.0f);
        }
        break;
    default:
        // The remaining types keep their own colours across schemes.
        break;
    }
}

void ChartController::applyColorSchemeToSeries()
{
    // The multichart and the streaming charts keep the colours they were
    // built with.
    if (m_seriesType < 0 || m_seriesType > 22)
        return;
    lockUI(true);
    m_chart->resetTransition();
    for (const std::shared_ptr<VistraSeries>& series : m_chart->series())
        if (series)
            colorSeries(*series);
    setHoverEnabledIfNeed();
    m_chart->updateSeries();
    lockUI(false);
}

// ------------------------------------------------------------------ building

void ChartController::addSeries(const std::shared_ptr<VistraSeries>& series, int64_t tag)
{
    series->setDataSource(shared_from_this());
    series->setTag(tag);
    // Spline smoothing of the area, line, ribbon and radar series.
    const int64_t type = m_seriesType;
    if (m_smoothData && (type == 2 || type == 3 || type == 5 || type == 15))
        series->setDataSmoother(VistraDataSmootherSpline::create());
    colorSeries(*series);
    m_chart->addSeries(series);
}

void ChartController::createSeries()
{
    lockUI(true);
    stopAudioCapture();
    if (m_seriesType != m_prevSeriesType || m_drawIn3D != m_prevDrawIn3D)
        m_chart->resetTransition();
    resetPopup();
    m_chart->removeAllSeries();
    m_chart->setDrawIn3D(m_drawIn3D);
    if (std::shared_ptr<VistraLegend> legend = m_chart->legend())
        legend->setVisible(m_showLegend);
    m_chart->setMinZoom(m_chart->drawIn3D() ? 0.5f : 1.0f);
    m_chart->setMaxZoom(10);
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem()) {
        system->setVisible(true);
        system->setValueAxesType(VistraValueAxesType(m_valueAxisType));
    }

    buildSeries();
    styleAxes();

    bool streaming = isStreamingType(m_seriesType);
    if (streaming)
        prepareAudioCapture();
    m_chart->setPointSelectionEnabled(!streaming);
    setHoverEnabledIfNeed();
    if (std::shared_ptr<VistraTimeAxis> timeAxis = m_chart->timeAxis()) {
        timeAxis->stop();
        timeAxis->goToFirstTick();
    }
    m_chart->updateData();
    m_chart->stopTransition();
    if (!streaming)
        m_chart->playTransition(0.5f, false);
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
    if (type >= 18 && type <= 21)
        if (std::shared_ptr<VistraLegend> legend = m_chart->legend())
            legend->setVisible(false);

    if (const char* key = captionKey(type))
        if (std::shared_ptr<VistraCaption> caption = m_chart->caption())
            caption->setText(localized(key));

    switch (type) {
    case 0:
    case 1: {
        for (int64_t k = 0; k < n; ++k)
            addSeries(type == 0 ? std::shared_ptr<VistraSeries>(VistraColumnSeries::create())
                                : std::shared_ptr<VistraSeries>(VistraBarSeries::create()),
                      k);
        std::shared_ptr<VistraColumnSeriesSettings> settings =
            type == 0 ? VistraColumnSeriesSettings::create() : VistraBarSeriesSettings::create();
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
        m_prevTimeIndex = 0;
        break;
    case 18:
    case 19: {
        // The tree's border brushes are the scheme's pair, which a scheme
        // change re-applies; the tree map's are a fixed pair.
        const bool treeMap = type == 19;
        const vistra::Color treeMapBorders[2] = {toColor(rgb255(0, 112, 0)), toColor(rgb255(181, 23, 0))};
        std::vector<const char*> names = treeNameKeys();
        std::vector<std::shared_ptr<VistraTreeSeries>> nodes;
        for (int64_t k = 0; k < int64_t(std::size(kTreeNodes)); ++k) {
            const TreeNode& node = kTreeNodes[k];
            std::shared_ptr<VistraTreeSeries> series =
                treeMap ? VistraTreeMapSeries::create() : VistraTreeSeries::create();
            series->setDataSource(shared_from_this());
            series->setTag(k);
            series->setBrush(VistraSolidColorBrush::create(node.fill));
            std::shared_ptr<VistraBrush> border = treeMap
                ? std::shared_ptr<VistraBrush>(VistraSolidColorBrush::create(treeMapBorders[node.border]))
                : treeBorderBrush(m_schemeColors.scheme, int64_t(node.border));
            series->setBorderBrush(border);
            if (!treeMap && node.parent >= 0)
                series->setConnectionLineColor(brushColor(border));
            series->setBorderThickness(node.thickness);
            series->setLabel(treeLabel(node.name < names.size() ? localized(names[node.name]) : std::string()));
            m_chart->addSeries(series);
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
            if (size_t(k) < m_schemeColors.sankey.size())
                node->setBrush(solidBrush(m_schemeColors.sankey[size_t(k)]));
            std::shared_ptr<VistraTooltip> label = VistraTooltip::create();
            label->setVerticalAlignment(1);
            label->setAlwaysInPlotArea(false);
            label->setBackground(VistraSolidColorBrush::create(vistra::Color::gray(1, 0.8f)));
            label->setBorderColor(vistra::Color::rgb(0, 0, 0));
            label->setBorderThickness(1);
            label->setBorderRadius(10);
            label->setText(size_t(k) < names.size() ? localized(names[size_t(k)]) : std::string());
            node->setLabel(label);
            addSeries(node, k);
            nodes.push_back(node);
        }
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
        std::vector<demo::Color> rainbow =
            rainbowColors(m_schemeColors.scheme ? m_schemeColors.scheme->palette : lightPalette());
        std::vector<std::shared_ptr<VistraBrush>> brushes;
        for (float ratio : scale.ratios)
            brushes.push_back(solidBrush(interpolatedColor(rainbow, ratio)));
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
        settings->setHoleRatio(type == 7 ? 0.1f : 0.0f);
        m_chart->addSeriesSettings(settings);
        break;
    }
    case 24: {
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
        auto make = [type]() -> std::shared_ptr<VistraSeries> {
            if (type == 25)
                return VistraAreaSeries::create();
            if (type == 26)
                return VistraLineSeries::create();
            return VistraStepSeries::create();
        };
        if (m_chart->drawIn3D()) {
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

void ChartController::buildMap()
{
    // The topobase decodes the text as UTF-8; bytes that do not decode
    // read as no text.
    std::optional<std::string> text;
    if (m_services.resource)
        if (std::optional<std::vector<uint8_t>> bytes = m_services.resource("world.geo.json"))
            text = std::string(bytes->begin(), bytes->end());
    m_map = VistraMapTopobase::mapTopobaseWithGeoJSON(text);
    m_chart->setMaxZoom(1000);
    std::shared_ptr<VistraMapSeries> series = VistraMapSeries::create();
    series->setScale(VistraBrushScale::create(m_brushes, mapScaleValues(int64_t(m_brushes.size()))));
    addSeries(series, 0);
}

void ChartController::addMapPoints(VistraPointList& points, const std::shared_ptr<VistraSeries>& owner) const
{
    if (!m_map || !m_map->shapes())
        return;
    for (const auto& [identifier, shape] : *m_map->shapes()) {
        // Antarctica would stretch the map's bounds far to the south.
        if (identifier == "ATA")
            continue;
        std::shared_ptr<VistraPointState> state = VistraPointState::withValue(double(std::rand() % 1000) / 1000);
        state->setMarker(shape);
        points.push_back(VistraPoint::create(state, owner));
    }
}

// The axes of each type: the value-axes type, which axes keep a distance
// from the plot (x, y, secondary y, z; -1 leaves an axis as it is), whether
// the z axis shows labels and the x axis' tick spacing.
void ChartController::styleAxes()
{
    const int64_t type = m_seriesType;
    std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem();
    if (!system || type < 0 || type > 28)
        return;
    struct AxesStyle {
        int8_t offsets[4];
        int8_t zLabels;
        bool tickSpacing;
        bool absolute;
    };
    const int8_t keep = -1;
    AxesStyle style{{keep, keep, keep, keep}, keep, false, false};
    switch (type) {
    case 0:
        style = {{1, 0, 0, 1}, 1, true, false};
        break;
    case 1:
        style = {{0, 1, keep, 1}, 1, true, false};
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        style = {{1, 0, keep, 1}, 1, true, false};
        break;
    case 8:
    case 9:
    case 10:
    case 14:
        style = {{0, type == 14 ? int8_t(1) : int8_t(0), keep, 0}, 1, true, true};
        break;
    case 11:
    case 12:
    case 13:
    case 23:
        style = {{1, 0, type == 23 ? int8_t(0) : keep, 1}, 1, true, true};
        break;
    case 17:
        style = {{0, 0, keep, 0}, 1, false, true};
        break;
    case 24:
    case 25:
    case 26:
    case 27:
        style = {{0, 0, 0, 0}, 0, false, true};
        break;
    case 28:
        style = {{0, 0, keep, 0}, 0, false, true};
        break;
    default:
        break;
    }
    if (style.absolute)
        system->setValueAxesType(0);
    const std::shared_ptr<VistraValueAxis> axes[4] = {system->xAxis(), system->yAxis(), system->syAxis(),
                                                      system->zAxis()};
    for (int i = 0; i < 4; ++i)
        if (axes[i] && style.offsets[i] != keep)
            axes[i]->setHasOffset(style.offsets[i] != 0);
    if (system->zAxis() && style.zLabels != keep)
        system->zAxis()->setLabelsVisible(style.zLabels != 0);
    if (system->xAxis() && style.tickSpacing)
        system->xAxis()->setMinTickSpacing(50);
    if (type == 16)
        system->setVisible(false);
    if (type == 17)
        for (const std::shared_ptr<VistraValueAxis>& axis : {system->xAxis(), system->yAxis()})
            if (axis)
                axis->setShouldBeautifyMinAndMax(false);
    if ((type == 8 || type == 9) && m_chart->timeAxis())
        m_chart->timeAxis()->setAnimationTime(float(m_yearsCount));
}

// ------------------------------------------------------------------ changes

void ChartController::changeChartType(int64_t type, int64_t minYears)
{
    if (m_yearsCount < minYears)
        setYearsCount(minYears);
    m_seriesType = type;
    createSeries();
}

void ChartController::changeDimension(int64_t dimension)
{
    m_drawIn3D = dimension == 1;
    createSeries();
}

void ChartController::changeValueAxisType(int64_t type)
{
    m_valueAxisType = type;
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem())
        system->setValueAxesType(VistraValueAxesType(type));
    m_chart->updateData();
    resetPopup();
    m_chart->stopTransition();
    m_chart->playTransition(0.5f, false);
    resetTransformationsIfNeeded();
}

void ChartController::changeNumberOfSeries(int64_t count)
{
    setSeriesCount(count);
    createSeries();
}

void ChartController::changeNumberOfYears(int64_t count)
{
    setYearsCount(count);
    createSeries();
}

void ChartController::changeFunctionType(int64_t type)
{
    m_functionType = type;
    rebuildSeries();
}

void ChartController::changeResolution(int64_t resolution)
{
    m_spectrumCount = resolution;
    createSeries();
}

void ChartController::resetTransformations() { m_chart->resetTransformations(0.5f); }

void ChartController::setLayoutSmoothData(bool on)
{
    m_smoothData = on;
    createSeries();
}

void ChartController::setLayoutSmoothGrid(bool on)
{
    m_smoothGrid = on;
    m_chart->resetTransition();
    createSeries();
}

void ChartController::setLayoutBorder(bool on)
{
    m_showBorder = on;
    resetPopup();
    applyColorSchemeToSeries();
    if (!m_chart->drawIn3D() && (m_seriesType == 8 || m_seriesType == 9))
        m_chart->rebuildSeries();
}

void ChartController::setLayoutTooltips(bool on)
{
    m_showTooltips = on;
    resetPopup();
    applyColorSchemeToSeries();
}

void ChartController::setLayoutMarkers(bool on)
{
    m_showMarkers = on;
    resetPopup();
    applyColorSchemeToSeries();
}

void ChartController::setLayoutLegend(bool on)
{
    m_showLegend = on;
    if (std::shared_ptr<VistraLegend> legend = m_chart->legend())
        legend->setVisible(on);
}

void ChartController::setLayoutCaption(bool on)
{
    if (std::shared_ptr<VistraCaption> caption = m_chart->caption())
        caption->setVisible(on);
}

void ChartController::setLayoutXAxis(bool on)
{
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem())
        if (system->xAxis())
            system->xAxis()->setVisible(on);
}

void ChartController::setLayoutYAxis(bool on)
{
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem())
        if (system->yAxis())
            system->yAxis()->setVisible(on);
}

void ChartController::setLayoutZAxis(bool on)
{
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem())
        if (system->zAxis())
            system->zAxis()->setVisible(on);
}

void ChartController::setLayoutTheme(int64_t theme)
{
    stopAudioCapture();
    m_colorScheme = theme;
    resetPopup();
    applyColorScheme();
    applyColorSchemeToSeries();
    m_chart->relayout();
    if (m_chart->streamingMode())
        startAudioCapture();
}

void ChartController::setLayoutSlice(int64_t count, bool smooth)
{
    m_smoothColumn = smooth;
    m_sliceCount = count;
    m_chart->resetTransition();
    createSeries();
}

void ChartController::setShouldAntialias(bool on)
{
    m_chart->setShouldAntialias(on);
    m_chart->relayout();
}

// ------------------------------------------------------------------ data sources

std::optional<VistraPointList> ChartController::seriesDataSourcePointsForSeries(VistraSeries& series)
{
    std::shared_ptr<VistraSeries> owner = series.shared_from_this();
    const int64_t tag = series.tag();
    const bool in3D = m_chart->drawIn3D();
    VistraPointList points;
    // One point of one state aligned to x and z for each of the states.
    auto addAlignedToXZ = [&](const std::vector<PointXYZ>& states) {
        for (const PointXYZ& state : states)
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToXZ(int64_t(state.x), state.y, int64_t(state.z)), owner));
    };
    switch (m_seriesType) {
    case 0:
        addAlignedToXZ(columnStates(tag, m_yearsCount, in3D));
        break;
    case 1:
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
        std::vector<const char*> names = treeNameKeys();
        for (const TreeLeaf& leaf : treeLeaves(tag)) {
            std::shared_ptr<VistraPointState> state = VistraPointState::withValue(leaf.value);
            if (m_seriesType == 19)
                state->setMarker(treeMapRim(tag, m_showBorder));
            std::shared_ptr<VistraPoint> point = VistraPoint::create(state, owner);
            point->setLabel(treeLabel(leaf.name < names.size() ? localized(names[leaf.name]) : std::string()));
            points.push_back(point);
        }
        break;
    }
    case 10:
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
        if (tag >= 0 && size_t(tag) < values.size())
            for (double value : values[size_t(tag)])
                points.push_back(VistraPoint::create(VistraPointState::withValue(value), owner));
        break;
    }
    case 14:
        for (const SequenceState& state : sequenceStates(tag, m_yearsCount))
            points.push_back(
                VistraPoint::create(VistraPointState::alignedToY(int64_t(state.y), state.open, state.close), owner));
        break;
    case 23:
        addAlignedToXZ(multichartStates(tag, m_yearsCount));
        break;
    case 16: {
        PointXYZ state = funnelState(tag);
        points.push_back(VistraPoint::create(VistraPointState::withXYZ(state.x, state.y, state.z), owner));
        break;
    }
    case 17:
        for (const HeatState& state : heatmapStates())
            points.push_back(VistraPoint::create(VistraPointState::withXYValue(state.x, state.y, state.value), owner));
        break;
    case 6:
    case 7:
    case 22:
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
    return points;
}

std::optional<std::string> ChartController::seriesDataSourceNameForSeries(VistraSeries& series)
{
    return formatLocalized("Series %d", {series.tag() + 1});
}

int64_t ChartController::axisKind(VistraValueAxis& axis) const { return int64_t(axis.kind()); }

std::optional<std::string> ChartController::valueAxisDataSourceNameForAxis(VistraValueAxis& axis)
{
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
    return valueAxisMax(m_seriesType, axisKind(axis), m_spectrumCount, spectrumStep());
}

std::optional<double> ChartController::valueAxisDataSourceStepForValueAxis(VistraValueAxis& axis)
{
    return valueAxisStep(m_seriesType, axisKind(axis), spectrumStep());
}

std::optional<std::vector<std::string>> ChartController::valueAxisDataSourceTicksForValueAxis(VistraValueAxis& axis)
{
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
    NSmartPtr<NString> label = axisLabel(value, isStreamingType(m_seriesType) && axisKind(axis) == AxisKindX);
    return label ? std::optional<std::string>(label->UTF8String()) : std::nullopt;
}

float ChartController::sizeAxisDataSourceMinSizeForSizeAxis(VistraSizeAxis&) { return sizeAxisMin(m_seriesType); }

float ChartController::sizeAxisDataSourceMaxSizeForSizeAxis(VistraSizeAxis&) { return sizeAxisMax(m_seriesType); }

std::optional<std::vector<std::string>> ChartController::timeAxisDataSourceTimestampsForAxis(VistraTimeAxis&)
{
    if (timeAxisTakesYears(m_seriesType))
        return arrayOfYears();
    return std::nullopt;
}

} // namespace demo
