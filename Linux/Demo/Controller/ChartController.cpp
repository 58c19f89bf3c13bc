/*
 * Turns the window's choices into changes of the chart. create sets up the chart's parts and makes
 * the controller their data source. From then on a choice either rebuilds the series, restyles
 * those on show through applyColorSchemeToSeries, or goes straight to a part of the chart.
 * applyColorScheme fills the brush lists that colorSeries and makeMarker draw from, so it has to
 * run before series are coloured. The demo type in m_seriesType selects the styling of series and
 * axes; parts the chart does not have are skipped.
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
#include "VistraAxisGrid.h"
#include "VistraBrush.h"
#include "VistraBrushScale.h"
#include "VistraBubbleSeries.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraDataSmoother.h"
#include "VistraLabel.h"
#include "VistraLegend.h"
#include "VistraLineSeries.h"
#include "VistraMapSeries.h"
#include "VistraMapTopobase.h"
#include "VistraMarker.h"
#include "VistraOHLCSeries.h"
#include "VistraPieSeries.h"
#include "VistraPlane.h"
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

// Stand-alone services: a text is its own translation, no image is ever found, and calls are
// passed to the main thread through NObject. A program that has translations or images replaces
// those two functions.
ChartServices defaultChartServices()
{
    ChartServices services;
    services.localizedString = [](const std::string& key) { return key; };
    services.image = [](const std::string&) { return std::optional<Image>(); };
    // Static because the calls run after this function has returned, and the selectors are given
    // its address.
    static int token = 0;
    services.performAfterDelay = [](double seconds, std::function<void()> call) {
        NObject::performSelectorOnMainThreadAfterDelay(new NObjCSelector<>(&token, std::move(call)), seconds);
    };
    services.dispatchMain = [](std::function<void()> call) {
        NObject::performSelectorOnMainThread(new NObjCSelector<>(&token, std::move(call)), false);
    };
    return services;
}

// Construction takes two steps because configureChart calls shared_from_this, which works only
// once a shared_ptr owns the controller; inside the constructor it would throw. The constructor is
// therefore not called directly, and the chart gets its delegate last, when its parts are set up.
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

// Without a translation service the key itself is the text, so keys have to be readable English.
std::string ChartController::localized(const std::string& key) const
{
    return m_services.localizedString ? m_services.localizedString(key) : key;
}

// Runs once, from create. It sets only what no colour scheme or demo type decides here;
// applyColorScheme later replaces the colours given to the time axis' tooltip, and styleAxes
// adjusts the axes for each type.
void ChartController::configureChart()
{
    std::shared_ptr<ChartController> self = shared_from_this();
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem()) {
        system->setBorderVisible(true);
        for (const std::shared_ptr<VistraValueAxis>& axis : {system->xAxis(), system->yAxis(), system->zAxis()})
            if (axis) {
                axis->setDataSource(self);
                // Cartesian axes hide their own line, as the system's border is shown above; the
                // polar axes below show theirs.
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

// Does nothing until a delegate is set, so the chart can be built without a window.
void ChartController::lockUI(bool locked)
{
    if (m_delegate)
        m_delegate->lockUI(locked);
}

// ------------------------------------------------------------------ settings

void ChartController::setSeriesCount(int64_t count) { m_seriesCount = tableSeriesCount(count); }

// What is kept is the table's answer for the count, not the count itself, so read m_yearsCount
// afterwards instead of relying on the argument.
void ChartController::setYearsCount(int64_t count) { m_yearsCount = tableYearCount(count); }

void ChartController::changeScaleFactor(double scale)
{
    m_scaleFactor = float(scale);
    loadSliderImages();
}

// The image names depend on both the colour scheme and the scale factor, so changeScaleFactor and
// applyColorScheme each call this after a change.
void ChartController::loadSliderImages()
{
    m_sliderImageNames = demo::sliderImageNames(m_colorScheme, double(m_scaleFactor));
    std::shared_ptr<VistraTimeAxis> timeAxis = m_chart->timeAxis();
    // The six names are taken by position below. With any other number of names the time axis
    // keeps the images it has.
    if (m_sliderImageNames.size() != 6 || !timeAxis)
        return;
    // A missing image service gives an empty image instead of calling an empty std::function,
    // which would throw.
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

// The titles are cached and built again only when their number no longer matches m_yearsCount:
// going from 5 years to 10 rebuilds them at the next call, while a change of type alone does not.
// The reference points into the cache, so its contents change with such a rebuild.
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

// Cached like the years, by count. Tags start at 0 and titles at 1, so tag 0 is "Series 1".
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
    // When the number yields no scheme, the method ends before anything is cleared, so the brushes
    // and the chart's colours stay as they were.
    m_schemeColors.apply(m_colorScheme);
    const ColorScheme* scheme = m_schemeColors.scheme;
    if (!scheme)
        return;
    // The three lists are refilled together and share their index: entry k of each belongs to
    // palette colour k, which colorSeries picks by the series' tag.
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
        // The texture needs a name, an image service and an image that is found. If one of them is
        // lacking, the background falls back to the plain colour that would otherwise go with the
        // texture.
        std::optional<Image> texture;
        if (background.textureName && m_services.image)
            texture = m_services.image(std::string(background.textureName) + ".png");
        m_chart->setBackground(texture ? std::shared_ptr<VistraBrush>(VistraTextureBrush::create(
                                   texture, toColor(background.from), uint64_t(background.texturePosition)))
                                       : solidBrush(background.from));
    }
    std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem();
    if (system && system->xyPlane())
        system->xyPlane()->setColor(toColor(scheme->xyPlane));
    if (std::shared_ptr<VistraTimeAxis> timeAxis = m_chart->timeAxis()) {
        if (timeAxis->tooltip())
            timeAxis->tooltip()->setTextColor(toColor(scheme->timeAxisTitles));
        timeAxis->setTickTitlesColor(toColor(scheme->timeAxisTitles));
        timeAxis->setTickColor(toColor(scheme->timeAxisTicks));
    }
    // The slider's images belong to the scheme too, so they follow each change of it.
    loadSliderImages();
    styleChartText(*scheme);
}

// The scheme's text colour and font on the caption and every axis, its
// axis colour on the primary axes' lines, ticks and grids and the systems'
// borders, its secondary colour on the secondary axes' ticks and grids.
void ChartController::styleChartText(const ColorScheme& scheme)
{
    const vistra::Color text = toColor(scheme.text);
    const vistra::Color axisColor = toColor(scheme.axis);
    const vistra::Color secondary = toColor(scheme.secondary);
    const Font font{"sans-serif", float(scheme.fontSize), scheme.boldFont};
    if (std::shared_ptr<VistraCaption> caption = m_chart->caption()) {
        caption->setTextColor(text);
        caption->setFont(font);
    }
    // The lines argument colours only the ticks. The axis' own colour is the scheme's axis colour
    // on secondary axes as well, so these differ from the primary ones in ticks and grids alone.
    auto styleAxis = [&](const std::shared_ptr<VistraValueAxis>& axis, const vistra::Color& lines) {
        if (!axis)
            return;
        if (axis->caption()) {
            axis->caption()->setTextColor(text);
            axis->caption()->setFont(font);
        }
        axis->setTextColor(text);
        axis->setFont(font);
        axis->setColor(axisColor);
        for (const std::shared_ptr<VistraAxisTick>& ticks : {axis->majorTicks(), axis->minorTicks()})
            if (ticks)
                ticks->setColor(lines);
    };
    // Grids are checked for null one by one, so a system that lacks some of them still has the
    // others coloured.
    auto styleGrids = [](std::initializer_list<std::shared_ptr<VistraAxisGrid>> grids, const vistra::Color& lines) {
        for (const std::shared_ptr<VistraAxisGrid>& grid : grids)
            if (grid)
                grid->setColor(lines);
    };
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem()) {
        styleAxis(system->xAxis(), axisColor);
        styleAxis(system->sxAxis(), secondary);
        styleAxis(system->yAxis(), axisColor);
        styleAxis(system->syAxis(), secondary);
        styleAxis(system->zAxis(), axisColor);
        styleAxis(system->szAxis(), secondary);
        styleGrids({system->xAlongY(), system->xAlongZ(), system->yAlongX(), system->yAlongZ(), system->zAlongX(),
                    system->zAlongY()},
                   axisColor);
        styleGrids({system->sxAlongY(), system->sxAlongZ(), system->syAlongX(), system->syAlongZ(), system->szAlongX(),
                    system->szAlongY()},
                   secondary);
        system->setBorderColor(axisColor);
    }
    if (std::shared_ptr<VistraPolarSystem> polar = m_chart->polarSystem()) {
        styleAxis(polar->radiusAxis(), axisColor);
        styleAxis(polar->azimuthAxis(), axisColor);
        styleGrids({polar->grid()}, axisColor);
        polar->setBorderColor(axisColor);
    }
}

// Computed at the first call and then kept; later calls return the same list while it is not
// empty. Before a scheme has been applied the light palette supplies the colours.
const std::vector<demo::Color>& ChartController::rainbow() const
{
    if (m_rainbowColors.empty())
        m_rainbowColors = rainbowColors(m_schemeColors.scheme ? m_schemeColors.scheme->palette : lightPalette());
    return m_rainbowColors;
}

// Answers null while markers are off, and colorSeries hands that straight to setMarker. This is
// how the markers choice reaches the series: setLayoutMarkers changes the flag and has the series
// coloured again.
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

// Styles one series for the current demo type, with its tag as the index into the brush lists. The
// type names a demo, not a class, so each case asks by dynamic_cast what the series really is and
// skips what does not fit. Type 23 is left alone entirely.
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
                // Copied before it is darkened: scaling the list's own brush would darken the fill
                // as well, and again at every new colouring.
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
            // The fill is a copy because its opacity changes, while the border takes the list's
            // brush unchanged. Only type 2 in 3D gets an opaque fill; type 15, and type 2 in 2D,
            // get 0.8.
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
        // Line series have a thickness and markers; another solid series under these types takes
        // just the brush.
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
            // The rim sits on each point's current state, and every link on the way there may be
            // null: the list, the point, the state, and a marker that is no rim.
            if (series.points())
                for (const std::shared_ptr<VistraPoint>& point : *series.points()) {
                    std::shared_ptr<VistraPointState> state = point ? point->currentState() : nullptr;
                    if (auto rim = std::dynamic_pointer_cast<VistraRim>(state ? state->marker() : nullptr))
                        rim->setThickness(m_showBorder ? 5.0f : 0.0f);
                }
        } else if (auto* tree = dynamic_cast<VistraTreeSeries*>(&series)) {
            // One brush serves both the node's border and, through its colour, the connections, so
            // the two match.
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
        // These types take the first gradient whatever the tag is, so several series would share
        // one look.
        if (solid)
            solid->setBrush(brushAt(m_gradientBrushes, 0));
        break;
    case 10:
        if (solid)
            solid->setBorderThickness(m_showBorder ? 0.5f : 0.0f);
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
    // The early return above comes before the lock, so each lock is matched by the unlock at the
    // end. Between them a running transition is reset, the series are restyled, and updateSeries
    // is called once for all of them instead of once per series.
    lockUI(true);
    m_chart->resetTransition();
    for (const std::shared_ptr<VistraSeries>& series : m_chart->series())
        if (series)
            colorSeries(*series);
    setHoverEnabledIfNeed();
    m_chart->updateSeries();
    lockUI(false);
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
    // Types without a case of their own keep this default, which leaves offsets, labels and tick
    // spacing as they are. The steps after the switch still run for them.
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
        // For type 14 this reads: no offset on x, an offset on y, the secondary y left alone, none
        // on z. Types 8 to 10 differ only in y, which has none.
        style = {{0, type == 14 ? int8_t(1) : int8_t(0), keep, 0}, 1, true, true};
        break;
    case 11:
    case 12:
    case 13:
    case 23:
        // Only type 23 touches the secondary y axis, taking its offset away; types 11 to 13 leave
        // it as it is.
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
    // Types marked absolute force value-axes type 0 on the system. The user's own choice stays in
    // m_valueAxisType, which this does not change.
    if (style.absolute)
        system->setValueAxesType(0);
    // The order must match the offsets in the table: x, y, secondary y, z.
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
    // The heat map spans its data's range exactly; every other type rounds
    // its value axes' ends outward to whole steps (the streaming types take
    // the z axis' rounding off again when their capture is prepared).
    for (const std::shared_ptr<VistraValueAxis>& axis : {system->xAxis(), system->yAxis()})
        if (axis)
            axis->setShouldBeautifyMinAndMax(type != 17);
    if (system->zAxis())
        system->zAxis()->setShouldBeautifyMinAndMax(true);
    // The animation time grows with the data, one unit for each year: 10 years give 10.
    if ((type == 8 || type == 9) && m_chart->timeAxis())
        m_chart->timeAxis()->setAnimationTime(float(m_yearsCount));
    // The 3D view is fitted to the axes box, while the axes' labels hang
    // outside it: at the box's corners they reach about half a label's
    // width beyond, so a 3D chart keeps that much room beside and under the
    // box, clear of the legend and the window's edge. Above the box, where
    // the view stands only its top corner and nothing of the labels, it
    // keeps the system's default as 2D charts do all round: room kept there
    // for nothing took a third of a low window's height from the box.
    const float margin = m_chart->drawIn3D() ? k3DAxesMargin : k2DAxesMargin;
    system->setMargin(VistraMarginMake(margin, margin, margin, k2DAxesMargin));
}

// ------------------------------------------------------------------ changes

void ChartController::changeChartType(int64_t type, int64_t minYears)
{
    // The count is only ever raised here. With a minimum of 10, a chart of 5 years goes to
    // setYearsCount(10), while one of 20 keeps its 20. This and the type must be set before
    // createSeries builds from them.
    if (m_yearsCount < minYears)
        setYearsCount(minYears);
    m_seriesType = type;
    createSeries();
}

// Only 1 means 3D; any other value gives 2D.
void ChartController::changeDimension(int64_t dimension)
{
    m_drawIn3D = dimension == 1;
    createSeries();
}

// The series are kept: the data is updated for the new axes type and the change is animated over
// half a second. A transition still running is stopped first, so that the new one does not start
// on top of it.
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

// Another function needs no new set of series, so this goes through rebuildSeries, where the
// neighbouring choices use createSeries.
void ChartController::changeFunctionType(int64_t type)
{
    m_functionType = type;
    rebuildSeries();
}

// The resolution is kept as the spectrum count, the same member that setSpectrumCount names.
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
    // Ends a transition of the old series before they are replaced; setLayoutSlice does the same.
    m_chart->resetTransition();
    createSeries();
}

// Restyling is enough for types whose case in colorSeries sets a border. Types 8 and 9 have no
// case there, so in 2D the chart itself has to rebuild their series to show the change.
void ChartController::setLayoutBorder(bool on)
{
    m_showBorder = on;
    resetPopup();
    applyColorSchemeToSeries();
    if (!m_chart->drawIn3D() && (m_seriesType == 8 || m_seriesType == 9))
        m_chart->rebuildSeries();
}

// No colour changes here, but the restyling pass also calls setHoverEnabledIfNeed. For types above
// 22 the pass returns at once and just the popup is reset.
void ChartController::setLayoutTooltips(bool on)
{
    m_showTooltips = on;
    resetPopup();
    applyColorSchemeToSeries();
}

// colorSeries asks makeMarker again for each series, which answers a new marker or null according
// to the flag.
void ChartController::setLayoutMarkers(bool on)
{
    m_showMarkers = on;
    resetPopup();
    applyColorSchemeToSeries();
}

// The choice is both remembered and applied to the legend on show. The caption and axis choices
// below are not stored here; they exist only as the visibility of the part itself.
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

// The order matters: the capture is stopped before brushes are replaced, applyColorScheme refills
// the brush lists, and only then are the series coloured from them. Streaming charts skip that
// last colouring, being outside its range of types.
void ChartController::setLayoutTheme(int64_t theme)
{
    stopAudioCapture();
    m_colorScheme = theme;
    resetPopup();
    applyColorScheme();
    applyColorSchemeToSeries();
    m_chart->relayout();
    // The chart's mode decides, not whether a capture was running before, so a chart that is not
    // streaming never starts one here.
    if (m_chart->streamingMode())
        startAudioCapture();
}

// Both values are stored before createSeries, so one rebuild covers a change of slice count and
// smoothing together.
void ChartController::setLayoutSlice(int64_t count, bool smooth)
{
    m_smoothColumn = smooth;
    m_sliceCount = count;
    m_chart->resetTransition();
    createSeries();
}

// Affects drawing alone: the series stay, and a relayout follows the new setting.
void ChartController::setShouldAntialias(bool on)
{
    m_chart->setShouldAntialias(on);
    m_chart->relayout();
}

} // namespace demo
