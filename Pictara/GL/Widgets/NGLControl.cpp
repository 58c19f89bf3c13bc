#include "NGLControl.h"

#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLControl);

NGLControl::NGLControl() = default;

NGLControl::~NGLControl() = default;

bool NGLControl::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLControlEnabledPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        setEnabledNonatomic(number && number->boolValue());
        return true;
    }
    case NGLControlTooltipTextPropKey:
        m_tooltipText = NQueryClass<NString>(value);
        return true;
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLControl::getValueForProp(int key) const
{
    switch (key) {
    case NGLControlEnabledPropKey:
        return NNumber::numberWithBool(m_enabled);
    case NGLControlTooltipTextPropKey:
        return NSmartPtr<NObject>(m_tooltipText.get());
    default:
        return NGLSprite::getValueForProp(key);
    }
}

void NGLControl::setEnabledNonatomic(bool enabled) { m_enabled = enabled; }

bool NGLControl::enabled() const
{
    NSmartPtr<NNumber> number = m_renderManager->getAtomicValueFromObject<NNumber>(this, NGLControlEnabledPropKey);
    return number && number->boolValue();
}

void NGLControl::setEnabled(bool enabled)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(enabled), NGLControlEnabledPropKey);
}

NSmartPtr<NString> NGLControl::tooltipText() const
{
    return m_renderManager->getAtomicValueFromObject<NString>(this, NGLControlTooltipTextPropKey);
}

void NGLControl::setTooltipText(NString* text)
{
    m_renderManager->addToTransaction(this, text, NGLControlTooltipTextPropKey);
}

void NGLControl::fire(NCallback<NSmartPtr<NGLControl>>& callback) { callback.perform(NSmartPtr<NGLControl>(this)); }
