/*
 * Draws a crosshair's line model with a blend between its old and new state, and turns pointer
 * events into calls on the crosshair. An attached displayer posts its transition and 3D flag as
 * render manager transactions under property keys; setValueForProp turns values for those keys
 * into the members that prepare and render read. Detached, the setters write the members directly.
 * Events go the other way, straight to the crosshair through a link that the displayer does not
 * own, so each entry point checks that link first.
 */
#include "GrafonCrosshairDisplayer.h"

#include <algorithm>
#include <cmath>

#include "GrafonCrosshair.h"
#include "GrafonUserInfo.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonCrosshairDisplayer);

bool GrafonCrosshairDisplayer::setValueForProp(NObject* value, int key)
{
    // An object that is not an NNumber counts as null here: the key's fallback is stored and the
    // call still returns true.
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case TransitionPropKey:
        m_transition = number ? number->floatValue() : 0;
        return true;
    case DrawIn3DPropKey:
        m_drawIn3D = number ? number->boolValue() : false;
        return true;
    default:
        return NGLModelDisplayer::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonCrosshairDisplayer::getValueForProp(int key) const
{
    switch (key) {
    case TransitionPropKey:
        return NNumber::numberWithFloat(m_transition);
    case DrawIn3DPropKey:
        return NNumber::numberWithBool(m_drawIn3D);
    default:
        return NGLModelDisplayer::getValueForProp(key);
    }
}

void GrafonCrosshairDisplayer::setTransition(float value)
{
    if (m_renderManager)
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(value), TransitionPropKey);
    else
        m_transition = value;
}

float GrafonCrosshairDisplayer::transition() const
{
    // The result is dereferenced unchecked, so getValueForProp must keep returning an NNumber for
    // this key.
    return m_renderManager ? requiredValue<NNumber>(TransitionPropKey)->floatValue() : m_transition;
}

void GrafonCrosshairDisplayer::setDrawIn3D(bool drawIn3D)
{
    if (m_renderManager)
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(drawIn3D), DrawIn3DPropKey);
    else
        m_drawIn3D = drawIn3D;
}

bool GrafonCrosshairDisplayer::drawIn3D() const
{
    return m_renderManager ? requiredValue<NNumber>(DrawIn3DPropKey)->boolValue() : m_drawIn3D;
}

void GrafonCrosshairDisplayer::playTransition(float duration, float delay, bool reverse)
{
    // Without a render manager the request is dropped, not queued; queuing is the crosshair's
    // part, before it has a displayer.
    if (!m_renderManager)
        return;
    if (reverse) {
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(1), NNumber::numberWithFloat(0),
                                          TransitionPropKey, duration, delay, false, false);
        return;
    }
    // With duration 0.5 and delay 0, this posts 0 at once, then a run from 0 to 1 over 0.5 that
    // starts after 0.001. With delay 2 only the run is posted.
    if (!(delay > 0)) {
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(0), TransitionPropKey);
        delay = 0.001f;
    }
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(0), NNumber::numberWithFloat(1), TransitionPropKey,
                                      duration, delay, false, false);
}

NTransform GrafonCrosshairDisplayer::prepare(NGLPrepareInfo* info)
{
    // The tooltip origins below slide with the crosshair.
    if (GrafonUserInfo* userInfo = NQueryClass<GrafonUserInfo>(info->userInfo.get()))
        userInfo->transition = m_transition;
    // The base call comes last, so that the chart record already carries this frame's transition
    // when the tooltip origins are prepared.
    return NGLModelDisplayer::prepare(info);
}

void GrafonCrosshairDisplayer::render(NGLRenderInfo* info)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = effectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // The program and vertex buffer are used below without null checks, so both links must have
    // succeeded before they are fetched.
    if (!model || !effect || !stateManager || !effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    effect->setMVP(mvp.m);

    const float contentScale = contentScaleNonatomic();
    const float h = lineWidthNonatomic() * contentScale * 0.5f;
    float width[4] = {h, 1, h, 1};
    if (!m_drawIn3D) {
        // Whole pixels either side in 2D, so a thin hair stays sharp.
        const float k = float(int32_t(contentScale * 0.5f));
        // k moves from one side to the other and the sum stays 2h. Thickness 2 at scale 2 gives h
        // = 2 and k = 1, so the sides are 1 and 3.
        width[0] = h - k;
        width[2] = h + k;
    }
    effect->setWidth(width);

    float pixel[2] = {std::floor(contentScale * float(info->viewport.size.width)),
                      std::floor(contentScale * float(info->viewport.size.height))};
    // A quarter turn of the view puts 1 or -1 in this element and exchanges width and height. The
    // cast drops fractions, so smaller rotations do not swap.
    if (int32_t(info->viewTransform.m[4]) != 0)
        std::swap(pixel[0], pixel[1]);
    effect->setPixelSize(pixel);
    float offset[4] = {0, 0, 0, 0};
    effect->setPolygonOffset(offset);

    NGLTexture* texture = textureNonatomic();
    if (texture && texture->isFilled()) {
        float shift[4] = {0, 0, 0, 0};
        if (m_drawIn3D) {
            const float side = float(std::min(info->viewport.size.width, info->viewport.size.height));
            // An empty viewport leaves the shift at zero instead of dividing by it. Otherwise a
            // dash length of 10 on a shorter side of 400 becomes 0.05; in 2D at scale 2 it becomes
            // 20 pixels.
            if (side > 0) {
                shift[0] = 2 * m_dashPhase / side;
                shift[1] = 2 * m_dashLength / side;
            }
        } else {
            shift[0] = m_dashPhase * contentScale;
            shift[1] = m_dashLength * contentScale;
        }
        effect->setShift(shift);
        effect->setTexture(texture, 0);
    }
    effect->setTime(m_transition);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}

bool GrafonCrosshairDisplayer::hitWithTouch(NGLTouch* touch) const
{
    return m_crosshair && touch && m_crosshair->hitWithPoint(touch->location());
}

bool GrafonCrosshairDisplayer::hitWithMouseEvent(NGLMouseEvent* event) const
{
    return m_crosshair && event && m_crosshair->hitWithPoint(event->location());
}

void GrafonCrosshairDisplayer::handleMouseEvent(NGLMouseEvent* event)
{
    if (!m_crosshair || !event)
        return;
    // A delegate called below may drop the last other reference to the crosshair; this one keeps
    // it alive until the handler returns.
    NSmartPtr<GrafonCrosshair> crosshair(m_crosshair);
    const bool leftButton = event->type() == NGLMouseEventTypeButton && event->button() == NGLMouseButtonLeft;
    // m_tracking pairs press and release: a second press during a drag is ignored, and so is a
    // release that no press here began.
    if (leftButton && event->pressed() && !m_tracking) {
        m_tracking = true;
        if (m_renderManager)
            m_renderManager->trackPointerForObject(this);
        crosshair->handleGrabbing(event->location(), NGLEventPhaseBegan);
    } else if (leftButton && !event->pressed() && m_tracking) {
        if (m_renderManager)
            m_renderManager->trackPointerForObject(nullptr);
        crosshair->handleGrabbing(event->location(), NGLEventPhaseEnded);
        m_tracking = false;
    } else if (event->type() == NGLMouseEventTypeCursorMoved && m_tracking) {
        // The hairs move before the delegate hears of it, so it reads the new values.
        crosshair->moveHairsToCursor(event->location());
        if (GrafonCrosshairDelegate* delegate = crosshair->delegate())
            delegate->crosshairDidMove(crosshair);
    }
}

void GrafonCrosshairDisplayer::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    if (!m_crosshair || !event || event->count() == 0)
        return;
    NSmartPtr<GrafonCrosshair> crosshair(m_crosshair);
    // Only the touch at index 0 counts, and the count check above makes that index valid. Touches
    // bypass m_tracking, as the phase alone tells the crosshair where the drag stands.
    NGLTouch* touch = event->touchAtIndex(0);
    crosshair->handleGrabbing(touch->location(), touch->phase());
}
