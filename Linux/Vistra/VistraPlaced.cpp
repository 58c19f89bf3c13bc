/*
 * Stores the numbers of a placed box, letting a new one in only if it passes the setting check; a
 * rejected value leaves the old one in place and reports nothing.
 */
#include "VistraPlaced.h"

#include "VistraSettingCheck.h"

namespace vistra {

VistraPlaced::VistraPlaced() = default;

VistraPlaced::VistraPlaced(const std::shared_ptr<Vistra>& chart) : VistraObject(chart) {}

VistraPlaced::~VistraPlaced() = default;

void VistraPlaced::setBorderRadius(float radius)
{
    if (internal::acceptedSetting(radius))
        m_borderRadius = radius;
}

void VistraPlaced::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_borderThickness = thickness;
}

// acceptedParts gets the current margin beside the new one, and its result replaces the whole
// margin.
void VistraPlaced::setMargin(const VistraMargin& margin) { m_margin = internal::acceptedParts(margin, m_margin); }

void VistraPlaced::setPadding(const VistraMargin& padding) { m_padding = internal::acceptedParts(padding, m_padding); }

void VistraPlaced::setOpacity(float opacity)
{
    if (internal::acceptedSetting(opacity))
        m_opacity = opacity;
}

} // namespace vistra
