// The texture brush: a bitmap with an optional background colour and a
// placement in the frame it is drawn into. It draws nothing through the
// brush operations and its colours do not scale: textures reach the screen
// only through their owners (the chart's background, markers), which do
// the placement.
#pragma once

#include "NBitmap.h"
#include "NWBrush.h"

N_DECLARE_CLASSNAME(NWTextureBrush);

// Placement of the bitmap in its frame.
enum NWTexturePosition : int32_t {
    NWTexturePositionNatural = 0,  // natural size, at the frame's top-left corner
    NWTexturePositionCentered = 1, // natural size, centred
    NWTexturePositionStretched = 2,
    NWTexturePositionFit = 3,  // uniform scale by the smaller of the width and height ratios
    NWTexturePositionFill = 4, // uniform scale by the larger one
};

class NWTextureBrush : public NInherits<NWTextureBrush, NWBrush, NWTextureBrush_className> {
public:
    // No bitmap, no background colour, stretched.
    static NSmartPtr<NWTextureBrush> textureBrush();
    static NSmartPtr<NWTextureBrush> textureBrush(NBitmap* bitmap);
    static NSmartPtr<NWTextureBrush> textureBrush(NBitmap* bitmap, NColor* backgroundColor, NWTexturePosition position);

    NBitmap* bitmap() const { return m_bitmap.get(); }
    void setBitmap(NBitmap* bitmap) { m_bitmap = bitmap; }
    NColor* backgroundColor() const { return m_backgroundColor.get(); }
    void setBackgroundColor(NColor* color) { m_backgroundColor = color; }
    NWTexturePosition position() const { return m_position; }
    void setPosition(NWTexturePosition position) { m_position = position; }

    void scaleColor(float, float, float) override {}
    void scaleColorHSV(float, float, float) override {}
    void fillRoundedRect(const NRect&, float, NBitmapCanvas*) override {}
    void fillCanvas(NBitmapCanvas*) override {}
    // The base keys, "type" "textureBrush", "backgroundColor" when set and
    // "position" (integer). The bitmap is not stored.
    void serializeToDict(NMutableDictionary* dict) override;
    // "backgroundColor" when present; "position", 0 when missing.
    void deserializeFromDict(NDictionary* dict) override;

    // A new brush with the same bitmap (shared), background colour,
    // position, opacity and shading model.
    NSmartPtr<NObject> copy() override;

private:
    NSmartPtr<NBitmap> m_bitmap;
    NSmartPtr<NColor> m_backgroundColor;
    NWTexturePosition m_position = NWTexturePositionStretched;
};
