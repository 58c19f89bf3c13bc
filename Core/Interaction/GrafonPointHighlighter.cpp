/*
 * Keeps one point's highlight as animatable properties and decides when that highlight is over.
 * Address, tooltip and label setters and highlight post to the render manager; setValueForProp
 * stores what arrives in plain fields, which the nonatomic readers use. The removal test runs
 * after most stored values and after each ended animation. Target colour and shift must be set
 * before highlight, which reads them as it posts.
 */
#include "GrafonPointHighlighter.h"

#include "GrafonPoint.h"
#include "GrafonTooltip.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonModelAddressValue);
N_DEFINE_CLASSNAME(GrafonPointHighlighter);

// Boxes a copy of the address, so the caller may change its own afterwards.
NSmartPtr<GrafonModelAddressValue> GrafonModelAddressValue::modelAddressValue(const GrafonModelAddress& address)
{
    NSmartPtr<GrafonModelAddressValue> value = NNew<GrafonModelAddressValue>();
    value->address = address;
    return value;
}

NSmartPtr<GrafonPointHighlighter> GrafonPointHighlighter::pointHighlighter() { return NNew<GrafonPointHighlighter>(); }

// Many points of a series may have a highlighter: the end of its
// animations is watched only from its first highlight, which posts them all.
GrafonPointHighlighter::GrafonPointHighlighter() = default;

GrafonPointHighlighter::~GrafonPointHighlighter()
{
    // The flag mirrors the connection, so a highlighter that was never highlighted has nothing to
    // disconnect.
    if (m_watchingAnimationEnds)
        propAnimationEndedCallback.disconnect(this);
}

void GrafonPointHighlighter::setRenderManager(NGLRenderManager* renderManager)
{
    // The first manager stays: a later call, even with null, changes nothing.
    if (!this->renderManager())
        NGLObject::setRenderManager(renderManager);
}

bool GrafonPointHighlighter::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonPointHighlighterAddressPropKey: {
        GrafonModelAddressValue* address = NQueryClass<GrafonModelAddressValue>(value);
        // Null or a value of another type resets the address, after which isEqual matches only the
        // object itself.
        m_address = address ? address->address : GrafonModelAddress();
        break;
    }
    case GrafonPointHighlighterTooltipPropKey:
        m_tooltip = NQueryClass<GrafonTooltip>(value);
        break;
    case GrafonPointHighlighterLabelPropKey:
        m_label = NQueryClass<GrafonTooltip>(value);
        break;
    case GrafonPointHighlighterColorTransitionPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_colorTransition = number ? number->floatValue() : 0.0f;
        break;
    }
    case GrafonPointHighlighterShiftPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_currentShift = number ? number->floatValue() : 0.0f;
        break;
    }
    case GrafonPointHighlighterPointPropKey:
        m_point = NQueryClass<GrafonPoint>(value);
        // Leaves before the removal test, since the point changes neither the transition nor the
        // shift that the test reads.
        return true;
    case GrafonPointHighlighterColorPropKey:
        if (NColor* color = NQueryClass<NColor>(value)) {
            color->floatComponentsRGBAPremul(m_currentColor);
        } else {
            // Alpha -1 cannot come from a real colour, so it stands for none; fully transparent
            // black, with alpha 0, still counts as a colour.
            m_currentColor[0] = m_currentColor[1] = m_currentColor[2] = 0.0f;
            m_currentColor[3] = -1.0f;
        }
        break;
    default:
        return true;
    }
    postShouldRemoveHighlightIfNeeded();
    return true;
}

NSmartPtr<NObject> GrafonPointHighlighter::getValueForProp(int key) const
{
    switch (key) {
    case GrafonPointHighlighterAddressPropKey:
        return GrafonModelAddressValue::modelAddressValue(m_address);
    case GrafonPointHighlighterTooltipPropKey:
        return NSmartPtr<NObject>(m_tooltip.get());
    case GrafonPointHighlighterLabelPropKey:
        return NSmartPtr<NObject>(m_label.get());
    case GrafonPointHighlighterColorTransitionPropKey:
        return NNumber::numberWithFloat(m_colorTransition);
    case GrafonPointHighlighterShiftPropKey:
        return NNumber::numberWithFloat(m_currentShift);
    case GrafonPointHighlighterPointPropKey:
        // Animated, so the engine may ask for it: the point as it is while
        // the highlight runs, none once it has ended or was cut off.
        return entryAnimatingProp(key) ? NSmartPtr<NObject>(m_point) : nullptr;
    case GrafonPointHighlighterColorPropKey:
        // Mirrors setValueForProp: the state stored for null is read back as null.
        if (m_currentColor[3] < 0.0f)
            return nullptr;
        return NColor::colorWithRGBAFloat(m_currentColor[0], m_currentColor[1], m_currentColor[2], m_currentColor[3]);
    default:
        // A new property key needs a case here as well as in setValueForProp.
        NAssert(false, "GrafonPointHighlighter fatal error: prop requested that is not in getValueForProp.");
        return nullptr;
    }
}

GrafonModelAddress GrafonPointHighlighter::address() const
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return m_address;
    NSmartPtr<GrafonModelAddressValue> value =
        manager->getAtomicValueFromObject<GrafonModelAddressValue>(this, GrafonPointHighlighterAddressPropKey);
    NAssert(value,
            "NGLRenderManager fatal error: no prop found by request, may be you forgot to add it to "
            "getValueForProp method of your class");
    // Where the assertion does not stop the program, a missing value reads as an unset address.
    return value ? value->address : GrafonModelAddress();
}

void GrafonPointHighlighter::setAddress(const GrafonModelAddress& address)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, GrafonModelAddressValue::modelAddressValue(address),
                                  GrafonPointHighlighterAddressPropKey);
    else
        m_address = address;
}

NSmartPtr<GrafonTooltip> GrafonPointHighlighter::tooltip() const
{
    if (NGLRenderManager* manager = renderManager())
        return manager->getAtomicValueFromObject<GrafonTooltip>(this, GrafonPointHighlighterTooltipPropKey);
    // Null is a valid answer here, unlike for the address, so nothing is asserted.
    return m_tooltip;
}

void GrafonPointHighlighter::setTooltip(GrafonTooltip* tooltip)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, tooltip, GrafonPointHighlighterTooltipPropKey);
    else
        m_tooltip = tooltip;
}

NSmartPtr<GrafonTooltip> GrafonPointHighlighter::label() const
{
    if (NGLRenderManager* manager = renderManager())
        return manager->getAtomicValueFromObject<GrafonTooltip>(this, GrafonPointHighlighterLabelPropKey);
    return m_label;
}

void GrafonPointHighlighter::setLabel(GrafonTooltip* label)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, label, GrafonPointHighlighterLabelPropKey);
    else
        m_label = label;
}

void GrafonPointHighlighter::setHighlightColor(NColor* color)
{
    // After a fade-out the old target must not become the start colour, so the first call only
    // clears the flag and the previous colour stays null. Otherwise red followed by blue animates
    // from red to blue.
    if (m_colorResetPending)
        m_colorResetPending = false;
    else
        m_previousColor = m_color;
    m_color = color;
}

void GrafonPointHighlighter::setHighlightShift(float shift)
{
    // Call this once per highlight. Setting 5 and then 8 gives a run from 5 to 8, and setting 8
    // again makes it 8 to 8, without movement. After a fade-out the first call keeps the start at
    // 0.
    if (m_shiftResetPending)
        m_shiftResetPending = false;
    else
        m_previousShift = m_shift;
    m_shift = shift;
}

void GrafonPointHighlighter::highlight(uint32_t mask, float duration, float delay, GrafonPoint* point)
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return;
    if (!m_watchingAnimationEnds) {
        // Before the first animation is posted: nothing performs the
        // callback until one ends.
        propAnimationEndedCallback.connect(this, &GrafonPointHighlighter::didEndAnimatingProp);
        // Keeps repeated highlights from connecting twice and tells the destructor to disconnect.
        m_watchingAnimationEnds = true;
    }
    // Mask 7 becomes 3 and runs both parts, 4 becomes 0 and fades both out, while 8 stays above 3
    // and posts the point alone.
    mask &= ~uint32_t(4);
    manager->addToTransaction(this, nullptr, point, GrafonPointHighlighterPointPropKey, duration, delay, false, true);
    if (mask > 3)
        return;
    if (mask & 1) {
        manager->addToTransaction(this, m_previousColor, m_color, GrafonPointHighlighterColorPropKey, duration, delay,
                                  true, true);
        manager->addToTransaction(this, NNumber::numberWithFloat(0.0f), NNumber::numberWithFloat(1.0f),
                                  GrafonPointHighlighterColorTransitionPropKey, duration, delay, true, true);
    } else {
        // No colour animation is posted here: the current colour stays as it is while its weight
        // falls to 0, so the tint fades out in that colour.
        m_previousColor = nullptr;
        m_colorResetPending = true;
        manager->addToTransaction(this, NNumber::numberWithFloat(1.0f), NNumber::numberWithFloat(0.0f),
                                  GrafonPointHighlighterColorTransitionPropKey, duration, delay, true, true);
    }
    if (mask & 2) {
        manager->addToTransaction(this, NNumber::numberWithFloat(m_previousShift), NNumber::numberWithFloat(m_shift),
                                  GrafonPointHighlighterShiftPropKey, duration, delay, true, true);
    } else {
        m_previousShift = 0.0f;
        m_shiftResetPending = true;
        // m_shift itself is left unchanged, so highlightShift still returns the old target after
        // the fade-out.
        manager->addToTransaction(this, NNumber::numberWithFloat(m_shift), NNumber::numberWithFloat(0.0f),
                                  GrafonPointHighlighterShiftPropKey, duration, delay, true, true);
    }
}

void GrafonPointHighlighter::tintNonatomic(float* rgba) const
{
    if (m_currentColor[3] < 0)
        return;
    const float f = m_colorTransition;
    // Alpha is mixed like the other channels, as both colours are premultiplied. A channel of 0.2
    // with highlight 1.0 and transition 0.25 gives 0.15 + 0.25 = 0.4.
    for (int i = 0; i < 4; ++i)
        rgba[i] = rgba[i] * (1 - f) + m_currentColor[i] * f;
}

bool GrafonPointHighlighter::isEqual(NObject* other)
{
    GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(other);
    if (!highlighter)
        return false;
    if (highlighter == this)
        return true;
    // An unset address names no range: it matches nothing but itself.
    if (m_address.modelIndex == -1 || highlighter->m_address.modelIndex == -1)
        return false;
    // Counts and border ranges are not compared: ranges of 6 and 12 indices starting at 30 in the
    // same model are equal.
    return highlighter->m_address.modelIndex == m_address.modelIndex
        && highlighter->m_address.firstIndex == m_address.firstIndex;
}

void GrafonPointHighlighter::postShouldRemoveHighlightIfNeeded()
{
    // The fields serve only without a manager; with one, its values replace them and a missing
    // value counts as 0.
    float transition = m_colorTransition;
    float shift = m_currentShift;
    if (NGLRenderManager* manager = renderManager()) {
        NSmartPtr<NNumber> t =
            manager->getAtomicValueFromObject<NNumber>(this, GrafonPointHighlighterColorTransitionPropKey);
        NSmartPtr<NNumber> s = manager->getAtomicValueFromObject<NNumber>(this, GrafonPointHighlighterShiftPropKey);
        transition = t ? t->floatValue() : 0.0f;
        shift = s ? s->floatValue() : 0.0f;
    }
    // Exact comparison works because fade-outs are posted with 0 as their end value. The animation
    // check protects a highlight that has just started, when both values may still be 0. An idle
    // highlighter passes whenever an address, tooltip or label is stored, so listeners must accept
    // repeated calls.
    if (transition == 0.0f && shift == 0.0f && !isAnimatingNonatomic())
        removalCallback.perform(NSmartPtr<GrafonPointHighlighter>(this));
}

void GrafonPointHighlighter::didEndAnimatingProp(NSmartPtr<NGLObject> /*object*/, int key)
{
    // Tested for any key, because the colour, shift and point animations each report their own end
    // and the last one must find the highlighter idle.
    postShouldRemoveHighlightIfNeeded();
    if (key == GrafonPointHighlighterPointPropKey && m_point)
        m_point = nullptr;
}
