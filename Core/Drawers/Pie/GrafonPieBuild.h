// What the pie drawer's build and its geometry share: the working state of
// one update and the angular steps of a slice's segments.
#pragma once

#include <set>
#include <vector>

#include "Grafon.h"
#include "GrafonPieDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonPointHighlighter.h"
#include "NArray.h"

namespace grafonpie {

// One segment of a slice: angles are snapped and segments counted with the
// double, columns advance by the float.
constexpr double kStep = 0.017453;
constexpr float kStepF = 0.017453f;
constexpr float kTwoPiF = 6.2831855f;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSnapToFullTurn = 0.0087265;

} // namespace grafonpie

// The working state of one updateData.
struct GrafonPieDrawer::Build {
    Grafon* chart = nullptr;
    NSmartPtr<GrafonPieSeriesSettings> settings;
    uint64_t timeIndex = 0;
    bool firstBuild = false;
    bool streaming = false;
    // Per ring: the sum of |value| and the angle reached so far.
    std::vector<double> sums;
    std::vector<float> running;
    // The points that take a picking id, in the order they are built.
    std::vector<GrafonPoint*> pickPoints;
    std::vector<float> pickColors;
    uint64_t nextPick = 0;
    bool selection = false;
    float previousEnd = 0;
    NSmartPtr<NMutableArray> cache;
    NSmartPtr<NMutableArray> models;
    NSmartPtr<NMutableArray> borderModels;
    NSmartPtr<NMutableArray> borderThicknesses;
    // The highlighters of the slices drawn in this build.
    std::set<GrafonPointHighlighter*> addressed;
};
