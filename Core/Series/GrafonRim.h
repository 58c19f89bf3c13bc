// The rim of a tree-map tile: a marker with two shade colours, the top-left
// and the bottom-right one, drawn around the tile.
//
// setInset and setOutset make both shades from one colour, in HSV with
// alpha kept and every product clamped to 0..1: light = (h, s x 0.4,
// v x 3), dark = (h, s, v x 0.4). An inset rim is dark at the top left and
// light at the bottom right, an outset rim the other way round; a null
// colour clears both.
#pragma once

#include "GrafonMarker.h"

class NColor;

N_DECLARE_CLASSNAME(GrafonRim);

class GrafonRim : public NInherits<GrafonRim, GrafonMarker, GrafonRim_className> {
public:
    static NSmartPtr<GrafonRim> rim();
    ~GrafonRim() override;

    NColor* topLeftColor() const { return m_topLeftColor; }
    NColor* bottomRightColor() const { return m_bottomRightColor; }
    void setTopLeftColor(NColor* color) { m_topLeftColor = color; }
    void setBottomRightColor(NColor* color) { m_bottomRightColor = color; }
    void setInset(NColor* color);
    void setOutset(NColor* color);

    // The light and the dark shade of `color` (both null for null).
    static void createLightDarkColorsFromColor(NColor* color, NSmartPtr<NColor>& light, NSmartPtr<NColor>& dark);

private:
    NSmartPtr<NColor> m_topLeftColor;
    NSmartPtr<NColor> m_bottomRightColor;
};
