// Dashed lines. A dashed line effect looks up a one-pixel-high texture
// along the line's length and drops or darkens the fragments that fall on
// gaps; the texture spans exactly one pattern, so its left edge is the
// start of the first dash.
//
// GrafonLineDash: the pattern (alternating dash and gap lengths in pixels,
// starting with a dash) and the phase (offset of the pattern along the
// line, 0 at first). It comes from the public interface, so setPattern
// refuses a pattern holding a length that is not finite and above 0
// (NResultInvalidArguments, logged; the pattern stays as it was).
//
// generateDash renders the row: width = the pattern length truncated, at
// least 1; one BGRA32 pixel per unit, opaque white on dashes (even
// segments) and transparent on gaps (odd ones). Segment ends add up the
// truncated lengths, so with fractional lengths they may fall short of
// the width: the pixels past the last end keep the last segment's colour.
//
// GrafonLineDashTex: what a drawer posts per dashed border: the row, the
// dash's phase and pattern length as they were when it was made, and the
// texture that link makes of the row on the render side (nearest
// filtering).
#pragma once

#include "NInherits.h"
#include "NResult.h"
#include "NTRawArray.h"

class NArray;
class NBitmap;
class NGLStateManager;
class NGLTexture;

N_DECLARE_CLASSNAME(GrafonLineDash);
N_DECLARE_CLASSNAME(GrafonLineDashTex);

class GrafonLineDash : public NInherits<GrafonLineDash, NObject, GrafonLineDash_className> {
public:
    static NSmartPtr<GrafonLineDash> lineDash();
    GrafonLineDash();

    // Null empties the pattern; otherwise the float value of each element
    // (an NNumber), in order.
    NResult setPattern(NArray* pattern);
    const NTRawArray<float>& pattern() const { return m_pattern; }
    // The lengths added in order, in float.
    float patternLength() const;
    // The row; null for an empty pattern. The drawing context goes to the
    // platform bitmap.
    NSmartPtr<NBitmap> generateDash(void* drawingContext) const;

    float phase = 0;

private:
    NTRawArray<float> m_pattern;
};

class GrafonLineDashTex : public NInherits<GrafonLineDashTex, NObject, GrafonLineDashTex_className> {
public:
    // The null object (NNull) for a null dash or an empty pattern.
    static NSmartPtr<NObject> lineDashTex(GrafonLineDash* dash, void* drawingContext);
    ~GrafonLineDashTex() override;

    // Render side: a new texture of the row, replacing any earlier one.
    void link(NGLStateManager* stateManager);

    NGLTexture* texture() const { return m_texture; }
    NBitmap* bitmap() const { return m_bitmap; }
    float phase() const { return m_phase; }
    float patternLength() const { return m_patternLength; }

private:
    NSmartPtr<NGLTexture> m_texture;
    NSmartPtr<NBitmap> m_bitmap;
    float m_phase = 0;
    float m_patternLength = 0;
};
