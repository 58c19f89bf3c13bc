/*
 * Carries a caption's block alignment to and from its core NWCaption as 32 bits; the getter widens
 * through uint32_t, so a negative core value is not sign-extended.
 */
#include "VistraCaption.h"

#include "internal/VistraLabelAccess.h"

namespace vistra {

VistraCaption::VistraCaption(const std::shared_ptr<Vistra>& chart, NWCaption* caption3D) : VistraLabel(chart, caption3D)
{
}

VistraCaption::~VistraCaption() = default;

uint64_t VistraCaption::blockAlignment() const
{
    return uint64_t(uint32_t(LabelAccess::as<NWCaption>(this)->blockAlignment()));
}

void VistraCaption::setBlockAlignment(uint64_t alignment)
{
    LabelAccess::as<NWCaption>(this)->setBlockAlignment(int32_t(uint32_t(alignment)));
}

} // namespace vistra
