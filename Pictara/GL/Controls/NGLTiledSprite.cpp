/*
 * Draws a bitmap as a grid of textured tiles, each with its own texture and its own mesh. Property
 * and bitmap changes mark the grid dirty; prepare then rebuilds it through createGrid and
 * NGLTileGrid::build, and render draws whatever tiles were built last. The two sprites share the
 * grid code and differ in how a grid position maps to bitmap pixels, passed to build as a
 * callback, and in how the grid is scaled on screen. Textures and models are parallel arrays
 * indexed by row times columns plus column, so both must be filled in the same order.
 */
#include "NGLTiledSprite.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "NGLEffect.h"
#include "NGLProgram.h"
#include "NGLRenderManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLTiledSprite);
N_DEFINE_CLASSNAME(NGLTiledSprite2);

namespace {

// The textured effect with premultiplied alpha.

bool sameRect(const NIntRect& a, const NIntRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

NGLModelSettings tileModelSettings()
{
    NGLModelSettings settings;
    // Must describe exactly what tesselateTile writes: two floats of position, two of coordinates
    // within the tile, two of coordinates within the whole grid. A change on one side needs the
    // same change on the other.
    settings.vertexComponents = NGLTileGrid::kStride;
    settings.vertexSize = 2;
    settings.texCoordSize = 2;
    settings.globalTexCoordSize = 2;
    return settings;
}

// Ceiling of a / b for a >= 0, b > 0.
int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Cuts a rectangle so that it ends at the bitmap's right and bottom edges.
NIntRect cutToBitmap(NIntRect rect, NBitmap* bitmap)
{
    // A null bitmap counts as 0 x 0, which leaves an empty rectangle for origins at or past zero.
    NIntSize size = bitmap ? bitmap->size() : NIntSize{0, 0};
    // The origin stays and the size shrinks: in a bitmap 200 wide, a rectangle at 128 with width
    // 128 becomes 72 wide. One that starts beyond the edge gets width 0 and not a negative one.
    if (rect.origin.x + rect.size.width > size.width)
        rect.size.width = std::max<int64_t>(0, size.width - rect.origin.x);
    if (rect.origin.y + rect.size.height > size.height)
        rect.size.height = std::max<int64_t>(0, size.height - rect.origin.y);
    return rect;
}

NSmartPtr<NObject> intNumber(int32_t value) { return NNumber::numberWithInt(value); }

} // namespace

// ------------------------------------------------------------ NGLTileGrid

NGLTileGrid::NGLTileGrid() = default;

// Fills (f + 1) x (f + 1) vertices, row by row from y upwards, for a tile cut into f x f cells.
// The caller provides room for that many vertices of kStride floats.
void NGLTileGrid::tesselateTile(float* vertices, int32_t f, float x, float y, float width, float height,
                                float extentWidth, float extentHeight, float ua, float ub, float va, float vb)
{
    if (f < 1)
        return; // no cells: nothing to divide
    for (int32_t r = 0; r <= f; ++r) {
        for (int32_t c = 0; c <= f; ++c) {
            // Rows are f + 1 vertices long: with f = 2, row 1 and column 2 is vertex 5. The index
            // list in build assumes this layout.
            float* v = vertices + (r * (f + 1) + c) * kStride;
            // Computed from the column number instead of by adding steps, so errors do not pile up
            // and the last column lands on x + width, where the next tile begins.
            v[0] = float(double(x) + double(c) * width / f);
            v[1] = float(double(y) + double(r) * height / f);
            v[2] = float(double(c) * extentWidth / f);
            // Runs against the row number: row 0, at the lowest y, gets the full extent and row f
            // gets 0. The tile's first pixel row thus appears at its highest y.
            v[3] = float(double(f - r) * extentHeight / f);
            // The second coordinate pair runs from ua to ub and va to vb, the tile's share of the
            // whole grid, and unlike the pair before it is not turned over in y.
            v[4] = float(double(ua) + double(c) * (double(ub) - ua) / f);
            v[5] = float(double(va) + double(r) * (double(vb) - va) / f);
        }
    }
}

template <class TileRect>
void NGLTileGrid::build(NGLRenderManager* manager, NBitmap* bitmap, NGLTextureFilteringMode mode, TileRect tileRect)
{
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    // Keeps ceilDiv from dividing by zero. An empty grid gets 0 columns and 0 rows, which removes
    // the old textures and models below and skips the tile loops.
    bool empty = gridSize.width <= 0 || gridSize.height <= 0 || tileSize.width <= 0 || tileSize.height <= 0;
    // Rounded up so that a remainder gets its own tile: a 500 x 300 grid with 256 x 256 tiles has
    // 2 columns and 2 rows.
    columns = empty ? 0 : ceilDiv(gridSize.width, tileSize.width);
    rows = empty ? 0 : ceilDiv(gridSize.height, tileSize.height);

    // A factor below 1 leaves a tile without cells.
    uint32_t side = factor >= 1 ? uint32_t(factor) + 1 : 0;
    // Neighbouring cells share vertices, so a factor of 2 takes 3 x 3 = 9 vertices and 2 x 2 x 6 =
    // 24 indices.
    uint32_t vertexFloats = side * side * kStride;
    uint32_t indexCount = factor >= 1 ? uint32_t(factor) * uint32_t(factor) * 6 : 0;
    // At least one element is allocated, so the pointer is valid even when the factor leaves no
    // vertices.
    std::unique_ptr<float[]> vertices(new float[std::max<uint32_t>(vertexFloats, 1)]());
    std::unique_ptr<uint32_t[]> indices(new uint32_t[std::max<uint32_t>(indexCount, 1)]());

    if (!textures)
        textures = NMutableArray::mutableArray();
    if (!models)
        models = NMutableArray::mutableArray();
    uint64_t tileCount = uint64_t(columns * rows);
    // Existing textures are kept and refilled, and the array just grows or shrinks to the tile
    // count. The count must match before the upload loop, which addresses textures by index.
    while (textures->count() < tileCount)
        textures->addObject(NGLTexture::textureWithFilteringMode(stateManager, mode));
    while (textures->count() > tileCount)
        textures->removeLastObject();
    // Models are made anew instead, because tile size, grid size or factor may have changed their
    // vertices.
    models->removeAllObjects();

    uint32_t k = 0;
    // The index list depends on the factor alone, so one list serves all the tiles.
    for (int32_t j = 0; j < factor; ++j) {
        for (int32_t i = 0; i < factor; ++i) {
            uint32_t v = uint32_t(j * (factor + 1) + i);
            uint32_t right = v + 1, up = v + uint32_t(factor) + 1, upRight = up + 1;
            // Two triangles with the same winding. With factor 2 the first cell gives 0, 1, 4 and
            // 4, 3, 0.
            const uint32_t cell[6] = {v, right, upRight, upRight, up, v};
            std::copy(cell, cell + 6, indices.get() + k);
            k += 6;
        }
    }

    // The remainder goes to the last column and, because y runs upwards while bitmap rows run
    // downwards, to the first row. For the 500 x 300 grid these are 500 - 256 = 244 and 300 - 256
    // = 44.
    int64_t lastWidth = gridSize.width - (columns - 1) * tileSize.width;
    int64_t firstHeight = gridSize.height - (rows - 1) * tileSize.height;
    // Held until the last tile is uploaded, since uploadTile reads the pixels directly.
    bitmap->lock();
    NGLModelSettings settings = tileModelSettings();
    float y = 0;
    for (int64_t j = 0; j < rows; ++j) {
        float h = float(j == 0 ? firstHeight : tileSize.height);
        float x = 0;
        for (int64_t i = 0; i < columns; ++i) {
            float w = float(i == columns - 1 ? lastWidth : tileSize.width);
            // The grid coordinates are fractions of the grid size: in the 500 wide grid the second
            // column runs from 256 / 500 = 0.512 to 1.
            tesselateTile(vertices.get(), factor, x, y, w, h, 1, 1, x / float(gridSize.width),
                          (x + w) / float(gridSize.width), y / float(gridSize.height),
                          (y + h) / float(gridSize.height));
            // The vertex array is overwritten for the next tile, so this relies on the model
            // taking its own copy.
            NSmartPtr<NGLModel> model = NGLModel::modelCopyingVerticesAndIndices(settings, vertices.get(), vertexFloats,
                                                                                 indices.get(), indexCount, false);
            model->link(stateManager);
            models->addObject(model);
            // Turns the row over. With 2 rows of 256, row 0 at the bottom reads from bitmap row
            // 256 on and row 1 reads from 0. Using x directly works because the columns before the
            // last have full width.
            NIntRect rect = tileRect(NIntPoint{int64_t(x), (rows - 1 - j) * tileSize.height});
            // The index equals the position at which the model was just added, which is how render
            // pairs the two.
            uploadTile(bitmap, rect, j * columns + i, false);
            x += w;
        }
        y += h;
    }
    // Cleared once the tiles are in place; from here on, prepare leaves the grid alone until a
    // setter marks it again.
    dirty = false;
    bitmap->unlock();
}

void NGLTileGrid::uploadTile(NBitmap* bitmap, NIntRect rect, int64_t index, bool update)
{
    NGLTexture* texture = NQueryClass<NGLTexture>(textures->objectAtIndexNR(uint64_t(index)));
    if (!texture)
        return;
    // The caller must hold the bitmap's lock, as build does. Without pixels a null pointer goes to
    // the texture, together with the tile's size and format.
    const uint8_t* pixels = static_cast<const uint8_t*>(bitmap->pixels());
    // With 800 bytes per row and 4 per pixel, a tile at (128, 10) starts at 10 * 800 + 128 * 4 =
    // 8512. The tile's rows stay a full bitmap row apart, hence the bitmap's bytesPerRow is passed
    // on.
    const uint8_t* first =
        pixels ? pixels + rect.origin.y * bitmap->bytesPerRow() + rect.origin.x * bitmap->bytesPerPixel() : nullptr;
    NGLTextureFormat format = NGLTextureFormat(bitmap->format());
    if (update)
        texture->updateBytes(first, rect.size, format, bitmap->bytesPerRow(), bitmap->flipped());
    else
        texture->setBytes(first, rect.size, format, bitmap->bytesPerRow(), bitmap->flipped());
}

void NGLTileGrid::render(NGLRenderInfo* info, NGLEffect* effect, const NTransform& modelView,
                         const NTransform& projection, float alpha)
{
    NGLProgram* program = effect->program();
    if (!program)
        return;
    // One matrix serves the whole grid, because build places the vertices of the tiles in common
    // grid coordinates.
    NTransform mvp = info->viewTransform * projection * modelView;
    program->activate();
    program->begin();
    effect->setMVP(mvp.m);
    effect->setAlpha(alpha);
    // These are the columns and rows of the last build, not those that a newly set grid or tile
    // size would give. The checks against count in the loop also cover arrays that do not exist
    // yet.
    uint64_t tileCount = uint64_t(columns * rows);
    for (uint64_t k = 0; k < tileCount; ++k) {
        NGLTexture* texture =
            textures && k < textures->count() ? NQueryClass<NGLTexture>(textures->objectAtIndexNR(k)) : nullptr;
        effect->setTexture(texture, 0);
        NGLModel* model = models && k < models->count() ? NQueryClass<NGLModel>(models->objectAtIndexNR(k)) : nullptr;
        NGLVertexBuffer* buffer = model ? model->vertexBuffer() : nullptr;
        // A factor below 1 gives models without indices, so such a grid draws nothing.
        if (!buffer || model->indexCount() == 0)
            continue;
        buffer->bind();
        buffer->connectToEffect(effect, 0);
        buffer->draw(NGLPolygonTypeTriangles);
    }
    program->deactivate();
    program->end();
}

// Changes the existing textures in place, so no rebuild or new upload is started. Before the first
// build there is nothing to do, as build passes the mode to the textures it creates.
void NGLTileGrid::setFilteringMode(NGLTextureFilteringMode mode)
{
    if (!textures)
        return;
    for (uint64_t k = 0; k < textures->count(); ++k)
        if (NGLTexture* texture = NQueryClass<NGLTexture>(textures->objectAtIndexNR(k)))
            texture->setFilteringMode(mode);
}

// Both sprite destructors end here. With a render manager the arrays are handed over for
// destruction through its transaction; without one the references are simply dropped.
void NGLTileGrid::release(NGLRenderManager* manager)
{
    if (manager) {
        if (textures)
            manager->addToTransactionForDestruction(textures);
        if (models)
            manager->addToTransactionForDestruction(models);
    }
    textures = nullptr;
    models = nullptr;
}

// --------------------------------------------------------- NGLTiledSprite

NGLTiledSprite::~NGLTiledSprite() { m_grid.release(m_renderManager); }

bool NGLTiledSprite::setValueForProp(NObject* value, int key)
{
    switch (key) {
    // Reports the key as handled but ignores the value, so a model set from outside cannot take
    // the place of the grid.
    case NGLPolyObjectModelPropKey:
        return true; // the tiles are the sprite's models
    case NGLTiledSpriteTileSizePropKey: {
        NGLNIntSizeValue* size = NQueryClass<NGLNIntSizeValue>(value);
        // A missing value becomes 0 x 0, which build treats as an empty grid.
        m_grid.tileSize = size ? size->value() : NIntSize{0, 0};
        m_grid.dirty = true;
        return true;
    }
    case NGLTiledSpriteBitmapScalePropKey: {
        NNumber* scale = NQueryClass<NNumber>(value);
        m_bitmapScale = scale ? scale->doubleValue() : 0.0;
        return true;
    }
    case NGLTiledSpriteTesselationFactorPropKey: {
        NNumber* factor = NQueryClass<NNumber>(value);
        m_grid.factor = factor ? factor->intValue() : 0;
        m_grid.dirty = true;
        return true;
    }
    case NGLTiledSpriteGridSizePropKey: {
        NGLNIntSizeValue* size = NQueryClass<NGLNIntSizeValue>(value);
        m_grid.gridSize = size ? size->value() : NIntSize{0, 0};
        m_grid.dirty = true;
        return true;
    }
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLTiledSprite::getValueForProp(int key) const
{
    switch (key) {
    case NGLTiledSpriteTileSizePropKey:
        return NGLNIntSizeValue::intSizeValue(m_grid.tileSize);
    case NGLTiledSpriteBitmapScalePropKey:
        return NNumber::numberWithDouble(m_bitmapScale);
    case NGLTiledSpriteTesselationFactorPropKey:
        return intNumber(m_grid.factor);
    case NGLTiledSpriteGridSizePropKey:
        return NGLNIntSizeValue::intSizeValue(m_grid.gridSize);
    default:
        return NGLSprite::getValueForProp(key);
    }
}

void NGLTiledSprite::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setEffectKey(NGLTexturedEffectKey);
}

void NGLTiledSprite::setBitmapNonatomic(NBitmap* bitmap)
{
    storeBitmapNonatomic(bitmap);
    invalidateContentSize();
    // The textures still hold pixels of the old bitmap, so the tiles have to be uploaded again at
    // the next prepare.
    m_grid.dirty = true;
}

void NGLTiledSprite::setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode)
{
    NGLSprite::setTextureFilteringModeNonatomic(mode);
    // The base keeps the mode for textures created later; this call brings the present ones in
    // line.
    m_grid.setFilteringMode(mode);
}

// Maps a point of the grid to bitmap pixels by the bitmap scale. At scale 0.5 with 256 x 256
// tiles, the point (256, 0) gives a rectangle at (128, 0) of 128 x 128, before it is cut to the
// bitmap.
NIntRect NGLTiledSprite::calcTileRectAtPoint(const NIntPoint& point) const
{
    double s = m_bitmapScale;
    NIntRect rect{
        {NTruncateToInt64(double(point.x) * s), NTruncateToInt64(double(point.y) * s)},
        {NTruncateToInt64(double(m_grid.tileSize.width) * s), NTruncateToInt64(double(m_grid.tileSize.height) * s)}};
    return cutToBitmap(rect, bitmapNonatomic());
}

void NGLTiledSprite::createGrid()
{
    if (!bitmapNonatomic())
        return;
    m_grid.build(m_renderManager, bitmapNonatomic(), textureFilteringModeNonatomic(),
                 [this](const NIntPoint& point) { return calcTileRectAtPoint(point); });
}

NTransform NGLTiledSprite::prepare(NGLPrepareInfo* info)
{
    NBitmap* bitmap = bitmapNonatomic();
    if (bitmap && m_grid.dirty) {
        NRect frame = frameNonatomic();
        NIntSize size = bitmap->size();
        // Builds once the bitmap has the frame's size in pixels: a 100 x 50 frame at content scale
        // 2 waits for a 200 x 100 bitmap. Until then the grid stays dirty, the test repeats at
        // each prepare, and earlier tiles remain in use.
        if (size.width == NTruncateToInt64(m_contentScale * frame.size.width)
            && size.height == NTruncateToInt64(m_contentScale * frame.size.height))
            createGrid();
    }
    return NGLSprite::prepare(info);
}

void NGLTiledSprite::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    if (!m_grid.models || !effect)
        return;
    const NPoint& offset = screenOffsetNonatomic();
    // Grid coordinates are pixels, so they are divided by the content scale: a grid 200 wide
    // covers 100 points at scale 2.
    float scale = 1.0f / m_contentScale;
    NTransform model = NTransform::makeScaleTranslate(scale, scale, 1, float(offset.x), float(offset.y), 0);
    m_grid.render(info, effect, m_worldTransform * model, m_projection, alphaNonatomic());
}

NIntSize NGLTiledSprite::tileSize() const
{
    // The result is dereferenced without a test, which relies on getValueForProp returning an
    // object for this key even when the size is 0 x 0.
    return requiredValue<NGLNIntSizeValue>(NGLTiledSpriteTileSizePropKey)->value();
}

void NGLTiledSprite::setTileSize(const NIntSize& size)
{
    // Only posts the new size; the grid turns dirty when setValueForProp receives it.
    m_renderManager->addToTransaction(this, NGLNIntSizeValue::intSizeValue(size), NGLTiledSpriteTileSizePropKey);
}

double NGLTiledSprite::bitmapScale() const
{
    return requiredValue<NNumber>(NGLTiledSpriteBitmapScalePropKey)->doubleValue();
}

void NGLTiledSprite::setBitmapScale(double scale)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(scale), NGLTiledSpriteBitmapScalePropKey);
}

int32_t NGLTiledSprite::tesselationFactor() const
{
    return requiredValue<NNumber>(NGLTiledSpriteTesselationFactorPropKey)->intValue();
}

void NGLTiledSprite::setTesselationFactor(int32_t factor)
{
    m_renderManager->addToTransaction(this, intNumber(factor), NGLTiledSpriteTesselationFactorPropKey);
}

NIntSize NGLTiledSprite::gridSize() const
{
    return requiredValue<NGLNIntSizeValue>(NGLTiledSpriteGridSizePropKey)->value();
}

void NGLTiledSprite::setGridSize(const NIntSize& size)
{
    m_renderManager->addToTransaction(this, NGLNIntSizeValue::intSizeValue(size), NGLTiledSpriteGridSizePropKey);
}

// -------------------------------------------------------- NGLTiledSprite2

NGLTiledSprite2::~NGLTiledSprite2() { m_grid.release(m_renderManager); }

bool NGLTiledSprite2::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLPolyObjectModelPropKey:
        return true;
    case NGLTiledSprite2TileSizePropKey: {
        NGLNIntSizeValue* size = NQueryClass<NGLNIntSizeValue>(value);
        m_grid.tileSize = size ? size->value() : NIntSize{0, 0};
        m_grid.dirty = true;
        return true;
    }
    case NGLTiledSprite2TesselationFactorPropKey: {
        NNumber* factor = NQueryClass<NNumber>(value);
        m_grid.factor = factor ? factor->intValue() : 0;
        m_grid.dirty = true;
        return true;
    }
    case NGLTiledSprite2InterestRegionPropKey: {
        NGLNIntRectValue* region = NQueryClass<NGLNIntRectValue>(value);
        // Goes through the setter so that posting an unchanged region does not force a rebuild.
        setInterestRegionNonatomic(region ? region->value() : NIntRect{{0, 0}, {0, 0}});
        return true;
    }
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLTiledSprite2::getValueForProp(int key) const
{
    switch (key) {
    case NGLTiledSprite2TileSizePropKey:
        return NGLNIntSizeValue::intSizeValue(m_grid.tileSize);
    case NGLTiledSprite2TesselationFactorPropKey:
        return intNumber(m_grid.factor);
    case NGLTiledSprite2InterestRegionPropKey:
        return NGLNIntRectValue::intRectValue(m_interestRegion);
    default:
        return NGLSprite::getValueForProp(key);
    }
}

void NGLTiledSprite2::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setEffectKey(NGLTexturedEffectKey);
}

void NGLTiledSprite2::setBitmapNonatomic(NBitmap* bitmap)
{
    storeBitmapNonatomic(bitmap);
    invalidateContentSize();
    m_grid.dirty = true;
    NIntSize size = bitmap ? bitmap->size() : NIntSize{0, 0};
    // A new bitmap resets the region to its full area, so a narrower region has to be set after
    // the bitmap, not before it.
    m_interestRegion = NIntRect{{0, 0}, size};
}

void NGLTiledSprite2::setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode)
{
    NGLSprite::setTextureFilteringModeNonatomic(mode);
    m_grid.setFilteringMode(mode);
}

void NGLTiledSprite2::setInterestRegionNonatomic(const NIntRect& region)
{
    // Compared before the assignment below. An equal region leaves the flag as it is and does not
    // clear a rebuild that is already due.
    if (!sameRect(region, m_interestRegion))
        m_grid.dirty = true;
    m_interestRegion = region;
}

// The point is relative to the region, not to the bitmap. With a region at (10, 20) of 300 x 100
// and 256 x 256 tiles, the point (256, 0) gives a rectangle at (266, 20) of 44 x 100.
NIntRect NGLTiledSprite2::calcTileRectAtPoint(const NIntPoint& point) const
{
    const NIntRect& g = m_interestRegion;
    NIntRect rect{{g.origin.x + point.x, g.origin.y + point.y}, m_grid.tileSize};
    if (g.size.width > 0 && g.size.height > 0) {
        if (point.x + rect.size.width > g.size.width)
            rect.size.width = g.size.width - point.x;
        if (point.y + rect.size.height > g.size.height)
            rect.size.height = g.size.height - point.y;
    }
    // The region may reach past the bitmap, so the rectangle is cut a second time against the
    // bitmap's own edges.
    return cutToBitmap(rect, bitmapNonatomic());
}

void NGLTiledSprite2::createGrid()
{
    if (!bitmapNonatomic())
        return;
    // Here the grid size follows from the region and must be set before build, which derives
    // columns, rows and edge tiles from it.
    m_grid.gridSize = m_interestRegion.size;
    m_grid.build(m_renderManager, bitmapNonatomic(), textureFilteringModeNonatomic(),
                 [this](const NIntPoint& point) { return calcTileRectAtPoint(point); });
}

NTransform NGLTiledSprite2::prepare(NGLPrepareInfo* info)
{
    // Frame and bitmap sizes need not agree here, because render stretches the grid to the frame.
    if (bitmapNonatomic() && m_grid.dirty)
        createGrid();
    return NGLSprite::prepare(info);
}

void NGLTiledSprite2::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    // The size test guards the divisions below. It looks at the size used for the last build, so a
    // region set since then has no effect on the scale until the grid is rebuilt.
    if (!m_grid.models || !effect || m_grid.gridSize.width <= 0 || m_grid.gridSize.height <= 0)
        return;
    NRect frame = frameNonatomic();
    const NPoint& offset = screenOffsetNonatomic();
    // Scales grid pixels to the frame: a region 200 wide in a frame 50 wide gives 0.25. Changing
    // the frame therefore needs no new tiles.
    NTransform model =
        NTransform::makeScaleTranslate(float(frame.size.width / double(m_grid.gridSize.width)),
                                       float(frame.size.height / double(m_grid.gridSize.height)), 1,
                                       float(frame.origin.x + offset.x), float(frame.origin.y + offset.y), 0);
    m_grid.render(info, effect, m_worldTransform * model, m_projection, alphaNonatomic());
}

NIntSize NGLTiledSprite2::tileSize() const
{
    return requiredValue<NGLNIntSizeValue>(NGLTiledSprite2TileSizePropKey)->value();
}

void NGLTiledSprite2::setTileSize(const NIntSize& size)
{
    m_renderManager->addToTransaction(this, NGLNIntSizeValue::intSizeValue(size), NGLTiledSprite2TileSizePropKey);
}

int32_t NGLTiledSprite2::tesselationFactor() const
{
    return requiredValue<NNumber>(NGLTiledSprite2TesselationFactorPropKey)->intValue();
}

void NGLTiledSprite2::setTesselationFactor(int32_t factor)
{
    m_renderManager->addToTransaction(this, intNumber(factor), NGLTiledSprite2TesselationFactorPropKey);
}

NIntRect NGLTiledSprite2::interestRegion() const
{
    return requiredValue<NGLNIntRectValue>(NGLTiledSprite2InterestRegionPropKey)->value();
}

void NGLTiledSprite2::setInterestRegion(const NIntRect& region)
{
    m_renderManager->addToTransaction(this, NGLNIntRectValue::intRectValue(region),
                                      NGLTiledSprite2InterestRegionPropKey);
}
