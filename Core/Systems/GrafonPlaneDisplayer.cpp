/*
 * Draws a model through an effect, switching the depth-write, culling and front-face state around
 * the draw and putting it back afterwards. render() chooses one pass or two from the transparency
 * flag and calls renderModel() for each pass, which links, binds and issues the triangles. The
 * flag itself changes through the render manager's transaction when there is one, and comes back
 * in setValueForProp() under its key.
 */
#include "GrafonPlaneDisplayer.h"

#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonPlaneDisplayer);

void GrafonPlaneDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    NGLModelDisplayer::setDefaultsFromRenderManager(renderManager);
    setEffectKey(kEffectKey);
}

bool GrafonPlaneDisplayer::setValueForProp(NObject* value, int key)
{
    if (key == IsZTransparentPropKey) {
        NNumber* number = NQueryClass<NNumber>(value);
        m_isZTransparent = number ? number->boolValue() : false;
        return true;
    }
    return NGLModelDisplayer::setValueForProp(value, key);
}

void GrafonPlaneDisplayer::setIsZTransparent(bool transparent)
{
    // Without a render manager there is no transaction to carry the value, so it is written
    // straight into the member.
    if (m_renderManager)
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(transparent), IsZTransparentPropKey);
    else
        m_isZTransparent = transparent;
}

void GrafonPlaneDisplayer::render(NGLRenderInfo* info)
{
    // This check also covers renderModel(), which uses m_renderManager without testing it again.
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!stateManager)
        return;
    if (m_isZTransparent) {
        stateManager->setDepthMask(false);
        renderModel(info);
        stateManager->setFrontFaceCCW(false);
        renderModel(info);
        stateManager->setFrontFaceCCW(true);
        stateManager->setDepthMask(true);
    } else {
        stateManager->setCullFace(false);
        renderModel(info);
        stateManager->setCullFace(true);
    }
}

void GrafonPlaneDisplayer::renderModel(NGLRenderInfo* info)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = effectNonatomic();
    NGLStateManager* stateManager = m_renderManager->stateManager();
    // Returning before the program is activated leaves only render()'s state changes in effect,
    // and render() undoes those whether or not anything was drawn.
    if (!model || !effect || !effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    // The world transform, as every model displayer's: the plane's light
    // is worked out in eye space like that of the slabs and series around
    // it (its own transform alone would light it from the scene origin and
    // leave it nearly black).
    effect->setMVNTransform(m_worldTransform);
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    effect->setMVP(mvp.m);
    effect->setTime(0);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}
