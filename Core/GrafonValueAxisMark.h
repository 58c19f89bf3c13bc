// A mark pinned to a value on a value axis: a chart tooltip that holds one
// value per time index instead of following a point, and a tick of its own
// (hidden at first) that joins it to the axis.
//
// For now the mark is its values, its text flag and its tick; the tooltip
// base supplies the text, its alignment and wrapping, and the look. The
// axis keeps the marks added to it (GrafonValueAxis::addMark) in order.
//
// Render key 55 carries whether the mark shows its own text (a bool
// number), key 56 the values (an NArray of NNumber); every other key is
// the tooltip's.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonAxis.h"
#include "GrafonTooltip.h"

class GrafonValueAxis;

N_DECLARE_CLASSNAME(GrafonValueAxisMark);

enum : int {
    GrafonValueAxisMarkHasTextPropKey = 55,
    GrafonValueAxisMarkValuesPropKey = 56,
};

class GrafonValueAxisMark : public NInherits<GrafonValueAxisMark, GrafonTooltip, GrafonValueAxisMark_className> {
public:
    // A new mark with no values and a hidden tick.
    static NSmartPtr<GrafonValueAxisMark> valueAxisMark();
    GrafonValueAxisMark();

    bool setValueForProp(NObject* value, int key) override;

    // The value at a time index; 0 beyond the stored values.
    double value(unsigned long long timeIndex = 0) const;
    // Stores the value at a time index, first extending the values with
    // zeros up to it.
    void setValue(double value, unsigned long long timeIndex = 0);
    const std::vector<double>& values() const { return m_values; }

    // The tooltip's text; the mark then shows it in place of its value's
    // text (none: the value's text again).
    void setText(NString* text) override;
    bool hasText() const { return m_hasText; }

    GrafonAxisTick* tick() const { return m_tick; }
    // The axis the mark was added to (not owned), or null.
    GrafonValueAxis* axis() const { return m_axis; }
    void setAxis(GrafonValueAxis* axis) { m_axis = axis; }

    // Render side: the values and the text flag last posted.
    NArray* renderValuesNonatomic() const { return m_renderValues; }
    bool hasTextNonatomic() const { return m_renderHasText; }

private:
    void postValues();

    bool m_hasText = false;
    bool m_renderHasText = false;
    std::vector<double> m_values;
    NSmartPtr<NArray> m_renderValues;
    NSmartPtr<GrafonAxisTick> m_tick;
    GrafonValueAxis* m_axis = nullptr; // not owned
};
