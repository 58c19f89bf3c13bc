#include "VistraBrushScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "NMutableArray.h"
#include "NNull.h"
#include "NNumber.h"
#include "VistraSettingCheck.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"

namespace vistra {

std::shared_ptr<VistraBrushScale> VistraBrushScale::create(VistraBrushes brushes,
                                                           std::optional<std::vector<double>> values)
{
    return std::make_shared<VistraBrushScale>(std::move(brushes), std::move(values));
}

VistraBrushScale::VistraBrushScale(VistraBrushes brushes, std::optional<std::vector<double>> values)
    : m_brushes(std::move(brushes)), m_values(std::move(values))
{
    NSmartPtr<NMutableArray> coreBrushes;
    if (m_brushes) {
        coreBrushes = NMutableArray::mutableArray();
        // One element per brush, so that the core's bands are the public
        // ones: a brush without a core brush (null, or a kind of the
        // application's own) holds its place with the null object.
        for (const std::shared_ptr<VistraBrush>& brush : *m_brushes) {
            NWBrush* core = BrushAccess::brush3D(brush.get());
            coreBrushes->addObject(core ? static_cast<NObject*>(core) : NNull::null().get());
        }
    }
    NSmartPtr<NMutableArray> coreValues;
    if (m_values) {
        coreValues = NMutableArray::mutableArray();
        for (double value : *m_values)
            coreValues->addObject(NNumber::numberWithDouble(value));
    }
    assignCore(m_scale3D, NWBrushScale::brushScale(coreBrushes, coreValues).get());
}

VistraBrushScale::~VistraBrushScale() = default;

bool VistraBrushScale::isGradient() const { return m_scale3D.get()->isGradient(); }

void VistraBrushScale::setIsGradient(bool gradient) { m_scale3D.get()->setIsGradient(gradient); }

float VistraBrushScale::gradientSharpness() const { return m_scale3D.get()->gradientSharpness(); }

void VistraBrushScale::setGradientSharpness(float sharpness)
{
    if (!internal::acceptedSetting(sharpness))
        return;
    m_scale3D.get()->setGradientSharpness(std::clamp(sharpness, 0.0f, 1.0f));
}

std::shared_ptr<VistraBrush> VistraBrushScale::brushForValue(std::optional<double> value) const
{
    if (!value || !m_brushes)
        return nullptr;
    if (!m_values)
        return m_brushes->empty() ? nullptr : m_brushes->front();
    if (isGradient()) {
        // The core writes premultiplied components, or nothing at all: a NaN
        // alpha left in place means no colour.
        float rgba[4] = {0, 0, 0, std::numeric_limits<float>::quiet_NaN()};
        m_scale3D.get()->colorForValue(*value, rgba);
        if (std::isnan(rgba[3]))
            return nullptr;
        const float alpha = rgba[3];
        for (int c = 0; c < 3; ++c)
            rgba[c] = alpha > 0 ? std::min(rgba[c] / alpha, 1.0f) : 0.0f;
        return VistraSolidColorBrush::create(Color::rgb(rgba[0], rgba[1], rgba[2], alpha));
    }
    // The band of the first boundary the value does not exceed, as the core
    // scale finds it (NaN exceeds nothing and falls past the last one).
    size_t band = 0;
    while (band < m_values->size() && !(*value <= (*m_values)[band]))
        ++band;
    return band < m_brushes->size() ? (*m_brushes)[band] : nullptr;
}

} // namespace vistra
