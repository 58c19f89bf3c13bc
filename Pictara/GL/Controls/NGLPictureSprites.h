// Three sprites that draw textures in ways the plain sprite does not.
//
// NGLMosaicSprite repeats its texture over its frame, one tile per texture
// size, from the bottom-left corner: the right column and the bottom row
// show only the top-left part of the texture, cut where the frame ends.
// It builds its own model (five floats a vertex: x, y, z, s, t; model key
// 12 is ignored) at the first prepare after a frame or bitmap change. A
// texture without pixels (a size of 0) gives no model, logged.
//
// NGLNinePatchSprite stretches its frame from nine patch bitmaps, in the
// order top left, top edge, top right, left edge, centre, right edge,
// bottom left, bottom edge, bottom right: fixed corners, edges stretched
// along one axis, the centre along both (patchPlacement). An element that
// is no bitmap is a missing patch and leaves its place empty, as does a
// bitmap the back end refuses (a 0 x 0 one on Metal; logged). An array of
// another count than nine is reported and ignored. Key 13 (the bitmap) is
// ignored: the sprite shows only its patches (key 21).
//
// NGLAnimatedSprite plays its frames (key 21) at a frame rate (key 22,
// frames per second, 30 at first), centred on a point (key 23), while
// animating (key 24). Starting restarts from frame 0 at the render
// manager's clock; after frames / rate seconds the animation ends on frame
// 0 and the sprite hides itself. A rate of 0 stays on frame 0 and never ends.
// A frame whose bitmap the back end refuses (logged) keeps its place in
// time and shows nothing.
#pragma once

#include <array>
#include <cstdint>

#include "NArray.h"
#include "NGLModel.h"
#include "NGLSprite.h"
#include "NGLTexture.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(NGLMosaicSprite);
N_DECLARE_CLASSNAME(NGLNinePatchSprite);
N_DECLARE_CLASSNAME(NGLAnimatedSprite);

enum : int32_t {
    NGLNinePatchSpritePatchesPropKey = 21,
};

enum : int32_t {
    NGLAnimatedSpriteFramesPropKey = 21,
    NGLAnimatedSpriteFrameRatePropKey = 22,
    NGLAnimatedSpriteCenterPropKey = 23,
    NGLAnimatedSpriteAnimatingPropKey = 24,
};

#define NGL_NINE_PATCH_COUNT_MESSAGE "NGLNinePatchSprite: array of patches countains not exactly 9 elements"

class NGLMosaicSprite : public NInherits<NGLMosaicSprite, NGLSprite, NGLMosaicSprite_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    // The render manager and the textured effect; no model key.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Publishes the world transform (key 18) only.
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    void setBitmapNonatomic(NBitmap* bitmap) override;
    void setFrameNonatomic(const NRect& frame) override;

    bool modelDirtyNonatomic() const { return m_modelDirty; }

private:
    void createModel();

    bool m_modelDirty = false;
};

class NGLNinePatchSprite : public NInherits<NGLNinePatchSprite, NGLSprite, NGLNinePatchSprite_className> {
public:
    ~NGLNinePatchSprite() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    void setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode) override;

    // Where each patch goes in a frame, given the patches' pixel sizes
    // (0 x 0 for a missing one), as points.
    static std::array<NRect, 9> patchPlacement(const NRect& frame, const std::array<NIntSize, 9>& sizes);

    // ------------------------------------------------------- any thread
    NSmartPtr<NArray> patches() const;
    void setPatches(NArray* patches);

    // ------------------------------------------------------ render side
    NMutableArray* patchTexturesNonatomic() const { return m_patchTextures; }

private:
    NGLTexture* patchTexture(uint64_t index) const;

    NSmartPtr<NArray> m_patches;
    NSmartPtr<NMutableArray> m_patchTextures;
};

class NGLAnimatedSprite : public NInherits<NGLAnimatedSprite, NGLSprite, NGLAnimatedSprite_className> {
public:
    ~NGLAnimatedSprite() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    void setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode) override;

    // ------------------------------------------------------- any thread
    NSmartPtr<NArray> frames() const;
    void setFrames(NArray* frames);
    int32_t frameRate() const;
    void setFrameRate(int32_t rate);
    NPoint center() const;
    void setCenter(const NPoint& center);
    bool isAnimating() const;
    void setIsAnimating(bool animating);

    // ------------------------------------------------------ render side
    int64_t currentFrameIndexNonatomic() const { return m_currentFrame; }
    bool isAnimatingNonatomic() const { return m_animating; }

private:
    double now() const;

    NSmartPtr<NArray> m_frames;
    NSmartPtr<NMutableArray> m_frameTextures;
    int32_t m_frameRate = 30;
    int64_t m_currentFrame = 0;
    bool m_animating = false;
    double m_startTime = 0;
    NPoint m_center{0, 0};
};
