#include "GrafonCloningRenderTree.h"

#include <algorithm>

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

} // namespace

GrafonCloningRenderTree::GrafonCloningRenderTree() = default;

GrafonCloningRenderTree::~GrafonCloningRenderTree()
{
    // The buffers' GPU objects die on the render side.
    if (!m_renderManager)
        return;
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
        switchAntialiasingNonatomic(m_mode != GrafonAntialiasingModeOff);
        return true;
    case GrafonCloningRenderTreeInteractionsEndedPropKey:
        m_interactionsEnded = number && number->boolValue();
        return true;
    case GrafonCloningRenderTreeAntialiasingPropKey:
        switchAntialiasingNonatomic(number && number->boolValue());
        return true;
    case GrafonCloningRenderTreeInvalidColorPickingCachePropKey:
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
    NGLRenderTree::setDefaultsFromRenderManager(renderManager);
    useEffect(kFXAAEffectKey);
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
    if (m_source && m_source->adaptiveAntialiasingOff())
        return;
    switchAntialiasing(false);
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(false),
                                      GrafonCloningRenderTreeInteractionsEndedPropKey);
}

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
    if (NSmartPtr<NGLEffect> effect = repository->effectForKey(key))
        setEffectNonatomic(effect);
}

void GrafonCloningRenderTree::setOffscreenNonatomic(bool offscreen)
{
    NGLRenderTree::setValueForProp(NNumber::numberWithBool(offscreen), NGLRenderTreeShouldPostprocessPropKey);
}

void GrafonCloningRenderTree::switchAntialiasingNonatomic(bool on)
{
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

void GrafonCloningRenderTree::updateFrameBuffer()
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
    const NRect frame = frameNonatomic();
    const double scale = double(m_contentScale) * double(sampleScaleNonatomic());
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
    if (!m_current->renderTarget()) {
        giveTexture(m_current);
    } else if (!hasWantedSize(m_current)) {
        if (!m_spare)
            m_spare = newFrameBuffer();
        if (!hasWantedSize(m_spare))
            giveTexture(m_spare);
        std::swap(m_current, m_spare);
    }
    setTextureNonatomic(m_current->renderTarget());
}

void GrafonCloningRenderTree::createInternalStructure()
{
    NGLStateManager* manager = stateManager();
    if (!manager)
        return;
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

bool GrafonCloningRenderTree::textureReadyNonatomic() const
{
    NGLTexture* texture = textureNonatomic();
    return texture && m_current && m_current->renderTarget() == texture;
}

NTransform GrafonCloningRenderTree::prepare(NGLPrepareInfo* info)
{
    if (info->picking)
        switchAntialiasingNonatomic(false);
    const NTransform incoming = info->parentTransform;
    const bool offscreen = shouldRenderOffscreen(info->picking);
    if (m_source)
        m_source->applyRemapping(info, offscreen);
    NGLRenderTree::setValueForProp(NNumber::numberWithInt(offscreen ? NGLClearColor : 0),
                                   NGLRenderTreeClearMaskPropKey);
    prepareSubObjects(info);
    if (!offscreen)
        return info->parentTransform;
    // The texture is drawn as a quad over the frame, in screen points.
    info->parentTransform = incoming;
    info->originOffset = info->viewport.origin;
    NRect screen = m_renderManager->notifierRenderer() ? m_renderManager->notifierRenderer()->deviceScreenRect()
                                                       : NRect{{0, 0}, {0, 0}};
    if (screen.size.width <= 0 || screen.size.height <= 0)
        screen = m_renderManager->viewRectNonatomic();
    info->projection = stateManager()->makeOrtho(screen);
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
        info->viewTransform = NTransform::makeIdentity();
        renderSubObjects(info);
        if (saved[2] > 0 && saved[3] > 0)
            manager->setViewPort(saved[0], saved[1], saved[2], saved[3], false);
        info->viewTransform = view;
        // The picking image stays in the tree's buffer, to be read back.
        if (!picking) {
            manager->setMainFrameBuffer();
            NGLSprite::render(info);
        }
    } else {
        const int32_t mask = clearMaskNonatomic();
        if (picking) {
            manager->setClearColor(1, 1, 1, 1);
            manager->setScissorTest(false);
            manager->setDepthTest(depthTest);
            manager->setDepthMask(false);
            manager->clearBuffer(mask | NGLClearColor);
        } else if (mask & NGLClearColor) {
            NSmartPtr<NObject> color = NGLRenderTree::getValueForProp(NGLRenderTreeBackgroundColorPropKey);
            float rgba[4] = {0, 0, 0, 0};
            if (NColor* background = NQueryClass<NColor>(color.get()))
                background->floatComponentsRGBA(rgba);
            manager->setClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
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
            m_interactionsEnded = false;
            switchAntialiasingNonatomic(true);
            m_renderManager->setNeedsRender(true);
        }
    }
    if (m_colorPickingCacheInvalid && !m_renderManager->hasTransactionEntriesAffectingRendering()) {
        cacheColorPicking();
        m_colorPickingCacheInvalid = false;
    }
}
