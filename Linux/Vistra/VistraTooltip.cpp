/*
 * Forwards label and tooltip properties to one core GrafonTooltip, reached from the wrapper
 * through LabelAccess::tooltip3D. Numbers, flags and the image are read from and written to that
 * bubble, with no copy held here. Background, colours, font and text take two steps: an assign
 * call records the public value on the label side, then the converted value goes to the bubble.
 * The accessors do not test for a missing bubble, so one must be attached before they run.
 */
#include "VistraTooltip.h"

#include "NDebug.h"
#include "VistraSettingCheck.h"
#include "internal/VistraAxisConversions.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraLabelAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

using Convert = VistraTypesConverter;

std::shared_ptr<VistraTooltip> VistraTooltip::create() { return std::make_shared<VistraTooltip>(); }

VistraTooltip::VistraTooltip() : VistraLabel(NoCoreObject{})
{
    // The temporary holder from NNew lives only to the end of this statement, so the call must
    // take its own hold on the bubble for it to survive.
    createInternalsForObject3D(NNew<GrafonTooltip>().get());
}

// Attaches nothing, so a subclass that comes in this way must supply a core tooltip before it uses
// an accessor.
VistraTooltip::VistraTooltip(NoCoreObject) : VistraLabel(NoCoreObject{}) {}

VistraTooltip::~VistraTooltip() = default;

bool VistraTooltip::visible() const { return LabelAccess::tooltip3D(this)->visible(); }

void VistraTooltip::setVisible(bool visible) { LabelAccess::tooltip3D(this)->setVisible(visible); }

void VistraTooltip::setVisible(bool visible, float duration)
{
    LabelAccess::tooltip3D(this)->setVisibleAnimated(visible, duration);
}

void VistraTooltip::setBackground(std::shared_ptr<VistraBrush> background)
{
    assignBackground(std::move(background));
    // The parameter may be empty after the move, so the brush is read back from the label.
    // `this->` is needed because the parameter hides the method of the same name.
    LabelAccess::tooltip3D(this)->setBackground(BrushAccess::brush3D(this->background().get()));
}

void VistraTooltip::setBorderColor(const std::optional<Color>& color)
{
    assignBorderColor(color);
    LabelAccess::tooltip3D(this)->setBorderColor(Convert::convertColor(color));
}

float VistraTooltip::borderRadius() const { return LabelAccess::tooltip3D(this)->borderRadius(); }

// A refused radius leaves the bubble's value as it was. The caller gets no result, but can compare
// borderRadius() afterwards.
void VistraTooltip::setBorderRadius(float radius)
{
    if (internal::acceptedSetting(radius))
        LabelAccess::tooltip3D(this)->setBorderRadius(radius);
}

float VistraTooltip::borderThickness() const { return LabelAccess::tooltip3D(this)->borderThickness(); }

void VistraTooltip::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        LabelAccess::tooltip3D(this)->setBorderThickness(thickness);
}

VistraMargin VistraTooltip::margin() const { return marginFromCore(LabelAccess::tooltip3D(this)->margin()); }

void VistraTooltip::setMargin(const VistraMargin& margin)
{
    // The present margin is read from the bubble first, so acceptedParts has both the new and the
    // old values to build from.
    LabelAccess::tooltip3D(this)->setMargin(marginToCore(internal::acceptedParts(margin, this->margin())));
}

VistraMargin VistraTooltip::padding() const { return marginFromCore(LabelAccess::tooltip3D(this)->padding()); }

void VistraTooltip::setPadding(const VistraMargin& padding)
{
    LabelAccess::tooltip3D(this)->setPadding(marginToCore(internal::acceptedParts(padding, this->padding())));
}

float VistraTooltip::opacity() const { return LabelAccess::tooltip3D(this)->opacity(); }

void VistraTooltip::setOpacity(float opacity)
{
    if (internal::acceptedSetting(opacity))
        LabelAccess::tooltip3D(this)->setOpacity(opacity);
}

void VistraTooltip::setFont(const std::optional<Font>& font)
{
    // Tested before either step, so a refused font leaves the mirror and the bubble in agreement.
    if (!internal::acceptedFont(font))
        return;
    assignFont(font);
    LabelAccess::tooltip3D(this)->setFont(Convert::convertFont(font));
}

void VistraTooltip::setTextColor(const std::optional<Color>& color)
{
    assignTextColor(color);
    LabelAccess::tooltip3D(this)->setTextColor(Convert::convertColor(color));
}

void VistraTooltip::setText(const std::optional<std::string>& text)
{
    assignText(text);
    LabelAccess::tooltip3D(this)->setText(Convert::convertString(text));
}

uint64_t VistraTooltip::textWrapping() const
{
    // Wrapping and text alignment pass through mapping functions both ways, so a public number
    // need not equal the core's. The other alignments are cast number for number.
    return publicLineBreakMode(LabelAccess::tooltip3D(this)->textWrapping());
}

void VistraTooltip::setTextWrapping(uint64_t wrapping)
{
    LabelAccess::tooltip3D(this)->setTextWrapping(coreLineBreakMode(wrapping));
}

int64_t VistraTooltip::textAlignment() const
{
    return publicTextAlignment(LabelAccess::tooltip3D(this)->textAlignment());
}

void VistraTooltip::setTextAlignment(int64_t alignment)
{
    LabelAccess::tooltip3D(this)->setTextAlignment(coreTextAlignment(alignment));
}

float VistraTooltip::maxWidth() const { return LabelAccess::tooltip3D(this)->maxWidth(); }

void VistraTooltip::setMaxWidth(float width)
{
    if (internal::acceptedSetting(width))
        LabelAccess::tooltip3D(this)->setMaxWidth(width);
}

uint64_t VistraTooltip::verticalAlignment() const
{
    // The inner cast to 32 bits stops sign extension: a core value of -1 would come out as
    // 4294967295, not as a number filling all 64 bits.
    return uint64_t(uint32_t(LabelAccess::tooltip3D(this)->verticalAlignment()));
}

void VistraTooltip::setVerticalAlignment(uint64_t alignment)
{
    LabelAccess::tooltip3D(this)->setVerticalAlignment(GrafonTooltipVerticalAlignment(int32_t(alignment)));
}

uint64_t VistraTooltip::defaultArrowOrientation() const
{
    return uint64_t(uint32_t(LabelAccess::tooltip3D(this)->defaultArrowOrientation()));
}

// Compares all 64 bits: 4 passes and 5 is refused, and so is 4294967299, which would turn into 3
// if it were first cut to 32 bits.
bool VistraTooltip::setDefaultArrowOrientation(uint64_t orientation)
{
    // Checked before narrowing: a wide value could wrap into the table.
    if (orientation > NWTooltipArrowOrientationTop) {
        NLogImpl("Vistra: arrow orientation %llu refused, not 0 to 4", (unsigned long long)orientation);
        return false;
    }
    LabelAccess::tooltip3D(this)->setDefaultArrowOrientation(NWTooltipArrowOrientation(orientation));
    return true;
}

bool VistraTooltip::alwaysInPlotArea() const { return LabelAccess::tooltip3D(this)->alwaysInsidePlotArea(); }

void VistraTooltip::setAlwaysInPlotArea(bool inside) { LabelAccess::tooltip3D(this)->setAlwaysInsidePlotArea(inside); }

std::optional<Image> VistraTooltip::image() const
{
    // The smart pointer keeps the bitmap alive until the conversion has finished.
    NSmartPtr<NBitmap> bitmap = LabelAccess::tooltip3D(this)->image();
    return Convert::convertImage(bitmap.get());
}

void VistraTooltip::setImage(const std::optional<Image>& image)
{
    LabelAccess::tooltip3D(this)->setImage(Convert::convertImage(image));
}

uint64_t VistraTooltip::imageAlignment() const
{
    return uint64_t(uint32_t(LabelAccess::tooltip3D(this)->imageAlignment()));
}

void VistraTooltip::setImageAlignment(uint64_t alignment)
{
    LabelAccess::tooltip3D(this)->setImageAlignment(NWTooltipImageAlignment(int32_t(alignment)));
}

} // namespace vistra
