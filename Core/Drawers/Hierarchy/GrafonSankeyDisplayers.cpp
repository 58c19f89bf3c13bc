/*
 * Draws the nodes and bands of a sankey chart and lets a node be dragged. While the graph is
 * built, nodes collect their edges and running weight sums, which the drawer's layout turns into
 * rectangles and band widths. Each prepare takes the frame's zoom; a node also stores its full
 * transform, from which its screen rectangle and hit test are worked out. A pan travels from the
 * event handler through render manager properties to the node's transform, and the parent drawer
 * is told to rebuild the bands. A highlighted node passes its shift to its edges in prepare, and
 * each edge uses it up in its next visible render.
 */
#include "GrafonSankeyDisplayers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSankeyDrawer.h"
#include "GrafonSeries.h"
#include "GrafonUserInfo.h"
#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonSankeyDisplayer);
N_DEFINE_CLASSNAME(GrafonSankeyNode);
N_DEFINE_CLASSNAME(GrafonSankeyEdge);

namespace {

const int32_t kFillEffectKey = 4;
const int32_t kUnitSquareModelKey = 2;
const int32_t kEdgeEffectKey = 27;
const double kNoBound = 1e10;

long long compareValues(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

GrafonPointState* onlyState(GrafonPoint* point) { return point ? point->state(0) : nullptr; }

} // namespace

// ------------------------------------------------------------ displayer

void GrafonSankeyDisplayer::takeZoom(NGLPrepareInfo* info)
{
    // Both factors are written on each call, so a frame without zoom info goes back to 1 and does
    // not keep the zoom of an earlier frame.
    const GrafonZoomInfo* zoom = NQueryClass<GrafonZoomInfo>(info->userInfo.get());
    m_zoom[0] = zoom ? float(zoom->zoom.x) : 1.0f;
    m_zoom[1] = zoom ? float(zoom->zoom.y) : 1.0f;
}

NTransform GrafonSankeyDisplayer::prepare(NGLPrepareInfo* info)
{
    NTransform world = GrafonSelectingDisplayer::prepare(info);
    takeZoom(info);
    return world;
}

// ------------------------------------------------------------ node

NSmartPtr<GrafonSankeyNode> GrafonSankeyNode::node(NGLRenderManager* renderManager, GrafonPoint* point)
{
    NSmartPtr<GrafonSankeyNode> node = renderManager->createDefaultGLObject<GrafonSankeyNode>();
    node->m_point = point;
    return node;
}

GrafonSankeyNode::GrafonSankeyNode()
    : m_edgesForward(NMutableArray::mutableArray()), m_edgesBack(NMutableArray::mutableArray())
{
}

GrafonSankeyNode::~GrafonSankeyNode() = default;

bool GrafonSankeyNode::keepsEveryChangeOfProp(int key) const
{
    // A pan step is added to the origin stored when the drag began. If a begin were merged away,
    // the steps after it would count from the origin of an earlier drag.
    return key == GrafonSankeyNodePanBeginPropKey || key == GrafonSankeyNodePanPropKey
        || GrafonSankeyDisplayer::keepsEveryChangeOfProp(key);
}

bool GrafonSankeyNode::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonSankeyNodeRectPropKey:
        // A value of another type changes nothing, yet the key still counts as handled and is not
        // passed to the base.
        if (NGLRectValue* rect = NQueryClass<NGLRectValue>(value))
            setScreenSpaceRectNonatomic(rect->value());
        return true;
    case GrafonSankeyNodePanBeginPropKey:
        // The object serves only as a marker and its content is not read; a null pointer does not
        // start a drag.
        if (value)
            initPanScreenSpaceRectNonatomic();
        return true;
    case GrafonSankeyNodePanPropKey:
        if (NGLNPointValue* translation = NQueryClass<NGLNPointValue>(value))
            panScreenSpaceRectNonatomic(translation->value());
        return true;
    case GrafonSankeyNodeFullTransformPropKey: {
        NGLTransformValue* transform = NQueryClass<NGLTransformValue>(value);
        // Unlike the keys above, a missing or foreign value is not ignored here: it resets the
        // transform to a default one.
        m_fullTransform = transform ? transform->value() : NTransform();
        return true;
    }
    default:
        return GrafonSankeyDisplayer::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonSankeyNode::getValueForProp(int key) const
{
    if (key == GrafonSankeyNodeRectPropKey)
        return NGLRectValue::rectValue(screenSpaceRectNonatomic());
    return GrafonSankeyDisplayer::getValueForProp(key);
}

void GrafonSankeyNode::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (!m_renderManager)
        return;
    setEffectKey(kFillEffectKey);
    setModelKey(kUnitSquareModelKey);
    initSelection();
}

void GrafonSankeyNode::addEdgeForward(GrafonSankeyEdge* edge)
{
    m_edgesForward->addObject(edge);
    // The weight is read once, when the edge is added, so a later change of the point's value
    // reaches the sums only through a new graph. Signed and absolute sums differ for mixed signs:
    // weights 3 and -1 give 2 and 4.
    const double w = edge->weight();
    m_sumOut += w;
    m_absSumOut += std::fabs(w);
}

void GrafonSankeyNode::addEdgeBack(GrafonSankeyEdge* edge)
{
    m_edgesBack->addObject(edge);
    const double w = edge->weight();
    m_sumIn += w;
    m_absSumIn += std::fabs(w);
}

// The layout reserves room by this value, so the heavier side decides: 4 going out and 6 coming in
// give 6.
double GrafonSankeyNode::size() const { return std::max(m_absSumOut, m_absSumIn); }

void GrafonSankeyNode::sortEdgesForwardByWeight()
{
    // Ascending, so the drawer's level walk follows the lightest flow first. The sort has to come
    // before that walk, which takes the edges in array order.
    m_edgesForward->sortUsingFunction(GrafonSankeyEdge::compareByWeight);
}

void GrafonSankeyNode::sortEdgesForwardByPositionNonatomic()
{
    // Reads the current rectangles of the targets, so the nodes must have been placed before this
    // sort means anything.
    m_edgesForward->sortUsingFunction(GrafonSankeyEdge::compareForwardByPositionNonatomic);
}

void GrafonSankeyNode::sortEdgesBackByPositionNonatomic()
{
    m_edgesBack->sortUsingFunction(GrafonSankeyEdge::compareBackByPositionNonatomic);
}

long long GrafonSankeyNode::compareByWeight(NObject* a, NObject* b, void*)
{
    GrafonSankeyNode* x = NQueryClass<GrafonSankeyNode>(a);
    GrafonSankeyNode* y = NQueryClass<GrafonSankeyNode>(b);
    if (!x || !y)
        return 0;
    return compareValues(x->size(), y->size());
}

long long GrafonSankeyNode::compareByOrder(NObject* a, NObject* b, void*)
{
    GrafonSankeyNode* x = NQueryClass<GrafonSankeyNode>(a);
    GrafonSankeyNode* y = NQueryClass<GrafonSankeyNode>(b);
    if (!x || !y)
        return 0;
    // The level decides first, which keeps the nodes of one column next to each other; the
    // drawer's layout relies on that grouping.
    if (x->level != y->level)
        return x->level < y->level ? -1 : 1;
    return compareValues(x->row, y->row);
}

NRect GrafonSankeyNode::chartSpaceRectNonatomic() const
{
    // Holds as long as the transform is a plain scale and translation, as
    // setScreenSpaceRectNonatomic makes it. Elements 12 and 13 are the translation, 0 and 5 the
    // scale.
    return NRect{NPoint{double(m_transform.m[12]), double(m_transform.m[13])},
                 NSize{double(m_transform.m[0]), double(m_transform.m[5])}};
}

NRect GrafonSankeyNode::screenSpaceRectNonatomic() const
{
    const NSize size = m_renderManager ? m_renderManager->viewRectNonatomic().size : NSize{0, 0};
    // Opposite corners of the unit square are projected and the size is their difference. The
    // result follows the last stored full transform, not a node transform changed since then.
    NVector a{0, 0, 0, 1};
    NVector b{1, 1, 0, 1};
    m_fullTransform.project(a, size);
    m_fullTransform.project(b, size);
    return NRect{NPoint{a.x, a.y}, NSize{double(b.x) - a.x, double(b.y) - a.y}};
}

NRect GrafonSankeyNode::screenSpaceRect() const
{
    // Goes through getValueForProp by way of the render manager, because the transform behind the
    // rectangle is written while rendering. The pointer is not checked here: hitWithHiLevelEvent
    // does that before calling.
    NSmartPtr<NGLRectValue> rect =
        m_renderManager->getAtomicValueFromObject<NGLRectValue>(this, GrafonSankeyNodeRectPropKey);
    NAssertDebug(rect != nullptr, "Core/GrafonSankeyNode", __LINE__,
                 "NGLRenderManager fatal error: no prop found by request, may be you forgot to add it to "
                 "getValueForProp method of your class");
    return rect ? rect->value() : NRect{NPoint{0, 0}, NSize{0, 0}};
}

NSize GrafonSankeyNode::chartFrameSizeNonatomic() const
{
    // Each link may be absent: no point, no chart or no tree gives (0, 0), and the callers then
    // divide by 1 instead.
    Grafon* chart = m_point ? m_point->chart() : nullptr;
    GrafonRotateRenderTree* tree = chart ? chart->viewport() : nullptr;
    return tree ? tree->frameNonatomic().size : NSize{0, 0};
}

void GrafonSankeyNode::setScreenSpaceRectNonatomic(const NRect& rect)
{
    const NSize frame = chartFrameSizeNonatomic();
    const double w = frame.width > 0 ? frame.width : 1;
    const double h = frame.height > 0 ? frame.height : 1;
    // Pixels become fractions of the frame. On a 400 by 200 frame, a rectangle at (100, 50) sized
    // 20 by 80 gives scale (0.05, 0.4) and translation (0.25, 0.25).
    const float sx = float(rect.size.width / w);
    const float sy = float(rect.size.height / h);
    const float tx = float(rect.origin.x / w);
    const float ty = float(rect.origin.y / h);
    m_transform = NTransform::makeScaleTranslate(sx, sy, 1, tx, ty, 0);
    // Same size and height as the new place, but shifted by its own width to the left of 0, so
    // that its right side touches the chart's left edge.
    m_oldTransform = NTransform::makeScaleTranslate(sx, sy, 1, -sx, ty, 0);
}

void GrafonSankeyNode::initPanScreenSpaceRectNonatomic()
{
    // Kept in chart space, so that each later translation is applied to the place where the drag
    // began and steps do not pile up.
    m_panOrigin = NPoint{double(m_transform.m[12]), double(m_transform.m[13])};
}

void GrafonSankeyNode::panScreenSpaceRectNonatomic(const NPoint& translation)
{
    // The left bound is the right-most right side among the sources. A node without incoming edges
    // keeps the huge negative bound and so moves freely to the left.
    double lo = -kNoBound;
    for (uint64_t i = 0; i < m_edgesBack->count(); ++i) {
        GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(m_edgesBack->objectAtIndexNR(i));
        if (GrafonSankeyNode* source = edge ? edge->source() : nullptr) {
            const NRect r = source->chartSpaceRectNonatomic();
            lo = std::max(lo, r.origin.x + r.size.width);
        }
    }
    const double width = chartSpaceRectNonatomic().size.width;
    // The right bound is the left-most target's left side less this node's own width, as the
    // translation names the node's left side.
    double hi = kNoBound;
    for (uint64_t i = 0; i < m_edgesForward->count(); ++i) {
        GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(m_edgesForward->objectAtIndexNR(i));
        if (GrafonSankeyNode* target = edge ? edge->target() : nullptr)
            hi = std::min(hi, target->chartSpaceRectNonatomic().origin.x - width);
    }
    const NSize frame = chartFrameSizeNonatomic();
    const double w = frame.width > 0 ? frame.width : 1;
    const double h = frame.height > 0 ? frame.height : 1;
    // Pixels are divided by the frame size and then by the zoom, so the node keeps pace with the
    // pointer: 40 pixels on a frame 400 wide at zoom 2 move it by 0.05.
    double x = translation.x / w / m_zoom[0] + m_panOrigin.x;
    const double y = translation.y / h / m_zoom[1] + m_panOrigin.y;
    // In a gap narrower than the node, lo exceeds hi, which std::clamp does not allow. Written
    // this way, the result stays defined: x becomes hi if it lies beyond hi, otherwise at least
    // lo.
    x = x > hi ? hi : std::max(lo, x);
    m_transform.m[12] = float(x);
    m_transform.m[13] = float(y);
}

bool GrafonSankeyNode::hitWithHiLevelEvent(NGLHiLevelEvent* event) const
{
    // The render manager test must stay ahead of screenSpaceRect, which uses the pointer
    // unchecked.
    if (!dragEnabled || !event || !m_renderManager)
        return false;
    return NRectContainsPoint(screenSpaceRect(), event->location());
}

void GrafonSankeyNode::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    GrafonSelectingDisplayer::handleHiLevelEvent(event);
    NGLPanEvent* pan = NQueryClass<NGLPanEvent>(event);
    if (!pan || !m_renderManager)
        return;
    if (pan->phase() == NGLEventPhaseBegan) {
        // NNull stands in as the value because setValueForProp ignores a null pointer for this
        // key.
        m_renderManager->addToTransaction(this, NNull::null(), GrafonSankeyNodePanBeginPropKey);
    } else if (pan->phase() == NGLEventPhaseChanged) {
        // The sign of y is turned because the pan property expects y to grow upwards, like chart
        // space.
        const NPoint t{pan->translation().x, -pan->translation().y};
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(t), GrafonSankeyNodePanPropKey);
        NSmartPtr<NGLSceneObject> parent = this->parent();
        // The band curves are built from node positions, so moving the node alone would leave its
        // bands behind. The drawer rebuilds them in its next prepare.
        if (GrafonSankeyDrawer* drawer = NQueryClass<GrafonSankeyDrawer>(parent.get()))
            drawer->addNodeForRelayout(this);
    }
}

NTransform GrafonSankeyNode::prepare(NGLPrepareInfo* info)
{
    NTransform world = GrafonSankeyDisplayer::prepare(info);
    const NTransform full = info->viewTransform * m_projection * m_worldTransform;
    // The transform goes through the render manager because the main thread derives the hit
    // rectangle from it. Without a manager it is stored directly.
    if (m_renderManager)
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(full),
                                                         GrafonSankeyNodeFullTransformPropKey);
    else
        m_fullTransform = full;
    // The shift is assigned, not added, so a band between two highlighted nodes gets the value of
    // the one prepared last. The picking pass is left out, since an edge does not use up its boost
    // there.
    if (!info->picking && m_highlighter) {
        const float shift = m_highlighter->currentShiftNonatomic();
        if (shift > 0) {
            for (NMutableArray* edges : {m_edgesForward.get(), m_edgesBack.get()})
                for (uint64_t i = 0; i < edges->count(); ++i)
                    if (GrafonSankeyEdge* edge = NQueryClass<GrafonSankeyEdge>(edges->objectAtIndexNR(i)))
                        edge->alphaBoost = shift;
        }
    }
    return world;
}

void GrafonSankeyNode::render(NGLRenderInfo* info)
{
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLModel* model = modelNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!effect || !model)
        return;
    // A node of no height (a graph without weight) is not drawn.
    if (m_transform.m[0] == 0 || m_transform.m[5] == 0)
        return;
    float color[4];
    if (info->picking) {
        std::copy(m_selectionColor, m_selectionColor + 4, color);
    } else {
        std::copy(m_color, m_color + 4, color);
        if (m_highlighter) {
            const float* highlight = m_highlighter->currentHighlightColorNonatomic();
            const float f = m_highlighter->colorTransitionNonatomic();
            // A negative alpha in the highlight colour means there is none. Otherwise each channel
            // moves by the share f towards it: from 0.2 to 1.0 at f 0.5 gives 0.6.
            if (highlight[3] >= 0)
                for (int i = 0; i < 4; ++i)
                    color[i] += (highlight[i] - color[i]) * f;
        }
    }
    if (color[3] <= 0)
        return;
    // Both links must succeed before the program and the buffer are used; a failure skips the node
    // for this frame.
    if (!effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    effect->setColor(color);
    effect->setMVP(m_fullTransform.m);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}

// ------------------------------------------------------------ edge

NSmartPtr<GrafonSankeyEdge> GrafonSankeyEdge::edge(NGLRenderManager* renderManager, GrafonPoint* point,
                                                   GrafonSankeyNode* source, GrafonSankeyNode* target)
{
    NSmartPtr<GrafonSankeyEdge> edge = renderManager->createDefaultGLObject<GrafonSankeyEdge>();
    edge->m_point = point;
    GrafonPointState* state = onlyState(point);
    // With any other brush the edge keeps the colour it was created with. If that is all zeros,
    // the drawer blends the colours of the two nodes along the band.
    if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(state ? state->brush() : nullptr))
        edge->setColorNonatomic(solid->color());
    // Plain pointers, because the nodes hold the edge in their arrays; owning them back would form
    // a cycle that keeps the graph alive.
    edge->m_source = source;
    edge->m_target = target;
    return edge;
}

void GrafonSankeyEdge::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (!m_renderManager)
        return;
    setEffectKey(kEdgeEffectKey);
    // The same effect serves picking, so that the area that answers to the pointer is widened like
    // the band that is seen.
    setSelectionEffectKey(kEdgeEffectKey);
    m_renderManager->addObjectToLookupColorTable(this, 1, pickingIds());
    // The id's colour is decoded once here and used by each picking render.
    if (pickingIds().count() > 0)
        NGLRenderManager::decodeLookupColor(pickingIds()[0], m_selectionColor);
}

double GrafonSankeyEdge::weight() const
{
    // Read from the point at each call and not stored, so it can differ from what the nodes summed
    // up when the edge was added.
    GrafonPointState* state = onlyState(m_point);
    return state ? state->value() : 0;
}

long long GrafonSankeyEdge::compareByWeight(NObject* a, NObject* b, void*)
{
    GrafonSankeyEdge* x = NQueryClass<GrafonSankeyEdge>(a);
    GrafonSankeyEdge* y = NQueryClass<GrafonSankeyEdge>(b);
    if (!x || !y)
        return 0;
    return compareValues(std::fabs(x->weight()), std::fabs(y->weight()));
}

long long GrafonSankeyEdge::compareForwardByPositionNonatomic(NObject* a, NObject* b, void*)
{
    GrafonSankeyEdge* x = NQueryClass<GrafonSankeyEdge>(a);
    GrafonSankeyEdge* y = NQueryClass<GrafonSankeyEdge>(b);
    if (!x || !y || !x->m_target || !y->m_target)
        return 0;
    // Ascending y means from the bottom up, the order in which the drawer stacks the bands along a
    // node's side.
    return compareValues(x->m_target->chartSpaceRectNonatomic().origin.y,
                         y->m_target->chartSpaceRectNonatomic().origin.y);
}

long long GrafonSankeyEdge::compareBackByPositionNonatomic(NObject* a, NObject* b, void*)
{
    GrafonSankeyEdge* x = NQueryClass<GrafonSankeyEdge>(a);
    GrafonSankeyEdge* y = NQueryClass<GrafonSankeyEdge>(b);
    if (!x || !y || !x->m_source || !y->m_source)
        return 0;
    return compareValues(x->m_source->chartSpaceRectNonatomic().origin.y,
                         y->m_source->chartSpaceRectNonatomic().origin.y);
}

void GrafonSankeyEdge::render(NGLRenderInfo* info)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // A band of no thickness (a graph without weight) is not drawn.
    if (!(width > 0) || !model || !effect || !effect->link(stateManager) || !model->link(stateManager))
        return;
    const float t = m_transition;
    const double frameWidth = info->bounds.size.width;
    const double frameHeight = info->bounds.size.height;

    float pixel[2] = {float(std::floor(double(info->viewport.size.width))),
                      float(std::floor(double(info->viewport.size.height)))};
    // A quarter turn of the context swaps the sides.
    if (int(info->viewTransform.m[4]) != 0)
        std::swap(pixel[0], pixel[1]);
    // Half the thickness in pixels, growing with the transition: width 0.1 on a frame 400 high at
    // zoom 1 and full transition gives 20.
    const float b = float(double(m_zoom[1]) * t * width * frameHeight * 0.5);
    // The band's horizontal run is set against its height plus its climb, in pixels. With half
    // thickness 20, a climb of 160 and a run of 100, the ratio is 100 / 200 and the index 0.25;
    // runs of 200 or more give 1.
    const double across = 2.0 * b + std::fabs((endPoint.y - startPoint.y) * frameHeight);
    const double r = across != 0 ? (endPoint.x - startPoint.x) * frameWidth / across : 0;
    const float index = float(std::min(1.0, r * r));
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;

    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    effect->setPixelSize(pixel);
    // The first pass covers one side of the curve; the second repeats the draw with the sign of
    // the half thickness changed.
    float front[4] = {b, 1, b, 1};
    effect->setWidth(front);
    effect->setIndex(index);
    effect->setMVP(mvp.m);
    effect->setTime(t);
    if (info->picking) {
        // A full transition to the id's colour, with alpha 1 in place of the band's own, so that
        // the pass carries the id and not the band's look.
        effect->setHighlightColor(m_selectionColor);
        effect->setHighlightColorTransition(1);
        effect->setAlpha(1);
    } else if (m_highlighter) {
        effect->setHighlightColor(m_highlighter->currentHighlightColorNonatomic());
        effect->setHighlightColorTransition(m_highlighter->colorTransitionNonatomic());
        // Own alpha, the boost from a highlighted node and the edge's own shift add up, so 0.5,
        // 0.3 and 0.3 would reach 1.1 without the clamp.
        const float a = alpha + alphaBoost + m_highlighter->currentShiftNonatomic();
        effect->setAlpha(std::clamp(a, 0.0f, 1.0f));
        // Used up here: a node that is still highlighted sets it again in its prepare, and without
        // the reset the band would stay bright after the highlight ends.
        alphaBoost = 0;
    } else {
        const float none[4] = {0, 0, 0, 0};
        effect->setHighlightColor(none);
        effect->setHighlightColorTransition(0);
        effect->setAlpha(alpha + alphaBoost);
        alphaBoost = 0;
    }
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonType(6), model->indexCount(), 0);
    float back[4] = {-b, 1, -b, 1};
    effect->setWidth(back);
    buffer->draw(NGLPolygonType(6), model->indexCount(), 0);
    program->deactivate();
    program->end();
}
