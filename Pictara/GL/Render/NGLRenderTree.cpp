/*
 * Draws a subtree of scene objects with its own projection, either straight to the main frame
 * buffer or into a texture that is then shown as a sprite. A frame takes two passes: preparing
 * builds the buffers and sets each object's displayed flag, and rendering draws only what is
 * flagged. Colour picking runs the same two passes with a picking flag and reads pixels back
 * before the main target is restored. The public setters at the end only add values to a
 * transaction under a property key; setValueForProp turns such values into the members that both
 * passes read.
 */
#include "NGLRenderTree.h"

#include <algorithm>
#include <cmath>

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NGLTexture.h"
#include "NNull.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLRenderTree);
N_DEFINE_CLASSNAME(NGLColorPickingCache);

namespace {

// The shader repository's effect that shows an offscreen tree.
constexpr int32_t kRenderTreeEffectKey = 2;

// Built without the state manager, so the result does not depend on the graphics back end. A rect
// at (10, 20) sized 100 by 50 gives left 10, right 110, bottom 20, top 70, with depth from -1 to
// 1.
NTransform cullingOrtho(const NRect& rect)
{
    return NTransform::makeOrtho(float(rect.origin.x), float(rect.origin.x + rect.size.width), float(rect.origin.y),
                                 float(rect.origin.y + rect.size.height), -1.0f, 1.0f);
}

} // namespace

NSmartPtr<NGLColorPickingCache> NGLColorPickingCache::colorPickingCache(NIntSize size)
{
    NSmartPtr<NGLColorPickingCache> cache = NNew<NGLColorPickingCache>();
    // Negative sides become zero, because the unsigned conversion below would turn them into huge
    // sizes. Four bytes per pixel match the RGBA8888 read: 100 by 50 takes 20000 bytes.
    cache->m_size = NIntSize{std::max<int64_t>(size.width, 0), std::max<int64_t>(size.height, 0)};
    cache->m_bytes.resize(uint64_t(cache->m_size.width) * uint64_t(cache->m_size.height) * 4);
    return cache;
}

NGLRenderTree::NGLRenderTree() = default;

NGLRenderTree::~NGLRenderTree()
{
    // The frame buffer's GPU objects die on the render side.
    if (m_frameBuffer && m_renderManager)
        m_renderManager->addToTransactionForDestruction(m_frameBuffer);
}

// ------------------------------------------------------------- properties

bool NGLRenderTree::keepsEveryChangeOfProp(int key) const
{
    // The picking-cache key is a request and not a stored state: setValueForProp ignores its value
    // and runs a picking pass each time it arrives.
    return key == NGLRenderTreeCacheColorPickingPropKey || NGLSprite::keepsEveryChangeOfProp(key);
}

// A value of the wrong class resets the property instead of being refused: flags become false, the
// sample scale 1, the clear mask 0, the background transparent black and the projection identity.
bool NGLRenderTree::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLRenderTreeProjectionPropKey:
        applyProjection(value);
        return true;
    case NGLRenderTreeBackgroundColorPropKey: {
        if (NColor* color = NQueryClass<NColor>(value)) {
            color->floatComponentsRGBAPremul(m_backgroundColor);
        } else {
            std::fill(m_backgroundColor, m_backgroundColor + 4, 0.0f);
        }
        return true;
    }
    case NGLRenderTreeClipsToBoundsPropKey:
    case NGLRenderTreeShouldPostprocessPropKey:
    case NGLRenderTreeUseColorPickingPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        bool flag = number && number->boolValue();
        if (key == NGLRenderTreeClipsToBoundsPropKey)
            m_clipsToBounds = flag;
        else if (key == NGLRenderTreeShouldPostprocessPropKey)
            m_shouldPostprocess = flag;
        else
            m_useColorPicking = flag;
        return true;
    }
    case NGLRenderTreeSampleScalePropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        // Goes through the setter so that an unchanged scale does not force the texture to be
        // rebuilt.
        setSampleScaleNonatomic(number ? number->floatValue() : 1.0f);
        return true;
    }
    case NGLRenderTreeClearMaskPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_clearMask = number ? number->intValue() : 0;
        return true;
    }
    case NGLRenderTreeCacheColorPickingPropKey:
        cacheColorPickingNonatomic();
        return true;
    default:
        return NGLSprite::setValueForProp(value, key);
    }
}

// The projection comes back as a finished matrix even if it was set from a rect or six floats. The
// picking-cache key has no case here, as there is no value to read.
NSmartPtr<NObject> NGLRenderTree::getValueForProp(int key) const
{
    switch (key) {
    case NGLRenderTreeProjectionPropKey:
        return NGLTransformValue::transformValue(m_renderProjection);
    case NGLRenderTreeBackgroundColorPropKey:
        return NColor::colorWithRGBAFloat(m_backgroundColor[0], m_backgroundColor[1], m_backgroundColor[2],
                                          m_backgroundColor[3]);
    case NGLRenderTreeClipsToBoundsPropKey:
        return NNumber::numberWithBool(m_clipsToBounds);
    case NGLRenderTreeShouldPostprocessPropKey:
        return NNumber::numberWithBool(m_shouldPostprocess);
    case NGLRenderTreeSampleScalePropKey:
        return NNumber::numberWithFloat(m_sampleScale);
    case NGLRenderTreeUseColorPickingPropKey:
        return NNumber::numberWithBool(m_useColorPicking);
    case NGLRenderTreeClearMaskPropKey:
        return NNumber::numberWithInt(m_clearMask);
    default:
        return NGLSprite::getValueForProp(key);
    }
}

// Keeps two matrices. The render one is made by the state manager when there is one; the culling
// one is always made by NTransform, whose layout extractFrustum reads. Set both together, or
// objects are culled against a different volume than the one drawn.
void NGLRenderTree::applyProjection(NObject* value)
{
    NGLStateManager* manager = stateManager();
    if (NGLTransformValue* transform = NQueryClass<NGLTransformValue>(value)) {
        // A ready-made matrix serves both purposes unchanged.
        m_renderProjection = transform->value();
        m_cullingProjection = transform->value();
    } else if (NGLRectValue* rect = NQueryClass<NGLRectValue>(value)) {
        m_renderProjection = manager ? manager->makeOrtho(rect->value()) : cullingOrtho(rect->value());
        m_cullingProjection = cullingOrtho(rect->value());
    } else if (NGLFloatArrayValue* floats = NQueryClass<NGLFloatArrayValue>(value); floats && floats->count() >= 6) {
        // The order is the one setOrtho writes: left, right, bottom, top, near, far. An array with
        // fewer than six floats ends in the identity branch.
        const float* f = floats->floats();
        m_renderProjection = manager ? manager->makeOrtho(f[0], f[1], f[2], f[3], f[4], f[5])
                                     : NTransform::makeOrtho(f[0], f[1], f[2], f[3], f[4], f[5]);
        m_cullingProjection = NTransform::makeOrtho(f[0], f[1], f[2], f[3], f[4], f[5]);
    } else {
        m_renderProjection = NTransform::makeIdentity();
        m_cullingProjection = NTransform::makeIdentity();
    }
}

void NGLRenderTree::setDefaultsFromRenderManager(NGLRenderManager* renderManager) { setRenderManager(renderManager); }

// Null while the tree has no render manager; callers treat that as being unable to draw.
NGLStateManager* NGLRenderTree::stateManager() const
{
    return m_renderManager ? m_renderManager->stateManager() : nullptr;
}

bool NGLRenderTree::multisampled() const
{
    NGLStateManager* manager = stateManager();
    NGLContext* context = manager ? manager->context() : nullptr;
    // Any setting other than 1 counts as multisampled; without a context the answer is false.
    return context && context->params().multisample != 1;
}

// ------------------------------------------------------------ render side

void NGLRenderTree::setFrameNonatomic(const NRect& frame)
{
    NGLSprite::setFrameNonatomic(frame);
    // The texture's size comes from the frame, so the next prepare pass has to build it anew.
    m_needsInternalStructure = true;
    // In this mode the projection follows the frame, and each frame change overwrites a projection
    // applied earlier.
    if (m_orthoFromFrame) {
        NGLStateManager* manager = stateManager();
        m_renderProjection = manager ? manager->makeOrtho(frame) : cullingOrtho(frame);
        m_cullingProjection = cullingOrtho(frame);
    }
}

void NGLRenderTree::setSampleScaleNonatomic(float scale)
{
    // Leaving early matters: the flag below makes the next offscreen prepare allocate a new
    // texture.
    if (scale == m_sampleScale)
        return;
    m_sampleScale = scale;
    m_needsInternalStructure = true;
}

void NGLRenderTree::setUseZBuffer(bool use)
{
    if (use == m_useZBuffer)
        return;
    m_useZBuffer = use;
    // The depth buffer is chosen when the frame buffer is created, so the old one cannot be
    // adapted. Until createInternalStructure makes another, render() draws nothing offscreen.
    m_frameBuffer = nullptr;
    m_needsInternalStructure = true;
}

void NGLRenderTree::setHasStencilBuffer(bool has)
{
    if (has == m_hasStencilBuffer)
        return;
    m_hasStencilBuffer = has;
    // Dropped for the same reason as in setUseZBuffer: the stencil choice is fixed at creation.
    m_frameBuffer = nullptr;
    m_needsInternalStructure = true;
}

// Frame buffer, model and effect are made only if absent, while the texture is replaced on every
// call. Without a state manager m_needsInternalStructure stays set, so a later prepare tries
// again.
void NGLRenderTree::createInternalStructure()
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
    if (!m_frameBuffer)
        m_frameBuffer = NGLFrameBuffer::frameBuffer(manager, m_useZBuffer, m_hasStencilBuffer);
    if (!m_model && m_renderManager->vertexRepo()) {
        int32_t key =
            manager->graphicsAPI() == NGLAPIOpenGL ? NGLVertexRepo::kLayerModelKey : NGLVertexRepo::kSpriteModelKey;
        // Straight into the member: the quad's box must not replace the frame.
        m_model = m_renderManager->vertexRepo()->modelForKey(key);
        if (m_model)
            m_model->link(manager);
    }
    // An effect that was set on the tree beforehand is kept; the repository's is only the default.
    if (!effectNonatomic() && m_renderManager->shaderRepo())
        if (NSmartPtr<NGLEffect> effect = m_renderManager->shaderRepo()->effectForKey(kRenderTreeEffectKey))
            setEffectNonatomic(effect);
    NRect frame = frameNonatomic();
    // A 100 by 50 frame with content scale 2 and sample scale 1.5 gets a 300 by 150 texture.
    // Fractions of a pixel are cut off.
    double scale = double(m_contentScale) * double(m_sampleScale);
    NIntSize size{int64_t(frame.size.width * scale), int64_t(frame.size.height * scale)};
    NSmartPtr<NGLTexture> texture =
        NGLTexture::renderTargetTextureWithSizeAndFilteringMode(manager, size, textureFilteringModeNonatomic());
    setTextureNonatomic(texture);
    // The frame buffer must be pointed at the new texture, or the tree would go on drawing into
    // the old one while the sprite shows the new.
    if (m_frameBuffer)
        m_frameBuffer->setRenderTarget(texture);
    m_needsInternalStructure = false;
}

bool NGLRenderTree::textureReadyNonatomic() const
{
    // The offscreen texture holds what the tree drew into it.
    NGLTexture* texture = textureNonatomic();
    // A texture attached as render target counts as ready even when isFilled() says no.
    return texture && (texture->isFilled() || (m_frameBuffer && m_frameBuffer->renderTarget() == texture));
}

// A tree with a parent is always drawn through its texture. A root tree needs one for
// postprocessing, or for picking in a multisampled context, where edge pixels could mix the key
// colours of two objects. prepareSubObjects repeats these conditions to decide whether to build,
// so change both together.
bool NGLRenderTree::shouldRenderOffscreen(bool picking)
{
    if (parentNonatomic())
        return true;
    if (picking && multisampled())
        return true;
    return m_shouldPostprocess;
}

// Converts points to pixels of the main target: with content scale 2, a frame at (10, 20) sized
// 100 by 50 becomes (20, 40) sized 200 by 100. The sample scale plays no part, as only direct
// drawing uses this.
NRect NGLRenderTree::scissorRect()
{
    NRect frame = frameNonatomic();
    double s = m_contentScale;
    return NRect{{frame.origin.x * s, frame.origin.y * s}, {frame.size.width * s, frame.size.height * s}};
}

// Offscreen the tree's frame is the whole target; drawn directly, the tree shares the manager's
// view.
NRect NGLRenderTree::sceneViewport(bool offscreen) const
{
    if (offscreen || !m_renderManager)
        return frameNonatomic();
    return m_renderManager->viewRectNonatomic();
}

// Builds the root info of a prepare pass. The origin offset starts at the tree's own frame origin,
// and prepareObject adds the origins of the sprites below it.
NSmartPtr<NGLPrepareInfo> NGLRenderTree::sceneInfo(float frameDelta, bool picking)
{
    NGLStateManager* manager = stateManager();
    NRect frame = frameNonatomic();
    NTransform view = manager ? manager->contextTransform() : NTransform::makeIdentity();
    return NGLPrepareInfo::prepareInfo(m_transform, m_renderProjection, view,
                                       sceneViewport(shouldRenderOffscreen(picking)), frame, frameDelta, false, picking,
                                       m_sampleScale, frame.origin);
}

bool NGLRenderTree::prepareScene(float frameDelta)
{
    NSmartPtr<NGLPrepareInfo> info = sceneInfo(frameDelta, false);
    prepare(info);
    // Objects raise this flag on the info they are given; it is passed up through the copies, so
    // one object anywhere in the tree is enough.
    return info->needsRedraw;
}

// The content is prepared first, then the tree itself as a sprite of its parent. A tree that is
// not drawn as a sprite adds no transform and hands its parent's back.
NTransform NGLRenderTree::prepare(NGLPrepareInfo* info)
{
    prepareContent(info, info->parentTransform);
    if (drawnAsSprite())
        return NGLSprite::prepare(info);
    return info->parentTransform;
}

// Changes go into a copy, because prepare() goes on to use the caller's info for the sprite, which
// needs the parent's projection and transform.
void NGLRenderTree::prepareContent(NGLPrepareInfo* info, const NTransform& contentTransform)
{
    bool ownProjection = drawnAsSprite() && info->projection != m_renderProjection;
    if (!ownProjection && contentTransform == info->parentTransform) {
        prepareSubObjects(info);
        return;
    }
    NSmartPtr<NGLPrepareInfo> own = NGLPrepareInfo::prepareInfo(info);
    // A tree drawn into its own texture draws its objects with its own projection.
    if (ownProjection)
        own->projection = m_renderProjection;
    own->parentTransform = contentTransform;
    prepareSubObjects(own);
    // Without this a redraw request raised on the copy would be lost.
    info->needsRedraw = info->needsRedraw || own->needsRedraw;
}

void NGLRenderTree::prepareSubObjects(NGLPrepareInfo* info)
{
    // A root tree drawn straight to the screen never allocates a texture or frame buffer; its
    // structure flag simply stays set until one of these conditions holds.
    bool builds = parentNonatomic() || m_shouldPostprocess || (info->picking && multisampled());
    if (builds && m_needsInternalStructure)
        createInternalStructure();
    // Has to come before the children, whose boxes are tested against these planes, and is
    // repeated each pass since the projection may have changed.
    if (m_frustumCulling)
        extractFrustum();
    NSmartPtr<NArray> children(m_subObjects); // an object may edit the list while prepared
    for (uint64_t i = 0; i < children->count(); ++i)
        if (auto* child = NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i)))
            prepareObject(child, info);
}

// Decides whether an object is drawn and walks down its children. A hidden or culled object ends
// the walk, so flags below it keep their old values; renderObject stops at the same object and
// never reads them.
void NGLRenderTree::prepareObject(NGLSceneObject* object, NGLPrepareInfo* info)
{
    if (!object->shouldBeDisplayedNonatomic()) {
        object->setDisplayed(false);
        return;
    }
    // Comes before the culling test, which looks at the transformed box.
    NTransform world = object->prepare(info);
    if (object->frustumCullingEnabled() && !bBoxInFrustumNonatomic(object->transformedBoundingBoxNonatomic())) {
        object->setDisplayed(false);
        return;
    }
    object->setDisplayed(true);
    if (object->sortSubObjectsByDepth())
        object->sortSubObjects(info->parentTransform);
    // Each object passes its own copy down, so its transform and offset do not leak to its
    // siblings.
    NSmartPtr<NGLPrepareInfo> copy = NGLPrepareInfo::prepareInfo(info);
    copy->parentTransform = world;
    if (NGLSprite* sprite = NQueryClass<NGLSprite>(object)) {
        NRect frame = sprite->frameNonatomic();
        // Offsets add up along the path: in a tree at (0, 0), a sprite at (10, 5) holding one at
        // (3, 4) gives the inner one's children an offset of (13, 9).
        copy->originOffset.x += frame.origin.x;
        copy->originOffset.y += frame.origin.y;
    }
    // A nested tree has already prepared its children in its own prepare(), with its own
    // projection and planes; walking them here would prepare them twice.
    if (!NQueryClass<NGLRenderTree>(object)) {
        NArray* children = object->subObjectsNonatomic();
        for (uint64_t i = 0; i < children->count(); ++i)
            if (NSmartPtr<NGLSceneObject> child = object->subObjectForRenderingNonatomic(i))
                prepareObject(child, copy);
    }
    info->needsRedraw = info->needsRedraw || copy->needsRedraw;
}

// Derives the six planes, in the order right, left, bottom, top, far, near, by adding or
// subtracting a matrix row to or from the last one. With an orthographic range of 0 to 200 in x,
// the right plane is (-0.01, 0, 0, 2), or (-1, 0, 0, 200) once normalised: positive while x is
// below 200.
void NGLRenderTree::extractFrustum()
{
    const float* m = m_cullingProjection.m;
    // The matrix is stored by columns, so row n, column c lies at 4 * c + n.
    auto row = [m](int n, int c) { return m[4 * c + n]; };
    const int rows[6] = {0, 0, 1, 1, 2, 2};
    const float signs[6] = {-1, 1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p) {
        for (int c = 0; c < 4; ++c)
            m_frustum[p][c] = row(3, c) + signs[p] * row(rows[p], c);
        float length = std::sqrt(m_frustum[p][0] * m_frustum[p][0] + m_frustum[p][1] * m_frustum[p][1]
                                 + m_frustum[p][2] * m_frustum[p][2]);
        // A plane without a direction is left as it is, which avoids dividing by zero.
        if (length > 0)
            for (float& value : m_frustum[p])
                value /= length;
    }
}

// Rejects a box only if all eight corners lie outside one and the same plane. The test is
// cautious: a box beyond an edge of the volume can still pass, but one that reaches inside is
// kept. Undefined boxes count as visible.
bool NGLRenderTree::bBoxInFrustumNonatomic(const NGLBoundingBox& box) const
{
    if (!m_frustumCulling || box.undefined())
        return true;
    const double xs[2] = {box.x, box.x + box.width};
    const double ys[2] = {box.y, box.y + box.height};
    const double zs[2] = {box.z, box.z + box.depth};
    for (const float* plane : m_frustum) {
        bool passed = false;
        for (int corner = 0; corner < 8 && !passed; ++corner) {
            // The corner's bits choose the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
            // is the far x, near y and far z side of the box.
            double x = xs[corner & 1], y = ys[(corner >> 1) & 1], z = zs[corner >> 2];
            // The comparison is strict. Against a right plane at 200, a box from 190 to 210 passes
            // by its corner at 190, while one from 200 to 210 only touches the plane and is
            // rejected.
            passed = double(plane[0]) * x + double(plane[1]) * y + double(plane[2]) * z + double(plane[3]) > 0;
        }
        if (!passed)
            return false;
    }
    return true;
}

// Relies on prepareScene having run first, since the displayed flags and the offscreen buffers
// come from there.
void NGLRenderTree::renderScene()
{
    NGLStateManager* manager = stateManager();
    NTransform view = manager ? manager->contextTransform() : NTransform::makeIdentity();
    NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, sceneViewport(shouldRenderOffscreen(false)),
                                                              frameNonatomic(), m_sampleScale, view);
    render(info);
}

void NGLRenderTree::render(NGLRenderInfo* info)
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
    bool picking = info->picking;
    if (shouldRenderOffscreen(picking)) {
        if (!m_frameBuffer)
            return; // not built yet: nothing to draw into
        manager->setFrameBuffer(m_frameBuffer);
        double s = double(m_contentScale) * double(m_sampleScale);
        NRect frame = frameNonatomic();
        int32_t saved[4];
        // Saved because the texture needs its own viewport; the main target's is put back before
        // the tree is shown as a sprite.
        manager->getViewPort(saved[0], saved[1], saved[2], saved[3]);
        // At least one pixel each way, even for an empty frame.
        manager->setViewPort(0, 0, std::max(int32_t(frame.size.width * s), 1),
                             std::max(int32_t(frame.size.height * s), 1), false);
        if (picking)
            manager->setClearColor(1, 1, 1, 1);
        else
            manager->setClearColor(m_backgroundColor[0], m_backgroundColor[1], m_backgroundColor[2],
                                   m_backgroundColor[3]);
        // Scissor and depth mask are set before the clear because in OpenGL both limit what a
        // clear touches; a scissor left over from another tree would leave part of the texture
        // uncleared.
        manager->setScissorTest(false);
        manager->setDepthTest(m_useZBuffer);
        manager->setDepthMask(m_writeZBuffer);
        // Picking clears the colour whatever the mask says, otherwise colours of an earlier image
        // would be read as keys.
        manager->clearBuffer(m_clearMask | (picking ? NGLClearColor : 0));
        NTransform view = info->viewTransform;
        // The view transform belongs to the main target. It is taken out while drawing into the
        // texture and restored for the sprite.
        info->viewTransform = NTransform::makeIdentity();
        renderSubObjects(info);
        info->viewTransform = view;
        // An empty saved viewport is not restored.
        if (saved[2] > 0 && saved[3] > 0)
            manager->setViewPort(saved[0], saved[1], saved[2], saved[3], false);
        // The picking pass reads the image back before it returns to the main target.
        if (picking)
            return;
        manager->setMainFrameBuffer();
        // The finished texture is drawn as a flat sprite, without testing or writing depth.
        manager->setDepthTest(false);
        manager->setDepthMask(false);
        NGLSprite::render(info);
        return;
    }
    if (picking)
        manager->setClearColor(1, 1, 1, 1);
    else if (m_clearMask & NGLClearColor)
        manager->setClearColor(m_backgroundColor[0], m_backgroundColor[1], m_backgroundColor[2], m_backgroundColor[3]);
    // The scissor is set before the clear, so a clipping tree clears only its own rectangle of the
    // shared target.
    if (m_clipsToBounds) {
        manager->setScissorTest(true);
        manager->setScissor(scissorRect());
    } else {
        manager->setScissorTest(false);
    }
    manager->setDepthTest(m_useZBuffer);
    manager->setDepthMask(m_writeZBuffer);
    manager->clearBuffer(m_clearMask | (picking ? NGLClearColor : 0));
    renderSubObjects(info);
}

void NGLRenderTree::renderSubObjects(NGLRenderInfo* info)
{
    // Holds the list for the whole loop, as prepareSubObjects does.
    NSmartPtr<NArray> children(m_subObjects);
    for (uint64_t i = 0; i < children->count(); ++i)
        if (auto* child = NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i)))
            renderObject(child, info);
}

void NGLRenderTree::renderObject(NGLSceneObject* object, NGLRenderInfo* info)
{
    // Skips the whole branch below the object as well, which is what lets prepareObject leave the
    // flags there untouched.
    if (!object->displayed())
        return;
    if (!info->picking) {
        object->render(info);
    } else {
        NGLShadedObject* shaded = NQueryClass<NGLShadedObject>(object);
        // In the picking pass a shaded object without a selection effect is not drawn, but its
        // children are still visited. Objects that are not shaded are drawn as usual.
        if (!shaded || shaded->selectionEffectNonatomic())
            object->render(info);
    }
    // A nested tree has drawn its children in its own render().
    if (NQueryClass<NGLRenderTree>(object))
        return;
    NArray* children = object->subObjectsNonatomic();
    for (uint64_t i = 0; i < children->count(); ++i)
        if (NSmartPtr<NGLSceneObject> child = object->subObjectForRenderingNonatomic(i))
            renderObject(child, info);
}

// ------------------------------------------------------- colour picking

bool NGLRenderTree::renderPickingImage(bool& offscreen)
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return false;
    // Tells the caller which target holds the image. After success that target is still bound, so
    // the caller must read its pixels and then call endPickingImage.
    offscreen = shouldRenderOffscreen(true);
    // The picking flag matters already while preparing: it is what makes a root tree in a
    // multisampled context build its frame buffer.
    NSmartPtr<NGLPrepareInfo> info = sceneInfo(0, true);
    prepare(info);
    if (manager->beginRendering(false) != NResultOK) {
        // A failed begin is paired with an end too.
        manager->endRendering(false);
        return false;
    }
    render(info);
    manager->endRendering(false);
    return true;
}

// Every path that follows a successful renderPickingImage has to come through here, even when
// reading fails; otherwise later drawing would still go to the tree's texture.
void NGLRenderTree::endPickingImage(bool offscreen)
{
    if (offscreen)
        stateManager()->setMainFrameBuffer();
}

// Draws a picking image, reads the one pixel under the event and passes the event to the object
// owning that colour. True means such an object was found. Otherwise the tree handles the event
// itself and returns false, but if the image or the read fails no handler runs.
bool NGLRenderTree::handleColorPickingEvent(NGLHiLevelEvent* event)
{
    if (!event || !useColorPickingNonatomic())
        return false;
    // A handler may drop the last other reference to the tree while this method is still running.
    NSmartPtr<NGLRenderTree> keep(this);
    bool offscreen = false;
    if (!renderPickingImage(offscreen))
        return false;
    NGLStateManager* manager = stateManager();
    // The target the image went into: the tree's texture, or the viewport.
    int32_t width = 0, height = 0;
    if (offscreen && textureNonatomic()) {
        width = int32_t(textureNonatomic()->size().width);
        height = int32_t(textureNonatomic()->size().height);
    } else {
        int32_t x = 0, y = 0;
        manager->getViewPort(x, y, width, height);
        // Makes these the right and top edges in window pixels: a viewport starting at 50 and 200
        // wide allows pixels up to 249.
        width += x;
        height += y;
    }
    if (width <= 0 || height <= 0) {
        endPickingImage(offscreen);
        return false;
    }
    double scale = m_contentScale;
    // Clamped before the conversion: a far-away point must not overflow it.
    auto pixelOf = [scale](double points, int32_t size) {
        // With scale 2 and 200 pixels, 30.4 points become pixel 60, and 150 points are held at
        // 199, the last one.
        double pixel = std::clamp(points * scale, 0.0, double(size - 1));
        return pixel == pixel ? int32_t(pixel) : 0; // NaN: the first pixel
    };
    // The tree's own texture holds its frame alone, its first pixel at the
    // frame's origin; the viewport holds the whole view.
    NPoint origin{0, 0};
    if (offscreen && textureNonatomic())
        origin = frameNonatomic().origin;
    int32_t px = pixelOf(event->location().x - origin.x, width);
    // Where rows come top first, row 10 of 100 becomes row 89 below.
    int32_t py = pixelOf(event->location().y - origin.y, height);
    // The engine's y grows upwards; a back end whose rows come top first
    // counts them the other way.
    if (manager->readsRowsTopFirst())
        py = height - 1 - py;
    uint8_t pixel[4] = {0, 0, 0, 0};
    NResult read = manager->readPixels(px, py, 1, 1, pixel, NGLTextureFormatRGBA8888);
    // Comes after the read, which needs the picking target bound, and before the error check, so
    // both outcomes restore the main target.
    endPickingImage(offscreen);
    if (read < 0)
        return false;
    unsigned int key = 0;
    NSmartPtr<NGLSceneObject> object;
    {
        // An object leaves the table under this mutex as it is destroyed:
        // found here, its memory is still there, and a reference taken
        // before its count reached zero keeps it alive through the handler.
        NMutexLocker lock(m_renderManager->mutex());
        NGLSceneObject* found = m_renderManager->objectFromLookupColorTable(pixel, key);
        if (found && found->tryRetain())
            object = NSmartPtr<NGLSceneObject>::adopt(found);
    }
    // Set even when no object was found, so the tree's own handler can see the key too.
    event->setColorKey(key);
    if (object) {
        // Runs after the mutex has been released; only the reference taken above keeps the object
        // alive here.
        object->handleHiLevelEvent(event);
        return true;
    }
    // Names the base class so that the tree's own handling runs and not an override.
    NGLSceneObject::handleHiLevelEvent(event);
    return false;
}

// Reads the whole picking image at once and hands it to the colorPickingCached listeners. If
// picking is off, or drawing or reading fails, they are not called.
void NGLRenderTree::cacheColorPickingNonatomic()
{
    if (!useColorPickingNonatomic())
        return;
    NSmartPtr<NGLRenderTree> keep(this);
    bool offscreen = false;
    if (!renderPickingImage(offscreen))
        return;
    NGLStateManager* manager = stateManager();
    // The target the image went into: the tree's whole texture (the
    // viewport is the screen's again by now), or the viewport.
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (offscreen && textureNonatomic()) {
        width = int32_t(textureNonatomic()->size().width);
        height = int32_t(textureNonatomic()->size().height);
    } else {
        // Unlike the single-pixel read, this keeps the viewport's corner as the start of the read,
        // so the cache's first pixel is that corner and not the window's.
        manager->getViewPort(x, y, width, height);
    }
    NSmartPtr<NGLColorPickingCache> cache = NGLColorPickingCache::colorPickingCache(NIntSize{width, height});
    NResult read = manager->readPixels(x, y, width, height, cache->bytes(), NGLTextureFormatRGBA8888);
    endPickingImage(offscreen);
    if (read < 0) {
        NModuleLog("GLRenderTree", this, NLogLevelWarning, "colour-picking image not read: %d", int(read));
        return;
    }
    colorPickingCached.perform(keep, cache);
}

// ------------------------------------------------------------ any thread

void NGLRenderTree::setProjection(const NTransform& projection)
{
    m_renderManager->addToTransaction(this, NGLTransformValue::transformValue(projection),
                                      NGLRenderTreeProjectionPropKey);
}

void NGLRenderTree::setPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // Goes in as a finished matrix, so drawing and culling use the same one.
    setProjection(NTransform::makePerspective(fovy, aspect, zNear, zFar));
}

void NGLRenderTree::setFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    setProjection(NTransform::makeFrustum(left, right, bottom, top, zNear, zFar));
}

// Queues the six numbers and not a matrix, so that applyProjection can have the state manager make
// the render matrix and still build the culling one separately.
void NGLRenderTree::setOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    NSmartPtr<NGLFloatArrayValue> floats = NGLFloatArrayValue::floatArrayValueWithCount(6);
    const float values[6] = {left, right, bottom, top, zNear, zFar};
    std::copy(values, values + 6, floats->mutableFloats());
    m_renderManager->addToTransaction(this, floats, NGLRenderTreeProjectionPropKey);
}

void NGLRenderTree::setOrtho(const NRect& rect)
{
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), NGLRenderTreeProjectionPropKey);
}

// The value may be any of the three forms the setters queue, so it is resolved here just as
// applyProjection resolves the render matrix, with identity for anything else.
NTransform NGLRenderTree::projection() const
{
    NSmartPtr<NObject> value = m_renderManager->atomicValue(this, NGLRenderTreeProjectionPropKey);
    NGLStateManager* manager = stateManager();
    if (NGLTransformValue* transform = NQueryClass<NGLTransformValue>(value.get()))
        return transform->value();
    if (NGLRectValue* rect = NQueryClass<NGLRectValue>(value.get()))
        return manager ? manager->makeOrtho(rect->value()) : cullingOrtho(rect->value());
    if (NGLFloatArrayValue* floats = NQueryClass<NGLFloatArrayValue>(value.get()); floats && floats->count() >= 6) {
        const float* f = floats->floats();
        return manager ? manager->makeOrtho(f[0], f[1], f[2], f[3], f[4], f[5])
                       : NTransform::makeOrtho(f[0], f[1], f[2], f[3], f[4], f[5]);
    }
    return NTransform::makeIdentity();
}

NVector NGLRenderTree::project(const NVector& vector, const NTransform& transform) const
{
    NVector v = vector;
    (projection() * transform).transform(v);
    return v;
}

NSmartPtr<NColor> NGLRenderTree::backgroundColor() const
{
    return m_renderManager->getAtomicValueFromObject<NColor>(this, NGLRenderTreeBackgroundColorPropKey);
}

void NGLRenderTree::setBackgroundColor(NColor* color)
{
    m_renderManager->addToTransaction(this, color, NGLRenderTreeBackgroundColorPropKey);
}

// A missing number reads as false, the same default setValueForProp uses.
bool NGLRenderTree::boolValue(int key) const
{
    NSmartPtr<NNumber> number = m_renderManager->getAtomicValueFromObject<NNumber>(this, key);
    return number && number->boolValue();
}

bool NGLRenderTree::clipsToBounds() const { return boolValue(NGLRenderTreeClipsToBoundsPropKey); }

void NGLRenderTree::setClipsToBounds(bool clips)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(clips), NGLRenderTreeClipsToBoundsPropKey);
}

bool NGLRenderTree::shouldPostprocess() const { return boolValue(NGLRenderTreeShouldPostprocessPropKey); }

void NGLRenderTree::setShouldPostprocess(bool postprocess)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(postprocess),
                                      NGLRenderTreeShouldPostprocessPropKey);
}

float NGLRenderTree::sampleScale() const
{
    NSmartPtr<NNumber> number =
        m_renderManager->getAtomicValueFromObject<NNumber>(this, NGLRenderTreeSampleScalePropKey);
    // Falls back to 1, as setValueForProp does, so an unset scale leaves sizes unchanged.
    return number ? number->floatValue() : 1.0f;
}

void NGLRenderTree::setSampleScale(float scale)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(scale), NGLRenderTreeSampleScalePropKey);
}

bool NGLRenderTree::useColorPicking() const { return boolValue(NGLRenderTreeUseColorPickingPropKey); }

// While this is off, both picking entry points return before drawing anything.
void NGLRenderTree::setUseColorPicking(bool use)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(use), NGLRenderTreeUseColorPickingPropKey);
}

int32_t NGLRenderTree::clearMask() const
{
    NSmartPtr<NNumber> number = m_renderManager->getAtomicValueFromObject<NNumber>(this, NGLRenderTreeClearMaskPropKey);
    return number ? number->intValue() : 0;
}

void NGLRenderTree::setClearMask(int32_t mask)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(mask), NGLRenderTreeClearMaskPropKey);
}

void NGLRenderTree::cacheColorPicking()
{
    // The null is a placeholder: the key alone triggers cacheColorPickingNonatomic, and the image
    // arrives later through colorPickingCached.
    m_renderManager->addToTransaction(this, NNull::null(), NGLRenderTreeCacheColorPickingPropKey);
}
