// The legend of a brush scale: one entry per value band, a marker of the
// band's colour beside a text such as "10.00 - 20.00", or in continuous
// mode one gradient bar through all band colours beside the band texts.
//
// With n = min(brushes, values + 1) bands, band h runs from value h - 1
// (open below for the first) to value h (open above for the last). The
// bands are listed from the highest down when descending; the lowest, the
// highest and the middle ones each can be left out. In continuous mode the
// bar's stops sit at c / (n - 1), c counting every band visited, listed or
// not, so the colours keep their place when an end band is left out; a
// single band is a solid bar.
//
// Texts come from the delegate when it answers, else "%.02f - %.02f",
// "> %.02f" or "< %.02f" (the foundation's formatter: no locale); a band
// open at both ends (a scale of one brush) has an empty text. A scale
// without values or brushes hides the legend.
#pragma once

#include "NMutableArray.h"
#include "NWBrushScale.h"
#include "NWScrollLegend.h"

class NNumber;
class NWScaleLegend;

N_DECLARE_CLASSNAME(NWScaleLegend);
N_DECLARE_CLASSNAME(NWScaleLegendDelegate);

class NWScaleLegendDelegate : public NMixin<NWScaleLegendDelegate, NWScaleLegendDelegate_className> {
public:
    // The text for the band between the values (either null for an open
    // end), or null for the legend's own.
    virtual NSmartPtr<NString> scaleLegendEntryForValues(NWScaleLegend* legend, NNumber* lower, NNumber* upper) = 0;
};

class NWScaleLegend : public NInherits<NWScaleLegend, NWScrollLegend, NWScaleLegend_className> {
public:
    NWScaleLegend();

    NWBrushScale* brushScale() const { return m_brushScale.get(); }
    // Nothing is rebuilt until updateData or updateImages.
    void setBrushScale(NWBrushScale* scale) { m_brushScale = scale; }
    // Texts, images and fills.
    void updateData() override;
    // Images and fills only.
    void updateImages();
    NSmartPtr<NString> getString(NNumber* lower, NNumber* upper);
    // A marker picture of the brush at these scales.
    NSmartPtr<NBitmap> getImage(NWBrush* brush, float contentScale, float fontScale);
    void drawLegendInRect(const NRect& rect, NBitmapCanvas* canvas, float scale) override;

    bool showLowerBoundary = true;
    bool showUpperBoundary = true;
    bool showMiddleValues = true;
    bool isDescending = true;
    bool isContinuous = false;
    NWScaleLegendDelegate* scaleDelegate = nullptr; // not owned
    NSize markerSize{30, 15};

    NMutableArray* entryFills() const { return m_entryFills.get(); }

private:
    void updateStuff(bool rebuildTexts);
    // The marker rectangle of entry i, its position kept inside the bounds.
    NRect markerRect(uint64_t index, const NIntSize& bounds);

    NSmartPtr<NWBrushScale> m_brushScale;
    NSmartPtr<NMutableArray> m_entryFills;
};
