// The label that tells the user that automatic scrolling of a streaming
// chart went on or off: show(on, rect) puts the on or the off text at the
// top of the rectangle (centred, 20 points above its bottom edge, at most
// a third of its width per line), fades it in over the fade time, keeps
// it fully visible for the visible time and fades it out again (0.25 s
// and 1 s by default). A second show of the same state does not flash
// again; the other state restarts the fade from the alpha reached.
//
// show does nothing without both texts, a font and a text colour, or
// while the label is hidden. The label starts invisible (alpha 0) and is
// drawn only while its alpha is above 0.
#pragma once

#include "NWLabel.h"

N_DECLARE_CLASSNAME(GrafonAutoScrollLabel);

class GrafonAutoScrollLabel : public NInherits<GrafonAutoScrollLabel, NWLabel, GrafonAutoScrollLabel_className> {
public:
    GrafonAutoScrollLabel();
    ~GrafonAutoScrollLabel() override;

    NString* onText() const { return m_onText; }
    void setOnText(NString* text) { m_onText = text; }
    NString* offText() const { return m_offText; }
    void setOffText(NString* text) { m_offText = text; }

    void show(bool on, const NRect& rect);
    void render(NGLRenderInfo* info) override;

    // Seconds.
    float fadeTime = 0.25f;
    float visibleTime = 1.0f;

private:
    NSmartPtr<NString> m_onText;
    NSmartPtr<NString> m_offText;
};
