/*
 * Keeps the two texts as mirrors and hands converted copies to the core label, while both times
 * live in the core alone. The constructor has to attach that core first, since the accessors reach
 * it through LabelAccess.
 */
#include "VistraAutoScrollLabel.h"

#include "VistraSettingCheck.h"
#include "internal/VistraLabelAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraAutoScrollLabel> VistraAutoScrollLabel::create()
{
    return std::make_shared<VistraAutoScrollLabel>();
}

// The NoCoreObject tag leaves the core to this constructor, which supplies an auto-scroll label
// instead of a plain one.
VistraAutoScrollLabel::VistraAutoScrollLabel() : VistraLabel(NoCoreObject{})
{
    createInternalsForObject3D(NNew<GrafonAutoScrollLabel>().get());
}

VistraAutoScrollLabel::~VistraAutoScrollLabel() = default;

void VistraAutoScrollLabel::setOnText(const std::optional<std::string>& text)
{
    // The mirror keeps an absent text apart from an empty one, whatever the conversion makes of
    // it.
    m_onText = text;
    LabelAccess::autoScrollLabel3D(this)->setOnText(VistraTypesConverter::convertString(m_onText));
}

void VistraAutoScrollLabel::setOffText(const std::optional<std::string>& text)
{
    m_offText = text;
    LabelAccess::autoScrollLabel3D(this)->setOffText(VistraTypesConverter::convertString(m_offText));
}

float VistraAutoScrollLabel::fadeTime() const { return LabelAccess::autoScrollLabel3D(this)->fadeTime; }

void VistraAutoScrollLabel::setFadeTime(float seconds)
{
    if (internal::acceptedSetting(seconds))
        LabelAccess::autoScrollLabel3D(this)->fadeTime = seconds;
}

float VistraAutoScrollLabel::visibleTime() const { return LabelAccess::autoScrollLabel3D(this)->visibleTime; }

void VistraAutoScrollLabel::setVisibleTime(float seconds)
{
    // A refused value leaves the former time in force.
    if (!internal::acceptedSetting(seconds))
        return;
    LabelAccess::autoScrollLabel3D(this)->visibleTime = seconds;
}

} // namespace vistra
