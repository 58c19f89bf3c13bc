/*
 * Draws one model with one effect and keeps the polygon type, line width and polygon offset as
 * keyed properties. The public setters only post boxed values to the render manager's
 * transactions; setValueForProp writes committed values into the plain members. render reads those
 * members directly, while the public getters ask for the calling thread's view, so the two can
 * differ while a change is pending.
 */
#include "NGLModelDisplayer.h"

#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLModelDisplayer);

bool NGLModelDisplayer::setValueForProp(NObject* value, int key)
{
    // A null value, or one that is not a number, leaves this null, and each case below then
    // restores the member's initial value.
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case NGLModelDisplayerPolygonTypePropKey:
        m_polygonType = number ? number->intValue() : NGLPolygonTypeTriangles;
        return true;
    case NGLModelDisplayerLineWidthPropKey:
        m_lineWidth = number ? number->floatValue() : 0.0f;
        return true;
    case NGLModelDisplayerOffsetPolygonsPropKey:
        m_offsetPolygons = number ? number->boolValue() : false;
        return true;
    default:
        return NGLTexturedObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLModelDisplayer::getValueForProp(int key) const
{
    switch (key) {
    case NGLModelDisplayerPolygonTypePropKey:
        return NNumber::numberWithInt(m_polygonType);
    case NGLModelDisplayerLineWidthPropKey:
        return NNumber::numberWithFloat(m_lineWidth);
    case NGLModelDisplayerOffsetPolygonsPropKey:
        return NNumber::numberWithBool(m_offsetPolygons);
    default:
        return NGLTexturedObject::getValueForProp(key);
    }
}

NGLPolygonType NGLModelDisplayer::polygonType() const
{
    return requiredValue<NNumber>(NGLModelDisplayerPolygonTypePropKey)->intValue();
}

void NGLModelDisplayer::setPolygonType(NGLPolygonType type)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(type), NGLModelDisplayerPolygonTypePropKey);
}

float NGLModelDisplayer::lineWidth() const
{
    return requiredValue<NNumber>(NGLModelDisplayerLineWidthPropKey)->floatValue();
}

void NGLModelDisplayer::setLineWidth(float width)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(width), NGLModelDisplayerLineWidthPropKey);
}

bool NGLModelDisplayer::shouldOffsetPolygons() const
{
    return requiredValue<NNumber>(NGLModelDisplayerOffsetPolygonsPropKey)->boolValue();
}

void NGLModelDisplayer::setShouldOffsetPolygons(bool offset)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(offset), NGLModelDisplayerOffsetPolygonsPropKey);
}

void NGLModelDisplayer::render(NGLRenderInfo* info)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = effectNonatomic();
    if (!model || !effect)
        return;
    // Either may have missed its link when it was set (no state manager
    // yet, or a back end that refused): try again, and draw only with both.
    NGLStateManager* stateManager = m_renderManager->stateManager();
    // The model's link is not tried when the effect's link fails, because || stops at the first
    // failure.
    if (!effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();

    program->activate();
    program->begin();
    NGLTexture* texture = textureNonatomic();
    // A texture without pixels is not handed to the effect; drawing goes on without it.
    if (texture && texture->isFilled())
        effect->setTexture(texture, 0);
    effect->setMVNTransform(m_worldTransform);
    // The rightmost factor acts first: world transform, then projection, then the pass's view
    // transform. Both members come from prepare, so prepare has to run before render in a frame.
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    effect->setMVP(mvp.m);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    // A width of 2 with content scale 2 and sample scale 1.5 gives 6. Other polygon types leave
    // the line width as it was.
    if (m_polygonType == NGLPolygonTypeLines || m_polygonType == NGLPolygonTypeLineStrip)
        stateManager->setLineWidth(m_lineWidth * m_contentScale * info->sampleScale);
    if (m_offsetPolygons) {
        // The offset is set on the shared state manager, so it is switched off right after the
        // draw; otherwise later draws would be offset too.
        stateManager->setPolygonOffset(true);
        buffer->draw(m_polygonType);
        stateManager->setPolygonOffset(false);
    } else {
        buffer->draw(m_polygonType);
    }
    program->deactivate();
    program->end();
}
