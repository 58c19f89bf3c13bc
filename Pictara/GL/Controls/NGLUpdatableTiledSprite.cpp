/*
 * Lets two tiled sprites refresh part of their picture without rebuilding their tiles. Calls from
 * any thread become properties in a transaction; on the render side setValueForProp turns them
 * into marks in NGLDirtyTiles or into a reload, which builds a dirty grid whole or uploads the
 * tiles under the marked rectangle. A mark has to come before the reload that is to show it,
 * because a reload ends by forgetting the marks.
 */
#include "NGLUpdatableTiledSprite.h"

#include <algorithm>

#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLUpdatableTiledSprite);
N_DEFINE_CLASSNAME(NGLUpdatableTiledSprite2);

namespace {

// Rounds up for a not negative and b above 0: 256 / 256 gives 1, 257 / 256 gives 2.
int64_t ceilDivide(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

} // namespace

void NGLDirtyTiles::add(const NIntRect& rect)
{
    // An empty rectangle is replaced, not joined, so the cleared one at (0, 0) cannot pull the
    // bounds to the origin. Distant marks do cover what lies between: 10 x 10 at (0, 0) and at
    // (500, 500) give 510 x 510.
    if (dirtyRect.size.width == 0 || dirtyRect.size.height == 0)
        dirtyRect = rect;
    else
        dirtyRect = NIntRectUnion(dirtyRect, rect);
    rectDirty = true;
}

void NGLDirtyTiles::clear()
{
    rectDirty = false;
    dirtyRect = NIntRect{{0, 0}, {0, 0}};
}

template <class TileRect> void NGLDirtyTiles::reload(NGLTileGrid& grid, NBitmap* bitmap, TileRect tileRect)
{
    NIntRect d = dirtyRect;
    const NIntSize& g = grid.gridSize;
    // A rectangle reaching before the grid's origin keeps only its part
    // inside: tile numbers never go below 0.
    if (d.origin.x < 0) {
        // The size shrinks before the origin moves, as it needs the negative value: x -20 with
        // width 50 becomes x 0 with width 30.
        d.size.width += d.origin.x;
        d.origin.x = 0;
    }
    if (d.origin.y < 0) {
        d.size.height += d.origin.y;
        d.origin.y = 0;
    }
    bool nothing = d.size.width <= 0 || d.size.height <= 0 || d.origin.x > g.width || d.origin.y > g.height;
    int64_t tileCount = grid.columns * grid.rows;
    // The tile size is a divisor below, so it must be above 0. The mark is dropped here too: a
    // rectangle reloaded without a bitmap does not come back when one arrives.
    if (nothing || !bitmap || !grid.textures || tileCount <= 0 || int64_t(grid.textures->count()) < tileCount
        || grid.tileSize.width <= 0 || grid.tileSize.height <= 0) {
        clear();
        return;
    }
    if (d.origin.x + d.size.width > g.width)
        d.size.width = g.width - d.origin.x;
    if (d.origin.y + d.size.height > g.height)
        d.size.height = g.height - d.origin.y;

    int64_t rows = grid.rows, columns = grid.columns;
    int64_t tileWidth = grid.tileSize.width, tileHeight = grid.tileSize.height;
    // Rows count from the bottom but y from the top, so the rectangle's lower edge gives the first
    // row and its upper edge the last. With 3 rows of 256 pixels, y 100 and height 200 end at 300:
    // firstRow is 3 - 2 = 1, lastRow is 2 - 0 = 2.
    int64_t firstRow = std::max<int64_t>(0, rows - ceilDivide(d.origin.y + d.size.height, tileHeight));
    int64_t lastRow = std::min<int64_t>(rows - 1, rows - 1 - d.origin.y / tileHeight);
    int64_t firstColumn = d.origin.x / tileWidth;
    int64_t lastColumn = std::min<int64_t>(columns - 1, ceilDivide(d.origin.x + d.size.width, tileWidth) - 1);

    // Locked only after the early returns, so none of them leaves the bitmap locked.
    bitmap->lock();
    for (int64_t j = firstRow; j <= lastRow; ++j)
        for (int64_t i = firstColumn; i <= lastColumn; ++i)
            grid.uploadTile(bitmap, tileRect(NIntPoint{tileWidth * i, (rows - 1 - j) * tileHeight}), j * columns + i,
                            true);
    clear();
    bitmap->unlock();
}

// ------------------------------------------------ NGLUpdatableTiledSprite

bool NGLUpdatableTiledSprite::keepsEveryChangeOfProp(int key) const
{
    // These two keys are commands, not states: a second rectangle does not contain the first, so
    // both must reach add. Of the enabled flag only the last value counts.
    return key == NGLUpdatableTiledSpriteUpdateRectPropKey || key == NGLUpdatableTiledSpriteReloadPropKey
        || NGLTiledSprite::keepsEveryChangeOfProp(key);
}

bool NGLUpdatableTiledSprite::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLUpdatableTiledSpriteReloadPropKey:
        reloadDirtyRectNonatomic();
        return true;
    case NGLUpdatableTiledSpriteRectUpdatingEnabledPropKey: {
        NNumber* enabled = NQueryClass<NNumber>(value);
        // A missing value or one that is no number turns the flag off, though it starts out on.
        m_dirty.rectUpdatingEnabled = enabled ? enabled->boolValue() : false;
        return true;
    }
    case NGLUpdatableTiledSpriteUpdateRectPropKey:
        if (NGLNIntRectValue* rect = NQueryClass<NGLNIntRectValue>(value))
            updateRectNonatomic(rect->value());
        return true;
    default:
        return NGLTiledSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLUpdatableTiledSprite::getValueForProp(int key) const
{
    if (key == NGLUpdatableTiledSpriteRectUpdatingEnabledPropKey)
        return NNumber::numberWithBool(m_dirty.rectUpdatingEnabled);
    return NGLTiledSprite::getValueForProp(key);
}

// Goes past NGLTiledSprite::prepare, which would rebuild a dirty grid before a reload was asked
// for.
NTransform NGLUpdatableTiledSprite::prepare(NGLPrepareInfo* info) { return NGLSprite::prepare(info); }

void NGLUpdatableTiledSprite::setBitmapNonatomic(NBitmap* bitmap)
{
    // The base class would mark the grid dirty here. Without that, a reload after a change of
    // bitmap uploads only marked tiles, so the owner has to mark the whole grid to show all of the
    // new one.
    storeBitmapNonatomic(bitmap);
    invalidateContentSize();
}

void NGLUpdatableTiledSprite::createGrid()
{
    NGLTiledSprite::createGrid();
    m_dirty.clear();
}

void NGLUpdatableTiledSprite::reloadDirtyRectNonatomic()
{
    if (m_grid.dirty) {
        // While the grid is dirty, its columns, rows and textures may still describe the old
        // shape, so single tiles cannot be picked by number.
        createGrid();
        return;
    }
    m_dirty.reload(m_grid, bitmapNonatomic(), [this](const NIntPoint& point) { return calcTileRectAtPoint(point); });
}

void NGLUpdatableTiledSprite::updateRect(const NIntRect& rect)
{
    m_renderManager->addToTransaction(this, NGLNIntRectValue::intRectValue(rect),
                                      NGLUpdatableTiledSpriteUpdateRectPropKey);
}

void NGLUpdatableTiledSprite::reloadDirtyRect()
{
    m_renderManager->addToTransaction(this, nullptr, NGLUpdatableTiledSpriteReloadPropKey);
}

bool NGLUpdatableTiledSprite::rectUpdatingEnabled() const
{
    return requiredValue<NNumber>(NGLUpdatableTiledSpriteRectUpdatingEnabledPropKey)->boolValue();
}

void NGLUpdatableTiledSprite::setRectUpdatingEnabled(bool enabled)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(enabled),
                                      NGLUpdatableTiledSpriteRectUpdatingEnabledPropKey);
}

// ----------------------------------------------- NGLUpdatableTiledSprite2

bool NGLUpdatableTiledSprite2::keepsEveryChangeOfProp(int key) const
{
    return key == NGLUpdatableTiledSprite2UpdateRectPropKey || key == NGLUpdatableTiledSprite2ReloadPropKey
        || NGLTiledSprite2::keepsEveryChangeOfProp(key);
}

bool NGLUpdatableTiledSprite2::setValueForProp(NObject* value, int key)
{
    // The keys are one lower than in the other sprite: 25 is the enabled flag here and the reload
    // there.
    switch (key) {
    case NGLUpdatableTiledSprite2ReloadPropKey:
        reloadDirtyRectNonatomic();
        return true;
    case NGLUpdatableTiledSprite2RectUpdatingEnabledPropKey: {
        NNumber* enabled = NQueryClass<NNumber>(value);
        m_dirty.rectUpdatingEnabled = enabled ? enabled->boolValue() : false;
        return true;
    }
    case NGLUpdatableTiledSprite2UpdateRectPropKey:
        if (NGLNIntRectValue* rect = NQueryClass<NGLNIntRectValue>(value))
            updateRectNonatomic(rect->value());
        return true;
    default:
        return NGLTiledSprite2::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLUpdatableTiledSprite2::getValueForProp(int key) const
{
    if (key == NGLUpdatableTiledSprite2RectUpdatingEnabledPropKey)
        return NNumber::numberWithBool(m_dirty.rectUpdatingEnabled);
    return NGLTiledSprite2::getValueForProp(key);
}

NTransform NGLUpdatableTiledSprite2::prepare(NGLPrepareInfo* info) { return NGLSprite::prepare(info); }

void NGLUpdatableTiledSprite2::setBitmapNonatomic(NBitmap* bitmap)
{
    // The interest region starts empty and is not taken from the bitmap here, so it has to be set
    // for the grid to get a size.
    storeBitmapNonatomic(bitmap);
    invalidateContentSize();
}

void NGLUpdatableTiledSprite2::createGrid()
{
    NGLTiledSprite2::createGrid();
    m_dirty.clear();
}

void NGLUpdatableTiledSprite2::reloadDirtyRectNonatomic()
{
    if (m_grid.dirty) {
        createGrid();
        return;
    }
    m_dirty.reload(m_grid, bitmapNonatomic(), [this](const NIntPoint& point) { return calcTileRectAtPoint(point); });
}

void NGLUpdatableTiledSprite2::updateRect(const NIntRect& rect)
{
    m_renderManager->addToTransaction(this, NGLNIntRectValue::intRectValue(rect),
                                      NGLUpdatableTiledSprite2UpdateRectPropKey);
}

void NGLUpdatableTiledSprite2::reloadDirtyRect()
{
    m_renderManager->addToTransaction(this, nullptr, NGLUpdatableTiledSprite2ReloadPropKey);
}

bool NGLUpdatableTiledSprite2::rectUpdatingEnabled() const
{
    return requiredValue<NNumber>(NGLUpdatableTiledSprite2RectUpdatingEnabledPropKey)->boolValue();
}

void NGLUpdatableTiledSprite2::setRectUpdatingEnabled(bool enabled)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(enabled),
                                      NGLUpdatableTiledSprite2RectUpdatingEnabledPropKey);
}
