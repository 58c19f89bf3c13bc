// The per-chart settings of a series class: one object per class per
// chart (Grafon::seriesSettings), shared by every series of the class.
//
// GrafonSeriesSettings: isRudimentEnabled (on), whether drawers draw the
// vanishing remains of points that disappeared.
// GrafonSolidSeriesSettings: adds fillRatio (0.7), the share of a cell a
// body fills.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(GrafonSeriesSettings);
N_DECLARE_CLASSNAME(GrafonSolidSeriesSettings);

class GrafonSeriesSettings : public NInherits<GrafonSeriesSettings, NObject, GrafonSeriesSettings_className> {
public:
    bool isRudimentEnabled = true;
};

class GrafonSolidSeriesSettings
    : public NInherits<GrafonSolidSeriesSettings, GrafonSeriesSettings, GrafonSolidSeriesSettings_className> {
public:
    float fillRatio = 0.7f;
};
