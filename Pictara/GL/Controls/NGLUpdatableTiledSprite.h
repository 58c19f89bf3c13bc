// Tiled sprites that follow a bitmap their owner keeps drawing into: the
// owner marks changed rectangles (grid pixels, y from the top of the
// bitmap), then asks for a reload, and only the tiles the marked area
// touches are uploaded again, each whole. Marked rectangles add up to
// their bounding rectangle until the reload.
//
// The grid is never built in prepare: the first reload after the grid was
// marked dirty (grid size, region, tile size, factor) builds it. A new
// bitmap shows only after a reload. A marked rectangle is cut to the
// grid; one that starts beyond it, or lies wholly before its origin, is
// forgotten at the reload.
//
// Properties (others go to the tiled sprite):
//   NGLUpdatableTiledSprite:  25 reload (any value)  26 rect updating
//   enabled (NNumber bool; stored only)  27 update rectangle (NGLNIntRectValue)
//   NGLUpdatableTiledSprite2: 24, 25, 26 the same.
#pragma once

#include <cstdint>

#include "NGLTiledSprite.h"

N_DECLARE_CLASSNAME(NGLUpdatableTiledSprite);
N_DECLARE_CLASSNAME(NGLUpdatableTiledSprite2);

enum : int32_t {
    NGLUpdatableTiledSpriteReloadPropKey = 25,
    NGLUpdatableTiledSpriteRectUpdatingEnabledPropKey = 26,
    NGLUpdatableTiledSpriteUpdateRectPropKey = 27,
};

enum : int32_t {
    NGLUpdatableTiledSprite2ReloadPropKey = 24,
    NGLUpdatableTiledSprite2RectUpdatingEnabledPropKey = 25,
    NGLUpdatableTiledSprite2UpdateRectPropKey = 26,
};

// The dirty-rectangle state both updatable sprites share.
struct NGLDirtyTiles {
    bool rectDirty = false;
    bool rectUpdatingEnabled = true;
    NIntRect dirtyRect{{0, 0}, {0, 0}};

    void add(const NIntRect& rect);
    void clear();
    // Uploads the tiles under the dirty rectangle again, then clears it.
    template <class TileRect> void reload(NGLTileGrid& grid, NBitmap* bitmap, TileRect tileRect);
};

class NGLUpdatableTiledSprite
    : public NInherits<NGLUpdatableTiledSprite, NGLTiledSprite, NGLUpdatableTiledSprite_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Marked rectangles add up, and each reload uploads what they cover.
    bool keepsEveryChangeOfProp(int key) const override;
    // The sprite's preparation only.
    NTransform prepare(NGLPrepareInfo* info) override;
    // Keeps the bitmap; the grid stays as it is.
    void setBitmapNonatomic(NBitmap* bitmap) override;
    void createGrid() override;

    // ------------------------------------------------------- any thread
    void updateRect(const NIntRect& rect);
    void reloadDirtyRect();
    bool rectUpdatingEnabled() const;
    void setRectUpdatingEnabled(bool enabled);

    // ------------------------------------------------------ render side
    void updateRectNonatomic(const NIntRect& rect) { m_dirty.add(rect); }
    void reloadDirtyRectNonatomic();
    const NGLDirtyTiles& dirtyTilesNonatomic() const { return m_dirty; }

private:
    NGLDirtyTiles m_dirty;
};

class NGLUpdatableTiledSprite2
    : public NInherits<NGLUpdatableTiledSprite2, NGLTiledSprite2, NGLUpdatableTiledSprite2_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Marked rectangles add up, and each reload uploads what they cover.
    bool keepsEveryChangeOfProp(int key) const override;
    NTransform prepare(NGLPrepareInfo* info) override;
    // Keeps the bitmap; neither the grid nor the interest region changes.
    void setBitmapNonatomic(NBitmap* bitmap) override;
    void createGrid() override;

    // ------------------------------------------------------- any thread
    void updateRect(const NIntRect& rect);
    void reloadDirtyRect();
    bool rectUpdatingEnabled() const;
    void setRectUpdatingEnabled(bool enabled);

    // ------------------------------------------------------ render side
    void updateRectNonatomic(const NIntRect& rect) { m_dirty.add(rect); }
    void reloadDirtyRectNonatomic();
    const NGLDirtyTiles& dirtyTilesNonatomic() const { return m_dirty; }

private:
    NGLDirtyTiles m_dirty;
};
