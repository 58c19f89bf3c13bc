#include "VistraPlaced.h"

namespace vistra {

VistraPlaced::VistraPlaced() = default;

VistraPlaced::VistraPlaced(const std::shared_ptr<Vistra>& chart) : VistraObject(chart) {}

VistraPlaced::~VistraPlaced() = default;

} // namespace vistra
