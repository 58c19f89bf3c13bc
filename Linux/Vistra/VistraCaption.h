// The chart's caption, made by the chart at creation.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class NWCaption;

namespace vistra {

struct CaptionAccess;

class VISTRA_EXPORT VistraCaption : public VistraObject {
public:
    // Made by the chart around its core caption.
    VistraCaption(const std::shared_ptr<Vistra>& chart, NWCaption* caption3D);
    ~VistraCaption() override;

private:
    friend struct CaptionAccess;
    CoreRef<NWCaption> m_caption3D;
};

} // namespace vistra
