// A brush scale maps numbers to brushes, for heat maps, surfaces and scale
// legends: brushes, in order, and ascending boundary values divide the
// number line into bands, one brush per band.
//
// Step scales (isGradient false): a value falls in the band of the first
// boundary it does not exceed (a value above every boundary, or NaN, in
// the band after the last one); brushForValue answers that band's brush, or
// null when there are fewer brushes. This is the rule the chart draws with.
//
// Gradient scales (the default): brushForValue answers a new solid brush
// at every call, of the colour the core scale blends for the value (the
// first brush's colour up to the first boundary, the two neighbouring solid
// brushes' colours blended between boundaries, the brush after the last
// boundary above it), with straight alpha. Null where the core scale has no
// colour: above the last boundary without a brush after it, or where a
// brush involved is not a solid colour.
//
// The scale keeps the arrays it was made with; the core takes copies then,
// so later changes to the caller's arrays do not reach it. Not copyable.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "VistraBrush.h"
#include "VistraCoreRef.h"
#include "VistraExport.h"

class NWBrushScale;

namespace vistra {

using VistraBrushes = std::optional<std::vector<std::shared_ptr<VistraBrush>>>;

class VISTRA_EXPORT VistraBrushScale {
public:
    static std::shared_ptr<VistraBrushScale> create(VistraBrushes brushes, std::optional<std::vector<double>> values);

    VistraBrushScale(VistraBrushes brushes, std::optional<std::vector<double>> values);
    ~VistraBrushScale();
    VistraBrushScale(const VistraBrushScale&) = delete;
    VistraBrushScale& operator=(const VistraBrushScale&) = delete;

    const VistraBrushes& brushes() const { return m_brushes; }
    const std::optional<std::vector<double>>& values() const { return m_values; }
    bool isGradient() const;
    void setIsGradient(bool gradient);
    // Clamped to 0..1; 0.2 for a new scale.
    float gradientSharpness() const;
    void setGradientSharpness(float sharpness);

    // Null for no value or no brushes; the first brush without values.
    std::shared_ptr<VistraBrush> brushForValue(std::optional<double> value) const;

private:
    friend struct BrushAccess;
    VistraBrushes m_brushes;
    std::optional<std::vector<double>> m_values;
    CoreRef<NWBrushScale> m_scale3D;
};

} // namespace vistra
