// Sprites that show a bitmap larger than one texture: the bitmap is cut
// into tiles of at most the tile size (256 x 256 pixels at first), each
// tile gets its own texture and its own small model, and one program
// activation draws them all.
//
// Tiles are numbered row by row from the bottom row (row 0) upwards and,
// within a row, from the left: index = row x columns + column. The
// rightmost column and the bottom row take what is left over when the
// tile size does not divide the grid. Bitmap rows count from the top, so
// tile row 0 takes the last block of bitmap rows.
//
// A tile's model is a rectangle cut into f x f cells (f the tesselation
// factor): (f + 1)^2 vertices of six floats (position, texture coordinate,
// global texture coordinate) and f x f x 6 indices. A factor below 1
// gives tiles without vertices or triangles: they upload their pixels but
// draw nothing.
//
// - NGLTiledSprite tiles grid-size pixels from the bitmap's origin, with a
//   bitmap scale between grid and bitmap pixels, and draws one point per
//   grid pixel divided by the content scale. It builds its tiles only
//   once the bitmap has the frame's pixel size (frame x content scale,
//   truncated); until then it keeps drawing what it had.
//   Properties (others go to NGLSprite; key 12 is ignored):
//     21 tile size (NGLNIntSizeValue)   22 bitmap scale (NNumber double;
//     does not rebuild)   23 tesselation factor (NNumber int)
//     24 grid size (NGLNIntSizeValue)
// - NGLTiledSprite2 tiles an interest region of the bitmap (the whole
//   bitmap when a bitmap is set) and stretches the tiles over its frame.
//   Properties: 21 tile size, 22 tesselation factor, 23 interest region
//   (NGLNIntRectValue; rebuilds only when it changes).
//
// A changed tile size, factor, grid size, region or bitmap marks the grid
// dirty; the next prepare rebuilds it. Textures survive rebuilds: only
// their count follows the number of tiles. The bitmap is locked while the
// tiles are uploaded.
#pragma once

#include <cstdint>

#include "NGLModel.h"
#include "NGLSprite.h"
#include "NGLTexture.h"
#include "NGLValueBoxes.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(NGLTiledSprite);
N_DECLARE_CLASSNAME(NGLTiledSprite2);

enum : int32_t {
    NGLTiledSpriteTileSizePropKey = 21,
    NGLTiledSpriteBitmapScalePropKey = 22,
    NGLTiledSpriteTesselationFactorPropKey = 23,
    NGLTiledSpriteGridSizePropKey = 24,
    NGLTiledSpriteLastPropKey = 24,
};

enum : int32_t {
    NGLTiledSprite2TileSizePropKey = 21,
    NGLTiledSprite2TesselationFactorPropKey = 22,
    NGLTiledSprite2InterestRegionPropKey = 23,
    NGLTiledSprite2LastPropKey = 23,
};

// The tiles of either sprite: their textures and models and the numbers
// that shape them. Render side only.
class NGLTileGrid {
public:
    // Floats per vertex of a tile model.
    static constexpr uint32_t kStride = 6;

    NGLTileGrid();

    // Builds the tiles for `gridSize` from the bitmap; `tileRect` gives
    // the bitmap rectangle of the tile whose corner is at a grid point.
    template <class TileRect>
    void build(NGLRenderManager* manager, NBitmap* bitmap, NGLTextureFilteringMode mode, TileRect tileRect);
    // Writes one tile's (f + 1)^2 vertices; nothing when f < 1.
    static void tesselateTile(float* vertices, int32_t factor, float x, float y, float width, float height,
                              float extentWidth, float extentHeight, float ua, float ub, float va, float vb);
    // Draws every tile under the model matrix.
    void render(NGLRenderInfo* info, NGLEffect* effect, const NTransform& modelView, const NTransform& projection,
                float alpha);
    void setFilteringMode(NGLTextureFilteringMode mode);
    // Hands the arrays to the render manager for release on the render side.
    void release(NGLRenderManager* manager);
    // Uploads the tile at (column, row) again from the locked bitmap.
    void uploadTile(NBitmap* bitmap, NIntRect rect, int64_t index, bool update);

    NSmartPtr<NMutableArray> textures;
    NSmartPtr<NMutableArray> models;
    NIntSize gridSize{0, 0};
    NIntSize tileSize{256, 256};
    int64_t columns = 0;
    int64_t rows = 0;
    bool dirty = false;
    int32_t factor = 1;
};

class NGLTiledSprite : public NInherits<NGLTiledSprite, NGLSprite, NGLTiledSprite_className> {
public:
    ~NGLTiledSprite() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render manager and the textured effect (key 3); no model.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // Keeps the bitmap (the textured object's texture is not used) and
    // marks the grid dirty.
    void setBitmapNonatomic(NBitmap* bitmap) override;
    void setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode) override;
    virtual void createGrid();

    // The bitmap rectangle of the tile whose corner is at the grid point,
    // cut to the bitmap.
    NIntRect calcTileRectAtPoint(const NIntPoint& point) const;

    // ------------------------------------------------------- any thread
    NIntSize tileSize() const;
    void setTileSize(const NIntSize& size);
    double bitmapScale() const;
    void setBitmapScale(double scale);
    int32_t tesselationFactor() const;
    void setTesselationFactor(int32_t factor);
    NIntSize gridSize() const;
    void setGridSize(const NIntSize& size);

    // ------------------------------------------------------ render side
    const NGLTileGrid& gridNonatomic() const { return m_grid; }
    double bitmapScaleNonatomic() const { return m_bitmapScale; }

protected:
    NGLTileGrid m_grid;
    double m_bitmapScale = 1.0;
};

class NGLTiledSprite2 : public NInherits<NGLTiledSprite2, NGLSprite, NGLTiledSprite2_className> {
public:
    ~NGLTiledSprite2() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // Keeps the bitmap, marks the grid dirty and takes the whole bitmap as
    // the interest region (zero without a bitmap).
    void setBitmapNonatomic(NBitmap* bitmap) override;
    void setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode) override;
    // The grid size becomes the interest region's size first.
    virtual void createGrid();

    NIntRect calcTileRectAtPoint(const NIntPoint& point) const;

    // ------------------------------------------------------- any thread
    NIntSize tileSize() const;
    void setTileSize(const NIntSize& size);
    int32_t tesselationFactor() const;
    void setTesselationFactor(int32_t factor);
    NIntRect interestRegion() const;
    void setInterestRegion(const NIntRect& region);

    // ------------------------------------------------------ render side
    // Marks the grid dirty when the region differs, then stores it.
    void setInterestRegionNonatomic(const NIntRect& region);
    const NGLTileGrid& gridNonatomic() const { return m_grid; }
    const NIntRect& interestRegionNonatomic() const { return m_interestRegion; }

protected:
    NGLTileGrid m_grid;
    NIntRect m_interestRegion{{0, 0}, {0, 0}};
};
