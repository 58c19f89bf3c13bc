// A cover over the whole view of a paged tree, which hides a jump from one
// page to another (the wrap from the last page to the first): it fades in,
// the tree jumps while nothing of it shows, and it fades out again.
//
// crossFadeToPage (any thread) keeps the target page and, unless a fade is
// already running (then the running fade takes the new target), animates
// the alpha from 0 to 1 over the duration after the delay, starting from
// the alpha it has. When an alpha animation ends at 1, pageCallback is
// performed with the target page (on the render side), and the alpha goes
// back to 0 over the same duration; the fade counts as running until
// then. When an alpha animation ends at 0 the cover hides itself. Whoever
// starts a fade shows the cover first.
//
// Drawing: the model's triangles over the whole view (model-view-
// projection: scale by 2, then move by -1 on x and y, for the unit quad)
// in the colour times alpha, premultiplied: (r a, g a, b a, a); without
// colour (a, a, a, a). The effect is the filling effect (key 4).
//
// Properties (keys 21 to 23; others go to NGLSprite):
//   21 fade duration (NNumber float; null: -1; -1 at first: no fade running)
//   22 target page (NNumber int; null: -1; -1 at first)
//   23 colour (NColor; null: none)
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NColor.h"
#include "NGLSprite.h"

N_DECLARE_CLASSNAME(NGLPageCrossFade);

enum : int32_t {
    NGLPageCrossFadeDurationPropKey = 21,
    NGLPageCrossFadeTargetPagePropKey = 22,
    NGLPageCrossFadeColorPropKey = 23,
    NGLPageCrossFadeLastPropKey = 23,
};

class NGLPageCrossFade : public NInherits<NGLPageCrossFade, NGLSprite, NGLPageCrossFade_className> {
public:
    NGLPageCrossFade();
    ~NGLPageCrossFade() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void render(NGLRenderInfo* info) override;

    // ------------------------------------------------------- any thread
    void crossFadeToPage(int32_t page, float duration, float delay);
    float fadeDuration() const;
    int32_t targetPage() const;
    NSmartPtr<NColor> color() const;
    void setColor(NColor* color);

    // ------------------------------------------------------ render side
    float fadeDurationNonatomic() const { return m_duration; }
    int32_t targetPageNonatomic() const { return m_targetPage; }
    // The colour drawn at the alpha reached, premultiplied.
    void drawnColorNonatomic(float* rgba) const;

    // Performed with the target page once the cover is opaque.
    NCallback<int32_t> pageCallback;

private:
    void alphaAnimationEnded(NSmartPtr<NGLObject> object, int key);

    float m_duration = -1;
    int32_t m_targetPage = -1;
    NSmartPtr<NColor> m_color;
};
