// Touch-area series, their settings and the touch area, the point of a
// touch-area series: a control point without states that holds one
// rectangle (origin x, origin y, width, height) and keeps it until `area`
// is set.
#pragma once

#include <memory>

#include "VistraPoint.h"
#include "VistraSeries.h"
#include "VistraSeriesSettings.h"

namespace vistra {

class VistraBrush;

class VISTRA_EXPORT VistraTouchAreaSeries : public VistraSeries {
public:
    static std::shared_ptr<VistraTouchAreaSeries> create();

protected:
    VistraTouchAreaSeries();
    explicit VistraTouchAreaSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraTouchAreaSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraTouchAreaSeriesSettings> create();

    std::shared_ptr<VistraBrush> background() const { return m_background; }
    void setBackground(std::shared_ptr<VistraBrush> background);
    bool areasDebugMode() const;
    void setAreasDebugMode(bool debug);

protected:
    VistraTouchAreaSeriesSettings();
    explicit VistraTouchAreaSeriesSettings(GrafonSeriesSettings* core3D);

private:
    std::shared_ptr<VistraBrush> m_background;
};

class VISTRA_EXPORT VistraTouchArea : public VistraPoint {
public:
    static std::shared_ptr<VistraTouchArea> create(Rect2D area, const std::shared_ptr<VistraSeries>& series);

    Rect2D area() const;
    void setArea(Rect2D area);

protected:
    VistraTouchArea();
};

} // namespace vistra
