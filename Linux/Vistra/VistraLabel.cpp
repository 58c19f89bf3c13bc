/*
 * Implements the label wrapper and the translation between public and core numbers for wrapping
 * and alignment. The core object is attached first and the mirrors are filled from it; after that
 * a setter for a mirrored property writes the mirror and then the core, while the other accessors
 * go straight to the core. The accessors here use the core label without testing for null, so a
 * subclass that starts without a core object, or wraps a tooltip, must attach a label or override
 * them before they are called.
 */
#include "VistraLabel.h"

#include "VistraSettingCheck.h"
#include "internal/VistraAxisConversions.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"
#include "internal/VistraLabelAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

using Convert = VistraTypesConverter;

// The cases are spelled out because public and core numbers need not agree, so a plain cast would
// not do. The legend uses this mapping too.
_NLineBreakMode coreLineBreakMode(uint64_t publicMode)
{
    switch (publicMode) {
    case 0:
        return NLineBreakModeWordWrap;
    case 1:
        return NLineBreakModeCharacterWrap;
    case 2:
        return NLineBreakModeClip;
    case 3:
        return NLineBreakModeTruncateHead;
    case 4:
        return NLineBreakModeTruncateTail;
    case 5:
        return NLineBreakModeTruncateMiddle;
    default:
        return NLineBreakModeClip;
    }
}

// Takes a plain integer so that numbers outside the core enumeration can be answered as well.
// Modes 6 and 7 fold into 1 and 0, so writing back a mode that was read may store a different core
// number.
uint64_t publicLineBreakMode(int64_t coreMode)
{
    switch (coreMode) {
    case NLineBreakModeClip:
        return 2;
    case NLineBreakModeCharacterWrap:
        return 1;
    case NLineBreakModeWordWrap:
        return 0;
    case NLineBreakModeTruncateHead:
        return 3;
    case NLineBreakModeTruncateTail:
        return 4;
    case NLineBreakModeTruncateMiddle:
        return 5;
    // Numbers of other platforms' break modes: by characters, by words.
    case 6:
        return 1;
    case 7:
        return 0;
    default:
        return 2;
    }
}

// Public and core numbers coincide for 0 to 3, so these are cast directly. The range test comes
// before the cast: -1 or 7 becomes centre instead of an enumerator that does not exist.
_NTextAlignment coreTextAlignment(int64_t publicAlignment)
{
    return publicAlignment >= 0 && publicAlignment <= 3 ? _NTextAlignment(publicAlignment) : NTextAlignmentCenter;
}

int64_t publicTextAlignment(int64_t coreAlignment)
{
    return coreAlignment >= 0 && coreAlignment <= 3 ? coreAlignment : int64_t(NTextAlignmentCenter);
}

std::shared_ptr<VistraLabel> VistraLabel::create() { return std::make_shared<VistraLabel>(); }

// Goes through the empty constructor so that the members exist before the core label is attached.
// The new label is held by a temporary here; the reference taken by the wrapper is what keeps it
// alive afterwards.
VistraLabel::VistraLabel() : VistraLabel(NoCoreObject{}) { createInternalsForObject3D(NNew<NWLabel>().get()); }

VistraLabel::VistraLabel(NoCoreObject) {}

VistraLabel::VistraLabel(const std::shared_ptr<Vistra>& chart, NObject* object3D) : VistraPlaced(chart)
{
    createInternalsForObject3D(object3D);
}

VistraLabel::~VistraLabel() = default;

void VistraLabel::createInternalsForObject3D(NObject* object3D)
{
    // Must come first: the lookups below find the core object through this wrapper.
    assignCore(m_object3D, object3D);
    if (NWLabel* label = LabelAccess::label3D(this)) {
        // Filled with the assign helpers and not the public setters, which would write the values
        // back to the core, and would do so through label3D, which is null in the tooltip branch.
        // An object that is neither a label nor a tooltip leaves the mirrors untouched.
        assignBackground(BrushAccess::createBrushForBrush3D(label->background()));
        assignBorderColor(Convert::convertColor(label->borderColor()));
        m_font = Convert::convertFont(label->font());
        m_textColor = Convert::convertColor(label->textColor());
        m_text = Convert::convertString(label->text());
    } else if (NWTooltip* tooltip = LabelAccess::as<NWTooltip>(this)) {
        assignBackground(BrushAccess::createBrushForBrush3D(tooltip->background().get()));
        assignBorderColor(Convert::convertColor(tooltip->borderColor()));
        m_font = Convert::convertFont(tooltip->font());
        m_textColor = Convert::convertColor(tooltip->textColor());
        m_text = Convert::convertString(tooltip->text());
    }
}

bool VistraLabel::visible() const { return LabelAccess::label3D(this)->visible(); }

void VistraLabel::setVisible(bool visible) { LabelAccess::label3D(this)->setVisible(visible); }

void VistraLabel::setBackground(std::shared_ptr<VistraBrush> background)
{
    assignBackground(std::move(background));
    // Reads the brush back from the mirror because the parameter was moved from on the line above
    // and is now empty.
    LabelAccess::label3D(this)->setBackground(BrushAccess::brush3D(this->background().get()));
}

void VistraLabel::setBorderColor(const std::optional<Color>& color)
{
    assignBorderColor(color);
    LabelAccess::label3D(this)->setBorderColor(Convert::convertColor(color));
}

float VistraLabel::borderRadius() const { return LabelAccess::label3D(this)->borderRadius(); }

void VistraLabel::setBorderRadius(float radius)
{
    // A refused radius leaves the core's present value in place; the thickness, opacity and
    // maximal width setters work the same way.
    if (internal::acceptedSetting(radius))
        LabelAccess::label3D(this)->setBorderRadius(radius);
}

float VistraLabel::borderThickness() const { return LabelAccess::label3D(this)->borderThickness(); }

void VistraLabel::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        LabelAccess::label3D(this)->setBorderThickness(thickness);
}

VistraMargin VistraLabel::margin() const { return marginFromCore(LabelAccess::label3D(this)->margin()); }

void VistraLabel::setMargin(const VistraMargin& margin)
{
    // The present margin is passed along with the new one, so the result is settled from both
    // before it is converted. The explicit this-> is needed since the parameter hides the method's
    // name.
    LabelAccess::label3D(this)->setMargin(marginToCore(internal::acceptedParts(margin, this->margin())));
}

VistraMargin VistraLabel::padding() const { return marginFromCore(LabelAccess::label3D(this)->padding()); }

void VistraLabel::setPadding(const VistraMargin& padding)
{
    LabelAccess::label3D(this)->setPadding(marginToCore(internal::acceptedParts(padding, this->padding())));
}

float VistraLabel::opacity() const { return LabelAccess::label3D(this)->opacity(); }

void VistraLabel::setOpacity(float opacity)
{
    if (internal::acceptedSetting(opacity))
        LabelAccess::label3D(this)->setOpacity(opacity);
}

void VistraLabel::setFont(const std::optional<Font>& font)
{
    // Tested before the mirror is written, so a refused font changes neither side and font() still
    // agrees with the core.
    if (!internal::acceptedFont(font))
        return;
    m_font = font;
    LabelAccess::label3D(this)->setFont(Convert::convertFont(m_font));
}

void VistraLabel::setTextColor(const std::optional<Color>& color)
{
    m_textColor = color;
    LabelAccess::label3D(this)->setTextColor(Convert::convertColor(m_textColor));
}

void VistraLabel::setText(const std::optional<std::string>& text)
{
    m_text = text;
    LabelAccess::label3D(this)->setText(Convert::convertString(m_text));
}

uint64_t VistraLabel::textWrapping() const { return publicLineBreakMode(LabelAccess::label3D(this)->textWrapping()); }

void VistraLabel::setTextWrapping(uint64_t wrapping)
{
    // A mode out of range does not survive the trip: 9 is stored as clip and would be read back as
    // 2.
    LabelAccess::label3D(this)->setTextWrapping(coreLineBreakMode(wrapping));
}

int64_t VistraLabel::textAlignment() const { return publicTextAlignment(LabelAccess::label3D(this)->textAlignment()); }

void VistraLabel::setTextAlignment(int64_t alignment)
{
    LabelAccess::label3D(this)->setTextAlignment(coreTextAlignment(alignment));
}

float VistraLabel::maxWidth() const { return LabelAccess::label3D(this)->maxWidth(); }

void VistraLabel::setMaxWidth(float width)
{
    if (internal::acceptedSetting(width))
        LabelAccess::label3D(this)->setMaxWidth(width);
}

} // namespace vistra
