// Tiled sprites on the recording back end: how a bitmap is cut into
// tiles, which bitmap pixels reach which tile texture (read back from the
// recorded uploads), the tile models, when the grid is rebuilt, and the
// draw of all tiles; the updatable kinds, which upload only the tiles
// under the rectangles marked since the last reload.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLTiledSprite.h"
#include "NGLUpdatableTiledSprite.h"
#include "TestSupport.h"

using namespace gltest;

namespace tiledspritetests {

// The pixel value that tells where in the bitmap a pixel came from.
uint32_t origin(int64_t x, int64_t y) { return uint32_t(x) | (uint32_t(y) << 16); }

// An RGBA bitmap whose every pixel holds origin(x, y), row 0 at the top.
NSmartPtr<NBitmap> markedBitmap(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{width, height});
    bitmap->lock();
    for (int64_t y = 0; y < height; ++y) {
        uint32_t* row = static_cast<uint32_t*>(bitmap->row(y));
        for (int64_t x = 0; x < width; ++x)
            row[x] = origin(x, y);
    }
    bitmap->unlock();
    return bitmap;
}

class TiledSprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
        recording->setViewPort(0, 0, 600, 300, false);
        manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                  NSTR("void main() {}"), NSTR("void main() {}"))),
                                              3);
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // A sprite of frame w x h over a marked bitmap of the same size, with
    // its grid posted but not built.
    NSmartPtr<NGLTiledSprite> tiled(int64_t width, int64_t height)
    {
        NSmartPtr<NGLTiledSprite> sprite = manager->createDefaultGLObject<NGLTiledSprite>();
        sprite->setFrame(NRect{{0, 0}, {double(width), double(height)}});
        sprite->setGridSize(NIntSize{width, height});
        sprite->setBitmap(markedBitmap(width, height));
        frame(manager);
        return sprite;
    }
    void prepare(NGLSprite* sprite)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {600, 300}}, NRect{{0, 0}, {600, 300}}, 0, false, false, 1, NPoint{0, 0});
        sprite->prepare(info);
    }
    // Posted changes applied, then a prepare; the recorded calls are those
    // of the prepare.
    void settle(NGLSprite* sprite)
    {
        frame(manager);
        recording->clearCalls();
        prepare(sprite);
    }
    int callsContaining(const std::string& part)
    {
        int count = 0;
        for (const std::string& call : recording->calls())
            count += call.find(part) != std::string::npos;
        return count;
    }
    static NGLRecordingTexture* texture(const NGLTileGrid& grid, uint64_t index)
    {
        return NQueryClass<NGLRecordingTexture>(grid.textures->objectAtIndexNR(index));
    }
    static NGLModel* model(const NGLTileGrid& grid, uint64_t index)
    {
        return NQueryClass<NGLModel>(grid.models->objectAtIndexNR(index));
    }

    // The tile indices whose textures received updateBytes since the calls were cleared.
    std::vector<uint64_t> updatedTiles(const NGLTileGrid& grid)
    {
        std::vector<uint64_t> tiles;
        for (uint64_t k = 0; k < grid.textures->count(); ++k)
            if (callsContaining(texture(grid, k)->name() + ".updateBytes(") > 0)
                tiles.push_back(k);
        return tiles;
    }
    // An updatable sprite over a 600 x 300 marked bitmap, its grid of
    // 3 x 2 tiles built by a first reload.
    NSmartPtr<NGLUpdatableTiledSprite> updatable()
    {
        NSmartPtr<NGLUpdatableTiledSprite> sprite = manager->createDefaultGLObject<NGLUpdatableTiledSprite>();
        sprite->setGridSize(NIntSize{600, 300});
        sprite->setBitmap(markedBitmap(600, 300));
        settle(sprite);
        EXPECT_EQ(callsContaining(".setBytes("), 0) << "prepare never builds the grid";
        sprite->reloadDirtyRect();
        settle(sprite);
        EXPECT_EQ(sprite->gridNonatomic().textures->count(), 6u);
        return sprite;
    }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace tiledspritetests

using namespace tiledspritetests;

TEST_F(TiledSprites, TheGridLeavesTheRemainderToTheRightColumnAndTheBottomRow)
{
    struct Case {
        int64_t width, height;
        int64_t columns, rows;
        std::vector<NIntSize> tiles; // tile order: bottom row first
    };
    const Case cases[] = {
        {600, 300, 3, 2, {{256, 44}, {256, 44}, {88, 44}, {256, 256}, {256, 256}, {88, 256}}},
        {512, 256, 2, 1, {{256, 256}, {256, 256}}},
        {100, 40, 1, 1, {{100, 40}}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLTiledSprite> sprite = tiled(c.width, c.height);
        settle(sprite);
        const NGLTileGrid& grid = sprite->gridNonatomic();
        ASSERT_EQ(grid.columns, c.columns) << c.width << "x" << c.height;
        ASSERT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
        ASSERT_EQ(grid.textures->count(), c.tiles.size());
        ASSERT_EQ(grid.models->count(), c.tiles.size());
        EXPECT_EQ(callsContaining(".setBytes("), int(c.tiles.size()));
        for (uint64_t k = 0; k < c.tiles.size(); ++k) {
            EXPECT_EQ(texture(grid, k)->size().width, c.tiles[k].width) << "tile " << k;
            EXPECT_EQ(texture(grid, k)->size().height, c.tiles[k].height) << "tile " << k;
            // The tile model spans the tile in grid pixels (factor 1: four corners).
            NGLModel* tileModel = model(grid, k);
            ASSERT_EQ(tileModel->vertexCount(), 4u);
            ASSERT_EQ(tileModel->indexCount(), 6u);
            const float* v = tileModel->vertices();
            EXPECT_FLOAT_EQ(v[3 * 6] - v[0], float(c.tiles[k].width)) << "tile " << k;
            EXPECT_FLOAT_EQ(v[3 * 6 + 1] - v[1], float(c.tiles[k].height)) << "tile " << k;
        }
    }
}

TEST_F(TiledSprites, TileRowZeroTakesTheLastBitmapRows)
{
    NSmartPtr<NGLTiledSprite> sprite = tiled(600, 300);
    settle(sprite);
    const NGLTileGrid& grid = sprite->gridNonatomic();
    struct Probe {
        uint64_t tile;
        int32_t x, y;   // texture pixel, row 0 at the bottom
        int64_t bx, by; // bitmap pixel, row 0 at the top
    };
    const Probe probes[] = {
        {0, 0, 43, 0, 256},   // bottom-left tile: its top row is bitmap row 256
        {0, 0, 0, 0, 299},    // ... its bottom row the bitmap's last
        {2, 87, 0, 599, 299}, // bottom-right corner of the bitmap
        {3, 0, 255, 0, 0},    // top-left tile starts at the bitmap's origin
        {4, 5, 250, 261, 5},  {5, 87, 0, 599, 255},
    };
    for (const Probe& p : probes) {
        gltest::Pixels& pixels = texture(grid, p.tile)->pixels();
        EXPECT_EQ(pixels.at(p.x, p.y), origin(p.bx, p.by)) << "tile " << p.tile << " at " << p.x << "," << p.y;
    }
}

TEST_F(TiledSprites, TesselationCutsEachTileIntoCells)
{
    NSmartPtr<NGLTiledSprite> sprite = tiled(300, 200);
    sprite->setTesselationFactor(2);
    settle(sprite);
    EXPECT_EQ(sprite->tesselationFactor(), 2);
    const NGLTileGrid& grid = sprite->gridNonatomic();
    NGLModel* first = model(grid, 0);
    ASSERT_EQ(first->vertexCount(), 9u);
    ASSERT_EQ(first->indexCount(), 24u);
    // First cell: v(0,0), v(1,0), v(1,1) and v(1,1), v(0,1), v(0,0).
    const uint32_t cell[6] = {0, 1, 4, 4, 3, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(first->indices()[k], cell[k]);
    // Tile 0 is 256 x 200 (one row of two columns); its middle vertex sits
    // at its centre with texture (0.5, 0.5) and global coordinates at the
    // tile's middle within the grid.
    const float* middle = first->vertices() + 4 * 6;
    EXPECT_FLOAT_EQ(middle[0], 128);
    EXPECT_FLOAT_EQ(middle[1], 100);
    EXPECT_FLOAT_EQ(middle[2], 0.5f);
    EXPECT_FLOAT_EQ(middle[3], 0.5f);
    EXPECT_FLOAT_EQ(middle[4], 128.0f / 300);
    EXPECT_FLOAT_EQ(middle[5], 0.5f);
    // The top-left vertex shows the texture's first row (t = 0).
    const float* topLeft = first->vertices() + 6 * 6;
    EXPECT_FLOAT_EQ(topLeft[1], 200);
    EXPECT_FLOAT_EQ(topLeft[3], 0);
}

TEST_F(TiledSprites, AFactorBelowOneGivesTilesWithoutTriangles)
{
    for (int32_t factor : {0, -1}) {
        NSmartPtr<NGLTiledSprite> sprite = tiled(300, 200);
        sprite->setTesselationFactor(factor);
        settle(sprite);
        const NGLTileGrid& grid = sprite->gridNonatomic();
        ASSERT_EQ(grid.models->count(), 2u) << factor;
        for (uint64_t k = 0; k < 2; ++k) {
            NGLModel* tile = model(grid, k);
            EXPECT_EQ(tile->indexCount(), 0u) << factor;
            for (uint32_t f = 0; f < tile->vertexFloatCount(); ++f)
                EXPECT_TRUE(std::isfinite(tile->vertices()[f])) << factor;
        }
        // The pixels still arrive; nothing is drawn.
        EXPECT_EQ(callsContaining(".setBytes("), 2);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(
            false, NRect{{0, 0}, {600, 300}}, NRect{{0, 0}, {600, 300}}, 1, NTransform::makeIdentity());
        recording->clearCalls();
        sprite->render(info);
        EXPECT_EQ(callsContaining(".draw("), 0) << factor;
    }
}

TEST_F(TiledSprites, TheGridIsRebuiltOnlyForChangesThatShapeIt)
{
    NSmartPtr<NGLTiledSprite> sprite = tiled(600, 300);
    settle(sprite);
    ASSERT_EQ(callsContaining(".setBytes("), 6);
    std::vector<NSmartPtr<NObject>> before;
    for (uint64_t k = 0; k < 6; ++k)
        before.push_back(sprite->gridNonatomic().textures->objectAtIndex(k));

    // Nothing changed; then the bitmap scale alone.
    settle(sprite);
    EXPECT_EQ(callsContaining(".setBytes("), 0);
    sprite->setBitmapScale(2);
    settle(sprite);
    EXPECT_EQ(callsContaining(".setBytes("), 0);
    EXPECT_EQ(sprite->bitmapScale(), 2);
    sprite->setBitmapScale(1);

    // A new bitmap of the same size re-uploads every tile into the same textures.
    sprite->setBitmap(markedBitmap(600, 300));
    settle(sprite);
    EXPECT_EQ(callsContaining(".setBytes("), 6);
    for (uint64_t k = 0; k < 6; ++k)
        EXPECT_EQ(sprite->gridNonatomic().textures->objectAtIndexNR(k), before[k].get()) << k;

    // A bitmap that does not have the frame's pixel size keeps the old grid.
    sprite->setBitmap(markedBitmap(300, 300));
    settle(sprite);
    EXPECT_EQ(callsContaining(".setBytes("), 0);
    EXPECT_EQ(sprite->gridNonatomic().columns, 3);

    // A smaller tile size makes more textures; a larger one drops some.
    sprite->setFrame(NRect{{0, 0}, {300, 300}});
    sprite->setGridSize(NIntSize{300, 300});
    sprite->setTileSize(NIntSize{512, 512});
    settle(sprite);
    EXPECT_EQ(sprite->tileSize().width, 512);
    EXPECT_EQ(sprite->gridNonatomic().textures->count(), 1u);
    EXPECT_EQ(sprite->gridNonatomic().textures->objectAtIndexNR(0), before[0].get());
}

TEST_F(TiledSprites, AllTilesDrawUnderOneProgramActivation)
{
    NSmartPtr<NGLTiledSprite> sprite = tiled(600, 300);
    NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, NRect{{0, 0}, {600, 300}},
                                                              NRect{{0, 0}, {600, 300}}, 1, NTransform::makeIdentity());
    recording->clearCalls();
    sprite->render(info); // before the first grid: nothing
    EXPECT_EQ(callsContaining(".draw("), 0);
    settle(sprite);
    recording->clearCalls();
    sprite->render(info);
    EXPECT_EQ(callsContaining(".activate"), 1);
    EXPECT_EQ(callsContaining(".draw(4"), 6);
    EXPECT_EQ(callsContaining(".deactivate"), 1);
}

TEST_F(TiledSprites, TheSecondKindTilesItsInterestRegion)
{
    NSmartPtr<NGLTiledSprite2> sprite = manager->createDefaultGLObject<NGLTiledSprite2>();
    sprite->setFrame(NRect{{0, 0}, {100, 100}});
    sprite->setTileSize(NIntSize{32, 32});
    sprite->setBitmap(markedBitmap(100, 80));
    settle(sprite);
    EXPECT_EQ(sprite->interestRegion().size.width, 100);
    EXPECT_EQ(sprite->gridNonatomic().columns, 4);
    EXPECT_EQ(sprite->gridNonatomic().rows, 3);

    sprite->setInterestRegion(NIntRect{{10, 20}, {50, 40}});
    settle(sprite);
    const NGLTileGrid& grid = sprite->gridNonatomic();
    ASSERT_EQ(grid.columns, 2);
    ASSERT_EQ(grid.rows, 2);
    const NIntSize sizes[4] = {{32, 8}, {18, 8}, {32, 32}, {18, 32}};
    for (uint64_t k = 0; k < 4; ++k) {
        EXPECT_EQ(texture(grid, k)->size().width, sizes[k].width) << k;
        EXPECT_EQ(texture(grid, k)->size().height, sizes[k].height) << k;
    }
    // Bottom row: region rows 32..39, bitmap rows 52..59.
    EXPECT_EQ(texture(grid, 0)->pixels().at(0, 7), origin(10, 52));
    EXPECT_EQ(texture(grid, 1)->pixels().at(17, 0), origin(59, 59));
    EXPECT_EQ(texture(grid, 2)->pixels().at(0, 31), origin(10, 20));

    // The same region again rebuilds nothing.
    sprite->setInterestRegion(NIntRect{{10, 20}, {50, 40}});
    settle(sprite);
    EXPECT_EQ(callsContaining(".setBytes("), 0);
}

TEST_F(TiledSprites, AReloadUploadsOnlyTheTilesUnderTheMarkedRectangles)
{
    struct Case {
        const char* what;
        std::vector<NIntRect> marked;
        std::vector<uint64_t> tiles; // bottom row 0..2, top row 3..5
    };
    const Case cases[] = {
        {"inside one tile of the top row", {{{300, 10}, {20, 20}}}, {4}},
        {"reaching left of the grid", {{{-300, 10}, {320, 20}}}, {3}},
        {"reaching above the grid", {{{10, -50}, {20, 60}}}, {3}},
        {"wholly left of the grid", {{{-50, 10}, {20, 20}}}, {}},
        {"reaching past the bottom-right corner", {{{590, 290}, {100, 100}}}, {2}},
        {"starting beyond the grid", {{{601, 0}, {10, 10}}}, {}},
        {"nothing marked", {}, {}},
        {"two rectangles add up", {{{10, 10}, {5, 5}}, {{300, 280}, {5, 5}}}, {0, 1, 3, 4}},
    };
    NSmartPtr<NGLUpdatableTiledSprite> sprite = updatable();
    for (const Case& c : cases) {
        for (const NIntRect& rect : c.marked)
            sprite->updateRect(rect);
        sprite->reloadDirtyRect();
        recording->clearCalls();
        frame(manager);
        EXPECT_EQ(updatedTiles(sprite->gridNonatomic()), c.tiles) << c.what;
        EXPECT_EQ(callsContaining(".setBytes("), 0) << c.what;
        EXPECT_FALSE(sprite->dirtyTilesNonatomic().rectDirty) << c.what;
        EXPECT_EQ(sprite->dirtyTilesNonatomic().dirtyRect.size.width, 0) << c.what;
        // The rectangle is forgotten: a second reload uploads nothing.
        sprite->reloadDirtyRect();
        recording->clearCalls();
        frame(manager);
        EXPECT_TRUE(updatedTiles(sprite->gridNonatomic()).empty()) << c.what;
    }
}

TEST_F(TiledSprites, ANewBitmapShowsOnlyAfterAReload)
{
    NSmartPtr<NGLUpdatableTiledSprite> sprite = updatable();
    NSmartPtr<NBitmap> drawn = markedBitmap(600, 300);
    static_cast<uint32_t*>(drawn->row(0))[0] = 0xFFFFFFFFu;
    sprite->setBitmap(drawn);
    settle(sprite);
    gltest::Pixels& topLeft = texture(sprite->gridNonatomic(), 3)->pixels();
    EXPECT_EQ(callsContaining("Bytes("), 0);
    EXPECT_EQ(topLeft.at(0, 255), origin(0, 0));

    sprite->updateRect(NIntRect{{0, 0}, {1, 1}});
    sprite->reloadDirtyRect();
    recording->clearCalls();
    frame(manager);
    EXPECT_EQ(updatedTiles(sprite->gridNonatomic()), std::vector<uint64_t>{3});
    EXPECT_EQ(topLeft.at(0, 255), 0xFFFFFFFFu);
    EXPECT_EQ(topLeft.at(1, 255), origin(1, 0));

    // A new grid size rebuilds everything at the next reload.
    EXPECT_TRUE(sprite->rectUpdatingEnabled());
    sprite->setTileSize(NIntSize{300, 300});
    sprite->reloadDirtyRect();
    recording->clearCalls();
    frame(manager);
    EXPECT_EQ(callsContaining(".setBytes("), 2);
}

TEST_F(TiledSprites, TheSecondUpdatableKindReloadsWithinItsRegion)
{
    NSmartPtr<NGLUpdatableTiledSprite2> sprite = manager->createDefaultGLObject<NGLUpdatableTiledSprite2>();
    sprite->setTileSize(NIntSize{32, 32});
    sprite->setBitmap(markedBitmap(100, 80));
    sprite->setInterestRegion(NIntRect{{10, 20}, {50, 40}});
    sprite->reloadDirtyRect();
    settle(sprite);
    const NGLTileGrid& grid = sprite->gridNonatomic();
    ASSERT_EQ(grid.textures->count(), 4u);
    sprite->updateRect(NIntRect{{40, 0}, {5, 5}});
    sprite->reloadDirtyRect();
    recording->clearCalls();
    frame(manager);
    EXPECT_EQ(updatedTiles(grid), std::vector<uint64_t>{3});
    EXPECT_EQ(texture(grid, 3)->pixels().at(0, 31), origin(42, 20));
}
