// The base of the per-class series settings: one object per settings class
// and chart (Vistra::seriesSettings), copied into the core at each refresh.
// The concrete classes make their core settings in create().
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class GrafonSeriesSettings;

namespace vistra {

struct SeriesSettingsAccess;

class VISTRA_EXPORT VistraSeriesSettings {
public:
    virtual ~VistraSeriesSettings();
    VistraSeriesSettings(const VistraSeriesSettings&) = delete;
    VistraSeriesSettings& operator=(const VistraSeriesSettings&) = delete;

    // Whether drawers draw the vanishing remains of points that went (on).
    bool isRudimentEnabled() const;
    void setRudimentEnabled(bool enabled);

protected:
    VistraSeriesSettings();
    void assignSeriesSettings3D(GrafonSeriesSettings* settings);

private:
    friend struct SeriesSettingsAccess;
    CoreRef<GrafonSeriesSettings> m_seriesSettings3D;
};

} // namespace vistra
