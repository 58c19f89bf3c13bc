// Column and bar series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
// cylindersResolution takes 3 to 32 (others are ignored); animationType and
// thicknessResolvingValueAxis are kept in 32 bits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSolidSeries.h"

namespace vistra {

class VISTRA_EXPORT VistraColumnSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraColumnSeries> create();

    bool uniformGradient() const;
    void setUniformGradient(bool value);

protected:
    VistraColumnSeries();
    explicit VistraColumnSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraBarSeries : public VistraColumnSeries {
public:
    static std::shared_ptr<VistraBarSeries> create();

protected:
    VistraBarSeries();
    explicit VistraBarSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraColumnSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraColumnSeriesSettings> create();

    uint64_t cylindersResolution() const;
    void setCylindersResolution(uint64_t value);
    bool shouldSmoothCylinders() const;
    void setShouldSmoothCylinders(bool value);
    bool shouldGroupColumns() const;
    void setShouldGroupColumns(bool value);
    float columnGroupFillRatio() const;
    void setColumnGroupFillRatio(float value);
    uint64_t animationType() const;
    void setAnimationType(uint64_t value);
    float cornerRadius() const;
    void setCornerRadius(float value);
    float thickness() const;
    void setThickness(float value);
    int64_t thicknessResolvingValueAxis() const;
    void setThicknessResolvingValueAxis(int64_t value);

protected:
    VistraColumnSeriesSettings();
    explicit VistraColumnSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraBarSeriesSettings : public VistraColumnSeriesSettings {
public:
    static std::shared_ptr<VistraBarSeriesSettings> create();

protected:
    VistraBarSeriesSettings();
    explicit VistraBarSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
