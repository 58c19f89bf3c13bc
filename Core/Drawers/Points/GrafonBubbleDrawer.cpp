/*
 * Turns the points of visible bubble series into scene objects and pushes overlapping ones apart
 * frame by frame. On the update side updateData reuses a pool of displayers and queues the overlap
 * list and simulation settings, which setValueForProp takes in on the render side. Each frame,
 * prepare first brings the bubbles to their current state and then runs at most one simulateGas
 * step, which asks for further frames until its step count is used up. A drawn point's running
 * number links the parts: it is the pool index, the point's key and the highlighter's model index.
 */
#include "GrafonBubbleDrawer.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonBubbleDisplayer.h"
#include "GrafonBubbleSeries.h"
#include "GrafonCircleModel.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "GrafonUserInfo.h"
#include "NDebug.h"
#include "NGLModelKey.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonGasSimFactors);
N_DEFINE_CLASSNAME(GrafonBubbleDrawer);

namespace {

const int32_t kFillEffectKey = 4;
const int32_t kSphereModelKey = 5;
// Changes of aspect and zoom below this restart nothing.
const double kRestartThreshold = double(1e-5f);
// Two bubbles closer than this are taken as coinciding.
const float kCoincident = 1e-5f;
// Bubbles of this size or less are not pulled back (the pull divides by it).
const float kSmallestPulledSize = 1e-6f;

} // namespace

// Packs the factors and the step count into one object, so that a single property change carries
// both and the render side never sees one without the other.
NSmartPtr<GrafonGasSimFactors> GrafonGasSimFactors::gasSimFactors(const NVector& factors, int32_t iterations)
{
    NSmartPtr<GrafonGasSimFactors> made = NNew<GrafonGasSimFactors>();
    made->factors = factors;
    made->iterations = iterations;
    return made;
}

GrafonBubbleDrawer::GrafonBubbleDrawer() = default;

GrafonBubbleDrawer::~GrafonBubbleDrawer()
{
    m_gasDisplayers = nullptr;
    m_displayers = nullptr;
    m_sortedDisplayers = nullptr;
}

void GrafonBubbleDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (m_renderManager)
        setSelectionEffectKey(kFillEffectKey);
}

// ------------------------------------------------------------ update side

void GrafonBubbleDrawer::updateData()
{
    GrafonDrawerUpdateScope scope(this);
    GrafonDrawer::updateData();
    if (!m_renderManager || series()->count() == 0)
        return;

    if (!previousCache())
        setPreviousCache(NMutableArray::mutableArray());
    NMutableArray* pool = previousCache();
    // Taken before new displayers are appended, so it keeps telling how many bubbles there were
    // before this update.
    const uint64_t pooled = pool->count();
    // One entry is enough: the anchors handed to the tooltips below read element 0 only, for
    // whichever point they belong to.
    vectorStorage()->initWithCount(1);
    m_displayers = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> gas = NMutableArray::mutableArray();
    GrafonSizeAxis* sizeAxis = chart() ? chart()->sizeAxis() : nullptr;
    const bool ignoreZoom = sizeAxis && sizeAxis->shouldIgnoreZoom();
    NSmartPtr<GrafonBubbleSeriesSettings> settings =
        chart() ? chart()->seriesSettings<GrafonBubbleSeriesSettings>() : NNew<GrafonBubbleSeriesSettings>();

    // Counts drawn points across all series, skipping those left out. With three points of which
    // the second has no marker shape, the first gets 0 and the third gets 1. Raise it only after a
    // displayer has been added to m_displayers, or keys and positions in that array drift apart.
    uint64_t k = 0;
    NMutableArray* all = series();
    for (uint64_t s = 0; s < all->count(); ++s) {
        GrafonBubbleSeries* bubbles = NQueryClass<GrafonBubbleSeries>(all->objectAtIndexNR(s));
        NMutableArray* points = bubbles ? bubbles->points() : nullptr;
        if (!bubbles || !bubbles->visible() || !points)
            continue;
        GrafonMarker* seriesMarker = bubbles->marker();
        const bool selectable = pointSelectionEnabled(bubbles);
        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
            if (!point)
                continue;
            // A point without a state at index 0 takes the series' marker.
            GrafonPointState* first = point->state(0);
            GrafonMarker* marker = first && first->marker() ? first->marker() : seriesMarker;
            // A bubble is its marker: without one of some shape, nothing.
            const GrafonMarkerShape shape = marker ? marker->getShape(seriesMarker) : 0;
            if (shape == 0) {
                bubbles->noteUnseen("bubble series", "a marker of some shape, on the series or its points");
                continue;
            }

            // The model, checked before the point takes a displayer: a
            // marker that cannot be drawn leaves its point out.
            NSmartPtr<NGLModelKey> modelKey;
            NGLModel* model = nullptr;
            // Shapes 1 and 2 are built from a resolution, at least 2 for the circle and at least 3
            // for the sphere, while shape 3 brings its own model. The checks skip the point before
            // k is raised, so a refused marker leaves no gap in the numbering.
            if (shape == 1 || shape == 2) {
                const uint64_t resolution = marker->getResolution(seriesMarker);
                if (shape == 1 && resolution <= 1) {
                    NLogImpl("Need more point to create circle");
                    continue;
                }
                if (shape == 2 && resolution <= 2) {
                    NLogImpl("Need more point to create sphere");
                    continue;
                }
                modelKey = NGLModelKey::modelKey(shape == 1 ? GrafonCircleModel::kModelKey : kSphereModelKey,
                                                 NNumber::numberWithUInt64(resolution));
            } else if (shape == 3) {
                model = marker->getModel(seriesMarker);
                if (!model) {
                    NLogImpl("GrafonBubbleDrawer: no model set for marker");
                    continue;
                }
            }

            NSmartPtr<GrafonBubbleDisplayer> displayer;
            if (k < pooled) {
                displayer = NQueryClass<GrafonBubbleDisplayer>(pool->objectAtIndexNR(k));
                // The cache is updated before the new point is set, so the transition starts from
                // the values the bubble had until now. Displayers are reused by position, not by
                // point: if a point is removed in the middle, the later points each take over
                // their predecessor's bubble.
                displayer->updateCache();
                // Tooltip origins hang below the bubble as sub-objects; those of the previous
                // point must go before this bubble serves another.
                displayer->removeAllSubObjects();
            } else {
                displayer = m_renderManager->createDefaultGLObject<GrafonBubbleDisplayer>();
                // At this point k equals the pool's count, so the new displayer lands at index k,
                // as the reused ones do.
                pool->addObject(displayer);
            }

            const bool control = point->testControlPoint();
            if (control) {
                GrafonModelAddress address;
                address.modelIndex = int64_t(k);
                address.borderModelIndex = 0;
                point->highlighter()->setAddress(address);
            }
            // attachTooltipOfPoint looks the bubble up in m_displayers by this key, so the key and
            // the entry in that array must both be in place before tooltips are attached.
            point->setKey(uint32_t(k));

            if (modelKey) {
                displayer->setModelKey(modelKey);
                displayer->setBorderModel(nullptr);
            } else if (model) {
                displayer->setModel(model);
                displayer->setBorderModel(nullptr);
            }
            displayer->setPoint(point);
            displayer->setShouldIgnoreZoom(ignoreZoom);
            if (!selectable)
                displayer->setSelectionColor(nullptr);

            m_displayers->addObject(displayer);
            // Bubbles of all series that prevent overlapping share one list, so they push each
            // other across series, while those of other series are ignored by the simulation.
            if (bubbles->m_preventOverlapping)
                gas->addObject(displayer);

            if (control) {
                const GrafonVector& before = vectorStorage()->previous[0];
                const GrafonVector& after = vectorStorage()->current[0];
                const NVector oldAnchor{before.x, before.y, before.z, before.w};
                const NVector newAnchor{after.x, after.y, after.z, after.w};
                attachTooltipAndLabel(point, point->highlighter(), oldAnchor, newAnchor, oldAnchor, newAnchor);
            }
            ++k;
        }
    }

    // The list is queued even when empty, which replaces an earlier one and ends the simulation in
    // prepare. It is a copy of its own, so the render side does not share an array that is still
    // being filled here.
    m_renderManager->addToTransaction(this, NArray::arrayWithArray(gas), GrafonBubbleDrawerGasDisplayersPropKey);
    // A copy, so that rudiments are appended to the drawn objects only; m_displayers stays limited
    // to bubbles with a point.
    NSmartPtr<NMutableArray> shown = NMutableArray::mutableArrayWithArray(m_displayers);

    // Bubbles of vanished points shrink away during the transition, after
    // the drawn ones, and leave the pool.
    if (settings->isRudimentEnabled && pooled > k) {
        // With 5 pooled bubbles and 3 drawn points, bubbles 3 and 4 become rudiments and the pool
        // keeps 3. They have to leave it, or the next update could hand a bubble marked as a
        // rudiment to a live point. With rudiments switched off the surplus stays pooled for reuse
        // but is not shown.
        for (uint64_t i = k; i < pooled; ++i) {
            GrafonBubbleDisplayer* rudiment = NQueryClass<GrafonBubbleDisplayer>(pool->objectAtIndexNR(i));
            rudiment->updateCache();
            rudiment->removeAllSubObjects();
            rudiment->setPoint(nullptr);
            rudiment->setScale(NVector{0, 0, 0, 0});
            rudiment->setIsRudiment(true);
            rudiment->dropSelectionColor();
            shown->addObject(rudiment);
        }
        pool->removeObjectsInRange(NRange{k, pooled - k});
    }
    // The drawn bubbles come first and in the order of their numbers, which setValueForProp relies
    // on when it finds a highlighter's bubble by index.
    replaceSubObjects(shown);

    const GrafonRepulsionFactor& f = settings->gasSimulationRepulsionFactor;
    m_renderManager->addToTransaction(
        this, GrafonGasSimFactors::gasSimFactors(NVector{f.x, f.y, f.z, f.w}, settings->gasSimulationIterations),
        GrafonBubbleDrawerGasFactorsPropKey);
}

void GrafonBubbleDrawer::addPointHighlighter(GrafonPointHighlighter* highlighter)
{
    if (!highlighter || !m_renderManager)
        return;
    highlighter->setRenderManager(m_renderManager);
    m_renderManager->addToTransaction(this, highlighter, GrafonBubbleDrawerHighlighterPropKey);
}

void GrafonBubbleDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector&,
                                              const NVector&)
{
    // A key outside the current bubbles leaves the tooltip where it is.
    if (!tooltip || !point || !m_displayers || point->key() >= m_displayers->count())
        return;
    GrafonBubbleDisplayer* displayer = NQueryClass<GrafonBubbleDisplayer>(m_displayers->objectAtIndexNR(point->key()));
    if (!displayer)
        return;
    if (GrafonTooltipOrigin* origin = tooltip->origin()) {
        // The point may have had another bubble at the last update.
        NSmartPtr<NGLSceneObject> parent = origin->parent();
        if (parent.get() == displayer)
            return;
        // The origin is taken from its former parent before it is added here, so it does not hang
        // below two bubbles. The smart pointer holds that parent during the move.
        if (parent)
            parent->removeSubObject(origin);
        displayer->addSubObject(origin);
    } else
        displayer->addSubObject(NNew<NGLSceneObject>());
}

// Puts the tooltips and labels of control points in visible series back into the tooltip holder;
// points without a highlighter are passed over.
void GrafonBubbleDrawer::reattachTooltips()
{
    NMutableArray* all = series();
    for (uint64_t s = 0; s < all->count(); ++s) {
        GrafonSeries* one = NQueryClass<GrafonSeries>(all->objectAtIndexNR(s));
        NMutableArray* points = one ? one->points() : nullptr;
        if (!one || !one->visible() || !points)
            continue;
        for (uint64_t p = 0; p < points->count(); ++p) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(p));
            GrafonPointHighlighter* highlighter = point && point->isControlPoint() ? point->highlighter() : nullptr;
            if (!highlighter)
                continue;
            if (NSmartPtr<GrafonTooltip> tooltip = highlighter->tooltip())
                addToTooltipHolder(tooltip);
            if (NSmartPtr<GrafonTooltip> label = highlighter->label())
                addToTooltipHolder(label);
        }
    }
}

// ------------------------------------------------------------ render side

bool GrafonBubbleDrawer::keepsEveryChangeOfProp(int key) const
{
    // Several highlighters can be queued under this one key, each for a different bubble, so
    // keeping only the latest value would lose the others.
    return key == GrafonBubbleDrawerHighlighterPropKey || GrafonDrawer::keepsEveryChangeOfProp(key);
}

bool GrafonBubbleDrawer::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonBubbleDrawerHighlighterPropKey: {
        GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(value);
        if (!highlighter)
            return true;
        // An address outside the sub-objects is ignored, and the property still counts as handled.
        const int64_t index = highlighter->addressNonatomic().modelIndex;
        NArray* subs = subObjectsNonatomic();
        if (index >= 0 && uint64_t(index) < subs->count())
            if (GrafonBubbleDisplayer* displayer = NQueryClass<GrafonBubbleDisplayer>(subs->objectAtIndexNR(index)))
                displayer->setHighlighterNonatomic(highlighter);
        return true;
    }
    case GrafonBubbleDrawerGasDisplayersPropKey:
        m_gasDisplayers = NQueryClass<NArray>(value);
        return true;
    case GrafonBubbleDrawerGasFactorsPropKey:
        if (GrafonGasSimFactors* factors = NQueryClass<GrafonGasSimFactors>(value)) {
            m_gasFactors = factors->factors;
            m_gasIterations = factors->iterations;
        }
        return true;
    default:
        return GrafonDrawer::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonBubbleDrawer::getValueForProp(int key) const
{
    // The highlighter key has no case of its own here, since the setter passes the highlighter on
    // to a bubble and stores nothing in the drawer.
    switch (key) {
    case GrafonBubbleDrawerGasDisplayersPropKey:
        return NSmartPtr<NObject>(m_gasDisplayers.get());
    case GrafonBubbleDrawerGasFactorsPropKey:
        return GrafonGasSimFactors::gasSimFactors(m_gasFactors, m_gasIterations);
    default:
        return GrafonDrawer::getValueForProp(key);
    }
}

NTransform GrafonBubbleDrawer::prepare(NGLPrepareInfo* info)
{
    NTransform world = GrafonDrawer::prepare(info);
    NSmartPtr<NArray> subs(subObjectsNonatomic());
    // Every bubble is prepared before the simulation starts, because a step compares pairs and
    // needs this frame's sizes and targets and cleared velocities for all of them.
    for (uint64_t i = 0; i < subs->count(); ++i)
        if (GrafonBubbleDisplayer* displayer = NQueryClass<GrafonBubbleDisplayer>(subs->objectAtIndexNR(i)))
            displayer->prepareBubble(info);
    if (m_gasDisplayers && m_gasDisplayers->count() > 0) {
        GrafonZoomInfo* zoomInfo = NQueryClass<GrafonZoomInfo>(info->userInfo.get());
        const NPoint zoom = zoomInfo ? zoomInfo->zoom : NPoint{1.0, 1.0};
        // The flag is only raised, never lowered, so a redraw requested elsewhere survives a
        // finished simulation.
        if (simulateGas(m_gasDisplayers, info->bounds, zoom))
            info->needsRedraw = true;
    }
    return world;
}

// Gives a multiple of 0.001 from -0.999 to 0.999: the first draw decides the sign by being odd or
// even, the second the amount. Zero is possible, so callers needing a direction must check for it.
float GrafonBubbleDrawer::rnd()
{
    const uint32_t a = uint32_t(m_random());
    const uint32_t b = uint32_t(m_random()) % 1000;
    const float value = float(b) / 1000.0f;
    return (a % 2) != 0 ? value : -value;
}

// Runs one step and returns true while more frames are needed. The pushes are first summed over
// all pairs from unchanged positions and only then applied, so the order of the pairs does not
// favour a bubble.
bool GrafonBubbleDrawer::simulateGas(NArray* list, const NRect& rect, const NPoint& zoom)
{
    // No steps to run: the bubbles stay on their targets.
    if (m_gasIterations <= 0)
        return false;
    const uint64_t n = list ? list->count() : 0;
    std::vector<GrafonBubbleDisplayer*> bubbles;
    bubbles.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i)
        if (GrafonBubbleDisplayer* d = NQueryClass<GrafonBubbleDisplayer>(list->objectAtIndexNR(i)))
            bubbles.push_back(d);
    for (GrafonBubbleDisplayer* d : bubbles) {
        // One unsettled bubble holds back the step for all of them; returning true keeps frames
        // coming until the flag is up.
        d->initPositionShiftNonatomic();
        if (!d->shiftSettledNonatomic())
            return true;
        // A moved bubble makes the old arrangement stale, so the steps start over, as they do for
        // a changed aspect or zoom below.
        if (d->movedNonatomic())
            m_gasIteration = 0;
    }

    const double w = rect.size.width;
    const double h = rect.size.height;
    const float aspect = float(w / h);
    if (std::fabs(double(aspect) - double(m_lastAspect)) > kRestartThreshold) {
        m_lastAspect = aspect;
        m_gasIteration = 0;
    }
    if (std::fabs(zoom.x - m_lastZoom.x) > kRestartThreshold || std::fabs(zoom.y - m_lastZoom.y) > kRestartThreshold) {
        m_lastZoom = zoom;
        m_gasIteration = 0;
    }
    // Once the steps are used up no more frames are requested from here, and the bubbles keep
    // their places until something resets the counter.
    if (m_gasIteration >= m_gasIterations)
        return false;

    // A single step has no progress to make.
    const float progress = m_gasIterations > 1 ? float(m_gasIteration) / float(m_gasIterations - 1) : 0.0f;
    // The push grows from 1 to 3 times its strength over the run while the pull towards the
    // targets fades to 0. With 5 steps, progress goes 0, 0.25, 0.5, 0.75, 1, so the last step only
    // separates.
    const float force = 2 * progress + 1;

    for (size_t i = 0; i < bubbles.size(); ++i) {
        GrafonBubbleDisplayer* a = bubbles[i];
        const bool flat = a->isFlatNonatomic();
        // The w factor scales the distance to be kept. For flat bubbles it is halved: with w at 1,
        // sizes 2 and 4 give a reach of 3.
        const float m = flat ? 0.5f * m_gasFactors.w : m_gasFactors.w;
        for (size_t j = i + 1; j < bubbles.size(); ++j) {
            GrafonBubbleDisplayer* b = bubbles[j];
            NVector d = a->shiftTargetNonatomic() - b->shiftTargetNonatomic();
            if (flat) {
                // Distances as they show on the screen.
                if (w > h)
                    d.x = float(double(d.x) * (zoom.x * w) / (h * zoom.y));
                else
                    d.y = float(double(d.y) * (h * zoom.y) / (zoom.x * w));
            }
            float length = d.length();
            const float reach = (a->sizeNonatomic() + b->sizeNonatomic()) * m;
            if (!(length < reach))
                continue;
            if (length < kCoincident) {
                // A random direction; a zero one has none to push along.
                do {
                    d.x = rnd();
                    d.y = rnd();
                    d.z = flat ? 0.0f : rnd();
                } while (d.pseudoLength() == 0);
                // The random vector only supplies a direction; its own length must not count, so
                // the pair is treated as almost touching centres and gets nearly the full push.
                length = kCoincident;
            }
            d.normalize();
            NVector push = d * ((reach - length) * force);
            push.x *= m_gasFactors.x;
            push.y *= m_gasFactors.y;
            push.z *= m_gasFactors.z;
            // Both bubbles get the same push in opposite directions, and each pair is visited once
            // because j starts after i.
            a->gasVelocityNonatomic() += push;
            b->gasVelocityNonatomic() -= push;
        }
    }

    for (GrafonBubbleDisplayer* d : bubbles) {
        NVector& position = d->shiftTargetNonatomic();
        NVector& velocity = d->gasVelocityNonatomic();
        // The pull divides by the size: a bubble of no size is left where
        // the pushes take it.
        const float size = d->sizeNonatomic();
        if (size > kSmallestPulledSize) {
            const NVector pull = d->targetPositionNonatomic() - position;
            // The weight is the cube root of the stretch. For size 2, a distance of 2 gives 1.998
            // - 0.998 = 1 and weight 1; a distance of 1 gives 0.001 and weight 0.1. Nearer than
            // that the stretch is held at 0.001, which keeps the root's argument positive. The
            // result is then scaled by the remaining progress.
            const double stretch = double(pull.length()) * 1.998 / double(size) - 0.998;
            const float weight = float(std::pow(std::max(stretch, 0.001), 1.0 / 3.0)) * (1 - progress);
            velocity += pull * weight;
        }
        // Only a tenth of the summed velocity is applied, so the bubbles approach their
        // arrangement over several steps instead of jumping past each other.
        position += velocity * 0.1f;
    }
    ++m_gasIteration;
    return true;
}

// Orders by drawn size, largest first: for sizes 3 and 5 it returns 1, which puts the 5 ahead.
// Equal sizes and objects that are not bubbles compare as equal.
long long GrafonBubbleDrawer::compareBubbles(NObject* first, NObject* second, void*)
{
    GrafonBubbleDisplayer* a = NQueryClass<GrafonBubbleDisplayer>(first);
    GrafonBubbleDisplayer* b = NQueryClass<GrafonBubbleDisplayer>(second);
    if (!a || !b || a->sizeNonatomic() == b->sizeNonatomic())
        return 0;
    return b->sizeNonatomic() > a->sizeNonatomic() ? 1 : -1;
}

void GrafonBubbleDrawer::render(NGLRenderInfo* info)
{
    NArray* subs = subObjectsNonatomic();
    const bool flat = chart() && !chart()->drawIn3D();
    if (flat && info->picking && subs->count() > 0) {
        // Sorting works on a copy, because the sub-objects' own order carries the indices
        // highlighters are addressed by. In this 2D picking pass small bubbles come after large
        // ones, so they are not covered by them.
        m_sortedDisplayers = NMutableArray::mutableArrayWithArray(subs);
        m_sortedDisplayers->sortUsingFunction(&GrafonBubbleDrawer::compareBubbles);
    } else {
        // Without this reset the order of an earlier picking pass would carry over into the normal
        // pass.
        m_sortedDisplayers = nullptr;
    }
    GrafonDrawer::render(info);
}

// Hands the base class's rendering the sorted bubble when a picking order exists; otherwise, or
// past its end, the usual order applies.
NSmartPtr<NGLSceneObject> GrafonBubbleDrawer::subObjectForRenderingNonatomic(uint64_t index) const
{
    if (m_sortedDisplayers && index < m_sortedDisplayers->count())
        return NSmartPtr<NGLSceneObject>(NQueryClass<NGLSceneObject>(m_sortedDisplayers->objectAtIndexNR(index)));
    return GrafonDrawer::subObjectForRenderingNonatomic(index);
}
