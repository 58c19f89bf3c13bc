#include "GrafonAutoScrollLabel.h"

#include <cmath>

#include "NGLSprite.h"

N_DEFINE_CLASSNAME(GrafonAutoScrollLabel);

namespace {

// Above the bottom edge of the rectangle, in points.
constexpr double kRaise = 20;
constexpr double kUnboundedHeight = 9999;

} // namespace

GrafonAutoScrollLabel::GrafonAutoScrollLabel() { setAlphaNonatomic(0); }

GrafonAutoScrollLabel::~GrafonAutoScrollLabel() = default;

void GrafonAutoScrollLabel::show(bool on, const NRect& rect)
{
    if (!m_onText || !m_offText || !font() || !textColor() || !visible())
        return;
    NString* text = on ? m_onText.get() : m_offText.get();
    // The same state again: no second flash.
    if (NWLabel::text() == text)
        return;
    setText(text);
    const NSize size = contentSizeConstraintToSize(NSize{rect.size.width / 3, kUnboundedHeight});
    const NRect frame{
        NPoint{std::trunc(rect.origin.x + (rect.size.width - size.width) * 0.5), std::trunc(rect.origin.y + kRaise)},
        NSize{std::trunc(size.width), std::trunc(size.height)}};
    setFrame(frame);
    stopAnimatingProp(NGLSpriteAlphaPropKey);
    setAlphaAnimated(1, fadeTime, 0);
    // The fade out waits behind the fade in, and its delay counts from its
    // first apply, that is from the end of the fade in: it starts visible
    // time + fade time after show.
    setAlphaAnimated(0, fadeTime, visibleTime);
}

void GrafonAutoScrollLabel::render(NGLRenderInfo* info)
{
    if (alphaNonatomic() > 0)
        NGLSprite::render(info);
}
