// The bases of the series filled with a brush and of their settings.
#pragma once

#include <memory>

#include "VistraSeries.h"
#include "VistraSeriesSettings.h"

namespace vistra {

class VistraBrush;

class VISTRA_EXPORT VistraSolidSeries : public VistraSeries {
public:
    std::shared_ptr<VistraBrush> brush() const { return m_brush; }
    void setBrush(std::shared_ptr<VistraBrush> brush);
    std::shared_ptr<VistraBrush> borderBrush() const { return m_borderBrush; }
    void setBorderBrush(std::shared_ptr<VistraBrush> brush);
    float borderThickness() const;
    void setBorderThickness(float thickness);

protected:
    VistraSolidSeries();

private:
    std::shared_ptr<VistraBrush> m_brush;
    std::shared_ptr<VistraBrush> m_borderBrush;
};

// fillRatio: the share of a cell a body fills (0.7). Pie settings offer it
// too although the core pie settings have none: there the value is kept
// here and reaches no drawer.
class VISTRA_EXPORT VistraSolidSeriesSettings : public VistraSeriesSettings {
public:
    float fillRatio() const;
    void setFillRatio(float ratio);

protected:
    VistraSolidSeriesSettings();

private:
    float m_fillRatio = 0.7f;
};

} // namespace vistra
