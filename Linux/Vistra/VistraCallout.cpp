/*
 * Implements a callout as a tooltip whose core object is a GrafonCallout. Most properties hold no
 * copy here: their accessors go straight to the core through LabelAccess::callout3D. The line
 * colour is the exception, mirrored in a member. Float and origin setters drop a value that
 * internal::acceptedSetting turns down, while line type and connection position report a refusal
 * through their result.
 */
#include "VistraCallout.h"

#include "NDebug.h"
#include "VistraSettingCheck.h"
#include "internal/VistraLabelAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

using Convert = VistraTypesConverter;

std::shared_ptr<VistraCallout> VistraCallout::create() { return std::make_shared<VistraCallout>(); }

// The tag keeps the tooltip base from supplying a core object of its own; the body installs the
// callout's, which the accessors need before their first use.
VistraCallout::VistraCallout() : VistraTooltip(NoCoreObject{})
{
    createInternalsForObject3D(NNew<GrafonCallout>().get());
}

VistraCallout::~VistraCallout() = default;

float VistraCallout::lineThickness() const { return LabelAccess::callout3D(this)->lineThickness(); }

void VistraCallout::setLineThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        LabelAccess::callout3D(this)->setLineThickness(thickness);
}

void VistraCallout::setLineColor(const std::optional<Color>& color)
{
    // The mirror is what lineColor() answers from, so an absent colour reads back as absent
    // whatever the core draws.
    m_lineColor = color;
    LabelAccess::callout3D(this)->setLineColor(Convert::convertColor(m_lineColor));
}

uint64_t VistraCallout::lineToLabelConnectionPos() const
{
    // Going through uint32_t prevents sign extension: a core value of -1 would read as 4294967295,
    // not as a value filling all 64 bits.
    return uint64_t(uint32_t(LabelAccess::callout3D(this)->lineToLabelConnectionPos()));
}

// Both tables are checked before narrowing: a wide value could wrap into
// them.
bool VistraCallout::setLineToLabelConnectionPos(uint64_t position)
{
    // The test covers all 64 bits: 4294967297, whose low 32 bits are 1, is refused instead of
    // passing as position 1.
    if (position > GrafonCalloutConnectionTopRight) {
        NLogImpl("Vistra: callout connection position %llu refused, not 0 to 8", (unsigned long long)position);
        return false;
    }
    LabelAccess::callout3D(this)->setLineToLabelConnectionPos(GrafonCalloutLineToLabelConnectionPos(position));
    return true;
}

float VistraCallout::distance() const { return LabelAccess::callout3D(this)->distance(); }

void VistraCallout::setDistance(float distance)
{
    if (internal::acceptedSetting(distance))
        LabelAccess::callout3D(this)->setDistance(distance);
}

uint64_t VistraCallout::lineType() const { return uint64_t(uint32_t(LabelAccess::callout3D(this)->lineType())); }

bool VistraCallout::setLineType(uint64_t type)
{
    // The type is unsigned, so one upper bound is enough: a negative number converted by the
    // caller arrives as a huge value and is refused.
    if (type > GrafonCalloutLineTypeBroken) {
        NLogImpl("Vistra: callout line type %llu refused, not 0 or 1", (unsigned long long)type);
        return false;
    }
    LabelAccess::callout3D(this)->setLineType(GrafonCalloutLineType(type));
    return true;
}

bool VistraCallout::locateByOrigin() const { return LabelAccess::callout3D(this)->locateByOrigin(); }

void VistraCallout::setLocateByOrigin(bool locate) { LabelAccess::callout3D(this)->setLocateByOrigin(locate); }

Point2D VistraCallout::origin() const
{
    NPoint p = LabelAccess::callout3D(this)->originPoint();
    return Point2D{p.x, p.y};
}

void VistraCallout::setOrigin(Point2D origin)
{
    // The whole point is refused when a part is not a number: the origin
    // is not read back here (see origin()).
    if (!internal::acceptedSetting(origin.x) || !internal::acceptedSetting(origin.y))
        return;
    LabelAccess::callout3D(this)->setOrigin(NPoint{origin.x, origin.y});
}

uint64_t VistraCallout::preventOverlapping() const
{
    return uint64_t(uint32_t(LabelAccess::callout3D(this)->preventOverlapping()));
}

void VistraCallout::setPreventOverlapping(uint64_t prevention)
{
    LabelAccess::callout3D(this)->setPreventOverlapping(GrafonCalloutOverlappingPrevention(int32_t(prevention)));
}

} // namespace vistra
