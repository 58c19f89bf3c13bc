/*
 * A tiled sprite that can be drawn scaled about the middle of its frame, and that can upload again
 * just the tiles touched by given pixel rectangles. The scale travels as a property: setScale
 * posts it, setValueForProp stores it and render applies it as a transform, leaving the tiles
 * untouched. reloadRectsNonatomic works on a grid that already exists and never builds one.
 */
#include "NWTiledSprite.h"

#include <algorithm>
#include <vector>

#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(NWTiledSprite);

bool NWTiledSprite::setValueForProp(NObject* value, int key)
{
    if (key != NWTiledSpriteScalePropKey)
        return NGLTiledSprite::setValueForProp(value, key);
    NGLNPointValue* scale = NQueryClass<NGLNPointValue>(value);
    m_scale = scale ? scale->value() : NPoint{1, 1};
    return true;
}

NSmartPtr<NObject> NWTiledSprite::getValueForProp(int key) const
{
    if (key != NWTiledSpriteScalePropKey)
        return NGLTiledSprite::getValueForProp(key);
    return NNew<NGLNPointValue>(m_scale);
}

void NWTiledSprite::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    if (!m_grid.models || !effect)
        return;
    const NPoint& offset = screenOffsetNonatomic();
    const NRect frame = frameNonatomic();
    const double sx = m_scale.x, sy = m_scale.y;
    // Dividing by the content scale turns the grid's pixels into points. The shift keeps the
    // centre fixed: a frame 100 wide at scale 0.5 moves by 25 and covers 25 to 75.
    NTransform model = NTransform::makeScaleTranslate(float(sx / m_contentScale), float(sy / m_contentScale), 1,
                                                      float((1 - sx) * frame.size.width / 2 + offset.x),
                                                      float((1 - sy) * frame.size.height / 2 + offset.y), 0);
    m_grid.render(info, effect, m_worldTransform * model, m_projection, alphaNonatomic());
}

NPoint NWTiledSprite::scale() const
{
    NSmartPtr<NGLNPointValue> value =
        m_renderManager->getAtomicValueFromObject<NGLNPointValue>(this, NWTiledSpriteScalePropKey);
    return value ? value->value() : NPoint{1, 1};
}

void NWTiledSprite::setScale(const NPoint& scale)
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(scale), NWTiledSpriteScalePropKey);
}

int64_t NWTiledSprite::reloadRectsNonatomic(const NTRawArray<NIntRect>& rects)
{
    NBitmap* bitmap = bitmapNonatomic();
    const int64_t columns = m_grid.columns, rows = m_grid.rows;
    const NIntSize tile = m_grid.tileSize;
    const NIntSize grid = m_grid.gridSize;
    // A dirty or incomplete grid is left alone, as its tiles and textures need not match the
    // bitmap. The result is then 0, the same as when no rectangle touches the grid.
    if (!bitmap || m_grid.dirty || !m_grid.textures || columns <= 0 || rows <= 0 || tile.width <= 0 || tile.height <= 0
        || int64_t(m_grid.textures->count()) < columns * rows)
        return 0;
    // Tiles by bitmap block: block (column, b) covers the grid pixels from
    // (column x tile width, b x tile height) on; tile row 0 is the bottom.
    std::vector<bool> touched(size_t(columns * rows), false);
    for (uint64_t k = 0; k < rects.count(); ++k) {
        const NIntRect& r = rects[k];
        // Rectangles are clipped to the grid; one that falls wholly outside or is empty is
        // skipped.
        const int64_t left = std::max<int64_t>(0, r.origin.x);
        const int64_t top = std::max<int64_t>(0, r.origin.y);
        const int64_t right = std::min<int64_t>(grid.width, r.origin.x + r.size.width);
        const int64_t bottom = std::min<int64_t>(grid.height, r.origin.y + r.size.height);
        if (right <= left || bottom <= top)
            continue;
        // The right and bottom edges are exclusive, hence the minus one: with tiles 256 wide, a
        // rectangle from 200 to 256 touches column 0 only.
        for (int64_t b = top / tile.height; b <= (bottom - 1) / tile.height && b < rows; ++b)
            for (int64_t c = left / tile.width; c <= (right - 1) / tile.width && c < columns; ++c)
                touched[size_t(b * columns + c)] = true;
    }
    int64_t uploaded = 0;
    bitmap->lock();
    for (int64_t b = 0; b < rows; ++b) {
        for (int64_t c = 0; c < columns; ++c) {
            // Marking first and uploading afterwards means that overlapping rectangles upload a
            // shared tile once.
            if (!touched[size_t(b * columns + c)])
                continue;
            // Blocks count from the bitmap's first row and tile rows from the bottom, so with 3
            // rows block 0 is tile row 2.
            const int64_t row = rows - 1 - b;
            m_grid.uploadTile(bitmap, calcTileRectAtPoint(NIntPoint{c * tile.width, b * tile.height}),
                              row * columns + c, true);
            ++uploaded;
        }
    }
    bitmap->unlock();
    return uploaded;
}
