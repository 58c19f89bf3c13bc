// A size legend: a size bitmap with a pointer bitmap under each of its
// ends and a minimum and a maximum text under those, below an optional
// header label. Nothing in the chart makes one; it is kept for the public
// interface. Its measurements mix pixels (the bitmaps, the text) and
// points (the margin) as they always have; the background and border of
// the panel are not drawn.
#pragma once

#include "NFont.h"
#include "NWLabel.h"
#include "NWPlaced.h"

N_DECLARE_CLASSNAME(NWSizeLegend);

class NWSizeLegend : public NInherits<NWSizeLegend, NWPlaced, NWSizeLegend_className> {
public:
    NWSizeLegend();

    // Stored and given the panel's settings delegate; not a sub-object.
    void setHeader(NWLabel* header);
    NWLabel* header() const { return m_header.get(); }
    void setSizeBitmap(NBitmap* bitmap) { m_sizeBitmap = bitmap; }
    void setPointerBitmap(NBitmap* bitmap) { m_pointerBitmap = bitmap; }
    void setFont(NFont* font) { m_font = font; }
    void setTextColor(NColor* color) { m_textColor = color; }
    void setMinStr(NString* text) { m_minStr = text; }
    void setMaxStr(NString* text) { m_maxStr = text; }
    // How far the texts move left so that the minimum text stays centred
    // under its pointer; set by contentSize.
    float textShift() const { return m_textShift; }

    // (0, 0) while hidden.
    NSize contentSize() override;
    void drawRect(const NRect& rect, NBitmapCanvas* canvas) override;

private:
    NGLRenderManager* measuringManager() const;
    bool hasTexts() const { return m_minStr && m_maxStr && m_font && m_textColor && m_pointerBitmap; }
    NSmartPtr<NFont> refreshScaledFont(NGLRenderManager* manager, float scale);

    NSmartPtr<NWLabel> m_header;
    NSmartPtr<NBitmap> m_sizeBitmap;
    NSmartPtr<NBitmap> m_pointerBitmap;
    NSmartPtr<NFont> m_font;
    NSmartPtr<NFont> m_scaledFont;
    NSmartPtr<NColor> m_textColor;
    NSmartPtr<NString> m_minStr;
    NSmartPtr<NString> m_maxStr;
    float m_textShift = 0;
};
