// The one check every public setter of a number makes before the value
// reaches the chart: a value that is not a finite number is not taken, and
// the setting keeps its last valid value. Settings that only a number
// above 0 can mean (a zoom, a share of a cell) refuse 0 and below too.
// Each kind of refusal is logged once per process.
#pragma once

#include <optional>

#include "VistraTypes.h"

namespace vistra::internal {

// Whether the value may replace the setting's last valid one.
bool acceptedSetting(double value);
// The same for a setting that must stay above 0.
bool acceptedPositiveSetting(double value);

// Whether a font may replace the last valid one: one whose size is not a
// finite number above 0 is refused (no font at all is taken).
bool acceptedFont(const std::optional<Font>& font);

// A pair or a margin whose parts are taken one by one: each part that is
// not a finite number keeps the part it replaces.
Point2D acceptedParts(Point2D value, Point2D last);
Size2D acceptedParts(Size2D value, Size2D last);
VistraMargin acceptedParts(const VistraMargin& value, const VistraMargin& last);

} // namespace vistra::internal
