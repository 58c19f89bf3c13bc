/*
 * Draws sprites from tiled, nine-part or timed textures, in two passes. Property changes arrive
 * through setValueForProp, which builds the texture arrays. prepare then stores the world
 * transform and projection for render, brings the tiles or the current frame index up to date, and
 * normally publishes the world transform through the render manager. render combines the stored
 * matrices with the view transform and draws, so prepare has to run first for a change to show.
 * The public accessors go through the render manager, while the Nonatomic methods work on the
 * sprite directly.
 */
#include "NGLPictureSprites.h"

#include <cmath>
#include <memory>

#include "NGLEffect.h"
#include "NGLInterpolatableValues.h"
#include "NGLProgram.h"
#include "NGLRenderManager.h"
#include "NGLVertexBuffer.h"
#include "NModuleLog.h"
#include "NNull.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLMosaicSprite);
N_DEFINE_CLASSNAME(NGLNinePatchSprite);
N_DEFINE_CLASSNAME(NGLAnimatedSprite);

namespace {

// Hands an array to the render manager for release on the render side.
void releaseOnRenderSide(NGLRenderManager* manager, NSmartPtr<NMutableArray>& array)
{
    // Without a manager there is nobody to hand the array to, so it is just released when the
    // reference is dropped below.
    if (manager && array)
        manager->addToTransactionForDestruction(array);
    array = nullptr;
}

// One texture per element, in place: NNull stands for an element that is no
// bitmap (when `nullForMissing`) and for a bitmap the back end refused (the
// factory logged it), so that the others keep their places.
NSmartPtr<NMutableArray> texturesFor(NArray* bitmaps, NGLStateManager* stateManager, NGLTextureFilteringMode mode,
                                     bool nullForMissing)
{
    // A null `bitmaps` gives an empty array rather than null, so callers can rely on count().
    NSmartPtr<NMutableArray> textures = NMutableArray::mutableArray();
    uint64_t count = bitmaps ? bitmaps->count() : 0;
    for (uint64_t k = 0; k < count; ++k) {
        NBitmap* bitmap = NQueryClass<NBitmap>(bitmaps->objectAtIndexNR(k));
        NSmartPtr<NGLTexture> texture;
        // With `nullForMissing` false a null bitmap still goes to the factory, and only its result
        // decides between texture and NNull.
        if (bitmap || !nullForMissing)
            texture = NGLTexture::textureWithBitmapAndFilteringMode(stateManager, bitmap, mode);
        if (texture)
            textures->addObject(texture);
        else
            textures->addObject(NNull::null());
    }
    return textures;
}

void setModeOnEach(NMutableArray* textures, NGLTextureFilteringMode mode)
{
    // The NNull placeholders fail the class query and are passed over; a null array counts as
    // empty.
    uint64_t count = textures ? textures->count() : 0;
    for (uint64_t k = 0; k < count; ++k)
        if (NGLTexture* texture = NQueryClass<NGLTexture>(textures->objectAtIndexNR(k)))
            texture->setFilteringMode(mode);
}

// Draws the bound model once under `mvp` with the texture.
void drawQuad(NGLEffect* effect, NGLVertexBuffer* buffer, const NTransform& mvp, float alpha, const float pixelSize[2],
              NGLTexture* texture)
{
    // The caller must have checked that the effect has a program and that `buffer` is not null, as
    // neither is tested here.
    NGLProgram* program = effect->program();
    program->activate();
    effect->setMVP(mvp.m);
    effect->setAlpha(alpha);
    effect->setPixelSize(pixelSize);
    effect->setTexture(texture, 0);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}

// The vertex buffer of the model, linking the model first when needed.
NGLVertexBuffer* bufferOf(NGLModel* model, NGLRenderManager* manager)
{
    // Linking is put off until a draw needs the buffer. The result can still be null, without a
    // model or without a manager to link with, and callers then draw nothing.
    if (!model)
        return nullptr;
    if (!model->vertexBuffer() && manager)
        model->link(manager->stateManager());
    return model->vertexBuffer();
}

} // namespace

// -------------------------------------------------------- NGLMosaicSprite

bool NGLMosaicSprite::setValueForProp(NObject* value, int key)
{
    if (key == NGLPolyObjectModelPropKey)
        return true; // the sprite builds its own model
    return NGLSprite::setValueForProp(value, key);
}

void NGLMosaicSprite::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // No model is set here: there is none until prepare has a frame, a texture and an effect to
    // build the tiles for.
    setRenderManager(renderManager);
    setEffectKey(NGLTexturedEffectKey);
}

void NGLMosaicSprite::setBitmapNonatomic(NBitmap* bitmap)
{
    NGLSprite::setBitmapNonatomic(bitmap);
    // The tile size is the texture's size, so another bitmap makes the present tiles wrong. The
    // rebuild waits for prepare, so several changes in a row cost only one.
    m_modelDirty = true;
}

void NGLMosaicSprite::setFrameNonatomic(const NRect& frame)
{
    NGLSprite::setFrameNonatomic(frame);
    // The number of tiles and the size of the cut ones follow from the frame's size.
    m_modelDirty = true;
}

NTransform NGLMosaicSprite::prepare(NGLPrepareInfo* info)
{
    // render reads both values, so they are stored even when there is no model to build.
    m_worldTransform = info->parentTransform * m_transform;
    m_projection = info->projection;
    NRect frame = frameNonatomic();
    // The dirty flag stays set while the frame is empty or the texture or effect is absent, so the
    // model is built at the first prepare that has all of them.
    if (frame.size.width > 0 && frame.size.height > 0 && textureNonatomic() && effectNonatomic() && m_modelDirty)
        createModel();
    if (m_renderManager)
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
    return m_worldTransform;
}

void NGLMosaicSprite::createModel()
{
    // Cleared before the size test, so that a texture without pixels is logged once per change and
    // not at each prepare.
    m_modelDirty = false;
    NIntSize texture = textureNonatomic()->size();
    if (texture.width <= 0 || texture.height <= 0) {
        NModuleLog("GLMosaicSprite", this, NLogLevelWarning, "NGLMosaicSprite: texture without pixels, no model");
        return;
    }
    NRect frame = frameNonatomic();
    double tw = double(texture.width), th = double(texture.height);
    // A part tile counts as a whole one: a 250 x 130 frame with a 100 x 50 texture needs 3 columns
    // and 3 rows, so 9 tiles, 180 floats and 54 indices. prepare has made sure that both sides of
    // the frame are above 0, so both counts are at least 1.
    int64_t columns = int64_t(std::ceil(frame.size.width / tw));
    int64_t rows = int64_t(std::ceil(frame.size.height / th));
    uint64_t tiles = uint64_t(columns * rows);
    std::unique_ptr<float[]> vertices(new float[tiles * 20]);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[tiles * 6]);
    // What the full tiles leave over, with the frame cut to whole points: the same frame gives 250
    // - 2 * 100 = 50 for the last column and 130 - 2 * 50 = 30 for the first row. An exact fit
    // gives a full tile.
    double lastWidth = double(NTruncateToInt64(frame.size.width)) - double(columns - 1) * tw;
    double firstHeight = double(NTruncateToInt64(frame.size.height)) - double(rows - 1) * th;
    uint64_t k = 0;
    float y0 = 0;
    for (int64_t r = 0; r < rows; ++r) {
        // Rows run upward from y = 0, so the cut row is the first one, while the cut column is the
        // last.
        double h = r == 0 ? firstHeight : th;
        float x0 = 0;
        for (int64_t c = 0; c < columns; ++c, ++k) {
            double w = c == columns - 1 ? lastWidth : tw;
            float x1 = float(x0 + w), y1 = float(y0 + h);
            // s and t shrink with the tile, so the image is cut and not squeezed: the row of
            // height 30 has t = 30 / 50 = 0.6. t is 0 at the upper edge of the quad, which is why
            // the cut keeps the top of the texture.
            float s = float(w / tw), t = float(h / th);
            const float quad[20] = {x0, y0, 0, 0, t, x1, y0, 0, s, t, x1, y1, 0, s, 0, x0, y1, 0, 0, 0};
            std::copy(quad, quad + 20, vertices.get() + k * 20);
            // Tiles do not share vertices, because a common corner needs different texture
            // coordinates in each neighbour. Tile k therefore owns vertices 4k to 4k + 3, and its
            // six indices make two triangles.
            uint32_t base = uint32_t(4 * k);
            const uint32_t tile[6] = {base, base + 1, base + 2, base + 2, base + 3, base};
            std::copy(tile, tile + 6, indices.get() + k * 6);
            // The next tile starts at the very float this one ended at, so rounding cannot open a
            // gap between them.
            x0 = x1;
        }
        y0 = float(y0 + h);
    }
    NGLModelSettings settings;
    settings.vertexComponents = 5;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    NSmartPtr<NGLModel> model = NGLModel::modelSettingVerticesAndIndices(
        settings, std::move(vertices), uint32_t(tiles * 20), std::move(indices), uint32_t(tiles * 6), false);
    NGLBoundingBox frameBox = m_boundingBox; // the model's box must not replace the frame
    setModelNonatomic(model);
    m_boundingBox = frameBox;
    // render does not link the model itself but returns while there is no vertex buffer, so it has
    // to happen here.
    if (m_renderManager)
        model->link(m_renderManager->stateManager());
}

void NGLMosaicSprite::render(NGLRenderInfo* info)
{
    NRect frame = frameNonatomic();
    NGLEffect* effect = effectNonatomic();
    // The zero test also guards the divisions below.
    if (frame.size.width == 0 || frame.size.height == 0 || !textureNonatomic() || !effect || !effect->program()
        || !m_model || !m_model->vertexBuffer())
        return;
    // The vertices are already in points, so the model is not scaled to the frame here, unlike in
    // the other two sprites.
    NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    // One pixel as a fraction of the frame: 200 points at a content scale of 2 give 1 / 400 =
    // 0.0025.
    const float pixelSize[2] = {float(1.0 / (frame.size.width * m_contentScale)),
                                float(1.0 / (frame.size.height * m_contentScale))};
    drawQuad(effect, m_model->vertexBuffer(), mvp, alphaNonatomic(), pixelSize, textureNonatomic());
}

// ----------------------------------------------------- NGLNinePatchSprite

NGLNinePatchSprite::~NGLNinePatchSprite() { releaseOnRenderSide(m_renderManager, m_patchTextures); }

bool NGLNinePatchSprite::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLTexturedObjectBitmapPropKey:
        return true; // only the patches show
    case NGLNinePatchSpritePatchesPropKey: {
        NArray* patches = NQueryClass<NArray>(value);
        // Null, or a value that is no array, removes the patches, and render then draws nothing.
        if (!patches) {
            m_patches = nullptr;
            m_patchTextures = nullptr;
            return true;
        }
        // The return comes before anything is stored, so the former patches stay in use.
        if (patches->count() != 9) {
            NModuleLog("GLNinePatchSprite", this, NLogLevelError, NGL_NINE_PATCH_COUNT_MESSAGE);
            return true;
        }
        // The bitmaps are kept for getValueForProp, the textures for drawing. The textures take
        // the filtering mode in force now; setTextureFilteringModeNonatomic updates them later.
        m_patches = patches;
        m_patchTextures = texturesFor(patches, m_renderManager ? m_renderManager->stateManager() : nullptr,
                                      textureFilteringModeNonatomic(), true);
        return true;
    }
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLNinePatchSprite::getValueForProp(int key) const
{
    if (key == NGLNinePatchSpritePatchesPropKey)
        return m_patches;
    return NGLSprite::getValueForProp(key);
}

NTransform NGLNinePatchSprite::prepare(NGLPrepareInfo* info)
{
    // The patches are placed anew in each render, so a changed frame needs no rebuilding here.
    m_worldTransform = info->parentTransform * m_transform;
    m_projection = info->projection;
    if (m_renderManager)
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
    return m_worldTransform;
}

void NGLNinePatchSprite::setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode)
{
    NGLSprite::setTextureFilteringModeNonatomic(mode);
    // The patch textures are held by this class alone, so the base class cannot pass the mode on
    // to them.
    setModeOnEach(m_patchTextures, mode);
}

NGLTexture* NGLNinePatchSprite::patchTexture(uint64_t index) const
{
    // Null covers three cases alike: no patches, an index out of range and an NNull placeholder.
    if (!m_patchTextures || index >= m_patchTextures->count())
        return nullptr;
    return NQueryClass<NGLTexture>(m_patchTextures->objectAtIndexNR(index));
}

std::array<NRect, 9> NGLNinePatchSprite::patchPlacement(const NRect& frame, const std::array<NIntSize, 9>& sizes)
{
    // y grows upward, so the top row hangs from Y + H. Corners keep their own size and the rest
    // takes what they leave: in a 100 x 60 frame at (0, 0) with patches of 10 x 10, the top left
    // goes to (0, 50), the top edge to (10, 50) with 80 x 10, and the centre to (10, 10) with 80 x
    // 40. The frame has to be at least as large as opposite corners together, or the stretched
    // lengths turn negative.
    double X = frame.origin.x, Y = frame.origin.y, W = frame.size.width, H = frame.size.height;
    auto w = [&sizes](int i) { return double(sizes[size_t(i)].width); };
    auto h = [&sizes](int i) { return double(sizes[size_t(i)].height); };
    std::array<NRect, 9> at;
    at[0] = NRect{{X, Y + H - h(0)}, {w(0), h(0)}};
    at[2] = NRect{{X + W - w(2), Y + H - h(2)}, {w(2), h(2)}};
    at[6] = NRect{{X, Y}, {w(6), h(6)}};
    at[8] = NRect{{X + W - w(8), Y}, {w(8), h(8)}};
    at[1] = NRect{{X + w(0), Y + H - h(1)}, {W - w(0) - w(2), h(1)}};
    at[3] = NRect{{X, Y + h(6)}, {w(3), H - h(0) - h(6)}};
    at[4] = NRect{{X + w(0), Y + h(6)}, {W - w(0) - w(2), H - h(0) - h(6)}};
    at[5] = NRect{{X + W - w(5), Y + h(6)}, {w(5), H - h(2) - h(6)}};
    at[7] = NRect{{X + w(6), Y}, {W - w(6) - w(8), h(7)}};
    return at;
}

void NGLNinePatchSprite::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    NGLVertexBuffer* buffer = bufferOf(m_model, m_renderManager);
    if (!m_patchTextures || !buffer || !effect || !effect->program())
        return;
    std::array<NIntSize, 9> sizes;
    // A missing patch counts as 0 x 0, so without the top left one the top edge begins at the
    // frame's left side.
    for (uint64_t i = 0; i < 9; ++i) {
        NGLTexture* texture = patchTexture(i);
        sizes[i] = texture ? texture->size() : NIntSize{0, 0};
    }
    std::array<NRect, 9> at = patchPlacement(frameNonatomic(), sizes);
    NTransform base = info->viewTransform * m_projection * m_worldTransform;
    NGLProgram* program = effect->program();
    program->activate();
    program->begin();
    // Alpha and the vertex buffer serve all the patches; the loop changes just the matrix and the
    // texture.
    effect->setAlpha(alphaNonatomic());
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    const int order[9] = {0, 2, 6, 8, 1, 3, 4, 5, 7};
    for (int i : order) {
        NGLTexture* texture = patchTexture(uint64_t(i));
        if (!texture)
            continue;
        const NRect& r = at[size_t(i)];
        // Scales the model by the patch's full size and then moves it, which counts on a model
        // spanning 0 to 1 on both axes. An 80 x 10 patch at (10, 50) then covers x from 10 to 90
        // and y from 50 to 60.
        NTransform mvp = base
            * NTransform::makeScaleTranslate(float(r.size.width), float(r.size.height), 1, float(r.origin.x),
                                             float(r.origin.y), 0);
        effect->setMVP(mvp.m);
        effect->setTexture(texture, 0);
        buffer->draw(NGLPolygonTypeTriangles);
    }
    program->deactivate();
    program->end();
}

NSmartPtr<NArray> NGLNinePatchSprite::patches() const
{
    // Needs a render manager, as do the other public accessors below.
    return m_renderManager->getAtomicValueFromObject<NArray>(this, NGLNinePatchSpritePatchesPropKey);
}

void NGLNinePatchSprite::setPatches(NArray* patches)
{
    // Only queues the change; the count is checked when the value reaches setValueForProp, so the
    // caller gets no result.
    m_renderManager->addToTransaction(this, patches, NGLNinePatchSpritePatchesPropKey);
}

// ------------------------------------------------------ NGLAnimatedSprite

NGLAnimatedSprite::~NGLAnimatedSprite() { releaseOnRenderSide(m_renderManager, m_frameTextures); }

double NGLAnimatedSprite::now() const
{
    // Without a manager or a clock the time stands at 0.
    NSmartPtr<NGLClock> clock = m_renderManager ? m_renderManager->clock() : nullptr;
    return clock ? clock->now() : 0;
}

bool NGLAnimatedSprite::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLAnimatedSpriteFramesPropKey: {
        m_frames = NQueryClass<NArray>(value);
        // The start time is left alone, so frames replaced during an animation go on at the time
        // already elapsed: the next prepare computes the index afresh.
        m_currentFrame = 0;
        // Without an array the textures are emptied in place, and a count of 0 keeps prepare from
        // advancing and render from drawing.
        if (m_frames)
            m_frameTextures = texturesFor(m_frames, m_renderManager ? m_renderManager->stateManager() : nullptr,
                                          textureFilteringModeNonatomic(), false);
        else if (m_frameTextures)
            m_frameTextures->removeAllObjects();
        return true;
    }
    case NGLAnimatedSpriteFrameRatePropKey: {
        NNumber* rate = NQueryClass<NNumber>(value);
        // prepare multiplies the whole elapsed time by the rate, so a change while playing jumps:
        // after 1 second, going from 10 to 30 moves from frame 10 to frame 30.
        m_frameRate = rate ? rate->intValue() : 0;
        return true;
    }
    case NGLAnimatedSpriteCenterPropKey: {
        NGLNPointValue* center = NQueryClass<NGLNPointValue>(value);
        m_center = center ? center->value() : NPoint{0, 0};
        return true;
    }
    case NGLAnimatedSpriteAnimatingPropKey: {
        NNumber* animating = NQueryClass<NNumber>(value);
        m_animating = animating ? animating->boolValue() : false;
        // Stopping goes through the same steps as starting, so it also returns to frame 0.
        // Visibility is not touched, so a sprite that hid itself at the end has to be shown again
        // separately.
        m_currentFrame = 0;
        if (m_frames && m_frames->count() > 0)
            setBitmapNonatomic(NQueryClass<NBitmap>(m_frames->objectAtIndexNR(0)));
        // prepare measures the elapsed time from here.
        m_startTime = now();
        return true;
    }
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLAnimatedSprite::getValueForProp(int key) const
{
    switch (key) {
    case NGLAnimatedSpriteFramesPropKey:
        return m_frames;
    case NGLAnimatedSpriteFrameRatePropKey:
        return NNumber::numberWithInt(m_frameRate);
    case NGLAnimatedSpriteCenterPropKey:
        return NNew<NGLNPointValue>(m_center);
    case NGLAnimatedSpriteAnimatingPropKey:
        return NNumber::numberWithBool(m_animating);
    default:
        return NGLSprite::getValueForProp(key);
    }
}

NTransform NGLAnimatedSprite::prepare(NGLPrepareInfo* info)
{
    // m_transform is left out here, unlike in the other two sprites; render applies it together
    // with the centring.
    m_worldTransform = info->parentTransform;
    m_projection = info->projection;
    uint64_t count = m_frameTextures ? m_frameTextures->count() : 0;
    if (m_model && effectNonatomic() && count > 0 && m_animating) {
        // The index comes from the elapsed time and not from counting calls, so slow drawing skips
        // frames instead of lengthening the animation. With 10 frames at 30 a second, 0.25 s gives
        // 7.5, so frame 7, and 0.35 s gives 10, which ends it.
        m_currentFrame = NTruncateToInt64((now() - m_startTime) * double(m_frameRate));
        if (m_currentFrame >= int64_t(count)) {
            m_currentFrame = 0;
            m_animating = false;
            setVisibleNonatomic(false);
            return info->parentTransform;
        }
        // Asks for another pass while playing, as the index advances only when prepare is called.
        info->needsRedraw = true;
    }
    if (m_renderManager)
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
    return m_worldTransform;
}

void NGLAnimatedSprite::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    uint64_t count = m_frameTextures ? m_frameTextures->count() : 0;
    NGLVertexBuffer* buffer = bufferOf(m_model, m_renderManager);
    if (!visibleNonatomic() || !buffer || !effect || !effect->program() || count == 0)
        return;
    NRect frame = frameNonatomic();
    // Moves the scaled model so that its middle lies on the centre point: a 40 x 20 frame centred
    // on (100, 50) starts at (80, 40). The frame's origin plays no part in this matrix.
    NTransform model = NTransform::makeScaleTranslate(float(frame.size.width), float(frame.size.height), 1,
                                                      float(m_center.x - frame.size.width / 2),
                                                      float(m_center.y - frame.size.height / 2), 0);
    NTransform mvp = info->viewTransform * m_projection * (m_worldTransform * m_transform * model);
    const float pixelSize[2] = {float(1.0 / (frame.size.width * m_contentScale)),
                                float(1.0 / (frame.size.height * m_contentScale))};
    // Keeps the index inside the texture array, also when the clock reads earlier than the start
    // time. `count - 1` cannot wrap, since a count of 0 has returned above.
    uint64_t index = std::min<uint64_t>(uint64_t(std::max<int64_t>(m_currentFrame, 0)), count - 1);
    // A frame whose bitmap the back end refused shows nothing.
    if (NGLTexture* texture = NQueryClass<NGLTexture>(m_frameTextures->objectAtIndexNR(index)))
        drawQuad(effect, buffer, mvp, alphaNonatomic(), pixelSize, texture);
}

void NGLAnimatedSprite::setTextureFilteringModeNonatomic(NGLTextureFilteringMode mode)
{
    NGLSprite::setTextureFilteringModeNonatomic(mode);
    // The base class cannot reach the frame textures, so the mode is passed on to them here.
    setModeOnEach(m_frameTextures, mode);
}

NSmartPtr<NArray> NGLAnimatedSprite::frames() const
{
    return m_renderManager->getAtomicValueFromObject<NArray>(this, NGLAnimatedSpriteFramesPropKey);
}

void NGLAnimatedSprite::setFrames(NArray* frames)
{
    // Queued like the other setters: m_frames changes when the value reaches setValueForProp.
    m_renderManager->addToTransaction(this, frames, NGLAnimatedSpriteFramesPropKey);
}

int32_t NGLAnimatedSprite::frameRate() const
{
    return requiredValue<NNumber>(NGLAnimatedSpriteFrameRatePropKey)->intValue();
}

void NGLAnimatedSprite::setFrameRate(int32_t rate)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(rate), NGLAnimatedSpriteFrameRatePropKey);
}

NPoint NGLAnimatedSprite::center() const
{
    return requiredValue<NGLNPointValue>(NGLAnimatedSpriteCenterPropKey)->value();
}

void NGLAnimatedSprite::setCenter(const NPoint& center)
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(center), NGLAnimatedSpriteCenterPropKey);
}

bool NGLAnimatedSprite::isAnimating() const
{
    return requiredValue<NNumber>(NGLAnimatedSpriteAnimatingPropKey)->boolValue();
}

void NGLAnimatedSprite::setIsAnimating(bool animating)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(animating), NGLAnimatedSpriteAnimatingPropKey);
}
