/*
 * Lays out a polar chart's axes: ticks and labels along the radii, labels round the rim, and the
 * grid circles and border. setChart() creates the two axes and the grid, updateData() refreshes
 * their ranges and the label margins, and layout() then rebuilds the drawing. calcIFactor() turns
 * the zoomed frame into tick steps, and the smaller step picks a slot in three parallel lists,
 * each slot holding the scene nodes for one density of ticks. Zooming swaps slots through
 * layoutDueToZoom(), which builds a slot the first time it is needed. Azimuth angles start at the
 * top and run clockwise.
 */
#include "GrafonPolarSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Grafon.h"
#include "GrafonAxis.h"
#include "GrafonDataProcessor.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSeriesSettings.h"
#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "GrafonValueAxisProjections.h"
#include "NDictionary.h"
#include "NGLModel.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NGLTextLabel.h"
#include "NMutableDictionary.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"
#include "NWHelper.h"

N_DEFINE_CLASSNAME(GrafonPolarSystem);
N_DEFINE_CLASSNAME(GrafonPolarSceneObject);

namespace {

constexpr int32_t kAzimuthKind = 6;
constexpr int32_t kRadiusKind = 7;
constexpr int32_t kPolarGridEffectKey = 51;
constexpr int32_t kPolarRadiiEffectKey = 52;
constexpr int32_t kTickEffectKey = 6;

bool shown(const GrafonObject* object) { return object && object->visible() && object->displayAllowed(); }

bool hasCategories(const GrafonValueAxis* axis) { return axis->m_ticks && axis->m_ticks->count() > 0; }

// A logarithmic axis keeps its limits as exponents, so they are raised to real values here: with
// base 10, a limit of 3 gives 1000. Other axes pass through unchanged.
double axisLimit(const GrafonValueAxis* axis, double value)
{
    return axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, value) : value;
}

// The category tick's text at the index, else the value's text.
NSmartPtr<NString> tickText(GrafonValueAxis* axis, int64_t index, double value)
{
    // With categories, an index outside the list gives an empty text rather than falling back to
    // the number, so the value argument has no effect here.
    if (hasCategories(axis)) {
        if (index >= 0 && uint64_t(index) < axis->m_ticks->count())
            return NQueryClass<NString>(axis->m_ticks->objectAtIndexNR(uint64_t(index)));
        return NString::string();
    }
    return axis->doubleToString(value);
}

// The box a radius label stands on over the filled data: white for dark
// text, black for light text, translucent either way.
NSmartPtr<NColor> labelBox(NColor* text)
{
    // A missing text colour counts as opaque black and gets the white box. Pure red weighs 0.299
    // and also gets white, while pure green at 0.587 gets black.
    float rgba[4] = {0, 0, 0, 1};
    if (text)
        text->floatComponentsRGBA(rgba);
    const float luma = 0.299f * rgba[0] + 0.587f * rgba[1] + 0.114f * rgba[2];
    return luma < 0.5f ? NColor::colorWithRGBAFloat(1, 1, 1, 0.75f) : NColor::colorWithRGBAFloat(0, 0, 0, 0.6f);
}

} // namespace

// Without wheel info the base does the work. With it, the wheel's angle is applied before the
// object's own transform, so the contents turn about their own origin and are then placed by that
// transform and the parent's.
NTransform GrafonPolarSceneObject::prepare(NGLPrepareInfo* info)
{
    const GrafonWheelInfo* wheel = NQueryClass<GrafonWheelInfo>(info->userInfo.get());
    if (!wheel)
        return NGLSceneObject::prepare(info);
    NTransform world = info->parentTransform * (transformNonatomic() * NTransform::makeRotationZ(wheel->angle));
    NGLRenderManager* manager = renderManager();
    NGLNotifierRenderer* notifier = manager ? manager->notifierRenderer() : nullptr;
    if (wheel->offscreen && notifier) {
        const NRect screen = notifier->deviceScreenRect();
        const NRect& plot = info->viewport;
        const double W = screen.size.width, H = screen.size.height;
        const double w = plot.size.width, h = plot.size.height;
        // Rescales the translation from the whole screen to the plot's viewport; the zero checks
        // keep the divisions valid. With W 1000, a plot at 200 of width 400, p00 0.5 and no
        // translation, tx is (1 - 0.8) * 0.5 = 0.1 and the result is 0.1 * 1000 / 400 = 0.25. A
        // plot that fills the screen leaves the translation as it was.
        if (W > 0 && H > 0 && w > 0 && h > 0) {
            const double p00 = info->parentTransform.m[0], p11 = info->parentTransform.m[5];
            const double tx = double(world.m[12]) + (1 - (2 * plot.origin.x + w) / W) * (1 - p00);
            const double ty = double(world.m[13]) + (1 - (2 * plot.origin.y + h) / H) * (1 - p11);
            world.m[12] = float(tx * W / w);
            world.m[13] = float(ty * H / h);
        }
    }
    // The base prepare() is not called on this path, so the world transform and projection have to
    // be stored here.
    m_worldTransform = world;
    m_projection = info->projection;
    return world;
}

NSmartPtr<GrafonPolarSystem> GrafonPolarSystem::polarSystem(Grafon* chart)
{
    NSmartPtr<GrafonPolarSystem> system = NNew<GrafonPolarSystem>();
    system->setChart(chart);
    return system;
}

GrafonPolarSystem::~GrafonPolarSystem()
{
    m_levelDecorations = nullptr;
    m_levelLabels = nullptr;
    m_levelExtras = nullptr;
    m_borderColor = nullptr;
    // The grid was built from both axes, so it is released before them.
    m_grid = nullptr;
    m_radiusAxis = nullptr;
    m_azimuthAxis = nullptr;
}

NSmartPtr<NGLSceneObject> GrafonPolarSystem::createSceneObject(NGLRenderManager* manager)
{
    return manager->createDefaultGLObject<GrafonPolarSceneObject>();
}

void GrafonPolarSystem::setChart(Grafon* chart)
{
    GrafonCoordSystem::setChart(chart);
    // A null chart reaches the base but keeps the axes and grid already made. Any other chart gets
    // fresh ones, so settings made on the old axes do not carry over.
    if (!chart)
        return;
    m_azimuthAxis = GrafonValueAxis::valueAxis(chart, kAzimuthKind);
    m_radiusAxis = GrafonValueAxis::valueAxis(chart, kRadiusKind);
    m_grid = GrafonAxisGrid::axisGrid(m_azimuthAxis, m_radiusAxis, nullptr, NVector(0, 0, 0, 1));
    m_azimuthAxis->m_shouldBeautifyMinAndMax = false;
    // The two spacings feed azimuthStepFor() and radiusStepFor(), where they are measured against
    // the zoomed frame; raising one lowers the number of ticks taken to fit on that axis.
    m_azimuthAxis->m_minTickSpacing = 50;
    m_radiusAxis->m_minTickSpacing = 20;
    // Hiding the major ticks does not stop the radius labels: addTick() goes on to the label
    // whether or not it got a tick model.
    if (m_radiusAxis->m_majorTicks)
        m_radiusAxis->m_majorTicks->setVisible(false);
    for (GrafonValueAxis* axis : {m_azimuthAxis.get(), m_radiusAxis.get()}) {
        if (axis->m_minorTicks)
            axis->m_minorTicks->m_length = 5;
        axis->m_hasOffset = false;
    }
}

NSmartPtr<GrafonValueAxis> GrafonPolarSystem::valueAxisForKind(int32_t kind) const
{
    if (kind == kAzimuthKind)
        return m_azimuthAxis;
    if (kind == kRadiusKind)
        return m_radiusAxis;
    return nullptr;
}

// Turns chart values into polar scene coordinates in place: the radius through its axis, the
// azimuth into an angle in radians. Both arguments stay untouched while the axes do not exist.
void GrafonPolarSystem::resolveCoords(double& radius, double& azimuth) const
{
    if (!m_radiusAxis || !m_azimuthAxis)
        return;
    radius = m_radiusAxis->resolveCoordinate(radius);
    const GrafonValueAxis* axis = m_azimuthAxis;
    double t;
    const double min = axisLimit(axis, axis->m_min), max = axisLimit(axis, axis->m_max);
    // Categories, an axis with no range yet and a zero span all place the azimuth by index over
    // the tick count, which also avoids dividing by max - min = 0. With 8 categories, index 2
    // gives t = 0.25; with no ticks at all t is 0.
    if (hasCategories(axis) || (axis->m_step == 0 && axis->m_min == 0 && axis->m_max == 0) || max == min)
        t = axis->m_tickCount != 0 ? azimuth / double(axis->m_tickCount) : 0;
    else
        t = (azimuth - min) / (max - min);
    // One full turn clockwise from the top: t = 0 gives pi/2, t = 0.25 gives 0 (the right), and t
    // = 1 gives -3pi/2, which is the top again. The directions in addAxisLabelsToLevel() follow
    // the same start and sense, so data and labels line up only while both agree.
    azimuth = (1 - t) * 2 * M_PI - 3 * M_PI / 2;
}

// Returns whether either axis reported a change. The base's own result is not taken into account.
bool GrafonPolarSystem::updateData()
{
    GrafonCoordSystem::updateData();
    bool changed = false;
    GrafonDataProcessor* processor = m_chart ? m_chart->dataProcessor() : nullptr;
    if (processor && m_azimuthAxis && m_radiusAxis) {
        for (GrafonValueAxis* axis : {m_azimuthAxis.get(), m_radiusAxis.get()}) {
            if (axis->updateData(processor->minForValueAxis(axis->kind()), processor->maxForValueAxis(axis->kind()),
                                 false))
                changed = true;
        }
    }
    // This has to follow the axis updates, because the margins are measured from the new limits
    // and tick texts.
    updateMarginForSubscriptions();
    const double length = m_radiusAxis ? m_radiusAxis->m_length : 0;
    // The content is a square whose side is the circle's diameter, twice the radius axis length.
    // Without that axis it shrinks to nothing.
    m_contentBox.buildBox(0, 0, 0, float(2 * length), float(2 * length), 0);
    m_contentRect = NRect{{0, 0}, {1, 1}};
    return changed;
}

void GrafonPolarSystem::updateMarginForSubscriptions()
{
    m_subscriptionsMargin = {0, 0, 0, 0};
    if (!m_visible || !m_chart)
        return;
    NGLRenderManager* manager = m_chart->renderManager();
    if (!manager)
        return;
    const double cs = manager->contentScale() > 0 ? manager->contentScale() : 1;
    auto measure = [&](GrafonValueAxis* axis, NString* text) {
        // The text is measured in the scaled font when there is one, and the size is divided by
        // the content scale afterwards: 80 wide at scale 2 counts as 40. A null text measures as
        // zero.
        NFont* font = axis->m_scaledFont ? axis->m_scaledFont.get() : axis->m_font.get();
        NSize size = text ? manager->sizeOfString(text, font) : NSize{0, 0};
        return NSize{size.width / cs, size.height / cs};
    };
    GrafonValueAxis* azimuth = m_azimuthAxis;
    if (shown(azimuth) && azimuth->m_labelsVisible && azimuth->m_font) {
        double w = 0, h = 0;
        if (hasCategories(azimuth)) {
            // Each category can end up anywhere on the rim, so the widest and the tallest text are
            // sought separately and may come from different categories.
            for (uint64_t i = 0; i < azimuth->m_ticks->count(); ++i) {
                NSize s = measure(azimuth, NQueryClass<NString>(azimuth->m_ticks->objectAtIndexNR(i)));
                w = std::max(w, double(s.width));
                h = std::max(h, double(s.height));
            }
        } else {
            // A value axis has no list of texts to go through, so its two limits stand in for all
            // its labels.
            for (double limit : {azimuth->m_min, azimuth->m_max}) {
                NSize s = measure(azimuth, azimuth->doubleToString(axisLimit(azimuth, limit)));
                w = std::max(w, double(s.width));
                h = std::max(h, double(s.height));
            }
        }
        // The labels run right round the circle, so opposite sides get the same room.
        m_subscriptionsMargin = {w, w, h, h};
    }
    GrafonValueAxis* radius = m_radiusAxis;
    if (shown(radius) && radius->m_labelsVisible && radius->m_font) {
        double h = 0;
        // An empty tick list measures nothing and leaves h at 0, so only the fixed 5 is added
        // below; without a list the lower limit's text is measured.
        if (radius->m_ticks) {
            if (radius->m_ticks->count() > 0)
                h = measure(radius, NQueryClass<NString>(radius->m_ticks->objectAtIndexNR(0))).height;
        } else {
            h = measure(radius, radius->doubleToString(axisLimit(radius, radius->m_min))).height;
        }
        // The radius labels stand on the first direction, which points straight up, so the
        // outermost one needs extra room above the rim. A label 16 high adds 8 + 5 = 13 to what
        // the azimuth labels already claimed.
        m_subscriptionsMargin.top += h / 2 + 5;
    }
}

NGLMargin GrafonPolarSystem::marginForSubscriptions() const
{
    // m_displayAllowed is tested here and not while measuring, so the stored margin is ready as
    // soon as display is allowed again.
    if (m_visible && m_displayAllowed)
        return m_subscriptionsMargin;
    return {0, 0, 0, 0};
}

// Gives the step between drawn azimuth ticks: 1 draws every tick, -1 means none fit. A spacing
// below 1 truncates to 0 and switches the thinning off.
int64_t GrafonPolarSystem::azimuthStepFor(float minTickSpacing, double extent, int64_t tickCount, bool categories)
{
    if (int(minTickSpacing) < 1)
        return 1;
    // A frame of no size (or a spacing wider than the circle) fits nothing.
    if (!(extent > 0) || double(minTickSpacing) > extent)
        return -1;
    // The number of directions that fit the circle, later cut to a whole number. A spacing of 50
    // in an extent of 200 gives sqrt(0.25) = 0.5, asin 0.5 = pi/6, and so 12 directions. The ratio
    // cannot exceed 1 here because wider spacings have already returned, which keeps asin defined.
    const double fitted = 2 * M_PI / std::asin(std::sqrt(double(minTickSpacing) / extent));
    // An infinite extent would make the ratio 0 and the count infinite, and converting that to an
    // integer is undefined.
    if (!std::isfinite(fitted))
        return -1;
    long long step = 1;
    NWHelper::clampTickCount((long long)fitted, tickCount, step, categories);
    return step;
}

// The counterpart of azimuthStepFor() for the radius axis, with the same meaning of 1 and -1.
int64_t GrafonPolarSystem::radiusStepFor(float minTickSpacing, double height, int64_t tickCount, bool categories)
{
    if (int(minTickSpacing) < 1)
        return 1;
    if (!(height > 0))
        return -1;
    // A radius covers only half the height, hence the factor 2: a height of 400 with a spacing of
    // 20 fits 10 ticks.
    const double fitted = height / (2 * double(minTickSpacing));
    if (!std::isfinite(fitted))
        return -1;
    long long step = 1;
    NWHelper::clampTickCount((long long)fitted, tickCount, step, categories);
    return step;
}

// The distance between neighbouring positions on a radius, where major and minor ticks alternate,
// so it is half the gap between drawn major ticks. Length 1 with 5 ticks and step 2 gives 1 / 8 *
// 2 = 0.25, putting major ticks at 0, 0.5 and 1.
double GrafonPolarSystem::radiusPositionDistance(double length, int64_t tickCount, int64_t radiusStep)
{
    // One tick (a degenerate axis) or none leaves no distance to divide.
    if (tickCount <= 1)
        return 0;
    return length / (double(tickCount - 1) * 2) * double(radiusStep);
}

// Works out both steps for the current zoom and stores the smaller one in m_levelFactor, which is
// also returned. Since -1 is the smallest result, one axis that fits nothing makes the whole
// factor -1. Steps of 2 and 5 give factor 2, which is slot 1 in the level lists.
int64_t GrafonPolarSystem::calcIFactor(int64_t& azimuthStep, int64_t& radiusStep)
{
    azimuthStep = radiusStep = -1;
    if (!m_chart || !m_azimuthAxis || !m_radiusAxis || !m_chart->viewport()) {
        m_levelFactor = -1;
        return m_levelFactor;
    }
    GrafonRotateRenderTree* viewport = m_chart->viewport();
    const NRect frame = viewport->frame();
    const NPoint zoom = viewport->directionalZoom();
    const double w = frame.size.width * zoom.x, h = frame.size.height * zoom.y;
    // The azimuth labels go all round the circle, so they are fitted to the shorter zoomed side,
    // while the radius labels climb upwards and are fitted to the height.
    azimuthStep = azimuthStepFor(m_azimuthAxis->m_minTickSpacing, std::min(w, h), m_azimuthAxis->m_tickCount,
                                 hasCategories(m_azimuthAxis));
    radiusStep =
        radiusStepFor(m_radiusAxis->m_minTickSpacing, h, m_radiusAxis->m_tickCount, hasCategories(m_radiusAxis));
    m_levelFactor = std::min(radiusStep, azimuthStep);
    return m_levelFactor;
}

NGLSceneObject* GrafonPolarSystem::levelDecorations(uint64_t index) const
{
    if (!m_levelDecorations || index >= m_levelDecorations->count())
        return nullptr;
    // A slot that has not been built holds NNull, which is not a scene object, so it comes back as
    // null just like an index past the end. layoutDueToZoom() relies on this to decide whether to
    // build.
    return NQueryClass<NGLSceneObject>(m_levelDecorations->objectAtIndexNR(index));
}

NGLSceneObject* GrafonPolarSystem::levelLabels(uint64_t index) const
{
    if (!m_levelLabels || index >= m_levelLabels->count())
        return nullptr;
    return NQueryClass<NGLSceneObject>(m_levelLabels->objectAtIndexNR(index));
}

// Drops each built level and starts again from the axes as they are now, so it belongs after
// updateData().
void GrafonPolarSystem::layout()
{
    if (m_sceneObject)
        m_sceneObject->removeAllSubObjects();
    for (NSmartPtr<NMutableArray>* list : {&m_levelDecorations, &m_levelLabels, &m_levelExtras}) {
        if (*list)
            (*list)->removeAllObjects();
        else
            *list = NMutableArray::mutableArray();
    }
    // Without this reset layoutDueToZoom() could find the same factor as before and return early,
    // leaving the emptied scene object bare.
    m_currentLevel = -1;
    addAxisLabels();
    layoutDueToZoom();
}

void GrafonPolarSystem::addAxisLabels()
{
    if (!shown(m_azimuthAxis) && !shown(m_radiusAxis))
        return;
    int64_t azimuthStep = 0, radiusStep = 0;
    const int64_t factor = calcIFactor(azimuthStep, radiusStep);
    // The number of slots is three tenths of the larger tick count, rounded up: 12 ticks give 3.6
    // and so 4 slots, for factors 1 to 4.
    const float count =
        std::ceil(float(std::max(m_radiusAxis->m_tickCount, m_azimuthAxis->m_tickCount)) * 3.0f / 10.0f);
    const int64_t levels = int64_t(count);
    if (levels < 1)
        return;
    for (int64_t i = 0; i < levels; ++i) {
        if (i + 1 == factor) {
            // At this point the lists hold i entries, so the call pads them by one and fills that
            // entry; the other slots stay NNull until a zoom asks for them.
            addAxisLabelsToLevel(factor, azimuthStep, radiusStep);
        } else {
            m_levelDecorations->addObject(NNull::null());
            m_levelLabels->addObject(NNull::null());
            m_levelExtras->addObject(NNull::null());
        }
    }
}

// Attaches or detaches one built level. The decorations go under this system's scene object and
// the labels under the chart's picking tree, so both places must be handled together. An index of
// -1, meaning no level is shown yet, does nothing, and so does a slot still holding NNull.
void GrafonPolarSystem::showLevel(int64_t index, bool show)
{
    if (!m_levelDecorations || index < 0 || uint64_t(index) >= m_levelDecorations->count() || !m_chart)
        return;
    NGLSceneObject* decorations = NQueryClass<NGLSceneObject>(m_levelDecorations->objectAtIndexNR(uint64_t(index)));
    NGLSceneObject* labels = NQueryClass<NGLSceneObject>(m_levelLabels->objectAtIndexNR(uint64_t(index)));
    NGLSceneObject* extras = NQueryClass<NGLSceneObject>(m_levelExtras->objectAtIndexNR(uint64_t(index)));
    if (!decorations)
        return;
    if (show) {
        m_sceneObject->addSubObject(decorations);
        if (extras)
            m_sceneObject->addSubObject(extras);
        if (labels && m_chart->pickingTree())
            m_chart->pickingTree()->addSubObject(labels);
    } else {
        m_sceneObject->removeSubObject(decorations);
        if (extras)
            m_sceneObject->removeSubObject(extras);
        if (labels && m_chart->pickingTree())
            m_chart->pickingTree()->removeSubObject(labels);
    }
}

// Swaps the visible level when the zoom has changed the factor, and does nothing before the first
// layout(). Built levels stay in their slots, so zooming back only reattaches them.
void GrafonPolarSystem::layoutDueToZoom()
{
    if (!m_levelDecorations)
        return;
    int64_t azimuthStep = 0, radiusStep = 0;
    const int64_t factor = calcIFactor(azimuthStep, radiusStep);
    // When nothing fits, the level shown last stays in place instead of the axes vanishing.
    if (factor <= 0 || factor - 1 == m_currentLevel)
        return;
    showLevel(m_currentLevel, false);
    // A factor beyond the slots hides the old level and shows none, but is still recorded as
    // current so that the next call returns early.
    if (uint64_t(factor - 1) < m_levelDecorations->count()) {
        if (!levelDecorations(uint64_t(factor - 1)))
            addAxisLabelsToLevel(factor, azimuthStep, radiusStep);
        showLevel(factor - 1, true);
    }
    m_currentLevel = factor - 1;
}

bool GrafonPolarSystem::needsRelayoutDueToZoom()
{
    if (!m_visible || !m_displayAllowed || !(shown(m_azimuthAxis) || shown(m_radiusAxis)))
        return false;
    // calcIFactor() overwrites m_levelFactor, so the old value must be read first. A second call
    // at the same zoom therefore returns false; layoutDueToZoom() is not affected, as it compares
    // with m_currentLevel.
    const int64_t before = m_levelFactor;
    int64_t azimuthStep = 0, radiusStep = 0;
    return calcIFactor(azimuthStep, radiusStep) != before;
}

// Builds the nodes of one level into slot level - 1 without attaching them; showLevel() does that.
void GrafonPolarSystem::addAxisLabelsToLevel(int64_t level, int64_t azimuthStep, int64_t radiusStep)
{
    NGLRenderManager* manager = m_chart ? m_chart->renderManager() : nullptr;
    if (!manager || level < 1)
        return;
    NSmartPtr<NGLSceneObject> decorations = manager->createDefaultGLObject<NGLSceneObject>();
    NSmartPtr<NGLSceneObject> labels = manager->createDefaultGLObject<NGLSceneObject>();
    NSmartPtr<NGLSceneObject> extras = manager->createDefaultGLObject<NGLSceneObject>();
    const uint64_t index = uint64_t(level - 1);
    // The three lists are padded together, because showLevel() uses one index for all of them
    // after checking only the first list's count.
    while (m_levelDecorations->count() <= index) {
        m_levelDecorations->addObject(NNull::null());
        m_levelLabels->addObject(NNull::null());
        m_levelExtras->addObject(NNull::null());
    }
    m_levelDecorations->replaceObjectAtIndexWithObject(index, decorations);
    m_levelLabels->replaceObjectAtIndexWithObject(index, labels);
    m_levelExtras->replaceObjectAtIndexWithObject(index, extras);

    GrafonValueAxis* azimuth = m_azimuthAxis;
    GrafonValueAxis* radius = m_radiusAxis;
    // The spokes take their colour and thickness from the radius axis, but need the azimuth axis
    // shown and the line switched on for both axes.
    const bool radiiLines = shown(azimuth) && azimuth->m_lineVisible && radius->m_lineVisible && radius->m_color.get()
        && radius->m_thickness > 0;
    GrafonAxisGridLines* gridLines = m_grid ? m_grid->majorGridLines() : nullptr;
    bool circles = shown(m_grid) && gridLines && gridLines->color() && gridLines->m_thickness > 0;
    bool border = m_borderVisible && m_borderColor && m_borderThickness > 0;
    const bool smooth = m_chart->seriesSettings<GrafonRadarSeriesSettings>()->shouldSmoothAxesGrid;

    if (azimuthStep < 1 || azimuth->m_tickCount <= 0)
        return;
    // Rounds up so that a last partial step still gets its direction: 12 ticks with step 5 give
    // (12 + 4) / 5 = 3, for ticks 0, 5 and 10.
    const int64_t directions = (azimuth->m_tickCount + azimuthStep - 1) / azimuthStep;
    if (directions <= 0)
        return;
    const int64_t rings = radiusStep >= 1 ? (radius->m_tickCount + radiusStep - 1) / radiusStep : 0;
    // The angle depends on the tick count and not on the number of directions, so a tick keeps its
    // place at each density. In the example above the directions lie 150 degrees apart, with 60
    // left before the top. The minus sign makes them run clockwise.
    const double angleStep = -(2 * M_PI / double(azimuth->m_tickCount)) * double(azimuthStep);
    // A radius step of -1 is raised to 1 here so that the distance cannot turn negative.
    const double r = radiusPositionDistance(radius->m_length, radius->m_tickCount, std::max<int64_t>(radiusStep, 1));
    // One or two directions span no area, so neither grid circles nor a border are drawn, even
    // when smoothing is on.
    if (directions < 3)
        circles = border = false;

    // Labels round the rim at every direction; radius ticks along every
    // direction, their labels along the first only.
    const bool azimuthLabels = shown(azimuth) && azimuth->m_labelsVisible && azimuth->m_font;
    const bool radiusTicks = shown(radius);
    const bool radiusLabels = radiusTicks && radius->m_labelsVisible && radius->m_font;
    // Even positions are major ticks and odd ones the minor ticks halfway between: 3 rings give
    // positions 0 to 4. With no rings this is -1, and the loop below still visits the centre once.
    const int64_t positions = 2 * rings - 1;
    NGLNotifierRenderer* notifier = manager->notifierRenderer();
    const NRect screen = notifier ? notifier->deviceScreenRect() : NRect{};
    const double screenSide = std::min(screen.size.width, screen.size.height);
    // Tick models are scaled by one over the shorter screen side, 0.001 on a side of 1000, so
    // their size does not follow the chart's. Without a screen the scale is 0.
    const float pixelScale = screenSide > 0 ? float(1 / screenSide) : 0;
    const float halfOuterTick = radius->outerLengthOfTicks() / 2;
    double azimuthValue = axisLimit(azimuth, azimuth->m_min);
    // The radius labels stand on the first direction and the azimuth
    // labels round the rim: a radius label whose box would meet one of
    // these (the rim's own label under the first direction's) is left out.
    std::vector<GrafonAzimuthProjectionOrigin::RimLabel> rimLabels;
    std::vector<GrafonAzimuthProjectionOrigin*> radiusLabelOrigins;
    for (int64_t k = 0; k < directions; ++k) {
        const double a = M_PI / 2 + double(k) * angleStep;
        const NPoint u{std::cos(a), std::sin(a)};
        if (azimuthLabels) {
            const NSize size =
                addRadiusLabel(decorations, labels, u, k * azimuthStep, hasCategories(azimuth) ? 0 : azimuthValue);
            if (size.width > 0 && size.height > 0)
                rimLabels.push_back({u, size});
        }
        azimuthValue += azimuth->m_step * double(azimuthStep);
        if (!radiusTicks)
            continue;
        double radiusValue = axisLimit(radius, radius->m_min);
        for (int64_t j = 0; j < std::max<int64_t>(positions, 1); ++j) {
            const NPoint point{u.x * double(j) * r, u.y * double(j) * r};
            // A minor tick carries no label, and j serves only to tell it from the centre.
            // Skipping the rest also keeps radiusValue in step with the major ticks.
            if (j % 2 == 1) {
                addTick(decorations, nullptr, false, point, j, a, pixelScale, halfOuterTick, 0);
                continue;
            }
            if (GrafonAzimuthProjectionOrigin* origin = addTick(
                    decorations, k == 0 && radiusLabels ? labels.get() : nullptr, true, point, (j / 2) * radiusStep, a,
                    pixelScale, halfOuterTick, hasCategories(radius) ? 0 : radiusValue))
                radiusLabelOrigins.push_back(origin);
            radiusValue += radius->m_step * double(radiusStep);
        }
    }

    // The radius labels are made during the first direction, before the other rim labels exist, so
    // the check has to wait until the list is complete.
    for (GrafonAzimuthProjectionOrigin* origin : radiusLabelOrigins)
        origin->keepClearOf(rimLabels);

    if (radiiLines) {
        std::vector<NVector> points;
        for (int64_t k = 0; k < directions; ++k) {
            const double a = M_PI / 2 + double(k) * angleStep;
            // The points go in pairs, centre then rim, because each pair is drawn as a separate
            // segment; the rim is at radius 1.
            points.push_back(NVector(0, 0, 0, 1));
            points.push_back(NVector(float(std::cos(a)), float(std::sin(a)), 0, 1));
        }
        NSmartPtr<GrafonValueAxisLineDisplayer> line = manager->createDefaultGLObject<GrafonValueAxisLineDisplayer>();
        line->setModel(GrafonValueAxisLineDisplayer::lineModel(points, radius->m_color.get(), false,
                                                               GrafonValueAxisLineDisplayer::Shape::Segments));
        line->setEffectKey(kPolarRadiiEffectKey);
        line->setPolygonType(NGLPolygonTypeTriangles);
        line->setLineWidth(radius->m_thickness);
        line->setHasOffset(true);
        line->setMode(0);
        decorations->addSubObject(line);
    }

    // The vertices of a circle: one degree apart when smoothed, else one
    // per drawn direction, counter-clockwise from the top.
    auto circle = [&](double circleRadius, NColor* color, float width) {
        const int64_t count = smooth ? 360 : directions;
        const double step = smooth ? 2 * M_PI / 360 : -angleStep;
        std::vector<NVector> points;
        points.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            const double a = M_PI / 2 + double(i) * step;
            points.push_back(NVector(float(circleRadius * std::cos(a)), float(circleRadius * std::sin(a)), 0, 1));
        }
        NSmartPtr<GrafonValueAxisLineDisplayer> strip = manager->createDefaultGLObject<GrafonValueAxisLineDisplayer>();
        strip->setModel(GrafonValueAxisLineDisplayer::lineModel(points, color, false,
                                                                GrafonValueAxisLineDisplayer::Shape::ClosedStrip));
        strip->setEffectKey(kPolarGridEffectKey);
        strip->setPolygonType(NGLPolygonTypeTriangleStrip);
        strip->setLineWidth(width);
        decorations->addSubObject(strip);
    };
    if (circles && rings > 1) {
        for (int64_t position = 2; position <= 2 * rings - 2; position += 2) {
            // The border takes the place of the outermost ring, which would otherwise be drawn
            // under it. With 3 rings and r = 0.25 the circles are at 0.5 and 1, and with a border
            // only 0.5 is drawn here.
            if (border && position == 2 * rings - 2)
                break;
            circle(double(position) * r, gridLines->color(), gridLines->m_thickness);
        }
    }
    if (border)
        circle(1, m_borderColor, m_borderThickness);
}

// Puts an azimuth axis label on the rim in direction u. The origin goes into the decorations and
// marks the spot, while the projection that carries the text goes into the labels. Returns the
// text's size for the overlap check, or zero when there is no origin and nothing was added.
NSize GrafonPolarSystem::addRadiusLabel(NGLSceneObject* decorations, NGLSceneObject* labels, const NPoint& u,
                                        int64_t tickIndex, double value)
{
    NGLRenderManager* manager = m_chart->renderManager();
    GrafonValueAxis* azimuth = m_azimuthAxis;
    NSmartPtr<NGLTextLabel> label = manager->createDefaultGLObject<NGLTextLabel>();
    label->setText(tickText(azimuth, tickIndex, value));
    label->setFont(azimuth->m_font);
    label->setTextColor(azimuth->m_textColor);
    const NSize size = label->sizeOfText();
    label->setFrame(NRect{{0, 0}, {std::trunc(size.width), std::trunc(size.height)}});
    NSmartPtr<GrafonRadiusProjection> projection = manager->createDefaultGLObject<GrafonRadiusProjection>();
    GrafonRadiusProjectionOrigin* origin = projection->radiusOrigin();
    if (!origin)
        return NSize{0, 0};
    origin->setTransform(NTransform::makeTranslation(float(u.x), float(u.y), 0));
    // The origin gets the exact size, although the frame above is cut to whole units.
    origin->m_labelSize = size;
    decorations->addSubObject(origin);
    labels->addSubObject(projection);
    projection->addSubObject(label);
    return size;
}

// Adds the tick at a point on a radius and, when a labels node is given, its text. Returns the
// label's origin so that the caller can keep it clear of the rim labels, or null when no label was
// made. The pointer stays valid while the decorations hold the origin.
GrafonAzimuthProjectionOrigin* GrafonPolarSystem::addTick(NGLSceneObject* decorations, NGLSceneObject* labels,
                                                          bool major, const NPoint& point, int64_t tickIndex,
                                                          double angle, float pixelScale, float halfOuterTick,
                                                          double value)
{
    NGLRenderManager* manager = m_chart->renderManager();
    GrafonValueAxis* radius = m_radiusAxis;
    // The centre gets no tick, as one from each direction would pile up there.
    if (tickIndex > 0) {
        GrafonAxisTick* tick = major ? radius->m_majorTicks.get() : radius->m_minorTicks.get();
        if (NSmartPtr<NGLModel> model =
                radius->createAxisTickModel(NVector(0, 1, 0, 0), NVector(0, 0, 0, 1), false, tick)) {
            NSmartPtr<GrafonValueAxisLineDisplayer> line =
                manager->createDefaultGLObject<GrafonValueAxisLineDisplayer>();
            line->setModel(model);
            line->setEffectKey(kTickEffectKey);
            line->setPolygonType(NGLPolygonTypeTriangles);
            line->setLineWidth(tick->m_thickness);
            NTransform transform = NTransform::makeTranslation(float(point.x), float(point.y), 0);
            transform.scale(pixelScale, pixelScale, pixelScale);
            transform.rotateZ(float(-angle));
            line->setTransform(transform);
            decorations->addSubObject(line);
        }
    }
    if (!labels)
        return nullptr;
    NSmartPtr<NGLTextLabel> label = manager->createDefaultGLObject<NGLTextLabel>();
    label->setText(tickText(radius, tickIndex, value));
    label->setFont(radius->m_font);
    label->setTextColor(radius->m_textColor);
    const NSize size = label->sizeOfText();
    const double cs = manager->contentScale() > 0 ? manager->contentScale() : 1;
    NSmartPtr<NFont> scaled = radius->scaledFont();
    const double xHeight = scaled ? double(scaled->xHeight()) : 0;
    const double height = size.height + 5;
    // The frame is placed about the middle of the text, with the x-height brought to the same
    // units by the content scale. A text 15 high gives height 20; with an x-height of 12 at scale
    // 2 the offset is -10 - 3 + 5 = -8.
    const NRect frame{{0, std::trunc(-height / 2 - xHeight / (2 * cs) + 5)},
                      {std::trunc(size.width + 5), std::trunc(height)}};
    label->setFrame(frame);
    label->setTextRect(NRect{{0, 5}, {std::trunc(size.width + 5), std::trunc(height + 5)}});
    label->setBackgroundColor(labelBox(radius->m_textColor));
    NSmartPtr<GrafonAzimuthProjection> projection = manager->createDefaultGLObject<GrafonAzimuthProjection>();
    GrafonAzimuthProjectionOrigin* origin = projection->azimuthOrigin();
    if (!origin)
        return nullptr;
    origin->m_labelShift = float(size.width + 5 + halfOuterTick);
    // keepClearOf() runs later on this origin, so the box has to be recorded here together with
    // the shift.
    origin->m_labelBox = frame;
    origin->setTransform(NTransform::makeTranslation(float(point.x), float(point.y), 0));
    decorations->addSubObject(origin);
    labels->addSubObject(projection);
    projection->addSubObject(label);
    return origin;
}

// Writes the axes and grid as nested dictionaries beside the border settings, leaving out members
// that do not exist.
void GrafonPolarSystem::serializeToDict(NMutableDictionary* dict)
{
    GrafonCoordSystem::serializeToDict(dict);
    auto nested = [&](GrafonObject* member, const char* key) {
        if (!member)
            return;
        NSmartPtr<NMutableDictionary> child = NMutableDictionary::mutableDictionary();
        member->serializeToDict(child);
        dict->setObjectForKey(child, NString::stringWithUTF8String(key));
    };
    nested(m_azimuthAxis, "azimuthAxis");
    nested(m_radiusAxis, "radiusAxis");
    nested(m_grid, "grid");
    // The spelling of this key is part of the saved form: deserializeFromDict() looks up the same
    // string, so both must change together.
    dict->setObjectForKey(NNumber::numberWithBool(m_borderVisible), NSTR("borderVsiible"));
    // No entry is written without a colour, and reading such a dictionary leaves the current
    // border colour as it is.
    if (m_borderColor)
        dict->setObjectForKey(NNumber::numberWithUInt(m_borderColor->rgba32().word()), NSTR("borderColor"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_borderThickness), NSTR("borderThickness"));
}

// Reads into the existing axes and grid, so setChart() must have made them first; otherwise their
// entries are skipped. A missing key keeps the current value.
void GrafonPolarSystem::deserializeFromDict(NDictionary* dict)
{
    GrafonCoordSystem::deserializeFromDict(dict);
    auto nested = [&](GrafonObject* member, const char* key) {
        NSmartPtr<NDictionary> child = dict->objectForKey<NDictionary>(NString::stringWithUTF8String(key));
        if (member && child)
            member->deserializeFromDict(child);
    };
    nested(m_azimuthAxis, "azimuthAxis");
    nested(m_radiusAxis, "radiusAxis");
    nested(m_grid, "grid");
    if (NSmartPtr<NNumber> visible = dict->objectForKey<NNumber>(NSTR("borderVsiible")))
        m_borderVisible = visible->boolValue();
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("borderColor")))
        setBorderColor(NColor::colorWithRGBA32(NColorRGBA32::withWord(color->uintValue())));
    if (NSmartPtr<NNumber> thickness = dict->objectForKey<NNumber>(NSTR("borderThickness")))
        m_borderThickness = thickness->floatValue();
}
