// Brushes: the fill of the chart's widgets and series. A brush is one solid
// colour (NWSolidColorBrush, here), a linear gradient through colour stops
// (NWGradientBrush.h) or a bitmap texture (NWTextureBrush.h). Brushes are
// plain reference-counted objects, not engine objects: an owner holds one
// and reads it when it draws a bitmap or builds a model.
//
// Colours are immutable values. A brush never changes a colour object it
// was given: opacity and colour scaling make a new colour for the brush, so
// every other holder of the old colour keeps it unchanged.
//
// Settings dictionaries store a colour as an unsigned NNumber holding the
// packed value red | green << 8 | blue << 16 | alpha << 24; reading one
// makes a new colour. The base class writes and reads "opacity" (a double,
// the opacity field) before the keys of each kind.
//
// Opacities become alpha bytes by multiplying by 255, truncating and
// clamping to 0..255 (0.5 gives 127, 1.5 gives 255, a negative value or NaN
// gives 0).
#pragma once

#include "NColor.h"
#include "NGeometry.h"
#include "NInherits.h"

class NBitmapCanvas;
class NDictionary;
class NMutableDictionary;
class NNumber;
class NString;

N_DECLARE_CLASSNAME(NWBrush);
N_DECLARE_CLASSNAME(NWSolidColorBrush);

// Shading of a brush's markers: 0 flat, 1 lit.
typedef int32_t NWShadingModel;

class NWBrush : public NInherits<NWBrush, NObject, NWBrush_className> {
public:
    // The opacity field: used by gradient and texture brushes; a solid
    // brush keeps its opacity in its colour's alpha instead.
    virtual double opacity();
    virtual void setOpacity(double opacity);
    // Multiplies red, green and blue by the factors, each clamped to 0..255;
    // alpha stays.
    virtual void scaleColor(float r, float g, float b) = 0;
    // Hue becomes fmod(hue × h, 360) (plus 360 when negative), saturation and
    // value are multiplied and clamped to 0..1; alpha stays.
    virtual void scaleColorHSV(float h, float s, float v) = 0;
    // Fills the rounded rectangle (canvas pixels).
    virtual void fillRoundedRect(const NRect& rect, float radius, NBitmapCanvas* canvas) = 0;
    // Fills the canvas's current path.
    virtual void fillCanvas(NBitmapCanvas* canvas) = 0;
    virtual void serializeToDict(NMutableDictionary* dict);
    virtual void deserializeFromDict(NDictionary* dict);

    NWShadingModel shadingModel() const { return m_shadingModel; }
    void setShadingModel(NWShadingModel model) { m_shadingModel = model; }

    // The alpha byte of an opacity (see above).
    static uint8_t alphaForOpacity(double opacity);
    // The colours of the settings dictionaries.
    static NSmartPtr<NNumber> numberWithColor(NColor* color);
    static NSmartPtr<NColor> colorWithNumber(NNumber* number);
    // A new colour: the HSV scaling above applied to `color`.
    static NSmartPtr<NColor> colorScaledHSV(NColor* color, float h, float s, float v);
    // A new colour: the RGB scaling above applied to `color`.
    static NSmartPtr<NColor> colorScaled(NColor* color, float r, float g, float b);
    // A new default brush of the kind a settings dictionary's "type" names
    // ("solidColorBrush", "linearGradientBrush", "textureBrush"), or null.
    static NSmartPtr<NWBrush> brushOfType(NString* type);

protected:
    double m_opacity = 1.0;
    NWShadingModel m_shadingModel = 0;
};

class NWSolidColorBrush : public NInherits<NWSolidColorBrush, NWBrush, NWSolidColorBrush_className> {
public:
    // Opaque white.
    static NSmartPtr<NWSolidColorBrush> solidColorBrush();
    static NSmartPtr<NWSolidColorBrush> solidColorBrush(NColor* color);

    NWSolidColorBrush();

    NColor* color() const { return m_color.get(); }
    // Null allowed: a brush without a colour paints nothing and scales nothing.
    void setColor(NColor* color) { m_color = color; }

    // The colour's alpha / 255; without a colour, the opacity field.
    double opacity() override;
    // The brush's colour becomes a new one with the opacity's alpha;
    // without a colour the opacity field takes the value.
    void setOpacity(double opacity) override;
    void scaleColor(float r, float g, float b) override;
    void scaleColorHSV(float h, float s, float v) override;
    void fillRoundedRect(const NRect& rect, float radius, NBitmapCanvas* canvas) override;
    void fillCanvas(NBitmapCanvas* canvas) override;
    // "type" "solidColorBrush", "color" when a colour is set.
    void serializeToDict(NMutableDictionary* dict) override;
    // "color" when present.
    void deserializeFromDict(NDictionary* dict) override;

    // A new brush with a copy of the colour; the opacity field and the
    // shading model are not copied.
    NSmartPtr<NObject> copy() override;

private:
    NSmartPtr<NColor> m_color;
};
