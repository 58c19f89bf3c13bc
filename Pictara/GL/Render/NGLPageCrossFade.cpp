/*
 * Runs a cover's fade through its alpha. crossFadeToPage posts the target, the duration and the
 * alpha animation as transaction entries, and setValueForProp stores the properties. When the fade
 * in ends, alphaAnimationEnded performs pageCallback and posts the fade out; when that ends, it
 * hides the cover. The duration doubles as the running flag: a value of 0 or more keeps
 * crossFadeToPage from starting a second fade, and -1 allows it again.
 */
#include "NGLPageCrossFade.h"

#include "NGLEffect.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLPageCrossFade);

NGLPageCrossFade::NGLPageCrossFade()
{
    propAnimationEndedCallback.connect(this, &NGLPageCrossFade::alphaAnimationEnded);
}

NGLPageCrossFade::~NGLPageCrossFade() { propAnimationEndedCallback.disconnect(this); }

bool NGLPageCrossFade::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLPageCrossFadeDurationPropKey: {
        // A value that is not an NNumber is treated like null and so marks the fade as not
        // running.
        NNumber* number = NQueryClass<NNumber>(value);
        m_duration = number ? number->floatValue() : -1.0f;
        return true;
    }
    case NGLPageCrossFadeTargetPagePropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_targetPage = number ? number->intValue() : -1;
        return true;
    }
    case NGLPageCrossFadeColorPropKey:
        m_color = NQueryClass<NColor>(value);
        return true;
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLPageCrossFade::getValueForProp(int key) const
{
    switch (key) {
    case NGLPageCrossFadeDurationPropKey:
        return NNumber::numberWithFloat(m_duration);
    case NGLPageCrossFadeTargetPagePropKey:
        return NNumber::numberWithInt(m_targetPage);
    case NGLPageCrossFadeColorPropKey:
        return m_color;
    default:
        return NGLSprite::getValueForProp(key);
    }
}

void NGLPageCrossFade::crossFadeToPage(int32_t page, float duration, float delay)
{
    // Posted before the check so that a running fade picks it up: a call for page 3 during a fade
    // to page 0 makes pageCallback receive 3, while that call's duration and delay are ignored.
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(page), NGLPageCrossFadeTargetPagePropKey);
    if (fadeDuration() >= 0)
        return;
    // The duration is already -1 while the cover fades out, so a new fade can start then; the old
    // alpha animation has to stop before the new one is added.
    stopAnimatingProp(NGLSpriteAlphaPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(duration), NGLPageCrossFadeDurationPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(0), NNumber::numberWithFloat(1),
                                      NGLSpriteAlphaPropKey, duration, delay, true, false);
}

void NGLPageCrossFade::alphaAnimationEnded(NSmartPtr<NGLObject>, int key)
{
    if (key != NGLSpriteAlphaPropKey)
        return;
    // The callback does not say which fade ended, so the alpha reached decides; a value strictly
    // between 0 and 1 does nothing.
    if (alphaNonatomic() >= 1) {
        // Performed before the fade out is posted, while the cover still hides the page change.
        pageCallback.perform(m_targetPage);
        // Posted, not entered now: the commit that ended the fade in is
        // still walking its entries.
        float duration = m_duration < 0 ? 0 : m_duration;
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(1), NNumber::numberWithFloat(0),
                                          NGLSpriteAlphaPropKey, duration, 0, false, false);
        // Cleared only after `duration` was taken from it for the fade out. The atomic value is
        // reset as well, because crossFadeToPage decides by fadeDuration().
        m_duration = -1;
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(-1),
                                                         NGLPageCrossFadeDurationPropKey);
    } else if (alphaNonatomic() <= 0) {
        setVisibleNonatomic(false);
    }
}

float NGLPageCrossFade::fadeDuration() const
{
    return requiredValue<NNumber>(NGLPageCrossFadeDurationPropKey)->floatValue();
}

int32_t NGLPageCrossFade::targetPage() const
{
    return requiredValue<NNumber>(NGLPageCrossFadeTargetPagePropKey)->intValue();
}

NSmartPtr<NColor> NGLPageCrossFade::color() const
{
    return m_renderManager->getAtomicValueFromObject<NColor>(this, NGLPageCrossFadeColorPropKey);
}

void NGLPageCrossFade::setColor(NColor* color)
{
    m_renderManager->addToTransaction(this, color, NGLPageCrossFadeColorPropKey);
}

void NGLPageCrossFade::drawnColorNonatomic(float* rgba) const
{
    // The colour's own alpha, components[3], is not used. A colour of (1, 0.5, 0) at alpha 0.5
    // gives (0.5, 0.25, 0, 0.5).
    float a = alphaNonatomic();
    if (!m_color) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = a;
        return;
    }
    float components[4];
    m_color->floatComponentsRGBA(components);
    rgba[0] = components[0] * a;
    rgba[1] = components[1] * a;
    rgba[2] = components[2] * a;
    rgba[3] = a;
}

void NGLPageCrossFade::render(NGLRenderInfo*)
{
    NGLEffect* effect = effectNonatomic();
    if (!m_model || !effect || !effect->program())
        return;
    NGLVertexBuffer* buffer = m_model->vertexBuffer();
    if (!buffer)
        return;
    // Maps the unit quad's 0 to -1 and its 1 to 1 on both axes, which are the edges of clip space.
    // No view or parent transform enters, so the cover fills the view wherever the tree has moved.
    NTransform mvp = NTransform::makeScaleTranslate(2, 2, 1, -1, -1, 0);
    float rgba[4];
    drawnColorNonatomic(rgba);
    NGLProgram* program = effect->program();
    // The program is activated before the effect's values are set because OpenGL's uniform calls
    // act on the current program.
    program->activate();
    effect->setMVP(mvp.m);
    effect->setColor(rgba);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}
