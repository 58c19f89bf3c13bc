// The tiled sprite that shows the legend's entries bitmap. It adds a scale
// about the sprite's centre (key 25, an NGLNPointValue; null resets it to
// (1, 1)), with which the tiles are drawn; the default scale draws them
// as the tiled sprite does.
//
// reloadRectsNonatomic uploads again only the tiles that the given
// rectangles of the bitmap touch, each tile once, from the sprite's
// bitmap: the legend draws new entry images into the bitmap it showed and
// refreshes just those tiles. Nothing is uploaded while the grid waits
// for a rebuild (the rebuild uploads everything) or without a bitmap.
#pragma once

#include <cstdint>

#include "NGLTiledSprite.h"
#include "NTRawArray.h"

N_DECLARE_CLASSNAME(NWTiledSprite);

enum : int32_t {
    NWTiledSpriteScalePropKey = 25,
};

class NWTiledSprite : public NInherits<NWTiledSprite, NGLTiledSprite, NWTiledSprite_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The tiles scaled by the scale about the sprite's centre.
    void render(NGLRenderInfo* info) override;

    // ------------------------------------------------------- any thread
    NPoint scale() const;
    void setScale(const NPoint& scale);

    // ------------------------------------------------------ render side
    // Rectangles in grid pixels, y from the top of the bitmap; the number
    // of tiles uploaded.
    int64_t reloadRectsNonatomic(const NTRawArray<NIntRect>& rects);
    const NPoint& scaleNonatomic() const { return m_scale; }

private:
    NPoint m_scale{1, 1};
};
