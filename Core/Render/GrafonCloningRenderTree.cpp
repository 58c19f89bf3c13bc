/*
 * Draws a group of zoomers either straight onto the screen or into a texture that is then shown as
 * a quad. Setters callable from any thread queue transaction entries, setValueForProp turns these
 * into member changes, and switchAntialiasingNonatomic derives effect, sample scale and target
 * from mode and active flag. In each frame prepare has to come before render: it fixes the clear
 * mask and, offscreen, sets up the quad. The end of render may switch antialiasing back on for a
 * later frame. Mode, active flag and the two frame buffers are the state these steps share.
 */
#include "GrafonCloningRenderTree.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "GrafonSolidDrawer.h"
#include "GrafonZoomer.h"
#include "NGLEffect.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexRepo.h"
#include "NNull.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonCloningRenderTree);

namespace {

// The shader repository's effects that show the tree's texture.
constexpr int32_t kTexturingEffectKey = 2;
constexpr int32_t kFXAAEffectKey = 50;

// How far, in points, the filter that shows the image reaches past what
// was drawn (its taps lie a pixel either side, and each tap blends the
// texels around it).
constexpr double kFilterReach = 3;

// The side, in pixels, of the cells in which the covered parts of the
// frame are gathered before they are shown.
constexpr double kCell = 8;

// Appends the rectangles (normalized device coordinates) within which the
// objects displayed under `parent` draw; false when one of them cannot
// tell. Zoomers draw nothing themselves; they hold the drawers.
bool addCoveredAreas(NGLSceneObject* parent, NGLRenderInfo* info, std::vector<NRect>& areas)
{
    // A missing child list counts as empty, so a parent without children answers true and adds
    // nothing.
    NArray* children = parent->subObjectsNonatomic();
    for (uint64_t i = 0, n = children ? children->count() : 0; i < n; ++i) {
        NGLSceneObject* child = NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i));
        // Hidden children are passed over before their kind is looked at, so a hidden object of an
        // unknown kind does not make the answer false.
        if (!child || !child->displayed())
            continue;
        if (GrafonSolidDrawer* drawer = NQueryClass<GrafonSolidDrawer>(child)) {
            if (!drawer->coveredAreaNonatomic(info, areas))
                return false;
        } else if (NQueryClass<GrafonZoomer>(child)) {
            if (!addCoveredAreas(child, info, areas))
                return false;
        } else {
            // One displayed object of another kind spoils the whole answer. Areas gathered before
            // it stay in the vector, so a caller must not use them after false; render then shows
            // the full quad.
            return false;
        }
    }
    return true;
}

// The pixel rectangles, without overlap, of the cells of `frame` (pixels)
// that the areas (normalized device coordinates of the frame), each grown
// by `reach` pixels, touch: runs of cells along each row, a run joined to
// the one above it when the two span the same columns.
std::vector<NRect> coveredCells(const std::vector<NRect>& areas, const NRect& frame, double reach)
{
    std::vector<NRect> rects;
    const int64_t columns = int64_t(std::ceil(frame.size.width / kCell));
    const int64_t rows = int64_t(std::ceil(frame.size.height / kCell));
    if (columns <= 0 || rows <= 0)
        return rects;
    // One flag per cell, row after row from the frame's lower edge: column c of row r is at r *
    // columns + c. A frame 20 pixels wide has 3 columns, the last only 4 pixels wide.
    std::vector<uint8_t> marked(size_t(columns * rows), 0);
    for (const NRect& area : areas) {
        // Device coordinates run from -1 to 1, hence (x + 1) / 2 of the width. With width 800,
        // reach 6 and an area from -0.5 to 0.5, left is 200 - 6 = 194 (column 24) and right is 600
        // + 6 = 606 (column 75). The results count from the frame's corner, not from the screen's.
        const double left = (area.origin.x + 1) / 2 * frame.size.width - reach;
        const double right = (area.origin.x + area.size.width + 1) / 2 * frame.size.width + reach;
        const double bottom = (area.origin.y + 1) / 2 * frame.size.height - reach;
        const double top = (area.origin.y + area.size.height + 1) / 2 * frame.size.height + reach;
        // Written as negated comparisons so that a NaN edge fails them too and the area is
        // skipped; a NaN would pass through the clamp below and has no defined integer value.
        if (!(right > 0) || !(top > 0) || !(left < frame.size.width) || !(bottom < frame.size.height))
            continue;
        // Clamped before they are made integers: an area may reach more
        // pixels away than any integer counts.
        auto cell = [](double at, int64_t count) {
            // The upper bound is the last cell, not the count. In a frame 800 pixels wide a right
            // edge at 806 gives floor(100.75) = 100, which is clamped to column 99 and keeps the
            // fill inside its row.
            return int64_t(std::clamp(std::floor(at / kCell), 0.0, double(count - 1)));
        };
        const int64_t c0 = cell(left, columns);
        const int64_t c1 = cell(right, columns);
        const int64_t r0 = cell(bottom, rows);
        const int64_t r1 = cell(top, rows);
        for (int64_t r = r0; r <= r1; ++r)
            std::fill(marked.begin() + r * columns + c0, marked.begin() + r * columns + c1 + 1, uint8_t(1));
    }
    // Runs still open from the row below: first column, end column, index.
    struct Open {
        int64_t first, end;
        size_t rect;
    };
    // `open` holds the runs of the row just done and `next` those of the row being read, each with
    // the index of its rectangle in `rects`. Indices stay valid when the vector grows; pointers
    // into it would not.
    std::vector<Open> open, next;
    for (int64_t r = 0; r < rows; ++r) {
        next.clear();
        for (int64_t c = 0; c < columns;) {
            if (!marked[size_t(r * columns + c)]) {
                ++c;
                continue;
            }
            const int64_t first = c;
            while (c < columns && marked[size_t(r * columns + c)])
                ++c;
            // Both ends must match. A run over columns 2 to 5 above one over 2 to 6 starts its own
            // rectangle, since widening or narrowing the lower one would change what it covers.
            auto joined = std::find_if(open.begin(), open.end(),
                                       [&](const Open& run) { return run.first == first && run.end == c; });
            const double y0 = frame.origin.y + double(r) * kCell;
            // The last row and column may stick out of the frame and are cut at its edge: in a
            // frame 20 pixels high the third row goes from 16 to 20, not to 24.
            const double y1 = std::min(frame.origin.y + double(r + 1) * kCell, frame.origin.y + frame.size.height);
            if (joined != open.end()) {
                NRect& rect = rects[joined->rect];
                // Measured from the rectangle's own bottom instead of adding a cell height, so a
                // shortened last row comes out right.
                rect.size.height = y1 - rect.origin.y;
                next.push_back(*joined);
            } else {
                const double x0 = frame.origin.x + double(first) * kCell;
                const double x1 = std::min(frame.origin.x + double(c) * kCell, frame.origin.x + frame.size.width);
                rects.push_back(NRect{{x0, y0}, {x1 - x0, y1 - y0}});
                next.push_back(Open{first, c, rects.size() - 1});
            }
        }
        // Runs that found no continuation drop out here, so a rectangle can grow only from the row
        // directly below and never across a gap.
        std::swap(open, next);
    }
    return rects;
}

} // namespace

GrafonCloningRenderTree::GrafonCloningRenderTree() = default;

GrafonCloningRenderTree::~GrafonCloningRenderTree()
{
    // The buffers' GPU objects die on the render side.
    if (!m_renderManager)
        return;
    // Either buffer may be absent: the first is made when a frame with a size is known, the spare
    // only once a different size is wanted.
    if (m_current)
        m_renderManager->addToTransactionForDestruction(m_current);
    if (m_spare)
        m_renderManager->addToTransactionForDestruction(m_spare);
}

// ------------------------------------------------------------- properties

bool GrafonCloningRenderTree::setValueForProp(NObject* value, int key)
{
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case GrafonCloningRenderTreeAntialiasingModePropKey:
        m_mode = GrafonAntialiasingMode(number ? number->intValue() : 0);
        // The mode has to be stored first, because the switch chooses its branch by m_mode.
        switchAntialiasingNonatomic(m_mode != GrafonAntialiasingModeOff);
        return true;
    case GrafonCloningRenderTreeInteractionsEndedPropKey:
        m_interactionsEnded = number && number->boolValue();
        return true;
    case GrafonCloningRenderTreeAntialiasingPropKey:
        switchAntialiasingNonatomic(number && number->boolValue());
        return true;
    case GrafonCloningRenderTreeInvalidColorPickingCachePropKey:
        // Only a mark; render acts on it later. The value is not read, which is why
        // invalidateColorPickingCache can send a null object.
        m_colorPickingCacheInvalid = true;
        return true;
    default:
        return NGLRenderTree::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonCloningRenderTree::getValueForProp(int key) const
{
    switch (key) {
    case GrafonCloningRenderTreeAntialiasingModePropKey:
        return NNumber::numberWithInt(m_mode);
    case GrafonCloningRenderTreeAntialiasingPropKey:
        return NNumber::numberWithBool(m_active);
    default:
        return NGLRenderTree::getValueForProp(key);
    }
}

void GrafonCloningRenderTree::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // The base defaults go first so that the settings below override them.
    NGLRenderTree::setDefaultsFromRenderManager(renderManager);
    useEffect(kFXAAEffectKey);
    // Only a starting value: prepare rewrites the clear mask in each frame according to where the
    // tree is drawn.
    NGLRenderTree::setValueForProp(NNumber::numberWithInt(0), NGLRenderTreeClearMaskPropKey);
    setUseZBuffer(false);
    setWriteZBuffer(false);
    NGLRenderTree::setValueForProp(NNumber::numberWithBool(true), NGLRenderTreeUseColorPickingPropKey);
    setFrustumCulling(false);
    NGLRenderTree::setValueForProp(NNumber::numberWithBool(true), NGLRenderTreeClipsToBoundsPropKey);
    // The chart gives the tree the rotate tree's projection; a new frame keeps it.
    setOrthoFromFrame(false);
}

// ------------------------------------------------------------ any thread

GrafonAntialiasingMode GrafonCloningRenderTree::antialiasingMode() const
{
    NSmartPtr<NNumber> number = requiredValue<NNumber>(GrafonCloningRenderTreeAntialiasingModePropKey);
    return GrafonAntialiasingMode(number->intValue());
}

// Changes no member itself. The entry carries the mode key, whose case in setValueForProp stores
// the mode and switches antialiasing, so m_mode is written on the render side only.
void GrafonCloningRenderTree::setAntialiasingMode(GrafonAntialiasingMode mode)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(mode),
                                      GrafonCloningRenderTreeAntialiasingModePropKey);
}

bool GrafonCloningRenderTree::isAntialiasingOn() const
{
    return requiredValue<NNumber>(GrafonCloningRenderTreeAntialiasingPropKey)->boolValue();
}

void GrafonCloningRenderTree::switchAntialiasing(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on), GrafonCloningRenderTreeAntialiasingPropKey);
}

void GrafonCloningRenderTree::interactionsBegan()
{
    // A tree without a source passes this test and is handled as if adaptive antialiasing were on.
    if (m_source && m_source->adaptiveAntialiasingOff())
        return;
    switchAntialiasing(false);
    // Takes back the mark of an earlier interaction. If it stayed set, render could switch
    // antialiasing on again in the middle of the new one.
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(false),
                                      GrafonCloningRenderTreeInteractionsEndedPropKey);
}

// Only records the end. Antialiasing stays off until render finds that nothing more is pending, so
// the costlier image is not drawn while changes are still coming in.
void GrafonCloningRenderTree::interactionsEnded()
{
    if (m_source && m_source->adaptiveAntialiasingOff())
        return;
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(true),
                                      GrafonCloningRenderTreeInteractionsEndedPropKey);
}

void GrafonCloningRenderTree::invalidateColorPickingCache()
{
    m_renderManager->addToTransaction(this, NNull::null(), GrafonCloningRenderTreeInvalidColorPickingCachePropKey);
}

// ------------------------------------------------------------ render side

NGLStateManager* GrafonCloningRenderTree::stateManager() const
{
    return m_renderManager ? m_renderManager->stateManager() : nullptr;
}

void GrafonCloningRenderTree::useEffect(int32_t key)
{
    NGLShaderRepo* repository = m_renderManager ? m_renderManager->shaderRepo() : nullptr;
    if (!repository)
        return;
    // When the repository has no such effect the tree keeps the one it has.
    if (NSmartPtr<NGLEffect> effect = repository->effectForKey(key))
        setEffectNonatomic(effect);
}

void GrafonCloningRenderTree::setOffscreenNonatomic(bool offscreen)
{
    NGLRenderTree::setValueForProp(NNumber::numberWithBool(offscreen), NGLRenderTreeShouldPostprocessPropKey);
}

void GrafonCloningRenderTree::switchAntialiasingNonatomic(bool on)
{
    // Kept in every mode, even in mode 0 where it has no influence on drawing; a true flag alone
    // therefore does not mean that the image is antialiased.
    m_active = on;
    const float supersample = m_source ? m_source->superSampleScale() : 1.0f;
    switch (m_mode) {
    case GrafonAntialiasingModeOff:
        setOffscreenNonatomic(false);
        setSampleScaleNonatomic(1);
        break;
    case GrafonAntialiasingModeFilter:
        setOffscreenNonatomic(on);
        useEffect(kFXAAEffectKey);
        setSampleScaleNonatomic(on ? supersample : 1.0f);
        break;
    case GrafonAntialiasingModeSupersample:
        useEffect(on ? kFXAAEffectKey : kTexturingEffectKey);
        setSampleScaleNonatomic(on ? supersample : 1.0f);
        // Has to follow the sample scale, which is a factor of the wanted size. A frame of 400 x
        // 300 points at content scale 2 and supersample scale 2 needs 1600 x 1200 pixels when
        // active and 800 x 600 when inactive.
        updateFrameBuffer();
        setOffscreenNonatomic(true);
        break;
    default:
        break;
    }
}

NSmartPtr<NGLFrameBuffer> GrafonCloningRenderTree::newFrameBuffer() const
{
    // Colour only: the tree draws flat 2D content and clears nothing else.
    return NGLFrameBuffer::frameBuffer(stateManager(), false, false);
}

// Can be called repeatedly: with an unchanged size it only sets the sprite's texture again.
// Without a state manager or a frame size it leaves the buffers and texture as they are.
void GrafonCloningRenderTree::updateFrameBuffer()
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
    const NRect frame = frameNonatomic();
    const double scale = double(m_contentScale) * double(sampleScaleNonatomic());
    // Fractions are cut off. render cuts its viewport from the same product in the same way, so
    // the two agree; a change to one needs the same change in the other.
    const NIntSize wanted{int64_t(frame.size.width * scale), int64_t(frame.size.height * scale)};
    if (wanted.width <= 0 || wanted.height <= 0)
        return; // no frame yet: nothing to draw into
    auto hasWantedSize = [wanted](NGLFrameBuffer* buffer) {
        NGLTexture* texture = buffer->renderTarget();
        return texture && texture->size().width == wanted.width && texture->size().height == wanted.height;
    };
    auto giveTexture = [&](NGLFrameBuffer* buffer) {
        buffer->setRenderTarget(
            NGLTexture::renderTargetTextureWithSizeAndFilteringMode(manager, wanted, textureFilteringModeNonatomic()));
    };
    if (!m_current)
        m_current = newFrameBuffer();
    // Going from 1600 x 1200 to 800 x 600 fills the spare and swaps; going back only swaps. A
    // third size replaces the texture of the spare, while the buffer in use until then keeps its
    // own and becomes the new spare.
    if (!m_current->renderTarget()) {
        giveTexture(m_current);
    } else if (!hasWantedSize(m_current)) {
        if (!m_spare)
            m_spare = newFrameBuffer();
        if (!hasWantedSize(m_spare))
            giveTexture(m_spare);
        std::swap(m_current, m_spare);
    }
    // After a swap the sprite would still hold the other buffer's texture, and
    // textureReadyNonatomic would answer false.
    setTextureNonatomic(m_current->renderTarget());
}

void GrafonCloningRenderTree::createInternalStructure()
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
    // The model is made once. While the vertex repository is missing this step is skipped and a
    // later call tries again, but the frame buffer is brought up to date in each call.
    if (!m_model && m_renderManager->vertexRepo()) {
        int32_t key =
            manager->graphicsAPI() == NGLAPIOpenGL ? NGLVertexRepo::kLayerModelKey : NGLVertexRepo::kSpriteModelKey;
        // Straight into the member: the quad's box must not replace the frame.
        m_model = m_renderManager->vertexRepo()->modelForKey(key);
        if (m_model)
            m_model->link(manager);
    }
    updateFrameBuffer();
}

// Compares identity: a texture that is not the current buffer's target does not count as ready,
// nor does anything before the first buffer exists.
bool GrafonCloningRenderTree::textureReadyNonatomic() const
{
    NGLTexture* texture = textureNonatomic();
    return texture && m_current && m_current->renderTarget() == texture;
}

NTransform GrafonCloningRenderTree::prepare(NGLPrepareInfo* info)
{
    // Comes before the offscreen question because the switch can change its answer: in mode 1 it
    // sends the tree back on screen.
    if (info->picking)
        switchAntialiasingNonatomic(false);
    // Saved before the source's remapping, which is meant for the zoomers; the quad below has to
    // be placed by the transform the tree itself was given.
    const NTransform incoming = info->parentTransform;
    const bool offscreen = shouldRenderOffscreen(info->picking);
    if (m_source)
        m_source->applyRemapping(info, offscreen);
    NGLRenderTree::setValueForProp(NNumber::numberWithInt(offscreen ? NGLClearColor : 0),
                                   NGLRenderTreeClearMaskPropKey);
    // The children are prepared with the remapped record. Only afterwards may the fields be
    // overwritten for the quad, or the zoomers would be laid out in screen points.
    prepareSubObjects(info);
    if (!offscreen)
        return info->parentTransform;
    // The texture is drawn as a quad over the frame, in screen points.
    info->parentTransform = incoming;
    info->originOffset = info->viewport.origin;
    NRect screen = m_renderManager->notifierRenderer() ? m_renderManager->notifierRenderer()->deviceScreenRect()
                                                       : NRect{{0, 0}, {0, 0}};
    // Without a notifier renderer, or when it reports an empty screen, the view's rectangle serves
    // for the projection.
    if (screen.size.width <= 0 || screen.size.height <= 0)
        screen = m_renderManager->viewRectNonatomic();
    info->projection = stateManager()->makeOrtho(screen);
    // Calls the sprite's version, skipping the render tree's, since from here on the tree is just
    // a textured quad.
    return NGLSprite::prepare(info);
}

void GrafonCloningRenderTree::render(NGLRenderInfo* info)
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
    const bool picking = info->picking;
    const bool depthTest = useZBufferNonatomic();
    if (shouldRenderOffscreen(picking)) {
        if (!m_current || !m_current->renderTarget())
            return; // not built yet: nothing to draw into
        manager->setFrameBuffer(m_current);
        const double scale = double(m_contentScale) * double(sampleScaleNonatomic());
        int32_t saved[4];
        manager->getViewPort(saved[0], saved[1], saved[2], saved[3]);
        // A scissor left on by an earlier tree would limit the clear below and leave old pixels in
        // the texture.
        manager->setScissorTest(false);
        manager->setDepthTest(false);
        manager->setDepthMask(false);
        if (picking)
            manager->setClearColor(1, 1, 1, 1);
        else
            manager->setClearColor(0, 0, 0, 0);
        manager->clearBuffer(NGLClearColor);
        const NRect frame = frameNonatomic();
        manager->setViewPort(0, 0, int32_t(frame.size.width * scale), int32_t(frame.size.height * scale), false);
        const NTransform view = info->viewTransform;
        // The view transform belongs to the quad on screen, not to the content inside the texture,
        // so it is set aside while the children draw and put back before the quad is drawn.
        info->viewTransform = NTransform::makeIdentity();
        renderSubObjects(info);
        // Outside what the content drew the image is clear and the filter
        // gives nothing: only the covered parts are shown.
        std::vector<NRect> covered;
        // Asked while the view transform is still the identity, so the areas are relative to the
        // tree's own frame, as coveredCells expects. A picking pass shows no quad and needs none.
        const bool known = !picking && addCoveredAreas(this, info, covered);
        if (saved[2] > 0 && saved[3] > 0)
            manager->setViewPort(saved[0], saved[1], saved[2], saved[3], false);
        info->viewTransform = view;
        // The picking image stays in the tree's buffer, to be read back.
        if (!picking) {
            manager->setMainFrameBuffer();
            // Empty areas are treated like unknown ones: the quad is drawn whole, not left out.
            if (!known || covered.empty()) {
                NGLSprite::render(info);
            } else {
                // The quad lands on the screen, so the sample scale plays no part here. A frame at
                // (10, 20) of 400 x 300 points at content scale 2 becomes (20, 40) of 800 x 600
                // pixels, with a reach of 6.
                const double s = double(m_contentScale);
                const NRect pixels{{frame.origin.x * s, frame.origin.y * s},
                                   {frame.size.width * s, frame.size.height * s}};
                const std::vector<NRect> cells = coveredCells(covered, pixels, kFilterReach * s);
                manager->setScissorTest(true);
                // The same full quad is drawn for each rectangle and the scissor cuts it. As the
                // rectangles do not overlap, no pixel receives the image twice.
                for (const NRect& cell : cells) {
                    manager->setScissor(cell);
                    NGLSprite::render(info);
                }
                manager->setScissorTest(false);
            }
        }
    } else {
        const int32_t mask = clearMaskNonatomic();
        if (picking) {
            manager->setClearColor(1, 1, 1, 1);
            manager->setScissorTest(false);
            manager->setDepthTest(depthTest);
            manager->setDepthMask(false);
            // The colour bit is added because prepare leaves the mask at 0 on screen, while a
            // picking pass must start from a plain white buffer. The scissor is off at this point,
            // so the clear is not confined to the tree's bounds.
            manager->clearBuffer(mask | NGLClearColor);
        } else if (mask & NGLClearColor) {
            NSmartPtr<NObject> color = NGLRenderTree::getValueForProp(NGLRenderTreeBackgroundColorPropKey);
            float rgba[4] = {0, 0, 0, 0};
            if (NColor* background = NQueryClass<NColor>(color.get()))
                background->floatComponentsRGBA(rgba);
            manager->setClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        // Set before the clear below, which is therefore confined to the tree's bounds as the
        // drawing is.
        if (clipsToBoundsNonatomic()) {
            manager->setScissorTest(true);
            manager->setScissor(scissorRect());
        } else {
            manager->setScissorTest(false);
        }
        if (!picking) {
            manager->setDepthTest(depthTest);
            manager->setDepthMask(false);
            manager->clearBuffer(mask);
        }
        renderSubObjects(info);
    }
    // A picking pass leaves the tree inactive: its image is still bound
    // and must keep the size it was drawn at.
    if (!picking && m_mode != GrafonAntialiasingModeOff && !m_active) {
        if (m_source && m_source->adaptiveAntialiasingOff()) {
            switchAntialiasingNonatomic(true);
        } else if (m_interactionsEnded && !m_renderManager->needsRender()
                   && !m_renderManager->hasTransactionEntriesAffectingRendering()) {
            // Used up by this switch, so the next one needs a new end of interactions.
            m_interactionsEnded = false;
            switchAntialiasingNonatomic(true);
            // This frame was drawn without antialiasing; unless another is asked for, that image
            // would stay on screen.
            m_renderManager->setNeedsRender(true);
        }
    }
    // While entries are pending the mark stays set, so the request is put off and not lost, and
    // several invalidations in between lead to a single picking pass.
    if (m_colorPickingCacheInvalid && !m_renderManager->hasTransactionEntriesAffectingRendering()) {
        cacheColorPicking();
        m_colorPickingCacheInvalid = false;
    }
}
