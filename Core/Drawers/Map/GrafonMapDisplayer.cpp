/*
 * Draws one region as filled triangles with border strips on top. The setters queue the model
 * arrays as transactions of the render manager, and setValueForProp takes them over and links
 * them. In a frame prepare has to come before render, because it stores the world transform,
 * projection and transition that render and the colour functions read.
 */
#include "GrafonMapDisplayer.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonUserInfo.h"
#include "NArray.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"

N_DEFINE_CLASSNAME(GrafonMapDisplayer);

namespace {

const NGLPolygonType kTriangles = NGLPolygonType(4);
const NGLPolygonType kStrip = NGLPolygonType(6);

void blend(const float* from, const float* to, float t, float* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = from[i] + (to[i] - from[i]) * t;
}

} // namespace

GrafonMapDisplayer::GrafonMapDisplayer() = default;

GrafonMapDisplayer::~GrafonMapDisplayer()
{
    // The arrays are handed to the render manager while the members still hold them; once the
    // members are cleared there is nothing left to pass on.
    if (m_renderManager) {
        if (m_polygons)
            m_renderManager->addToTransactionForDestruction(m_polygons);
        if (m_borders)
            m_renderManager->addToTransactionForDestruction(m_borders);
    }
    m_polygons = nullptr;
    m_borders = nullptr;
}

// A value that is not an NArray leaves the member null, which linkModels and render both accept as
// nothing to draw.
bool GrafonMapDisplayer::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonMapDisplayerPolygonsPropKey:
        m_polygons = NQueryClass<NArray>(value);
        linkModels(m_polygons);
        return true;
    case GrafonMapDisplayerBordersPropKey:
        m_borders = NQueryClass<NArray>(value);
        linkModels(m_borders);
        return true;
    default:
        return GrafonSelectingDisplayer::setValueForProp(value, key);
    }
}

void GrafonMapDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // The render manager is stored first because the shader lookup and the transaction below go
    // through it. Without a shader repo the border effect stays null, and render then leaves out
    // the borders but still fills.
    setRenderManager(renderManager);
    if (!m_renderManager)
        return;
    initSelection();
    NGLShaderRepo* shaders = m_renderManager->shaderRepo();
    NSmartPtr<NGLEffect> border = shaders ? shaders->effectForKey(kBorderEffectKey) : nullptr;
    m_renderManager->addToTransaction(this, border, GrafonMarkerDisplayerBorderEffectPropKey);
    setEffectKey(kFillEffectKey);
}

void GrafonMapDisplayer::setPolygons(NArray* models)
{
    m_renderManager->addToTransaction(this, models, GrafonMapDisplayerPolygonsPropKey);
}

void GrafonMapDisplayer::setBorders(NArray* models)
{
    m_renderManager->addToTransaction(this, models, GrafonMapDisplayerBordersPropKey);
}

void GrafonMapDisplayer::linkModels(NArray* models)
{
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // Linking on arrival spares the first draw that work; the render loops still call link and
    // pass over a model that cannot be linked.
    for (uint64_t i = 0, n = models ? models->count() : 0; i < n; ++i)
        if (NGLModel* model = NQueryClass<NGLModel>(models->objectAtIndexNR(i)))
            model->link(stateManager);
}

NTransform GrafonMapDisplayer::prepare(NGLPrepareInfo* info)
{
    if (GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get()))
        m_transition = user->transition;
    m_worldTransform = info->parentTransform * m_transform;
    // The projection is kept apart from the returned transform, since render puts it between the
    // view transform and the world transform.
    m_projection = info->projection;
    return m_worldTransform;
}

// The fade comes first and the highlight is laid over its result, alpha included. With old red 0,
// new red 0.8 and transition 0.5 the fade gives 0.4; a highlight red of 1 at colour transition
// 0.25 then gives 0.55.
void GrafonMapDisplayer::fillColorNonatomic(float* rgba) const
{
    if (m_oldValuesValid)
        blend(m_oldColor, m_color, m_transition, rgba);
    else
        std::memcpy(rgba, m_color, sizeof m_color);
    if (!m_highlighter)
        return;
    const float* highlight = m_highlighter->currentHighlightColorNonatomic();
    // A highlighter without a colour yet (alpha -1) tints nothing.
    if (highlight[3] < 0)
        return;
    float mixed[4];
    blend(rgba, highlight, m_highlighter->colorTransitionNonatomic(), mixed);
    std::memcpy(rgba, mixed, sizeof mixed);
}

void GrafonMapDisplayer::borderColorDrawnNonatomic(float* rgba) const
{
    if (m_oldValuesValid)
        blend(m_oldBorderColor, m_borderColor, m_transition, rgba);
    else
        std::memcpy(rgba, m_borderColor, sizeof m_borderColor);
}

// Serves the picking pass and the normal pass, which differ in effect and colour alone. The caller
// must have checked that m_polygons exists and that the effect is not null.
void GrafonMapDisplayer::renderPolygons(NGLEffect* effect, const NTransform& mvp, const float* color)
{
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!effect->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    program->activate();
    program->begin();
    effect->setMVP(mvp.m);
    effect->setColor(color);
    for (uint64_t i = 0; i < m_polygons->count(); ++i) {
        NGLModel* model = NQueryClass<NGLModel>(m_polygons->objectAtIndexNR(i));
        if (!model || !model->link(stateManager))
            continue;
        NGLVertexBuffer* buffer = model->vertexBuffer();
        buffer->bind();
        buffer->connectToEffect(effect, 0);
        buffer->draw(kTriangles);
    }
    program->deactivate();
    program->end();
}

void GrafonMapDisplayer::render(NGLRenderInfo* info)
{
    // The rightmost factor acts first: map units go through the world transform, then the
    // projection, then the view transform.
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    const bool hasPolygons = m_polygons && m_polygons->count() > 0;
    // Picking ends here in any case, so borders are not pickable and a region without polygons
    // cannot be hit.
    if (info->picking) {
        if (hasPolygons && selectionEffectNonatomic())
            renderPolygons(selectionEffectNonatomic(), mvp, m_selectionColor);
        return;
    }
    // A missing fill does not end the method: a region without polygons or fill effect can still
    // show its borders.
    if (hasPolygons && effectNonatomic()) {
        float color[4];
        fillColorNonatomic(color);
        renderPolygons(effectNonatomic(), mvp, color);
    }

    NGLEffect* effect = m_borderEffect;
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!m_borders || m_borders->count() == 0 || !(m_borderThickness > 0) || !effect || !effect->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    program->activate();
    program->begin();
    effect->setMVP(mvp.m);
    float color[4];
    borderColorDrawnNonatomic(color);
    effect->setColor(color);
    // The viewport size times the content scale, cut to whole pixels, is the unit in which the
    // border effect measures widths.
    float pixel[2] = {std::floor(m_contentScale * float(info->viewport.size.width)),
                      std::floor(m_contentScale * float(info->viewport.size.height))};
    // A quarter turn of the context swaps the sides.
    if (int(info->viewTransform.m[4]) != 0)
        std::swap(pixel[0], pixel[1]);
    effect->setPixelSize(pixel);
    const float offset[4] = {0, 0, 0, 0};
    effect->setPolygonOffset(offset);
    // Half the band in device pixels: a thickness of 3 at content scale 2 gives w = 3, and the two
    // passes together cover 6 pixels, 3 on either side of the ring.
    const float w = m_borderThickness * m_contentScale * 0.5f;
    const float front[4] = {w, 1, w, 1};
    const float back[4] = {-w, 1, -w, 1};
    for (uint64_t i = 0; i < m_borders->count(); ++i) {
        NGLModel* model = NQueryClass<NGLModel>(m_borders->objectAtIndexNR(i));
        if (!model || !model->link(stateManager))
            continue;
        NGLVertexBuffer* buffer = model->vertexBuffer();
        buffer->bind();
        buffer->connectToEffect(effect, 0);
        effect->setWidth(front);
        buffer->draw(kStrip, model->indexCount(), 0);
        effect->setWidth(back);
        buffer->draw(kStrip, model->indexCount(), 0);
    }
    program->deactivate();
    program->end();
}
