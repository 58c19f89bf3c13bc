// The chart's main render tree: drawing each frame straight to the screen
// or through its own target, antialiasing by mode and at rest, the labels
// pass, the colour-picking cache and the conversions between screen points
// and content coordinates.
#include <algorithm>
#include <cmath>

#include "GrafonRotateRenderTree.h"
#include "GrafonZoomer.h"
#include "NGLEffect.h"
#include "NGLFrameBuffer.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexRepo.h"
#include "NNumber.h"

namespace {

// The filter that antialiases the tree's image, and the plain texturing.
constexpr int32_t kFilterEffectKey = 50;
constexpr int32_t kPlainEffectKey = 2;
constexpr float kMaximumSuperSampleScale = 2.0f;

// Whether a displayed object draws anything below the layer (which draws
// nothing itself) in this frame.
bool showsAnything(NGLSceneObject* layer)
{
    if (!layer || !layer->displayed())
        return false;
    NArray* children = layer->subObjectsNonatomic();
    for (uint64_t i = 0, n = children ? children->count() : 0; i < n; ++i) {
        NGLSceneObject* child = NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i));
        if (child && child->displayed())
            return true;
    }
    return false;
}

} // namespace

NGLEffect* GrafonRotateRenderTree::effectForKey(int32_t key) const
{
    NGLShaderRepo* repository = m_renderManager ? m_renderManager->shaderRepo() : nullptr;
    return repository ? repository->effectForKey(key).get() : nullptr;
}

void GrafonRotateRenderTree::setEffectNonatomic(NGLEffect* effect)
{
    NWGradientRenderTree::setEffectNonatomic(effect);
    if (!m_plainEffect) {
        m_plainEffect = effectForKey(kPlainEffectKey);
        NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
        if (m_plainEffect && manager)
            m_plainEffect->link(manager);
    }
}

void GrafonRotateRenderTree::setDrawIn3DNonatomic(bool draw)
{
    NWGradientRenderTree::setDrawIn3DNonatomic(draw);
    if (draw != useZBufferNonatomic())
        m_spareFrameBuffer = nullptr;
    setUseZBuffer(draw);
}

void GrafonRotateRenderTree::mainThreadTick()
{
    NWGradientRenderTree::mainThreadTick();
    if (m_labelsLayer)
        m_labelsLayer->mainThreadTick();
}

NRect GrafonRotateRenderTree::scissorRect()
{
    NRect frame = frameNonatomic();
    double s = contentScaleNonatomic();
    return NRect{{std::trunc(frame.origin.x) * s, std::trunc(frame.origin.y) * s},
                 {std::trunc(frame.size.width + 1) * s, std::trunc(frame.size.height + 1) * s}};
}

// --------------------------------------------------------- antialiasing

float GrafonRotateRenderTree::superSampleScaleFor(const NSize& pixels, const NIntSize& textureLimits)
{
    bool wide = pixels.width > pixels.height;
    double larger = wide ? pixels.width : pixels.height;
    double limit = double(wide ? textureLimits.width : textureLimits.height);
    if (larger <= 0)
        return 1.0f;
    return std::clamp(float(limit / larger), 1.0f, kMaximumSuperSampleScale);
}

float GrafonRotateRenderTree::superSampleScale()
{
    NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!manager)
        return 1.0f;
    if (m_maxTextureSize.width == 0 || m_maxTextureSize.height == 0) {
        int32_t limit = manager->getMaxTextureSize();
        m_maxTextureSize = NIntSize{limit, limit};
    }
    NSize screen = screenRect().size;
    double scale = m_renderManager->contentScaleNonatomic();
    return superSampleScaleFor(NSize{screen.width * scale, screen.height * scale}, m_maxTextureSize);
}

void GrafonRotateRenderTree::switchAntialiasingNonatomic(bool on)
{
    m_antialiasingActive = on;
    switch (m_antialiasingMode) {
    case 0:
        setValueForProp(NNumber::numberWithBool(false), NGLRenderTreeShouldPostprocessPropKey);
        setSampleScaleNonatomic(1);
        break;
    case 1:
        setValueForProp(NNumber::numberWithBool(on), NGLRenderTreeShouldPostprocessPropKey);
        setEffectNonatomic(effectForKey(kFilterEffectKey));
        setSampleScaleNonatomic(on ? superSampleScale() : 1.0f);
        break;
    case 2:
        setEffectNonatomic(on ? effectForKey(kFilterEffectKey) : m_plainEffect.get());
        setSampleScaleNonatomic(on ? superSampleScale() : 1.0f);
        updateFrameBuffer();
        setValueForProp(NNumber::numberWithBool(true), NGLRenderTreeShouldPostprocessPropKey);
        break;
    default:
        break;
    }
}

void GrafonRotateRenderTree::createInternalStructure()
{
    if (m_antialiasingMode != 2) {
        NWGradientRenderTree::createInternalStructure();
        return;
    }
    // Mode 2 keeps its targets itself: only the quad that shows them.
    NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!m_model && manager && m_renderManager->vertexRepo()) {
        int32_t key =
            manager->graphicsAPI() == NGLAPIOpenGL ? NGLVertexRepo::kLayerModelKey : NGLVertexRepo::kSpriteModelKey;
        m_model = m_renderManager->vertexRepo()->modelForKey(key);
        if (m_model)
            m_model->link(manager);
    }
    updateFrameBuffer();
}

void GrafonRotateRenderTree::updateFrameBuffer()
{
    NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!manager)
        return;
    NRect frame = frameNonatomic();
    double scale = double(contentScaleNonatomic()) * double(sampleScaleNonatomic());
    NIntSize wanted{int64_t(frame.size.width * scale), int64_t(frame.size.height * scale)};
    auto hasWanted = [&wanted](NGLFrameBuffer* buffer) {
        NGLTexture* texture = buffer ? buffer->renderTarget() : nullptr;
        return texture && texture->size().width == wanted.width && texture->size().height == wanted.height;
    };
    auto newTarget = [&](NGLFrameBuffer* buffer) {
        buffer->setRenderTarget(
            NGLTexture::renderTargetTextureWithSizeAndFilteringMode(manager, wanted, textureFilteringModeNonatomic()));
    };
    NSmartPtr<NGLFrameBuffer> current(frameBufferNonatomic());
    if (!current) {
        current = NGLFrameBuffer::frameBuffer(manager, useZBufferNonatomic(), hasStencilBufferNonatomic());
        setFrameBufferNonatomic(current);
    }
    if (!current)
        return;
    if (!current->renderTarget()) {
        newTarget(current);
    } else if (!hasWanted(current)) {
        if (!m_spareFrameBuffer)
            m_spareFrameBuffer =
                NGLFrameBuffer::frameBuffer(manager, useZBufferNonatomic(), hasStencilBufferNonatomic());
        if (m_spareFrameBuffer && !hasWanted(m_spareFrameBuffer))
            newTarget(m_spareFrameBuffer);
        if (m_spareFrameBuffer) {
            setFrameBufferNonatomic(m_spareFrameBuffer);
            m_spareFrameBuffer = current;
            current = frameBufferNonatomic();
        }
    }
    setTextureNonatomic(current->renderTarget());
}

void GrafonRotateRenderTree::invaidateColorPickingCahce()
{
    m_renderManager->addToTransaction(this, nullptr, GrafonRotateRenderTreeColorPickingCacheInvalidPropKey);
}

void GrafonRotateRenderTree::applyAdaptiveAntialiasing()
{
    if (m_antialiasingMode == 0 || m_antialiasingActive || !m_renderManager)
        return;
    if (m_adaptiveAntialiasingOff) {
        switchAntialiasingNonatomic(true);
        return;
    }
    if (m_interactionsEnded && !m_renderManager->needsRender()
        && !m_renderManager->hasTransactionEntriesAffectingRendering()) {
        m_interactionsEnded = false;
        switchAntialiasingNonatomic(true);
        m_renderManager->setNeedsRender(true);
    }
}

// ------------------------------------------------------------ rendering

void GrafonRotateRenderTree::renderSubObjects(NGLRenderInfo* info)
{
    NWGradientRenderTree::renderSubObjects(info);
    if (m_labelsLayer && drawIn3DNonatomic() && !shouldRenderOffscreen(info->picking))
        renderObject(m_labelsLayer.get(), info);
}

void GrafonRotateRenderTree::renderOffscreen(NGLRenderInfo* info, NGLFrameBuffer* frameBuffer)
{
    NGLStateManager* manager = m_renderManager->stateManager();
    bool picking = info->picking;
    double s = double(contentScaleNonatomic()) * double(sampleScaleNonatomic());
    NRect frame = frameNonatomic();
    int32_t width = std::max(int32_t(frame.size.width * s), 1), height = std::max(int32_t(frame.size.height * s), 1);
    int32_t saved[4];
    auto bindOwn = [&](int32_t clearMask) {
        manager->setFrameBuffer(frameBuffer);
        manager->getViewPort(saved[0], saved[1], saved[2], saved[3]);
        manager->setViewPort(0, 0, width, height, false);
        manager->setScissorTest(false);
        manager->setDepthTest(useZBufferNonatomic());
        manager->setDepthMask(writeZBufferNonatomic());
        manager->clearBuffer(clearMask);
    };
    auto restore = [&]() {
        if (saved[2] > 0 && saved[3] > 0)
            manager->setViewPort(saved[0], saved[1], saved[2], saved[3], false);
    };
    NTransform view = info->viewTransform;
    float clear = picking ? 1.0f : 0.0f;
    manager->setClearColor(clear, clear, clear, clear);
    bindOwn(NGLClearColor | NGLClearDepth);
    info->viewTransform = NTransform::makeIdentity();
    renderSubObjects(info);
    info->viewTransform = view;
    restore();
    // A picking pass leaves its image in the tree's target to be read.
    if (picking)
        return;
    manager->setMainFrameBuffer();
    manager->setDepthTest(false);
    manager->setDepthMask(false);
    NGLSprite::render(info);
    // Without a label to show, the pass would clear the target and lay
    // nothing over the image.
    if (!drawIn3DNonatomic() || !showsAnything(m_labelsLayer.get()))
        return;
    // The labels over the filtered image, unfiltered; the chart's depth
    // stays, so the chart hides the labels behind it.
    manager->setClearColor(0, 0, 0, 0);
    bindOwn(NGLClearColor);
    info->viewTransform = NTransform::makeIdentity();
    renderObject(m_labelsLayer.get(), info);
    info->viewTransform = view;
    restore();
    manager->setMainFrameBuffer();
    manager->setDepthTest(false);
    manager->setDepthMask(false);
    NSmartPtr<NGLEffect> own(effectNonatomic());
    NGLShadedObject::setEffectNonatomic(m_plainEffect);
    NGLSprite::render(info);
    NGLShadedObject::setEffectNonatomic(own);
}

void GrafonRotateRenderTree::render(NGLRenderInfo* info)
{
    NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!manager)
        return;
    bool picking = info->picking;
    NWGradientSprite* background = backgroundSprite();
    bool backgroundShown = background && background->visibleNonatomic();
    if (picking) {
        if (backgroundShown) {
            manager->setClearColor(1, 1, 1, 1);
            manager->clearBuffer(NGLClearColor);
        }
    } else {
        manager->setDepthTest(false);
        manager->setScissorTest(false);
        if (backgroundShown) {
            float color[4] = {0, 0, 0, 0};
            NSmartPtr<NObject> value = NGLRenderTree::getValueForProp(NGLRenderTreeBackgroundColorPropKey);
            if (NColor* clear = NQueryClass<NColor>(value.get()))
                clear->floatComponentsRGBA(color);
            manager->setClearColor(color[0], color[1], color[2], color[3]);
            manager->clearBuffer(NGLClearColor);
        }
        if (background)
            background->render(info);
    }
    if (shouldRenderOffscreen(picking)) {
        if (NGLFrameBuffer* frameBuffer = frameBufferNonatomic())
            renderOffscreen(info, frameBuffer);
    } else {
        if (clipsToBoundsNonatomic()) {
            manager->setScissorTest(true);
            manager->setScissor(scissorRect());
        } else {
            manager->setScissorTest(false);
        }
        manager->setDepthTest(useZBufferNonatomic());
        manager->setDepthMask(writeZBufferNonatomic());
        manager->clearBuffer(NGLClearDepth);
        renderSubObjects(info);
    }
    applyAdaptiveAntialiasing();
    if (m_colorPickingCacheInvalid && !m_renderManager->hasTransactionEntriesAffectingRendering()) {
        m_colorPickingCacheInvalid = false;
        cacheColorPicking();
    }
}

// ----------------------------------------------------------- conversions

NTransform GrafonRotateRenderTree::contentTransform2D(const NRect& frame, const NSize& screen, const NPoint& pivot,
                                                      const NPoint& zoom, GrafonZoomDirection direction,
                                                      bool wheel) const
{
    NTransform transform;
    apply2DTransform(transform, frame, screen, pivot, zoom, 0, wheel, false);
    if (!wheel)
        GrafonZoomer::applyTransform(transform,
                                     direction == GrafonZoomDirectionBoth ? GrafonZoomDirectionIndependent : direction,
                                     pivot, zoom, NSize{1, 1});
    return transform;
}

NPoint GrafonRotateRenderTree::convertPointFromScreenCoordsToGLCoords(const NPoint& point) const
{
    NSize screen = screenRect().size;
    if (drawIn3D() || screen.width <= 0 || screen.height <= 0)
        return NPoint{0, 0};
    NGLBoundingBox box = boundingBox();
    NTransform transform = contentTransform2D(NRect{{box.x, box.y}, {box.width, box.height}}, screen, pivot(),
                                              directionalZoom(), m_zoomDirection, wheelMode());
    NVector s(float(2 * point.x / screen.width - 1), float(2 * point.y / screen.height - 1), 0, 1);
    (projection() * transform).inverse().transform(s);
    return NPoint{s.x, s.y};
}

NPoint GrafonRotateRenderTree::convertPointFromGLCoordsToScreenCoords(const NVector& vector) const
{
    NSize screen = screenRect().size;
    NTransform transform;
    if (drawIn3D()) {
        apply3DTransform(transform, pivot(), zoom(), angleX(), angleY(), axesOffsets());
    } else {
        NGLBoundingBox box = boundingBox();
        transform = contentTransform2D(NRect{{box.x, box.y}, {box.width, box.height}}, screen, pivot(),
                                       directionalZoom(), m_zoomDirection, wheelMode());
    }
    NVector v = vector;
    (projection() * transform).project(v, screen);
    return NPoint{v.x, v.y};
}
