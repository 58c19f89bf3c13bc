/*
 * Builds a pie of one or more rings as triangle models and border lines, and draws it animated
 * between its previous and its present state. updateData first sums the values of each ring, then
 * buildSeries turns every share into a sector, pairs it with the cached sector of the last build
 * and passes both to the 2D or 3D sector writer. Cached slices that found no partner are closed by
 * buildRudiments, after which the model lists are handed over through the render manager's
 * transaction. Rendering walks those lists once plainly and, when there are highlighters, once
 * more with shifted slices. The order is strict: sums before slices, live slices before closing
 * ones, and the old cache replaced last.
 */
#include "GrafonPieDrawer.h"
#include "GrafonPieBuild.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonModel.h"
#include "GrafonPieSeries.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NModuleLog.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonPieStructValue);
N_DEFINE_CLASSNAME(GrafonPieDrawer);

using namespace grafonpie;

namespace {

// The picking colour of closing slices, which no longer stand for a point. It equals the zeros a
// live slice keeps when it gets no picking id.
const float kNoPick[4] = {0, 0, 0, 0};

// Describes one slice vertex to the models. The stride also rounds the float limit in updateData,
// so the attribute sizes and the stride constants have to change together with the code that
// writes the vertices.
NGLModelSettings mainLayout(bool in3D)
{
    NGLModelSettings layout;
    layout.vertexSize = 4;
    layout.diffuseSize = 4;
    layout.specularSize = 4;
    layout.ambientSize = 4;
    if (in3D) {
        layout.vertexComponents = GrafonPieDrawer::kStride3D;
        layout.normalSize = 3;
        layout.texCoordSize = 3;
    } else {
        layout.vertexComponents = GrafonPieDrawer::kStride2D;
        layout.borderAmbientSize = 4;
    }
    return layout;
}

// Describes one border vertex. flushBorder multiplies its cursor by the same stride constant, so
// the two must stay in step.
NGLModelSettings borderLayout()
{
    NGLModelSettings layout;
    layout.vertexComponents = GrafonPieDrawer::kBorderStride;
    layout.vertexSize = 4;
    layout.normalSize = 2;
    layout.texCoordSize = 3;
    layout.diffuseSize = 4;
    layout.specularSize = 4;
    return layout;
}

// Whether the state holds a slice: a circle index and a value that can be
// drawn (a NaN, an infinity or a value beyond a float is left out, and the
// other slices share the ring).
bool holdsSlice(GrafonPointState* state)
{
    // The presence flags are tested first, so the value is looked at only when the state has one.
    return state && state->has(GrafonPointStateHasCircle) && state->has(GrafonPointStateHasValue)
        && grafonDataValueUsable(state->value());
}

// The ring of a state that holds a slice, truncated towards zero; false
// when it lies below 0 or at GrafonPieDrawer::kMaxRings or beyond.
bool ringInRange(GrafonPointState* state, uint64_t& ring)
{
    // Truncation comes before the range test, so 2.9 means ring 2 and -0.5 becomes -0 and falls
    // into ring 0, while -1 is refused. The negated condition also refuses a NaN, and the cast
    // below therefore only meets numbers that fit.
    const double circle = std::trunc(state->circle());
    if (!(circle >= 0 && circle < double(GrafonPieDrawer::kMaxRings)))
        return false;
    ring = uint64_t(circle);
    return true;
}

} // namespace

// ------------------------------------------------------------ the cache entry

NSmartPtr<GrafonPieStructValue> GrafonPieStructValue::pieStructValue() { return NNew<GrafonPieStructValue>(); }

// ------------------------------------------------------------ the build

GrafonPieDrawer::GrafonPieDrawer() : m_layout(mainLayout(false)), m_borderLayout(borderLayout()) {}

GrafonPieDrawer::~GrafonPieDrawer() = default;

// Refuses in all cases and leaves the argument as the caller set it.
bool GrafonPieDrawer::labelsAllowed(int32_t&) { return false; }

void GrafonPieDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonSeparatePointDrawer::setDefaultsFromRenderManager(renderManager);
    if (!renderManager)
        return;
    // Borders get primitive number 4 as well, the one renderPass passes for the slices. These
    // defaults are queued in the transaction, not assigned, and a missing shader repository queues
    // null effects.
    renderManager->addToTransaction(this, NNumber::numberWithInt(NGLPolygonType(4)),
                                    GrafonSolidDrawerBorderPrimitivePropKey);
    NGLShaderRepo* repository = renderManager->shaderRepo();
    renderManager->addToTransaction(this, repository ? repository->effectForKey(kBorderEffect) : nullptr,
                                    GrafonSolidDrawerBorderEffectPropKey);
    renderManager->addToTransaction(this, repository ? repository->effectForKey(kBorderHighlightEffect) : nullptr,
                                    GrafonSeparatePointDrawerHighlightBorderEffectPropKey);
}

// Receives the bevel start that updateData queues as 1 - bevelRatio; a ratio of 0.25 arrives as
// 0.75. Null or an object that is not a number resets it to 0. All other keys go to the base
// class.
bool GrafonPieDrawer::setValueForProp(NObject* value, int key)
{
    if (key == GrafonPieDrawerBevelStartPropKey) {
        NNumber* number = NQueryClass<NNumber>(value);
        m_bevelStart = number ? number->floatValue() : 0.0f;
        return true;
    }
    return GrafonSeparatePointDrawer::setValueForProp(value, key);
}

// Rebuilds all slices for the chart's current time index. The first pass only measures and
// collects; geometry is written in the second, because a slice's angle needs the finished sum of
// its ring and its width needs the final number of rings.
void GrafonPieDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    // The base gives the previous build's picking ids back, whether point
    // selection is still on or not.
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    NGLRenderManager* manager = renderManager();
    if (!grafon)
        return;

    Build build;
    build.chart = grafon;
    build.settings = grafon->seriesSettings<GrafonPieSeriesSettings>();
    build.timeIndex = uint64_t(grafon->timeIndex());
    build.streaming = grafon->streamingMode();
    build.selection = grafon->pointSelectionEnabled();
    m_drawIn3D = grafon->drawIn3D();

    // Ring sums over the points that will be built: the same test picks the
    // points here and in the slice pass, so every slice has its picking id.
    for (uint64_t s = 0, n = series()->count(); s < n; ++s) {
        GrafonPieSeries* one = NQueryClass<GrafonPieSeries>(series()->objectAtIndexNR(s));
        if (!one || !one->visible())
            continue;
        NArray* points = one->points();
        for (uint64_t p = 0, m = points ? points->count() : 0; p < m; ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
            if (!point || !point->testControlPoint())
                continue;
            GrafonPointState* state = point->state(build.timeIndex);
            if (!holdsSlice(state))
                continue;
            uint64_t ring = 0;
            // A point refused here adds nothing to a sum and takes no picking id; buildSeries
            // repeats the ring test so that its numbering follows.
            if (!ringInRange(state, ring)) {
                NModuleLog("GrafonPieDrawer", this, NLogLevelError,
                           "point %llu of series %llu left out: ring %f lies outside 0 to %lld", (unsigned long long)p,
                           (unsigned long long)s, state->circle(), (long long)(kMaxRings - 1));
                continue;
            }
            // The list grows to the highest ring seen. A single point in ring 2 gives three
            // entries, two of them 0, so unused inner rings still take up their share of the
            // radius.
            if (build.sums.size() < ring + 1)
                build.sums.resize(ring + 1, 0.0);
            // Shares are taken from magnitudes: values of -30 and 10 give a sum of 40 and slices
            // of three quarters and one quarter.
            build.sums[ring] += std::fabs(state->value());
            build.pickPoints.push_back(point);
        }
    }

    m_ringCount = int64_t(build.sums.size());
    m_floatLimit = 0;
    build.models = NMutableArray::mutableArray();
    build.borderModels = NMutableArray::mutableArray();
    build.borderThicknesses = NMutableArray::mutableArray();
    const bool anyPositive = std::any_of(build.sums.begin(), build.sums.end(), [](double sum) { return sum > 0; });
    // Covers both a chart without usable points and one whose values are all 0, so at least one
    // ring below has a sum to divide by.
    if (!anyPositive) {
        // Nothing to draw: empty lists, so that no border of the previous
        // pie stays. The cache stays for the next build to animate from.
        setModels(build.models);
        if (manager) {
            manager->addToTransaction(this, build.borderModels, GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, build.borderThicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
        }
        return;
    }

    // Must be read before the next statement installs an empty cache, or the first build would no
    // longer be recognised.
    build.firstBuild = previousCache() == nullptr;
    if (!previousCache() && !build.streaming)
        setPreviousCache(NMutableArray::mutableArray());
    if (manager)
        manager->addToTransaction(this, NNumber::numberWithFloat(1.0f - build.settings->bevelRatio),
                                  GrafonPieDrawerBevelStartPropKey);

    build.running.assign(build.sums.size(), 0.0f);
    // While streaming, build.cache stays null: updateCachedStruct then stores nothing, and the
    // assignment near the end clears the previous cache as well.
    if (!build.streaming)
        build.cache = NMutableArray::mutableArray();
    m_layout = mainLayout(m_drawIn3D);
    m_borderLayout = borderLayout();
    // The limit is capped at 2^32 floats and then rounded down to whole vertices by the integer
    // division: a limit of 100 with a stride of 8 becomes 96.
    const uint64_t limit = std::min<uint64_t>(GrafonModel::floatLimit(), uint64_t(1) << 32);
    m_floatLimit = limit / m_layout.vertexComponents * m_layout.vertexComponents;
    m_maxTopHeight = 0;
    m_vertices.clear();
    m_indices.clear();
    m_borderVertices.clear();
    m_vertexCursor = m_indexCursor = m_borderCursor = 0;
    // Points at a local object, so it is valid only until the reset at the end of this method. An
    // early return added in between would leave it dangling.
    m_build = &build;

    // Ids are registered for all collected points at once. The colours lie four floats apart in
    // the order of the first pass, which is why buildSeries reads them at 4 x pick.
    if (build.selection && !build.pickPoints.empty()) {
        build.pickColors.assign(4 * build.pickPoints.size(), 0.0f);
        registerPickingPoints(build.pickPoints.data(), unsigned(build.pickPoints.size()), build.pickColors.data());
    }

    const int32_t shading = grafon->shadingModel();
    // The shading model matters only in 3D. The highlight effects further down are chosen by the
    // same conditions and must follow any change made here.
    setEffectKey(!m_drawIn3D ? kEffect2D : shading == 0 ? kEffect3DPlain : kEffect3D);
    setSelectionEffectKey(m_drawIn3D ? kSelectionEffect3D : kSelectionEffect2D);

    // A new slice with no matched slice before it opens from angle 0.
    build.previousEnd = 0;
    // Hidden series are passed over but keep their index, so a cache row goes on meaning the same
    // series. The old slices of a series just hidden find no partner and can be closed as
    // rudiments.
    for (uint64_t s = 0, n = series()->count(); s < n; ++s) {
        GrafonPieSeries* one = NQueryClass<GrafonPieSeries>(series()->objectAtIndexNR(s));
        if (one && one->visible())
            buildSeries(build, one, s);
    }
    // Ends the last model of live slices, so that closing slices start a model of their own. The
    // count taken next is then the index of the first closing model.
    flushMain(build);
    setModelRudimentIndex(int64_t(build.models->count()));
    // Every buildSeries call ends with a border flush, so the live borders are all in the list
    // when it is counted.
    setBorderRudimentIndex(int64_t(build.borderModels->count()));
    flushBorder(build);

    // Has to run after all series, when the matched entries are marked as used, and before
    // setPreviousCache below replaces the list it reads.
    if (build.settings->isRudimentEnabled && previousCache())
        buildRudiments(build);
    flushMain(build);
    flushBorder(build);

    // From here the slices just built are the starting point of the next update.
    setPreviousCache(build.cache);

    setModels(build.models);
    if (manager) {
        manager->addToTransaction(this, nullptr, GrafonSeparatePointDrawerIgnoredPropKey);
        manager->addToTransaction(this, build.borderModels, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, build.borderThicknesses, GrafonSolidDrawerBorderThicknessesPropKey);
        NGLShaderRepo* repository = manager->shaderRepo();
        const int32_t highlight = !m_drawIn3D ? kHighlightEffect2D
            : shading == 0                    ? kHighlightEffect3DPlain
                                              : kHighlightEffect3D;
        const int32_t highlightSelection = m_drawIn3D ? kHighlightSelectionEffect3D : kHighlightSelectionEffect2D;
        manager->addToTransaction(this, repository ? repository->effectForKey(highlight) : nullptr,
                                  GrafonSeparatePointDrawerHighlightEffectPropKey);
        manager->addToTransaction(this, repository ? repository->effectForKey(highlightSelection) : nullptr,
                                  GrafonSeparatePointDrawerHighlightSelectionEffectPropKey);
    }
    // The caption for the centre is set in the flat view only, with the origin as both of its
    // positions and no point attached.
    if (!m_drawIn3D)
        if (GrafonTooltip* caption = build.settings->centerCaption())
            setTooltipForPoint(caption, nullptr, NVector(0, 0, 0, 1), NVector(0, 0, 0, 1));
    m_build = nullptr;
}

// Writes the slices of one visible series. Border and bevel settings go into members for the whole
// series, while the running angles live in the build, because several series may share a ring and
// continue each other there.
void GrafonPieDrawer::buildSeries(Build& build, GrafonPieSeries* one, uint64_t seriesIndex)
{
    m_borderThickness = one->borderThickness();
    if (NWBrush* borderBrush = one->borderBrush()) {
        GrafonVector unused;
        obtainColorsFromBrush(borderBrush, m_newBorderColor, unused);
    } else {
        // A negative thickness marks a series without a border brush; renderPass draws nothing for
        // a thickness of 0 or less.
        m_borderThickness = -1;
    }
    m_oldBorderColor = m_newBorderColor;
    setPremultiplied(m_bevelColor, one->bevelColor());

    const uint64_t rings = build.sums.size();
    const float holeRatio = build.settings->holeRatio;
    // The rings share what the hole leaves of a radius of 1. With a hole ratio of 0.4 and 3 rings
    // each is 0.2 wide: ring 0 runs from 0.4 to 0.6 and ring 2 from 0.8 to 1.
    const float width = (1 - holeRatio) / float(rings);
    // Scales the default heights by the number of rings: about 0.33 for one ring and 0.70 for
    // three, approaching 1 as rings are added.
    const float k = 1 - std::exp(-0.4f * float(rings));
    NArray* points = one->points();
    for (uint64_t p = 0, m = points ? points->count() : 0; p < m; ++p) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
        if (!point || !point->isControlPoint())
            continue;
        GrafonPointState* state = point->state(build.timeIndex);
        uint64_t ring = 0;
        if (!holdsSlice(state) || !ringInRange(state, ring)) {
            // Nothing of the point is drawn: its highlighter selects nothing.
            if (GrafonPointHighlighter* highlighter = point->highlighter()) {
                GrafonModelAddress empty;
                empty.startShift = empty.endShift = NVector(0, 0, 0, 0);
                highlighter->setAddress(empty);
            }
            continue;
        }
        // Every counted point takes the next picking id, drawn or not.
        const uint64_t pick = build.nextPick++;
        // Happens when all values of this ring are 0 while another ring has a sum. The division
        // below would be 0 / 0. The test stands after the picking id is taken, so the ids of later
        // points do not move.
        if (build.sums[ring] == 0)
            continue;
        // In double: the sum of values a float holds may itself not be
        // one, and a denormal sum turns a float quotient infinite.
        const float size = float(std::fabs(state->value()) / build.sums[ring] * kTwoPi);

        GrafonVector newColor1, newColor2;
        obtainColorsFromState(one, state, state->value(), newColor1, newColor2);

        float pickColor[4] = {0, 0, 0, 0};
        // Both bounds are needed: pick indexes the collected colours as well as the registered
        // ids. A slice that fails any test keeps the zero colour, and its point's key is not
        // changed here.
        if (build.selection && pointSelectionEnabled(one) && pick < build.pickPoints.size()
            && pick < pickingIds().count()) {
            std::copy_n(build.pickColors.data() + 4 * pick, 4, pickColor);
            point->setKey(pickingIds()[pick]);
        }

        GrafonSector sector;
        sector.inner = width * float(ring) + holeRatio;
        sector.outer = width * float(ring + 1) + holeRatio;
        // A height from the data makes the slice stand on 0. Otherwise the rings form steps that
        // fall outwards, each base level with the next ring's top. With 2 rings k is about 0.55,
        // so ring 0 spans 0.138 to 0.275 and ring 1 spans 0 to 0.138.
        if (state->has(GrafonPointStateHasHeight)) {
            sector.top = float(state->height());
            sector.base = 0;
        } else {
            sector.top = (1 - float(ring) / float(rings)) * k * 0.5f;
            sector.base = (1 - float(ring + 1) / float(rings)) * k * 0.5f;
        }
        const double from = double(build.running[ring]);
        // Angles are snapped down to whole steps, but always from the unsnapped running angle, so
        // the rounding does not build up from slice to slice. A quarter turn starting at 0 ends at
        // step 90, that is 1.57077 instead of 1.5708.
        sector.start = float(std::floor(from / kStep) * kStep);
        const double e = std::floor((from + double(size)) / kStep) * kStep;
        // 360 steps make 6.28308, slightly less than a full turn, and would leave a thin gap. An
        // end within half a step of 2 pi is therefore set to exactly one turn; 359 steps (6.26563)
        // lie too far off and stay.
        sector.end = std::fabs(e - kTwoPi) < kSnapToFullTurn ? kTwoPiF : float(e);

        GrafonSector oldSector;
        GrafonVector oldColor1, oldColor2;
        GrafonPointHighlighter* highlighter = point->highlighter();
        // Has to come before the sector is written, since it supplies the shape and colours the
        // slice animates from.
        updateCachedStruct(build, seriesIndex, p, oldSector, sector, oldColor1, newColor1, oldColor2, newColor2,
                           highlighter);
        if (m_drawIn3D)
            addSector3D(oldSector, sector, oldColor1, newColor1, oldColor2, newColor2, pickColor, highlighter, point);
        else
            addSector2D(oldSector, sector, oldColor1, newColor1, oldColor2, newColor2, pickColor, highlighter, point);
        // Advances by the unsnapped size, and only after both angles of this slice have been
        // derived from the old value.
        build.running[ring] += size;

        if (highlighter)
            attachTooltipAndLabel(point, highlighter, highlighter->oldTooltipAnchor, highlighter->newTooltipAnchor,
                                  highlighter->oldLabelAnchor, highlighter->newLabelAnchor);
    }
    // A border model has a single thickness, so the borders of this series must be closed before
    // the next series sets its own.
    flushBorder(build);
}

// Stores the new slice under its series and point index for the next build, and finds the state it
// animates from. Matching goes by position, not by identity: when a point is inserted at the
// front, each slice starts from the one that held its index before.
void GrafonPieDrawer::updateCachedStruct(Build& build, uint64_t seriesIndex, uint64_t pointIndex,
                                         GrafonSector& oldSector, const GrafonSector& newSector,
                                         GrafonVector& oldColor1, const GrafonVector& newColor1,
                                         GrafonVector& oldColor2, const GrafonVector& newColor2,
                                         GrafonPointHighlighter* highlighter)
{
    // Without a cache (streaming) the slice animates from itself.
    oldSector = newSector;
    oldColor1 = newColor1;
    oldColor2 = newColor2;
    m_oldBorderColor = m_newBorderColor;
    if (!build.cache)
        return;

    NMutableArray* cache = build.cache;
    // Rows and entries are padded up to the index, so series and points that were passed over do
    // not shift those after them.
    while (cache->count() < seriesIndex + 1)
        cache->addObject(NMutableArray::mutableArray());
    NMutableArray* entries = NQueryClass<NMutableArray>(cache->objectAtIndexNR(seriesIndex));
    while (entries->count() < pointIndex + 1)
        entries->addObject(GrafonPieStructValue::pieStructValue());
    GrafonPieStructValue* entry = NQueryClass<GrafonPieStructValue>(entries->objectAtIndexNR(pointIndex));
    entry->sector = newSector;
    entry->color1 = newColor1;
    entry->color2 = newColor2;
    // The border's colour and thickness are kept for buildRudiments, which has no series left to
    // ask once the slice is gone.
    entry->borderColor = m_newBorderColor;
    entry->borderThickness = m_borderThickness;
    entry->highlighter = highlighter;

    NMutableArray* previous = previousCache();
    NMutableArray* oldEntries = previous && seriesIndex < previous->count()
        ? NQueryClass<NMutableArray>(previous->objectAtIndexNR(seriesIndex))
        : nullptr;
    GrafonPieStructValue* old = oldEntries && pointIndex < oldEntries->count()
        ? NQueryClass<GrafonPieStructValue>(oldEntries->objectAtIndexNR(pointIndex))
        : nullptr;
    if (old) {
        oldSector = old->sector;
        oldColor1 = old->color1;
        oldColor2 = old->color2;
        // Marks the entry in the old list, not the new one, so that buildRudiments does not close
        // a slice that is still shown.
        old->used = true;
        // Only matched slices move this angle. Several new slices in a row therefore all open from
        // the same place, the old end of the last matched one.
        build.previousEnd = old->sector.end;
        return;
    }
    // A new slice opens from zero width where the slice before it ended;
    // on the first build the whole pie grows out of its centre.
    oldSector.start = oldSector.end = build.previousEnd;
    // Zero radii and heights are set only on the first build. Later a new slice keeps its final
    // radii and heights and just opens in angle.
    if (build.firstBuild)
        oldSector.inner = oldSector.outer = oldSector.top = oldSector.base = 0;
}

// Closes the slices of the previous build that no point claimed. Each runs from its cached sector
// to zero width at its own start angle, with the same colours at both ends, so only its shape
// changes. Nothing is added to the new cache, so a closed slice does not come back as a rudiment
// in the next build.
void GrafonPieDrawer::buildRudiments(Build& build)
{
    NMutableArray* previous = previousCache();
    for (uint64_t s = 0, n = previous->count(); s < n; ++s) {
        NMutableArray* entries = NQueryClass<NMutableArray>(previous->objectAtIndexNR(s));
        for (uint64_t p = 0, m = entries ? entries->count() : 0; p < m; ++p) {
            GrafonPieStructValue* entry = NQueryClass<GrafonPieStructValue>(entries->objectAtIndexNR(p));
            if (!entry || entry->used)
                continue;
            GrafonSector closed = entry->sector;
            closed.end = closed.start;
            // The border settings are members, so they have to be set before the sector call, here
            // from the cached entry instead of a series.
            m_oldBorderColor = m_newBorderColor = entry->borderColor;
            m_borderThickness = entry->borderThickness;
            // A highlighter whose point was drawn in this build (as in the
            // first streaming build, which matches nothing) keeps that
            // slice's address.
            GrafonPointHighlighter* highlighter =
                build.addressed.count(entry->highlighter.get()) != 0 ? nullptr : entry->highlighter.get();
            if (m_drawIn3D)
                addSector3D(entry->sector, closed, entry->color1, entry->color1, entry->color2, entry->color2, kNoPick,
                            highlighter, nullptr);
            else
                addSector2D(entry->sector, closed, entry->color1, entry->color1, entry->color2, entry->color2, kNoPick,
                            highlighter, nullptr);
        }
        flushBorder(build);
    }
}

// ------------------------------------------------------------ models

void GrafonPieDrawer::flushMain(Build& build)
{
    // Makes repeated flushes harmless: a call with nothing pending adds no empty model, which
    // would shift the rudiment index.
    if (m_vertexCursor == 0)
        return;
    // The vertex cursor counts floats here, whereas the border cursor in flushBorder counts
    // vertices. A sector writer that advances a cursor by a different amount than it appends is
    // caught at this point.
    NAssert(m_vertexCursor == m_vertices.size() && m_indexCursor == m_indices.size(),
            "GrafonPieDrawer: slice counts do not match what was written");
    build.models->addObject(GrafonModel::modelCopyingVI(m_layout, m_vertices.data(), uint32_t(m_vertexCursor),
                                                        m_indices.data(), uint32_t(m_indexCursor), -1));
    // The buffers are reused for the next model, so the one just created must not depend on their
    // contents.
    m_vertices.clear();
    m_indices.clear();
    m_vertexCursor = m_indexCursor = 0;
}

void GrafonPieDrawer::flushBorder(Build& build)
{
    if (m_borderCursor == 0)
        return;
    NAssert(m_borderCursor * kBorderStride == m_borderVertices.size(),
            "GrafonPieDrawer: border counts do not match what was written");
    build.borderModels->addObject(NGLModel::linesModel(m_borderLayout, m_borderVertices.data(),
                                                       uint32_t(m_borderCursor * kBorderStride), nullptr, 0));
    // The two lists run in parallel, one thickness for each border model. The value is read at
    // flush time, so a flush must come before m_borderThickness changes for another series.
    build.borderThicknesses->addObject(NNumber::numberWithFloat(m_borderThickness));
    m_borderVertices.clear();
    m_borderCursor = 0;
}

// ------------------------------------------------------------ render side

NTransform GrafonPieDrawer::prepare(NGLPrepareInfo* info)
{
    // Without wheel information the base class does all the work. With it the base is not called,
    // so the projection and world transform have to be stored here.
    GrafonWheelInfo* wheel = NQueryClass<GrafonWheelInfo>(info->userInfo.get());
    if (!wheel)
        return GrafonSeparatePointDrawer::prepare(info);
    // The pie turns in its own plane.
    const NTransform modelView = wheelTransform(this, info, wheel, NTransform::makeRotationY(wheel->angle));
    m_projection = info->projection;
    m_worldTransform = modelView;
    return modelView;
}

// Combines the parent's transform, the drawer's own and the wheel's turn. It is static and takes
// the drawer as an argument, so it touches no pie state; besides returning the matrix it writes
// the drawer's transition into the wheel.
NTransform GrafonPieDrawer::wheelTransform(GrafonDrawer* drawer, NGLPrepareInfo* info, GrafonWheelInfo* wheel,
                                           const NTransform& turn)
{
    // The turn is the rightmost factor, so it acts on the drawer's own coordinates before its
    // placement is applied.
    const NTransform local = drawer->transformNonatomic() * turn;
    NTransform modelView = info->parentTransform * local;
    NGLRenderManager* manager = drawer->renderManager();
    NGLNotifierRenderer* notifier = manager ? manager->notifierRenderer() : nullptr;
    if (wheel->offscreen && notifier) {
        // Drawn into a frame buffer of the viewport's size: the centre
        // moves to where the screen-sized projection puts it.
        const NRect screen = notifier->deviceScreenRect();
        const NRect& viewport = info->viewport;
        const double W = screen.size.width, H = screen.size.height;
        const double w = viewport.size.width, h = viewport.size.height;
        // A size of 0 would be divided by below; in that case the matrix stays as it was.
        if (W > 0 && H > 0 && w > 0 && h > 0) {
            const double p00 = info->parentTransform.m[0], p11 = info->parentTransform.m[5];
            // Example: a screen 800 wide with a viewport from 0 to 400 gives an offset of 0.5 x (1
            // - p00), and the result is then scaled by 800 / 400 = 2. A viewport covering the
            // whole screen gives offset 0 and scale 1, so nothing moves.
            const float x = float(double(modelView.m[12]) + (1 - (2 * viewport.origin.x + w) / W) * (1 - p00));
            const float y = float(double(modelView.m[13]) + (1 - (2 * viewport.origin.y + h) / H) * (1 - p11));
            modelView.m[12] = float(double(x) * (W / w));
            modelView.m[13] = float(double(y) * (H / h));
        }
    }
    wheel->transition = drawer->transitionNonatomic();
    return modelView;
}

// Draws the slices or the borders, in the plain or the highlighted pass. Each model is split into
// index ranges by processHighligthers, and one cursor runs through the highlighters across all
// models, so models must be visited in list order. The width is read for borders only and may be
// null otherwise.
void GrafonPieDrawer::renderPass(NGLRenderInfo* /*info*/, NGLEffect* effect, bool border, bool highlighted,
                                 const float* width)
{
    NArray* models = border ? m_borderModels.get() : m_models.get();
    const int64_t rudiment = border ? m_borderRudimentIndex : m_modelRudimentIndex;
    const NGLPolygonType primitive = border ? NGLPolygonType(m_borderPrimitiveType) : NGLPolygonType(4);
    const float t = transitionNonatomic();
    int64_t cursor = 0;
    for (uint64_t i = 0, n = models ? models->count() : 0; i < n; ++i) {
        // Can end the walk at the closing slices, which lie from the rudiment index on.
        if (stopsAt(i, rudiment))
            break;
        NGLModel* model = NQueryClass<NGLModel>(models->objectAtIndexNR(i));
        NGLVertexBuffer* buffer = model ? model->vertexBuffer() : nullptr;
        uint64_t count = buffer ? model->indexCount() : 0;
        if (border) {
            const float thickness = borderThickness(i);
            // The count is set to 0 instead of leaving the iteration, because the loop below must
            // still move the cursor past this model's highlighters.
            if (thickness <= 0)
                count = 0;
            // The width passed by render is half the content scale: a thickness of 3 at scale 2
            // gives 3.
            const float w[4] = {thickness * width[0], 1, thickness * width[0], 1};
            if (count > 0)
                effect->setWidth(w);
        }
        if (count > 0) {
            if (!border)
                bindAttributes(i, effect);
            buffer->bind();
            buffer->connectToEffect(effect, 0);
        }
        // Even a model that draws nothing moves the cursor past its ranges.
        uint64_t rangeStart = 0, rangeEnd = 0, nextStart = 0;
        bool first = true;
        // Runs until the ranges cover all indices, and exactly once for a model with none. It ends
        // only because processHighligthers moves rangeEnd forward.
        while (rangeEnd < count || (count == 0 && first)) {
            first = false;
            // Fetched before processHighligthers, which can move the cursor on to the next
            // highlighter.
            GrafonPointHighlighter* noted =
                highlighted ? GrafonPointHighlighter::atCursor(m_pointHighlighters, cursor) : nullptr;
            const bool skip =
                processHighligthers(rangeStart, rangeEnd, nextStart, cursor, int64_t(i), count, border, highlighted);
            // In the highlighted pass a range without a highlighter has no shift or colour to draw
            // with, so it is left out.
            if (skip || rangeEnd <= rangeStart || (highlighted && !noted))
                continue;
            if (highlighted) {
                const GrafonModelAddress& address = noted->addressNonatomic();
                // The shift is interpolated between the old and new address and then scaled by how
                // far the slice is out: from 0 to 0.2 at t = 0.5 with amount 0.5 gives 0.05.
                const float amount = noted->currentShiftNonatomic();
                const float shift[4] = {
                    (address.startShift.x + (address.endShift.x - address.startShift.x) * t) * amount,
                    (address.startShift.y + (address.endShift.y - address.startShift.y) * t) * amount,
                    (address.startShift.z + (address.endShift.z - address.startShift.z) * t) * amount,
                    (address.startShift.w + (address.endShift.w - address.startShift.w) * t) * amount,
                };
                effect->setShift(shift);
                // The tooltip slides out with its slice.
                if (GrafonTooltip* tooltip = border ? nullptr : noted->tooltipNonatomic())
                    if (GrafonTooltipOrigin* origin = tooltip->origin())
                        origin->setPivotShiftNonatomic(NVector(shift[0], shift[1], shift[2], 0));
                effect->setHighlightColor(noted->currentHighlightColorNonatomic());
                effect->setHighlightColorTransition(noted->colorTransitionNonatomic());
            }
            // The offset is in bytes while the ranges count indices: a range starting at index 30
            // begins at byte 120.
            buffer->draw(primitive, uint32_t(rangeEnd - rangeStart), uint32_t(rangeStart * sizeof(uint32_t)));
        }
    }
}

// Draws the slices first and the borders after them. Each kind has a plain pass and, if there are
// highlighters, a second pass for the highlighted ranges.
void GrafonPieDrawer::render(NGLRenderInfo* info)
{
    NGLRenderManager* manager = renderManager();
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    const bool borders = m_borderModels && m_borderModels->count() > 0 && m_borderEffect;
    // The offset keeps border lines from being hidden by the slice faces they lie on, which
    // matters only with a depth test. The answer is kept in a variable so that the end of the
    // method undoes exactly what was switched on here.
    const bool offset = borders && stateManager && stateManager->depthTest();
    if (offset)
        stateManager->setPolygonOffset(true);

    NGLEffect* mainEffect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLEffect* highlightEffect = info->picking ? highlightSelectionEffectNonatomic() : highlightEffectNonatomic();
    // The highlighted pass uses the effect without a test of its own, so it falls back to the main
    // effect, which is checked before either pass runs.
    if (!highlightEffect)
        highlightEffect = mainEffect;
    const bool highlighters = m_pointHighlighters && m_pointHighlighters->count() > 0;
    const NTransform mvp = mvpTransform(info);

    if (mainEffect && m_models && m_models->count() > 0) {
        auto pass = [&](NGLEffect* effect, bool highlighted) {
            effect->activate();
            effect->begin();
            effect->setMVNTransform(worldTransformNonatomic());
            effect->setMVP(mvp.m);
            effect->setTime(transitionNonatomic());
            effect->setAlpha(contentScaleNonatomic() * info->sampleScale);
            // The bevel start reaches the shader through the index setter.
            effect->setIndex(m_bevelStart);
            renderPass(info, effect, false, highlighted, nullptr);
            effect->deactivate();
            effect->end();
        };
        pass(mainEffect, false);
        if (highlighters)
            pass(highlightEffect, true);
    }

    if (borders) {
        float size[2];
        pixelSize(info, size);
        const float pixel[4] = {size[0], size[1], 0, 0};
        const float polygonOffset[4] = {0, 0, 0, 0.0005f};
        const float width[1] = {contentScaleNonatomic() * 0.5f};
        auto pass = [&](NGLEffect* effect, bool highlighted) {
            effect->activate();
            effect->begin();
            effect->setMVP(mvp.m);
            effect->setPixelSize(pixel);
            effect->setPolygonOffset(polygonOffset);
            effect->setTime(transitionNonatomic());
            renderPass(info, effect, true, highlighted, width);
            effect->deactivate();
            effect->end();
        };
        pass(m_borderEffect, false);
        // Unlike the slices, highlighted borders have no fallback: without their effect this pass
        // is left out.
        if (highlighters && highlightBorderEffectNonatomic())
            pass(highlightBorderEffectNonatomic(), true);
    }
    // Switched off only after the borders are drawn, so that the setting does not carry over to
    // whatever is drawn next.
    if (offset)
        stateManager->setPolygonOffset(false);
}
