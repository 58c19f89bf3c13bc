/*
 * Draws a text bubble, with an optional image and a pin on one side, into a bitmap that is then
 * handed to a texture. While the tooltip is attached, public setters put boxed values into the
 * render manager's transaction and getters ask the manager; detached, both reach setValueForProp
 * and getValueForProp directly. Callers and the render side each gather their own MeasureInput,
 * from getters or from fields, and share one measuring routine. The render side's measurement also
 * leaves the text's size behind for drawing, so it has to run before a redraw for the text to be
 * centred. Measured sizes are in unscaled units, while drawing works in pixels.
 */
#include "NWTooltip.h"

#include <algorithm>
#include <cmath>

#include "NBitmapCanvas.h"
#include "NDebug.h"
#include "NDictionary.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NGLTexture.h"
#include "NGLValueBoxes.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWHelper.h"

N_DEFINE_CLASSNAME(NWTooltip);

namespace {

// Stands in for a missing width limit, and is the height limit of each text measurement. It is in
// pixels, so it is not multiplied by the content scale.
constexpr double kUnboundedPixels = 1024;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kEdgeGap = 5;

// Two nulls count as equal through the pointer test; a null and a string do not.
bool sameText(NString* a, NString* b) { return a == b || (a && b && a->isEqual(b)); }

// Null or an object of another class reads as 0, so posting null resets a float property instead
// of failing.
float floatOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : 0.0f;
}

// The fallback covers null and objects of another class, which lets each property choose its own
// default.
int32_t intOf(NObject* value, int32_t fallback)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->intValue() : fallback;
}

NGLMargin marginOf(NObject* value)
{
    NGLMarginValue* box = NQueryClass<NGLMarginValue>(value);
    return box ? box->value() : NGLMargin{0, 0, 0, 0};
}

NSmartPtr<NGLNSizeValue> sizeValue(NSize size) { return NNew<NGLNSizeValue>(size); }

// All four keys must be there: if one is missing, margin stays as the caller set it and the result
// is false. The braces fill NGLMargin in the order left, right, bottom, top.
bool readFourFloats(NDictionary* dict, const char* prefix, NGLMargin& margin)
{
    std::string base(prefix);
    NSmartPtr<NNumber> l = dict->objectForKey<NNumber>(NString::stringWithUTF8String((base + ".left").c_str()).get());
    NSmartPtr<NNumber> r = dict->objectForKey<NNumber>(NString::stringWithUTF8String((base + ".right").c_str()).get());
    NSmartPtr<NNumber> b = dict->objectForKey<NNumber>(NString::stringWithUTF8String((base + ".bottom").c_str()).get());
    NSmartPtr<NNumber> t = dict->objectForKey<NNumber>(NString::stringWithUTF8String((base + ".top").c_str()).get());
    if (!l || !r || !b || !t)
        return false;
    margin = NGLMargin{l->floatValue(), r->floatValue(), b->floatValue(), t->floatValue()};
    return true;
}

// Writes the four keys that readFourFloats needs, so a margin written here can be read back whole.
void writeMargin(NMutableDictionary* dict, const char* prefix, const NGLMargin& margin)
{
    std::string base(prefix);
    const std::pair<const char*, double> parts[] = {
        {".left", margin.left}, {".right", margin.right}, {".bottom", margin.bottom}, {".top", margin.top}};
    for (const auto& [suffix, value] : parts)
        dict->setObjectForKey(NNumber::numberWithDouble(value).get(),
                              NString::stringWithUTF8String((base + suffix).c_str()).get());
}

} // namespace

// Only the plain font is set here. The scaled one that drawing uses is made later, by a scale or
// font change or by contentSizeNonatomic.
NWTooltip::NWTooltip() : m_font(NFont::systemFontOfSize(16)), m_textColor(NColor::colorWithRGBA(0, 0, 0, 255)) {}

// ------------------------------------------------------------- properties

bool NWTooltip::setValueForProp(NObject* value, int key)
{
    // Reached on the render side for an attached tooltip, or straight from post for a detached
    // one. It therefore writes the fields directly and must not call the public setters, which
    // would post again.
    switch (key) {
    case NWTooltipChartSettingsDelegatePropKey:
        // The value arrives as a plain object and is queried for the interface again; null clears
        // the delegate.
        m_chartSettingsDelegate = NQueryClass<MWChartSettingsDelegate>(value);
        return true;
    case NWTooltipBackgroundPropKey:
        m_background = NQueryClass<NWBrush>(value);
        mark();
        return true;
    case NWTooltipBorderColorPropKey:
        m_borderColor = NQueryClass<NColor>(value);
        mark();
        return true;
    case NWTooltipBorderRadiusPropKey:
        m_borderRadius = floatOf(value);
        mark();
        return true;
    case NWTooltipBorderThicknessPropKey:
        m_borderThickness = floatOf(value);
        mark();
        return true;
    case NWTooltipMarginPropKey:
        setMarginNonatomic(marginOf(value));
        return true;
    case NWTooltipPaddingPropKey:
        m_padding = marginOf(value);
        mark();
        return true;
    case NWTooltipFontPropKey:
        m_font = NQueryClass<NFont>(value);
        // Must follow the assignment, because it scales whatever m_font holds. Without it,
        // measuring and drawing would go on with the old font.
        renewScaledFont();
        mark();
        return true;
    case NWTooltipTextColorPropKey:
        m_textColor = NQueryClass<NColor>(value);
        mark();
        return true;
    case NWTooltipTextPropKey: {
        NString* text = NQueryClass<NString>(value);
        // An equal text leaves early without marking, so setting the same text again costs no
        // redraw.
        if (sameText(text, m_text))
            return true;
        setTextNonatomic(text);
        mark();
        return true;
    }
    case NWTooltipTextWrappingPropKey:
        m_textWrapping = _NLineBreakMode(intOf(value, 0));
        mark();
        return true;
    case NWTooltipTextAlignmentPropKey:
        // Null falls back to centred text here, not to the value 0 used for wrapping.
        m_textAlignment = _NTextAlignment(intOf(value, NTextAlignmentCenter));
        return true;
    case NWTooltipMaxWidthPropKey:
        m_maxWidth = floatOf(value);
        mark();
        return true;
    case NWTooltipDefaultArrowOrientationPropKey:
        m_defaultArrowOrientation = NWTooltipArrowOrientation(intOf(value, NWTooltipArrowOrientationBottom));
        return true;
    case NWTooltipArrowOrientationPropKey:
        m_arrowOrientation = NWTooltipArrowOrientation(intOf(value, NWTooltipArrowOrientationBottom));
        mark();
        return true;
    case NWTooltipAnchorPropKey:
        m_anchor = value;
        return true;
    case NWTooltipPinSizePropKey: {
        NGLNSizeValue* size = NQueryClass<NGLNSizeValue>(value);
        // Null gives a zero size, which is a bubble without a visible pin.
        m_pinSize = size ? size->value() : NSize{0, 0};
        return true;
    }
    case NWTooltipImagePropKey:
        m_image = NQueryClass<NBitmap>(value);
        return true;
    case NWTooltipImageAlignmentPropKey:
        m_imageAlignment = NWTooltipImageAlignment(intOf(value, 0));
        return true;
    default:
        // Keys not handled above belong to the base layer and have to be passed on, or its own
        // properties would stop working.
        return NGLLayer::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NWTooltip::getValueForProp(int key) const
{
    // Each value is boxed in the class that setValueForProp queries for. Numbers, margins and the
    // pin size come back as boxes even when zero, which is what readRequired relies on; objects
    // such as the background, font or text may be null.
    switch (key) {
    case NWTooltipChartSettingsDelegatePropKey:
        return m_chartSettingsDelegate ? m_chartSettingsDelegate->nobject() : nullptr;
    case NWTooltipBackgroundPropKey:
        return m_background;
    case NWTooltipBorderColorPropKey:
        return m_borderColor;
    case NWTooltipBorderRadiusPropKey:
        return NNumber::numberWithFloat(m_borderRadius);
    case NWTooltipBorderThicknessPropKey:
        return NNumber::numberWithFloat(m_borderThickness);
    case NWTooltipMarginPropKey:
        return NGLMarginValue::marginValue(m_margin);
    case NWTooltipPaddingPropKey:
        return NGLMarginValue::marginValue(m_padding);
    case NWTooltipFontPropKey:
        return m_font;
    case NWTooltipTextColorPropKey:
        return m_textColor;
    case NWTooltipTextPropKey:
        return m_text;
    case NWTooltipTextWrappingPropKey:
        return NNumber::numberWithInt(m_textWrapping);
    case NWTooltipTextAlignmentPropKey:
        return NNumber::numberWithInt(m_textAlignment);
    case NWTooltipMaxWidthPropKey:
        return NNumber::numberWithFloat(m_maxWidth);
    case NWTooltipDefaultArrowOrientationPropKey:
        return NNumber::numberWithInt(m_defaultArrowOrientation);
    case NWTooltipArrowOrientationPropKey:
        return NNumber::numberWithInt(m_arrowOrientation);
    case NWTooltipAnchorPropKey:
        return m_anchor;
    case NWTooltipPinSizePropKey:
        return sizeValue(m_pinSize);
    case NWTooltipImagePropKey:
        return m_image;
    case NWTooltipImageAlignmentPropKey:
        return NNumber::numberWithInt(m_imageAlignment);
    default:
        return NGLLayer::getValueForProp(key);
    }
}

// Many callers pass a temporary smart pointer that dies once this call's expression ends, so
// whichever branch runs must have taken its own reference by then if the value is to be kept.
void NWTooltip::post(NObject* value, int key)
{
    if (isAttached())
        renderManager()->addToTransaction(this, value, key);
    else
        setValueForProp(value, key);
}

// The attached branch goes through the manager because the render side may be changing the fields
// at that time; a detached tooltip has no manager to ask.
NSmartPtr<NObject> NWTooltip::read(int key) const
{
    if (isAttached())
        return renderManager()->getAtomicValueFromObject<NObject>(this, key);
    return getValueForProp(key);
}

// For properties that are boxed on every read, where null means the key was not answered.
// Properties that may rightly be null, such as the background or the text, use read instead.
NSmartPtr<NObject> NWTooltip::readRequired(int key) const
{
    NSmartPtr<NObject> value = read(key);
    NAssert(value != nullptr, NGL_NO_PROP_MESSAGE);
    return value;
}

// The boxed value is held by a temporary until the number has been taken out of it.
float NWTooltip::readFloat(int key) const { return floatOf(readRequired(key)); }
int32_t NWTooltip::readInt(int key) const { return intOf(readRequired(key), 0); }
NGLMargin NWTooltip::readMargin(int key) const { return marginOf(readRequired(key)); }

// ------------------------------------------------------------- any thread

MWChartSettingsDelegate* NWTooltip::delegateChartSettings() const
{
    return NQueryClass<MWChartSettingsDelegate>(read(NWTooltipChartSettingsDelegatePropKey).get());
}

void NWTooltip::setChartSettingsDelegate(MWChartSettingsDelegate* delegate)
{
    // The object behind the interface travels as a counted reference.
    NObject* object = delegate ? delegate->nobject() : nullptr;
    if (isAttached()) {
        renderManager()->addToTransaction(this, object, NWTooltipChartSettingsDelegatePropKey);
        return;
    }
    // Detached, the pointer is stored at once and the delegate's render manager, if it has one,
    // supplies the defaults, since the tooltip has no manager of its own yet. The attached path
    // above returns before this.
    m_chartSettingsDelegate = delegate;
    if (delegate) {
        NSmartPtr<NGLRenderManager> manager = delegate->chartSettingsRenderManager();
        if (manager)
            setDefaultsFromRenderManager(manager.get());
    }
}

NSmartPtr<NWBrush> NWTooltip::background() const
{
    return NQueryClass<NWBrush>(read(NWTooltipBackgroundPropKey).get());
}
void NWTooltip::setBackground(NWBrush* background) { post(background, NWTooltipBackgroundPropKey); }
NSmartPtr<NColor> NWTooltip::borderColor() const
{
    return NQueryClass<NColor>(read(NWTooltipBorderColorPropKey).get());
}
void NWTooltip::setBorderColor(NColor* color) { post(color, NWTooltipBorderColorPropKey); }
float NWTooltip::borderRadius() const { return readFloat(NWTooltipBorderRadiusPropKey); }
void NWTooltip::setBorderRadius(float radius) { post(NNumber::numberWithFloat(radius), NWTooltipBorderRadiusPropKey); }
float NWTooltip::borderThickness() const { return readFloat(NWTooltipBorderThicknessPropKey); }
void NWTooltip::setBorderThickness(float thickness)
{
    post(NNumber::numberWithFloat(thickness), NWTooltipBorderThicknessPropKey);
}
NGLMargin NWTooltip::margin() const { return readMargin(NWTooltipMarginPropKey); }
void NWTooltip::setMargin(const NGLMargin& margin)
{
    // Both branches end in setMarginNonatomic: the transaction gets there through setValueForProp.
    if (isAttached())
        renderManager()->addToTransaction(this, NGLMarginValue::marginValue(margin), NWTooltipMarginPropKey);
    else
        setMarginNonatomic(margin);
}
NGLMargin NWTooltip::padding() const { return readMargin(NWTooltipPaddingPropKey); }
void NWTooltip::setPadding(const NGLMargin& padding)
{
    post(NGLMarginValue::marginValue(padding), NWTooltipPaddingPropKey);
}
NSmartPtr<NFont> NWTooltip::font() const { return NQueryClass<NFont>(read(NWTooltipFontPropKey).get()); }
void NWTooltip::setFont(NFont* font)
{
    // contentSize rebuilds its cached font only when the name or size differs, so a new font that
    // agrees in both would go unnoticed. Dropping the cache forces a rebuild.
    m_measuringFont = nullptr;
    post(font, NWTooltipFontPropKey);
}
NSmartPtr<NColor> NWTooltip::textColor() const { return NQueryClass<NColor>(read(NWTooltipTextColorPropKey).get()); }
void NWTooltip::setTextColor(NColor* color) { post(color, NWTooltipTextColorPropKey); }
NSmartPtr<NString> NWTooltip::text() const { return NQueryClass<NString>(read(NWTooltipTextPropKey).get()); }
void NWTooltip::setText(NString* text) { post(text, NWTooltipTextPropKey); }
_NLineBreakMode NWTooltip::textWrapping() const { return _NLineBreakMode(readInt(NWTooltipTextWrappingPropKey)); }
void NWTooltip::setTextWrapping(_NLineBreakMode mode)
{
    post(NNumber::numberWithInt(mode), NWTooltipTextWrappingPropKey);
}
_NTextAlignment NWTooltip::textAlignment() const { return _NTextAlignment(readInt(NWTooltipTextAlignmentPropKey)); }
void NWTooltip::setTextAlignment(_NTextAlignment alignment)
{
    post(NNumber::numberWithInt(alignment), NWTooltipTextAlignmentPropKey);
}
float NWTooltip::maxWidth() const { return readFloat(NWTooltipMaxWidthPropKey); }
void NWTooltip::setMaxWidth(float width) { post(NNumber::numberWithFloat(width), NWTooltipMaxWidthPropKey); }
NWTooltipArrowOrientation NWTooltip::defaultArrowOrientation() const
{
    return NWTooltipArrowOrientation(readInt(NWTooltipDefaultArrowOrientationPropKey));
}
void NWTooltip::setDefaultArrowOrientation(NWTooltipArrowOrientation orientation)
{
    post(NNumber::numberWithInt(orientation), NWTooltipDefaultArrowOrientationPropKey);
}
NWTooltipArrowOrientation NWTooltip::arrowOrientation() const
{
    return NWTooltipArrowOrientation(readInt(NWTooltipArrowOrientationPropKey));
}
void NWTooltip::setArrowOrientation(NWTooltipArrowOrientation orientation)
{
    post(NNumber::numberWithInt(orientation), NWTooltipArrowOrientationPropKey);
}
NSmartPtr<NObject> NWTooltip::anchor() const { return read(NWTooltipAnchorPropKey); }
// The transaction holds the anchor until the render side has taken it.
void NWTooltip::setAnchor(NObject* anchor) { post(anchor, NWTooltipAnchorPropKey); }
NSmartPtr<NBitmap> NWTooltip::image() const { return NQueryClass<NBitmap>(read(NWTooltipImagePropKey).get()); }
void NWTooltip::setImage(NBitmap* image) { post(image, NWTooltipImagePropKey); }
NWTooltipImageAlignment NWTooltip::imageAlignment() const
{
    return NWTooltipImageAlignment(readInt(NWTooltipImageAlignmentPropKey));
}
void NWTooltip::setImageAlignment(NWTooltipImageAlignment alignment)
{
    post(NNumber::numberWithInt(alignment), NWTooltipImageAlignmentPropKey);
}

// The base layer's accessors serve the attached state; detached, the nonatomic ones are used, as
// with post and read. Opacity and the two scales below follow the same split.
bool NWTooltip::visible() const { return isAttached() ? NGLLayer::visible() : visibleNonatomic(); }

void NWTooltip::setVisible(bool visible)
{
    if (isAttached())
        NGLLayer::setVisible(visible);
    else
        setVisibleNonatomic(visible);
}

float NWTooltip::opacity() const { return isAttached() ? alpha() : alphaNonatomic(); }

void NWTooltip::setOpacity(float opacity)
{
    if (isAttached())
        setAlpha(opacity);
    else
        setAlphaNonatomic(opacity);
}

float NWTooltip::currentContentScale() const { return isAttached() ? contentScale() : contentScaleNonatomic(); }
float NWTooltip::currentFontScale() const { return isAttached() ? fontScale() : fontScaleNonatomic(); }

// The space in pixels kept on each side for the border and the rounded corners. With thickness 2,
// radius 8 and scale 2 it is 8 * 2 / 2 = 8.
float NWTooltip::autoPadding() const { return std::max(borderThickness(), borderRadius()) * currentContentScale() / 2; }

NSize NWTooltip::pinSize() const
{
    // A pin is part of the outline, so without a background or a border of some thickness there is
    // nothing to show it and it must take no space.
    bool outlined = background() || (borderColor() && borderThickness() > 0);
    // The default orientation decides whether there is a pin at all, not the current one, which
    // correctArrowOrientationNonatomic may change.
    if (!outlined || defaultArrowOrientation() == NWTooltipArrowOrientationNone)
        return NSize{0, 0};
    NSmartPtr<NGLNSizeValue> size = NQueryClass<NGLNSizeValue>(read(NWTooltipPinSizePropKey).get());
    return size ? size->value() : NSize{0, 0};
}

NSize NWTooltip::contentSize() { return contentSize(text()); }

// Measures any given string with the tooltip's present look, without setting it as the text. It
// works from the getters, so it suits callers outside the render side.
NSize NWTooltip::contentSize(NString* text)
{
    float s = currentContentScale();
    NSmartPtr<NFont> font = this->font();
    // The scaled font is kept between calls and renewed only when its size or name no longer fits,
    // so measuring many strings in a row does not create a font each time.
    if (!font)
        m_measuringFont = nullptr;
    else if (!m_measuringFont || m_measuringFont->size() != font->size() * s * currentFontScale()
             || !m_measuringFont->name()->isEqual(font->name()))
        m_measuringFont = fontScaled(font, s, currentFontScale());
    // The braces fill the fields by position, so their order has to match MeasureInput here and in
    // contentSizeNonatomic.
    MeasureInput input{text,           m_measuringFont,   image(), imageAlignment(), textWrapping(),     maxWidth(),
                       borderRadius(), borderThickness(), s,       padding(),        arrowOrientation(), pinSize()};
    // The null keeps m_textSize out of this: that field belongs to the render side and describes
    // the text being drawn, not the one measured here.
    return measure(input, nullptr);
}

// ------------------------------------------------------------ render side

void NWTooltip::setMarginNonatomic(const NGLMargin& margin) { m_margin = margin; }

void NWTooltip::setTextNonatomic(NString* text) { m_text = text; }

NSmartPtr<NFont> NWTooltip::fontScaled(NFont* font, float contentScale, float fontScale) const
{
    // An attached tooltip takes its scaled fonts from the manager, which also handles a null font
    // there.
    if (NGLRenderManager* manager = renderManager())
        return manager->scaledFontForFont(font, contentScale, fontScale);
    // Detached: the same rule as the render manager's.
    if (!font)
        return nullptr;
    float factor = contentScale * fontScale;
    // With a factor of 1 the font itself is returned instead of a copy. A 16 point font at content
    // scale 2 and font scale 1.5 becomes 48.
    return factor == 1.0f ? NSmartPtr<NFont>(font) : NFont::fontWithFont(font, font->size() * factor);
}

void NWTooltip::renewScaledFont() { m_scaledFont = fontScaled(m_font, m_contentScale, m_fontScale); }

void NWTooltip::setContentScaleNonatomic(float scale)
{
    // The new scale is passed in by hand because m_contentScale still holds the old one until the
    // base class stores it; renewScaledFont would use the stale value here.
    m_scaledFont = fontScaled(m_font, scale, m_fontScale);
    NGLLayer::setContentScaleNonatomic(scale);
}

void NWTooltip::setFontScaleNonatomic(float scale)
{
    // As with the content scale, the base class has not stored the new font scale yet.
    m_scaledFont = fontScaled(m_font, m_contentScale, scale);
    NGLLayer::setFontScaleNonatomic(scale);
}

// The render side's twin of autoPadding, reading the fields directly; the two formulas must stay
// the same.
float NWTooltip::autoPaddingNonatomic() const
{
    return std::max(m_borderThickness, m_borderRadius) * m_contentScale / 2;
}

// Takes the padding, scaled to pixels, and the automatic padding off each side. For a 200 by 100
// rectangle with padding 10 all round, scale 2, thickness 2 and radius 8, e is 8: the origin moves
// to 28, 28 and the size becomes 144 by 44. Sizes can turn negative when the rectangle is smaller
// than its padding.
NRect NWTooltip::paddedRectNonatomic(const NRect& rect, float scale) const
{
    double e = autoPaddingNonatomic();
    return NRect{NPoint{std::round(rect.origin.x + m_padding.left * scale + e),
                        std::round(rect.origin.y + m_padding.top * scale + e)},
                 NSize{std::round(rect.size.width - (m_padding.left + m_padding.right) * scale - 2 * e),
                       std::round(rect.size.height - (m_padding.top + m_padding.bottom) * scale - 2 * e)}};
}

// Has to apply the same rules as pinSize, or the size told to callers would differ from the bubble
// that is drawn.
NSize NWTooltip::pinSizeNonatomic() const
{
    bool outlined = m_background || (m_borderColor && m_borderThickness > 0);
    if (!outlined || m_defaultArrowOrientation == NWTooltipArrowOrientationNone)
        return NSize{0, 0};
    return m_pinSize;
}

// Works in pixels and returns units. Say scale is 2, the text 100 by 20 pixels in a 32 pixel font,
// padding 5 all round, thickness 1 and radius 4. The text counts as 116 wide, the border space a
// is 8, so w is 20 + 8 + 116 = 144 and h is 20 + 8 + 20 = 48, giving 72 by 24 units. A pin 10 wide
// and 6 high at the bottom makes it 72 by 30.
NSize NWTooltip::measure(const MeasureInput& in, NSize* textSize)
{
    bool withText = in.text && in.font;
    // A range test that relies on the four alignments being consecutive, from left to bottom. An
    // image with an alignment outside it adds nothing to the size, and drawing skips it by the
    // same test.
    bool withImage = in.image && in.imageAlignment >= NWTooltipImageAlignmentLeft
        && in.imageAlignment <= NWTooltipImageAlignmentBottom;
    // With neither text nor image there is no bubble, not even its padding. textSize is left as it
    // was, which does no harm because drawing needs a text and a font before it reads it.
    if (!withText && !in.image)
        return NSize{0, 0};
    double s = in.scale;
    double width = 0, height = 0;
    if (withText) {
        // maxWidth is in units and 0 means no limit: 150 at scale 2 allows 300 pixels, 0 allows
        // 1024.
        double bound = in.maxWidth == 0 ? kUnboundedPixels : double(in.maxWidth) * s;
        NSize size = NWHelper::sizeOfText(renderManager(), m_measuringBitmap, in.text, in.font, in.wrapping,
                                          NSize{bound, kUnboundedPixels});
        // Half the font size is added as slack, 16 pixels for a 32 pixel font, so the text gets a
        // wider area than its measured width.
        width = size.width + in.font->size() / 2;
        height = size.height;
    }
    // Stored before the image is added, because drawing takes the image's share away first and
    // then centres the text alone in what is left.
    if (textSize)
        *textSize = NSize{width, height};
    if (withImage) {
        NIntSize image = in.image->size();
        // Left and right come before top and bottom in the enumeration. Beside the text, widths
        // add up and the larger height counts; above or below it, the other way round. The image's
        // size is used in pixels, without the scale.
        if (in.imageAlignment <= NWTooltipImageAlignmentRight) {
            width += double(image.width);
            height = std::max(height, double(image.height));
        } else {
            width = std::max(width, double(image.width));
            height += double(image.height);
        }
    }
    double r = in.radius;
    // The border space of two opposite sides together, twice what autoPadding gives for one, so
    // that paddedRectNonatomic leaves room for the content measured here.
    double a = std::max(in.thickness, in.radius) * s;
    // The body may not be smaller than two corner radii, or the arcs on one side would overlap.
    double corners = 2 * r * s;
    double w = std::max(corners, (in.padding.left + in.padding.right) * s + a + width);
    double h = std::max(corners, (in.padding.top + in.padding.bottom) * s + a + height);
    // Rounding to whole pixels first keeps a tiny fraction left by the arithmetic from pushing the
    // result up a whole unit. 145 pixels at scale 2 give 72.5 and so 73 units.
    w = std::ceil(std::round(w) / s);
    h = std::ceil(std::round(h) / s);
    // The pin's width runs along its side and its height sticks out. The height is therefore added
    // across the side, and the side itself is made long enough for the pin between two corners.
    switch (in.side) {
    case NWTooltipArrowOrientationLeft:
    case NWTooltipArrowOrientationRight:
        return NSize{w + in.pin.height, std::max(h, in.pin.width + 2 * r)};
    case NWTooltipArrowOrientationBottom:
    case NWTooltipArrowOrientationTop:
        return NSize{std::max(w, in.pin.width + 2 * r), h + in.pin.height};
    default:
        return NSize{w, h};
    }
}

NSize NWTooltip::contentSizeNonatomic()
{
    // The constructor and a detached start may leave the scaled font unset, and without it the
    // text would be measured as absent.
    if (m_font && !m_scaledFont)
        renewScaledFont();
    MeasureInput input{
        m_text,         m_scaledFont,      m_image,        m_imageAlignment, m_textWrapping,     m_maxWidth,
        m_borderRadius, m_borderThickness, m_contentScale, m_padding,        m_arrowOrientation, pinSizeNonatomic()};
    // This is where m_textSize is filled for drawTextAndImageInRectNonatomic, which centres the
    // text by it.
    return measure(input, &m_textSize);
}

// Adds the outline to the canvas's current path without filling or stroking it. The pin lies
// inside the given rectangle: the body gives way by pinHeight on that side. All measures are in
// pixels.
void NWTooltip::addBubble(NRect rect, float radius, float position, float pinWidth, float pinHeight,
                          NWTooltipArrowOrientation side, NBitmapCanvas* canvas)
{
    if (side == NWTooltipArrowOrientationNone) {
        canvas->pathAddRoundedRect(rect, radius);
        return;
    }
    // Shrinks the rectangle to the body. Left and top also move the origin, since the pin takes up
    // the space at the start of the axis.
    switch (side) {
    case NWTooltipArrowOrientationLeft:
        rect.origin.x += pinHeight;
        rect.size.width -= pinHeight;
        break;
    case NWTooltipArrowOrientationRight:
        rect.size.width -= pinHeight;
        break;
    case NWTooltipArrowOrientationBottom:
        rect.size.height -= pinHeight;
        break;
    case NWTooltipArrowOrientationTop:
        rect.origin.y += pinHeight;
        rect.size.height -= pinHeight;
        break;
    default:
        break;
    }
    float x0 = float(rect.origin.x), y0 = float(rect.origin.y);
    float x1 = x0 + float(rect.size.width), y1 = y0 + float(rect.size.height);
    bool vertical = side == NWTooltipArrowOrientationLeft || side == NWTooltipArrowOrientationRight;
    // position runs from 0 to 1 along the straight part between the corners. For a body 200 wide
    // at x 0 with radius 10, position 0.5 puts the pin's centre at 0.5 * 180 + 10 = 100.
    float c = vertical ? position * (float(rect.size.height) - 2 * radius) + y0 + radius
                       : position * (float(rect.size.width) - 2 * radius) + x0 + radius;
    float half = pinWidth / 2;

    // The path starts below the top left corner and goes down the left side, along the bottom, up
    // the right side and back along the top. Each pin's points follow that direction, which is why
    // the right and top pins start at c + half.
    canvas->pathMoveToPoint(x0, y0 + radius);
    if (side == NWTooltipArrowOrientationLeft) {
        canvas->pathAddLineToPoint(x0, c - half);
        canvas->pathAddLineToPoint(x0 - pinHeight, c);
        canvas->pathAddLineToPoint(x0, c + half);
    }
    canvas->pathAddLineToPoint(x0, y1 - radius);
    // y grows downwards but the angles are counted as if it grew upwards: this arc runs from the
    // left, pi, to the bottom, 3 * pi / 2. Other angles would break the outline's continuity.
    canvas->pathAddArc(x0 + radius, y1 - radius, radius, kPi, 3 * kPi / 2, false);
    if (side == NWTooltipArrowOrientationBottom) {
        canvas->pathAddLineToPoint(c - half, y1);
        canvas->pathAddLineToPoint(c, y1 + pinHeight);
        canvas->pathAddLineToPoint(c + half, y1);
    }
    canvas->pathAddLineToPoint(x1 - radius, y1);
    canvas->pathAddArc(x1 - radius, y1 - radius, radius, 3 * kPi / 2, 2 * kPi, false);
    if (side == NWTooltipArrowOrientationRight) {
        canvas->pathAddLineToPoint(x1, c + half);
        canvas->pathAddLineToPoint(x1 + pinHeight, c);
        canvas->pathAddLineToPoint(x1, c - half);
    }
    canvas->pathAddLineToPoint(x1, y0 + radius);
    canvas->pathAddArc(x1 - radius, y0 + radius, radius, 0, kPi / 2, false);
    if (side == NWTooltipArrowOrientationTop) {
        canvas->pathAddLineToPoint(c + half, y0);
        canvas->pathAddLineToPoint(c, y0 - pinHeight);
        canvas->pathAddLineToPoint(c - half, y0);
    }
    canvas->pathAddLineToPoint(x0 + radius, y0);
    // The last arc ends where the path began, so the outline meets itself without a closing line.
    canvas->pathAddArc(x0 + radius, y0 + radius, radius, kPi / 2, kPi, false);
}

void NWTooltip::drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas)
{
    // The bitmap is reused from one redraw to the next, so the old bubble has to go first, also
    // where the corners and the pin leave pixels uncovered.
    canvas->clearWithColor(NColor::clearColor());
    float t = m_borderThickness;
    float r = m_borderRadius;
    float s = m_contentScale;
    // A stroke is centred on its path, so the outline is moved inwards to keep it within the
    // bitmap. Half the thickness is enough for that: 2 gives 1 pixel. An odd thickness with
    // rounded corners moves in by the whole of it, so 3 gives 3, and with square corners 1.5.
    double f = (std::fmod(std::trunc(t), 2.0f) == 0) ? 0.5 : (r > 0 ? 1.0 : 0.5);
    NRect outline{NPoint{rect.origin.x + t * f, rect.origin.y + t * f},
                  NSize{rect.size.width - 2 * t * f, rect.size.height - 2 * t * f}};
    canvas->resetPath();
    // The pin size is in units and is scaled to pixels here, as is the radius in the call below.
    NSize pin = pinSizeNonatomic();
    float pinWidth = float(pin.width) * s;
    float pinHeight = float(pin.height) * s;
    // The pin is placed at the middle of its side.
    addBubble(outline, r * s, 0.5f, pinWidth, pinHeight, m_arrowOrientation, canvas);
    // The fill comes before the stroke, whose inner half lies over the filled area and would
    // otherwise be painted over.
    if (m_background)
        m_background->fillCanvas(canvas);
    if (t > 0) {
        canvas->setStrokeColor(m_borderColor);
        canvas->setLineWidth(t);
        canvas->strokePath();
    }
    // The content area starts from the whole rectangle, not from the inset outline: only the pin
    // is taken off here, and paddedRectNonatomic then keeps clear of the border.
    NRect content = rect;
    switch (m_arrowOrientation) {
    case NWTooltipArrowOrientationLeft:
        content.origin.x += pinHeight;
        content.size.width -= pinHeight;
        break;
    case NWTooltipArrowOrientationRight:
        content.size.width -= pinHeight;
        break;
    case NWTooltipArrowOrientationBottom:
        content.size.height -= pinHeight;
        break;
    case NWTooltipArrowOrientationTop:
        content.origin.y += pinHeight;
        content.size.height -= pinHeight;
        break;
    default:
        break;
    }
    drawTextAndImageInRectNonatomic(content, canvas);
}

void NWTooltip::drawTextAndImageInRectNonatomic(const NRect& rect, NBitmapCanvas* canvas)
{
    // p begins as the padded area. The image cuts its share from it and the text gets the rest.
    NRect p = paddedRectNonatomic(rect, m_contentScale);
    if (m_image && m_imageAlignment >= NWTooltipImageAlignmentLeft
        && m_imageAlignment <= NWTooltipImageAlignmentBottom) {
        NIntSize size = m_image->size();
        double iw = double(size.width), ih = double(size.height);
        NPoint at{0, 0};
        // An image beside the text sits at the top of the area, one above or below it is centred
        // across. With p 144 wide, a 44 pixel wide image at the top starts 50 pixels in.
        switch (m_imageAlignment) {
        case NWTooltipImageAlignmentLeft:
            at = NPoint{p.origin.x, p.origin.y};
            p.origin.x += iw;
            p.size.width -= iw;
            break;
        case NWTooltipImageAlignmentRight:
            at = NPoint{p.origin.x + p.size.width - iw, p.origin.y};
            p.size.width -= iw;
            break;
        case NWTooltipImageAlignmentTop:
            at = NPoint{p.origin.x + (p.size.width - iw) / 2, p.origin.y};
            p.origin.y += ih;
            p.size.height -= ih;
            break;
        default:
            at = NPoint{p.origin.x + (p.size.width - iw) / 2, p.origin.y + p.size.height - ih};
            p.size.height -= ih;
            break;
        }
        // The image's pixels are held by the lock just while they are copied.
        m_image->lock();
        canvas->drawBitmap(m_image, NIntPoint{NTruncateToInt64(at.x), NTruncateToInt64(at.y)});
        m_image->unlock();
    }
    if (m_text && m_scaledFont) {
        canvas->setTextColor(m_textColor);
        // Centres the text vertically when there is room: 44 pixels of height and a 20 pixel text
        // give an offset of 12. A text that is too high starts at the top, so that its first lines
        // stay visible.
        double y = p.size.height > m_textSize.height ? p.origin.y + std::trunc((p.size.height - m_textSize.height) / 2)
                                                     : p.origin.y;
        // Whole pixels only, with one extra pixel of width beyond the area left for the text.
        NRect target{NPoint{std::trunc(p.origin.x), std::trunc(y)},
                     NSize{std::trunc(p.size.width + 1), std::trunc(p.size.height)}};
        canvas->drawStringInRect(m_text, m_scaledFont, m_textAlignment, m_textWrapping, target);
    }
}

void NWTooltip::redrawNonatomic()
{
    NRect frame = frameNonatomic();
    // An empty frame has nothing to draw into. The needs-display flag stays set on this path.
    if (frame.size.width == 0 || frame.size.height == 0)
        return;
    // Without a render manager there is no state manager: the bitmap is still made and drawn, but
    // no new texture is created for it.
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!bitmapNonatomic())
        storeBitmapNonatomic(
            NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr));
    NSmartPtr<NBitmap> bitmap(bitmapNonatomic());
    // The frame is in units and the bitmap in pixels, with fractions cut off: a width of 25 at
    // scale 1.5 gives 37.
    NIntSize wanted{NTruncateToInt64(frame.size.width * double(m_contentScale)),
                    NTruncateToInt64(frame.size.height * double(m_contentScale))};
    NIntSize current = bitmap->size();
    // The bitmap is resized only when its pixel size changes, so a new text of the same size
    // reuses it.
    if (current.width != wanted.width || current.height != wanted.height)
        bitmap->setSize(wanted);
    // The lock spans both the drawing and the handover to the texture.
    bitmap->lock();
    {
        // The block releases this reference to the canvas before the texture is given the bitmap.
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        drawRectNonatomic(NRect{{0, 0}, {double(wanted.width), double(wanted.height)}}, canvas);
    }
    if (!textureNonatomic() && stateManager)
        setTextureNonatomic(NGLTexture::textureWithFilteringMode(stateManager, textureFilteringModeNonatomic()));
    if (NGLTexture* texture = textureNonatomic())
        texture->setBitmap(bitmap);
    bitmap->unlock();
    // Cleared last, once the bitmap holds the new picture.
    setNeedsDisplayNonatomic(false);
}

// Tests whether b, widened by the chart's margins and a small gap, passes the edges of p, and
// picks another orientation if the default one does not fit. The result says whether
// m_arrowOrientation changed. A change can move the pin's height from one dimension to the other,
// so a size measured earlier may no longer hold.
bool NWTooltip::correctArrowOrientationNonatomic(const NRect& b, const NRect& p)
{
    NGLMargin m = m_chartSettingsDelegate ? m_chartSettingsDelegate->chartSettingsMargin() : NGLMargin{0, 0, 0, 0};
    // With b at x 180 and 30 wide, no margins, and p from 0 to 200, 180 + 30 + 5 = 215 exceeds
    // 200, so this is true. The margins count only in the two high tests.
    bool highX = b.origin.x + b.size.width + m.left + m.right + kEdgeGap > p.origin.x + p.size.width;
    // The gap applies here too: b at x 3 with p starting at 0 counts as too close, since 0 is
    // greater than 3 - 5 = -2.
    bool lowX = p.origin.x > b.origin.x - kEdgeGap;
    bool lowY = p.origin.y > b.origin.y - kEdgeGap;
    bool highY = b.origin.y + b.size.height + m.top + m.bottom + kEdgeGap > p.origin.y + p.size.height;
    using O = NWTooltipArrowOrientation;
    O result = m_arrowOrientation;
    // Each choice starts from the default orientation, not from the current one, so the tooltip
    // returns to its usual side once there is room. The first test that holds wins, so the order
    // within a chain is a priority: the right case looks at lowY first, the others at highX.
    switch (m_defaultArrowOrientation) {
    case NWTooltipArrowOrientationNone:
        result = NWTooltipArrowOrientationNone;
        break;
    case NWTooltipArrowOrientationLeft:
        result = highX ? O(2) : lowY ? O(3) : highY ? O(4) : O(1);
        break;
    case NWTooltipArrowOrientationRight:
        result = lowY ? O(3) : lowX ? O(1) : highY ? O(4) : O(2);
        break;
    case NWTooltipArrowOrientationBottom:
        result = highX ? O(2) : lowX ? O(1) : highY ? O(4) : O(3);
        break;
    case NWTooltipArrowOrientationTop:
        result = highX ? O(2) : lowX ? O(1) : lowY ? O(3) : O(4);
        break;
    default:
        break;
    }
    bool changed = result != m_arrowOrientation;
    m_arrowOrientation = result;
    return changed;
}

// ---------------------------------------------------------- settings

void NWTooltip::serializeToDict(NMutableDictionary* dict)
{
    // Values that may be null are left out when they are, and deserializeFromDict takes a missing
    // key as null.
    dict->setObjectForKey(NNumber::numberWithBool(visible()).get(), NSTR("visible"));
    if (NSmartPtr<NWBrush> brush = background()) {
        NSmartPtr<NMutableDictionary> nested = NMutableDictionary::mutableDictionary();
        // The brush writes itself into a dictionary of its own, so its keys cannot clash with the
        // tooltip's.
        brush->serializeToDict(nested.get());
        dict->setObjectForKey(nested.get(), NSTR("background"));
    }
    if (NSmartPtr<NColor> color = borderColor())
        dict->setObjectForKey(NWBrush::numberWithColor(color.get()).get(), NSTR("borderColor"));
    dict->setObjectForKey(NNumber::numberWithFloat(borderRadius()).get(), NSTR("borderRadius"));
    dict->setObjectForKey(NNumber::numberWithFloat(borderThickness()).get(), NSTR("borderThickness"));
    writeMargin(dict, "margin", margin());
    writeMargin(dict, "padding", padding());
    dict->setObjectForKey(NNumber::numberWithFloat(opacity()).get(), NSTR("opacity"));
    // The name and the size are separate keys, and reading needs both of them to make a font.
    if (NSmartPtr<NFont> font = this->font()) {
        if (NSmartPtr<NString> name = font->name())
            dict->setObjectForKey(name.get(), NSTR("font.name"));
        dict->setObjectForKey(NNumber::numberWithFloat(font->size()).get(), NSTR("font.size"));
    }
    if (NSmartPtr<NColor> color = textColor())
        dict->setObjectForKey(NWBrush::numberWithColor(color.get()).get(), NSTR("textColor"));
    if (NSmartPtr<NString> text = this->text())
        dict->setObjectForKey(text.get(), NSTR("text"));
    dict->setObjectForKey(NNumber::numberWithInt(textWrapping()).get(), NSTR("textWrapping"));
    dict->setObjectForKey(NNumber::numberWithFloat(maxWidth()).get(), NSTR("maxWidth"));
}

void NWTooltip::deserializeFromDict(NDictionary* dict)
{
    // Reading replaces the look and does not merge with it: a missing key resets its property,
    // here to hidden. Settings without a key, such as the image, the pin size or the arrow
    // orientation, keep their present values.
    NSmartPtr<NNumber> visible = dict->objectForKey<NNumber>(NSTR("visible"));
    setVisible(visible && visible->boolValue());

    NSmartPtr<NWBrush> brush;
    if (NSmartPtr<NDictionary> nested = dict->objectForKey<NDictionary>(NSTR("background"))) {
        // The type names the brush class to create, which then reads its own settings. If no brush
        // comes back, the background is cleared.
        brush = NWBrush::brushOfType(nested->objectForKey<NString>(NSTR("type")).get());
        if (brush)
            brush->deserializeFromDict(nested.get());
    }
    setBackground(brush.get());

    NSmartPtr<NNumber> border = dict->objectForKey<NNumber>(NSTR("borderColor"));
    setBorderColor(border ? NWBrush::colorWithNumber(border.get()).get() : nullptr);
    NSmartPtr<NNumber> radius = dict->objectForKey<NNumber>(NSTR("borderRadius"));
    setBorderRadius(radius ? radius->floatValue() : 0);
    NSmartPtr<NNumber> thickness = dict->objectForKey<NNumber>(NSTR("borderThickness"));
    setBorderThickness(thickness ? thickness->floatValue() : 0);

    // A margin with a key missing reads as zero.
    NGLMargin margin{0, 0, 0, 0};
    readFourFloats(dict, "margin", margin);
    setMargin(margin);
    NGLMargin padding{0, 0, 0, 0};
    readFourFloats(dict, "padding", padding);
    setPadding(padding);

    NSmartPtr<NNumber> opacity = dict->objectForKey<NNumber>(NSTR("opacity"));
    // A missing opacity means fully opaque, unlike the other numbers here, which fall back to 0.
    setOpacity(opacity ? opacity->floatValue() : 1.0f);

    NSmartPtr<NString> fontName = dict->objectForKey<NString>(NSTR("font.name"));
    NSmartPtr<NNumber> fontSize = dict->objectForKey<NNumber>(NSTR("font.size"));
    // Without both keys the font becomes null, and then text is neither measured nor drawn.
    setFont(fontName && fontSize ? NFont::fontWithName(fontName.get(), fontSize->floatValue()).get() : nullptr);

    NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("textColor"));
    setTextColor(color ? NWBrush::colorWithNumber(color.get()).get() : nullptr);
    setText(dict->objectForKey<NString>(NSTR("text")).get());
    NSmartPtr<NNumber> wrapping = dict->objectForKey<NNumber>(NSTR("textWrapping"));
    setTextWrapping(_NLineBreakMode(wrapping ? wrapping->intValue() : 0));
    NSmartPtr<NNumber> maxWidth = dict->objectForKey<NNumber>(NSTR("maxWidth"));
    // A missing key gives 0, which measure takes as no limit of its own.
    setMaxWidth(maxWidth ? maxWidth->floatValue() : 0);
}
