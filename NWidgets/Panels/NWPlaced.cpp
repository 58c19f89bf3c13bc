/*
 * Draws a panel's background and border and works out the room left for its content. Visibility,
 * scales and opacity go through the view's ordinary accessors once there is a render manager, and
 * through the Nonatomic ones before that. Subclasses draw on top of drawRect and place their
 * content with paddedRect, which relies on autoPadding for the room of the border and corners.
 * Settings are written to and read from a dictionary.
 */
#include "NWPlaced.h"

#include <algorithm>
#include <cmath>

#include "NBitmapCanvas.h"
#include "NDictionary.h"
#include "NGLRenderManager.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NWPlaced);

namespace {

// The four keys of a margin, all present: the margin, each read as a float.
bool readMargin(NDictionary* dict, NString* left, NString* right, NString* bottom, NString* top, NGLMargin& margin)
{
    NSmartPtr<NNumber> l = dict->objectForKey<NNumber>(left);
    NSmartPtr<NNumber> r = dict->objectForKey<NNumber>(right);
    NSmartPtr<NNumber> b = dict->objectForKey<NNumber>(bottom);
    NSmartPtr<NNumber> t = dict->objectForKey<NNumber>(top);
    // One missing key leaves the margin untouched, so old and new sides never mix.
    if (!l || !r || !b || !t)
        return false;
    margin = NGLMargin{l->floatValue(), r->floatValue(), b->floatValue(), t->floatValue()};
    return true;
}

void writeDouble(NMutableDictionary* dict, double value, NString* key)
{
    dict->setObjectForKey(NNumber::numberWithDouble(value).get(), key);
}

} // namespace

NWPlaced::NWPlaced() = default;

bool NWPlaced::currentVisible() const { return isAttached() ? visible() : visibleNonatomic(); }

float NWPlaced::currentContentScale() const { return isAttached() ? contentScale() : contentScaleNonatomic(); }

float NWPlaced::currentFontScale() const { return isAttached() ? fontScale() : fontScaleNonatomic(); }

void NWPlaced::setNeedsDisplayIfAttached()
{
    if (isAttached())
        setNeedsDisplay();
}

void NWPlaced::setVisible(bool visible)
{
    if (!isAttached()) {
        setVisibleNonatomic(visible);
        return;
    }
    NGLView::setVisible(visible);
    if (m_chartSettingsDelegate)
        m_chartSettingsDelegate->chartSettingsSetNeedsLayout();
}

void NWPlaced::drawRect(const NRect& rect, NBitmapCanvas* canvas)
{
    float scale = currentContentScale();
    float line = m_borderThickness * scale;
    float radius = m_borderRadius * scale;
    // Inset by half the line, because a stroke centred on the edge would lose its outer half. A
    // 4-pixel line in a 100 × 50 bitmap gives an inner rectangle at (2, 2) of 96 × 46, and such a
    // stroke then covers the outer 4 pixels.
    NRect inner{NPoint{rect.origin.x + line / 2, rect.origin.y + line / 2},
                NSize{rect.size.width - line, rect.size.height - line}};
    if (m_background)
        m_background->fillRoundedRect(inner, radius, canvas);
    else
        canvas->clearWithColor(NColor::colorWithRGBA(0, 0, 0, 0).get());
    if (line > 0) {
        canvas->setStrokeColor(m_borderColor.get());
        canvas->setLineWidth(line);
        canvas->strokeRoundedRect(inner, radius);
    }
}

void NWPlaced::setChartSettingsDelegate(MWChartSettingsDelegate* delegate)
{
    m_chartSettingsDelegate = delegate;
    // A panel that already has a render manager keeps it, and a null delegate does not detach one.
    // If the delegate answers no manager, the panel stays detached.
    if (delegate && !isAttached()) {
        NSmartPtr<NGLRenderManager> manager = delegate->chartSettingsRenderManager();
        if (manager)
            setDefaultsFromRenderManager(manager.get());
    }
}

NSize NWPlaced::contentSize()
{
    NRect frame = isAttached() ? this->frame() : frameNonatomic();
    return frame.size;
}

float NWPlaced::autoPadding(float scale) const
{
    // With scale 2, radius 6 and thickness 1 this is max(1, 2 × 6 / 1.5) = 8.
    return std::floor(std::max(m_borderThickness, scale * m_borderRadius / 1.5f));
}

NRect NWPlaced::paddedRect(const NRect& rect, float scale)
{
    double half = autoPadding(scale) / 2;
    // With an auto padding of 8, scale 2, padding 3 left and right and 1 at the bottom: left is 4
    // + 3 × 2 = 10 and bottom is 4 + 1 × 2 = 6, so a rectangle 200 wide at (0, 0) gives the origin
    // (10, 6) and the width 180.
    double left = half + m_padding.left * scale;
    double bottom = half + m_padding.bottom * scale;
    double right = half + m_padding.right * scale;
    double top = half + m_padding.top * scale;
    return NRect{NPoint{std::round(rect.origin.x + left), std::round(rect.origin.y + bottom)},
                 NSize{std::round(rect.size.width - left - right), std::round(rect.size.height - top - bottom)}};
}

void NWPlaced::updateData() { setNeedsDisplayIfAttached(); }

void NWPlaced::setBackground(NWBrush* background)
{
    m_background = background;
    setNeedsDisplayIfAttached();
}

void NWPlaced::setBorderColor(NColor* color)
{
    m_borderColor = color;
    setNeedsDisplayIfAttached();
}

void NWPlaced::setBorderRadius(float radius)
{
    m_borderRadius = radius;
    setNeedsDisplayIfAttached();
}

void NWPlaced::setBorderThickness(float thickness)
{
    m_borderThickness = thickness;
    setNeedsDisplayIfAttached();
}

float NWPlaced::opacity() const { return isAttached() ? alpha() : alphaNonatomic(); }

void NWPlaced::setOpacity(float opacity)
{
    if (isAttached())
        setAlpha(opacity);
    else
        setAlphaNonatomic(opacity);
}

void NWPlaced::serializeToDict(NMutableDictionary* dict)
{
    dict->setObjectForKey(NNumber::numberWithBool(currentVisible()).get(), NSTR("visible"));
    // The brush writes into a dictionary of its own, so its keys cannot clash with the panel's.
    if (m_background) {
        NSmartPtr<NMutableDictionary> background = NMutableDictionary::mutableDictionary();
        m_background->serializeToDict(background.get());
        dict->setObjectForKey(background.get(), NSTR("background"));
    }
    // A null colour writes no key, and reading then keeps the colour the panel already has.
    if (m_borderColor)
        dict->setObjectForKey(NWBrush::numberWithColor(m_borderColor.get()).get(), NSTR("borderColor"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_borderRadius).get(), NSTR("borderRadius"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_borderThickness).get(), NSTR("borderThickness"));
    writeDouble(dict, m_margin.left, NSTR("margin.left"));
    writeDouble(dict, m_margin.right, NSTR("margin.right"));
    writeDouble(dict, m_margin.bottom, NSTR("margin.bottom"));
    writeDouble(dict, m_margin.top, NSTR("margin.top"));
    writeDouble(dict, m_padding.left, NSTR("padding.left"));
    writeDouble(dict, m_padding.right, NSTR("padding.right"));
    writeDouble(dict, m_padding.bottom, NSTR("padding.bottom"));
    writeDouble(dict, m_padding.top, NSTR("padding.top"));
    dict->setObjectForKey(NNumber::numberWithFloat(opacity()).get(), NSTR("opacity"));
}

void NWPlaced::deserializeFromDict(NDictionary* dict)
{
    NSmartPtr<NNumber> visible = dict->objectForKey<NNumber>(NSTR("visible"));
    // Goes through setVisible, so an attached panel with a delegate asks for a layout before the
    // other fields are read; by the delegate's contract that layout comes at a later main-thread
    // tick.
    setVisible(visible ? visible->boolValue() : false);

    if (NSmartPtr<NDictionary> background = dict->objectForKey<NDictionary>(NSTR("background"))) {
        NSmartPtr<NString> type = background->objectForKey<NString>(NSTR("type"));
        if (NSmartPtr<NWBrush> brush = NWBrush::brushOfType(type.get()))
            m_background = brush;
        // Runs for a new and a kept brush alike. A kept one is read into in place, so anything
        // else holding the same brush shares the result.
        if (m_background)
            m_background->deserializeFromDict(background.get());
    }
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("borderColor")))
        m_borderColor = NWBrush::colorWithNumber(color.get());
    if (NSmartPtr<NNumber> radius = dict->objectForKey<NNumber>(NSTR("borderRadius")))
        m_borderRadius = radius->floatValue();
    if (NSmartPtr<NNumber> thickness = dict->objectForKey<NNumber>(NSTR("borderThickness")))
        m_borderThickness = thickness->floatValue();
    readMargin(dict, NSTR("margin.left"), NSTR("margin.right"), NSTR("margin.bottom"), NSTR("margin.top"), m_margin);
    readMargin(dict, NSTR("padding.left"), NSTR("padding.right"), NSTR("padding.bottom"), NSTR("padding.top"),
               m_padding);

    NSmartPtr<NNumber> opacity = dict->objectForKey<NNumber>(NSTR("opacity"));
    // Visibility and opacity are set even without their keys, unlike the border fields: reading an
    // empty dictionary hides the panel and sets its opacity to 1.
    setOpacity(opacity ? opacity->floatValue() : 1.0f);
}
