// The chart's background tree: a rotate render tree that draws a brush
// behind its scene.
//
// setBackground turns the brush into what a private sprite, drawn first in
// every frame, shows: a solid colour becomes the tree's clear colour; a
// linear gradient becomes a full-frame model with vertex colours (effect
// 5); any other gradient is painted into a 64 x 64 bitmap stretched over
// the frame; a texture brush gives its bitmap, placed by the image position,
// over its background colour. A null brush (or one of no known kind) clears
// to transparent black.
//
// The tree clears only under a visible background sprite (its own clear
// mask is 0); the colour-picking pass clears to opaque white as every tree
// does.
//
// Image positions (NWTexturePosition) place the bitmap of b x h pixels in
// a frame F: 0 natural size against the top-left corner, 1 centred, 2 the
// whole frame, 3 fitted and 4 filling, centred and rounded to whole points.
// Positions other than 2 are relative to (0, 0), not to F's origin.
//
// Properties (key 45; others go to NGLRotateRenderTree):
//   45 image position (NNumber int; null: 2)
#pragma once

#include <cstdint>

#include "NGLRotateRenderTree.h"
#include "NGLSprite.h"
#include "NWTextureBrush.h"

class NWBrush;

N_DECLARE_CLASSNAME(NWGradientRenderTree);
N_DECLARE_CLASSNAME(NWGradientSprite);

enum : int32_t {
    NWGradientRenderTreeImagePositionPropKey = 45,
    NWGradientRenderTreeLastPropKey = 45,
};

// The background sprite: draws a model that is not the plain quad even
// without a texture, so a gradient model shows its vertex colours while a
// quad without an image draws nothing.
class NWGradientSprite : public NInherits<NWGradientSprite, NGLSprite, NWGradientSprite_className> {
protected:
    bool textureReadyNonatomic() const override;
};

class NWGradientRenderTree
    : public NInherits<NWGradientRenderTree, NGLRotateRenderTree, NWGradientRenderTree_className> {
public:
    NWGradientRenderTree();
    ~NWGradientRenderTree() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The rotate tree's defaults, a new background sprite and clear mask 0.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void render(NGLRenderInfo* info) override;
    void setFrameNonatomic(const NRect& frame) override;

    // Any thread: applies the brush (null allowed); the sprite's and the
    // tree's setters post through the transactions.
    void setBackground(NWBrush* brush);
    NWBrush* background() const { return m_background.get(); }
    NWTexturePosition imagePosition() const;
    void setImagePosition(NWTexturePosition position);

    // Render side: places the background sprite in the frame by the image
    // position; nothing while the sprite is hidden.
    void setFrameForBackgroundImageNonatomic(const NRect& frame);

    NWGradientSprite* backgroundSprite() const { return m_backgroundSprite.get(); }
    NWTexturePosition imagePositionNonatomic() const { return m_imagePosition; }

private:
    void setSpriteImage(NBitmap* bitmap);

    NSmartPtr<NWGradientSprite> m_backgroundSprite;
    NSmartPtr<NWBrush> m_background;
    NWTexturePosition m_imagePosition = NWTexturePosition(0);
};
