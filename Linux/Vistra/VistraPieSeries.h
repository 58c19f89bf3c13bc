// Pie and funnel series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
// holeRatio and bevelRatio take 0 to 1, funnel resolution 3 to 360;
// other values are ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSeriesSettings.h"
#include "VistraSolidSeries.h"

namespace vistra {

class VistraTooltip;

class VISTRA_EXPORT VistraPieSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraPieSeries> create();

    std::optional<Color> bevelColor() const { return m_bevelColor; }
    void setBevelColor(std::optional<Color> color);

protected:
    VistraPieSeries();
    explicit VistraPieSeries(GrafonSeries* core3D);

private:
    std::optional<Color> m_bevelColor;
};

class VISTRA_EXPORT VistraFunnelSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraFunnelSeries> create();

    float bottomRadius() const;
    void setBottomRadius(float value);
    float topRadius() const;
    void setTopRadius(float value);

protected:
    VistraFunnelSeries();
    explicit VistraFunnelSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraPieSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraPieSeriesSettings> create();

    float holeRatio() const;
    void setHoleRatio(float value);
    float bevelRatio() const;
    void setBevelRatio(float value);
    std::shared_ptr<VistraTooltip> centerCaption() const { return m_centerCaption; }
    void setCenterCaption(std::shared_ptr<VistraTooltip> centerCaption);

protected:
    VistraPieSeriesSettings();
    explicit VistraPieSeriesSettings(GrafonSeriesSettings* core3D);

private:
    std::shared_ptr<VistraTooltip> m_centerCaption;
};

class VISTRA_EXPORT VistraFunnelSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraFunnelSeriesSettings> create();

    float gapSum() const;
    void setGapSum(float value);
    uint64_t resolution() const;
    void setResolution(uint64_t value);
    bool shouldSmooth() const;
    void setShouldSmooth(bool value);

protected:
    VistraFunnelSeriesSettings();
    explicit VistraFunnelSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
