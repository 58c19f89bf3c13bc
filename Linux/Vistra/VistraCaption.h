// The chart's caption, made by the chart at creation around its core
// caption: a label (VistraLabel) whose mirrors start as that caption's
// values, with a block alignment telling the chart's layout where to put
// it: 0 top left, 1 top centre (the default), 2 top right, 3 bottom left,
// 4 bottom centre, 5 bottom right. The alignment is written straight into
// the core caption and takes effect at the chart's next layout. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraExport.h"
#include "VistraLabel.h"

class NWCaption;

namespace vistra {

class VISTRA_EXPORT VistraCaption : public VistraLabel {
public:
    // Made by the chart around its core caption.
    VistraCaption(const std::shared_ptr<Vistra>& chart, NWCaption* caption3D);
    ~VistraCaption() override;

    uint64_t blockAlignment() const;
    void setBlockAlignment(uint64_t alignment);
};

} // namespace vistra
