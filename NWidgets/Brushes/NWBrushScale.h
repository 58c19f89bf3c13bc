// A brush scale maps a value to a brush or to a colour: an ordered list of
// brushes and an ascending list of boundary values divide the number line
// into bands, one brush per band.
//
// Band search (brushForValue, colorForValueNoTransition): without brushes
// nothing; without values brush 0 (when there is one); otherwise the band
// is the first index i whose boundary v satisfies x ≤ v (elements that are
// not numbers are skipped; none found: the number of values), and brush i
// when there is one. A NaN satisfies no boundary and falls into the last
// band.
//
// Colours (colorForValue, gradient scales only): brush k sits at boundary
// k; below the first boundary brush 0's colour, above the last the colour
// of the brush after the last boundary (when there is one), in between the
// premultiplied colours of the two neighbouring solid brushes blended
// linearly. Where a needed brush is not a solid brush, nothing is written.
//
// Both arrays are held by reference, not copied. Every operation only reads
// the scale.
#pragma once

#include "NInherits.h"

class NArray;
class NColor;
class NNumber;
class NWBrush;

N_DECLARE_CLASSNAME(NWBrushScale);

class NWBrushScale : public NInherits<NWBrushScale, NObject, NWBrushScale_className> {
public:
    // Brushes, then boundary values; a gradient scale of sharpness 0.2.
    static NSmartPtr<NWBrushScale> brushScale(NArray* brushes, NArray* values);

    NArray* brushes() const { return m_brushes.get(); }
    NArray* values() const { return m_values.get(); }
    bool isGradient() const { return m_isGradient; }
    void setIsGradient(bool gradient) { m_isGradient = gradient; }
    // Not used by the scale: the chart samples gradient scales with
    // sharpness × 10 columns per brush.
    float gradientSharpness() const { return m_gradientSharpness; }
    void setGradientSharpness(float sharpness) { m_gradientSharpness = sharpness; }

    // The band's brush, or null.
    NSmartPtr<NWBrush> brushForValue(double value) const;
    NSmartPtr<NWBrush> brushForValue(NNumber* value) const;
    // Four premultiplied floats (red, green, blue, alpha, 0..1) into
    // `output`, or nothing (see above).
    void colorForValue(double value, float* output) const;
    void colorForValue(NNumber* value, float* output) const;
    // The colour object of the band's solid brush (shared), or null.
    NSmartPtr<NColor> colorForValueNoTransition(double value) const;
    // A new colour from colorForValue's floats; transparent black where
    // colorForValue writes nothing.
    NSmartPtr<NColor> colorForValueArray(double value) const;

private:
    // The band index as the search above finds it, or -1 for no result.
    int64_t bandIndex(double value) const;

    NSmartPtr<NArray> m_brushes;
    NSmartPtr<NArray> m_values;
    bool m_isGradient = true;
    float m_gradientSharpness = 0.2f;
};
