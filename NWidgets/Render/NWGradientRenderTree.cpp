/*
 * Paints a brush behind a rotating scene, using the clear colour and one background sprite that is
 * drawn before the scene. setBackground turns the brush into a colour, a bitmap or a
 * vertex-coloured model and posts the matching image position. Applying that position is left to
 * setValueForProp, and the next frame change uses it to place the sprite. Rendering then clears,
 * draws the sprite and hands over to the base tree. The sprite is created in
 * setDefaultsFromRenderManager, so that call has to come before setBackground.
 */
#include "NWGradientRenderTree.h"

#include <algorithm>
#include <cmath>

#include "NBitmapCanvas.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWHelper.h"

N_DEFINE_CLASSNAME(NWGradientRenderTree);
N_DEFINE_CLASSNAME(NWGradientSprite);

namespace {

constexpr int32_t kQuadModelKey = 2;
constexpr int32_t kVertexColorEffectKey = 5;
constexpr int64_t kGradientBitmapSize = 64;

} // namespace

// A sprite without a ready texture still counts as ready when its model is not the quad, because
// the linear gradient carries its colours in the vertices and has no bitmap. Without this the
// gradient would be held back waiting for a texture.
bool NWGradientSprite::textureReadyNonatomic() const
{
    if (NGLSprite::textureReadyNonatomic())
        return true;
    NGLModel* model = modelNonatomic();
    return model && model->modelKey() != kQuadModelKey;
}

NWGradientRenderTree::NWGradientRenderTree() = default;

NWGradientRenderTree::~NWGradientRenderTree() = default;

bool NWGradientRenderTree::setValueForProp(NObject* value, int key)
{
    if (key != NWGradientRenderTreeImagePositionPropKey)
        return NGLRotateRenderTree::setValueForProp(value, key);
    // A null or non-numeric value falls back to stretched. A number is cast unchecked, so the
    // placement code has to cope with values outside the enum.
    NNumber* number = NQueryClass<NNumber>(value);
    m_imagePosition = number ? NWTexturePosition(number->intValue()) : NWTexturePositionStretched;
    return true;
}

NSmartPtr<NObject> NWGradientRenderTree::getValueForProp(int key) const
{
    if (key != NWGradientRenderTreeImagePositionPropKey)
        return NGLRotateRenderTree::getValueForProp(key);
    return NNumber::numberWithInt(m_imagePosition);
}

void NWGradientRenderTree::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    NGLRotateRenderTree::setDefaultsFromRenderManager(renderManager);
    m_backgroundSprite = renderManager->createDefaultGLObject<NWGradientSprite>();
    // The mask is emptied because render clears the colour itself before drawing the sprite; a
    // colour clear by the base tree afterwards would wipe the background.
    setValueForProp(NNumber::numberWithInt(0), NGLRenderTreeClearMaskPropKey);
}

NWTexturePosition NWGradientRenderTree::imagePosition() const
{
    NSmartPtr<NNumber> number =
        m_renderManager->getAtomicValueFromObject<NNumber>(this, NWGradientRenderTreeImagePositionPropKey);
    return number ? NWTexturePosition(number->intValue()) : NWTexturePositionStretched;
}

void NWGradientRenderTree::setImagePosition(NWTexturePosition position)
{
    // Posted as a transaction, so the render side keeps the former position until the commit,
    // while imagePosition asks the manager for the value. Both need a render manager.
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(position), NWGradientRenderTreeImagePositionPropKey);
}

void NWGradientRenderTree::setSpriteImage(NBitmap* bitmap)
{
    m_backgroundSprite->setBitmap(bitmap);
    // Model and effect are set again each time because a linear gradient may have left its own
    // model and the vertex colour effect on the sprite.
    m_backgroundSprite->setModelKey(kQuadModelKey);
    m_backgroundSprite->setEffectKey(NGLTexturedEffectKey);
}

void NWGradientRenderTree::setBackground(NWBrush* brush)
{
    m_background = brush;
    // The linear gradient is tested before the general gradient so that it takes the
    // vertex-coloured model instead of being rasterised. Brushes other than textures post the
    // stretched position, which needs no bitmap size and replaces what an earlier texture brush
    // set.
    if (auto* solid = NQueryClass<NWSolidColorBrush>(brush)) {
        setBackgroundColor(solid->color());
        setSpriteImage(nullptr);
        setImagePosition(NWTexturePositionStretched);
    } else if (auto* linear = NQueryClass<NWLinearGradientBrush>(brush)) {
        m_backgroundSprite->setBitmap(nullptr);
        m_backgroundSprite->setModel(NWHelper::createModelForLinearGradient(linear));
        m_backgroundSprite->setEffectKey(kVertexColorEffectKey);
        setImagePosition(NWTexturePositionStretched);
    } else if (auto* gradient = NQueryClass<NWGradientBrush>(brush)) {
        NGLStateManager* stateManager = m_renderManager->stateManager();
        NSmartPtr<NBitmap> bitmap =
            NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
        bitmap->setSize(NIntSize{kGradientBitmapSize, kGradientBitmapSize});
        // The lock spans all drawing, and the inner block ends the canvas's scope before the
        // bitmap is unlocked. The 64 by 64 result is stretched over the frame.
        bitmap->lock();
        {
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
            canvas->pathAddRect(NRect{{0, 0}, {double(kGradientBitmapSize), double(kGradientBitmapSize)}});
            gradient->fillCanvas(canvas.get());
            canvas->resetPath();
        }
        setSpriteImage(bitmap.get());
        bitmap->unlock();
        setImagePosition(NWTexturePositionStretched);
    } else if (auto* texture = NQueryClass<NWTextureBrush>(brush)) {
        setBackgroundColor(texture->backgroundColor());
        setSpriteImage(texture->bitmap());
        setImagePosition(texture->position());
    } else {
        // Written at once, not posted: the tree shows nothing behind its scene.
        setValueForProp(NColor::clearColor(), NGLRenderTreeBackgroundColorPropKey);
        setSpriteImage(nullptr);
        setImagePosition(NWTexturePositionStretched);
    }
}

void NWGradientRenderTree::setFrameNonatomic(const NRect& frame)
{
    NGLRotateRenderTree::setFrameNonatomic(frame);
    setFrameForBackgroundImageNonatomic(frame);
}

void NWGradientRenderTree::setFrameForBackgroundImageNonatomic(const NRect& frame)
{
    // A hidden sprite is not placed, so after it is shown again it keeps its old frame until this
    // runs once more.
    if (!m_backgroundSprite || !m_backgroundSprite->visibleNonatomic())
        return;
    NIntSize size = m_backgroundSprite->bitmapSizeNonatomic();
    double bw = double(size.width);
    double bh = double(size.height);
    if (NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr) {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), stateManager->makeOrtho(frame), stateManager->contextTransform(), frame, frame,
            0, false, false, 1, NPoint{0, 0});
        m_backgroundSprite->prepare(info);
    }
    const double w = frame.size.width;
    const double h = frame.size.height;
    NRect placed;
    // For a 300 by 200 frame and a 100 by 50 bitmap, natural gives the origin (0, 150) and centred
    // (100, 75), both at the bitmap's own size. Truncation keeps the origin on whole units.
    switch (imagePositionNonatomic()) {
    case NWTexturePositionNatural:
        placed = NRect{{0, std::trunc(h - bh)}, {bw, bh}};
        break;
    case NWTexturePositionCentered:
        placed = NRect{{std::trunc((w - bw) / 2), std::trunc((h - bh) / 2)}, {bw, bh}};
        break;
    case NWTexturePositionStretched:
        placed = frame;
        break;
    case NWTexturePositionFit:
    case NWTexturePositionFill: {
        // Fit takes the smaller ratio and shows the whole bitmap; fill takes the larger and covers
        // the frame. With 300 by 200 and 100 by 50 the ratios are 3 and 4: fit gives 300 by 150 at
        // (0, 25), fill 400 by 200 at (-50, 0).
        double t =
            imagePositionNonatomic() == NWTexturePositionFit ? std::min(w / bw, h / bh) : std::max(w / bw, h / bh);
        placed = NRect{{std::round((w - bw * t) / 2), std::round((h - bh * t) / 2)},
                       {std::round(bw * t), std::round(bh * t)}};
        break;
    }
    // An unknown position leaves the sprite's previous frame in place.
    default:
        return;
    }
    m_backgroundSprite->setFrameNonatomic(placed);
}

void NWGradientRenderTree::render(NGLRenderInfo* info)
{
    NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!manager)
        return;
    if (info->picking) {
        // Picking leaves out the background sprite. The buffer is cleared to white here only when
        // the tree's own mask does not include colour.
        if (!(clearMaskNonatomic() & NGLClearColor)) {
            manager->setClearColor(1, 1, 1, 1);
            manager->clearBuffer(NGLClearColor);
        }
        NGLRotateRenderTree::render(info);
        return;
    }
    // With the depth test off the background leaves no depth behind that could hide the scene, and
    // with the scissor test off the clear reaches the whole target.
    manager->setDepthTest(false);
    manager->setScissorTest(false);
    if (m_backgroundSprite && m_backgroundSprite->visibleNonatomic()) {
        // Stays transparent black when no colour is stored.
        float color[4] = {0, 0, 0, 0};
        NSmartPtr<NObject> value = NGLRenderTree::getValueForProp(NGLRenderTreeBackgroundColorPropKey);
        if (NColor* background = NQueryClass<NColor>(value.get()))
            background->floatComponentsRGBA(color);
        manager->setClearColor(color[0], color[1], color[2], color[3]);
        manager->clearBuffer(NGLClearColor);
    }
    if (m_backgroundSprite)
        m_backgroundSprite->render(info);
    // The switch comes after the background is drawn, so the background lands in the target bound
    // before, and the offscreen buffer receives the scene alone on a transparent ground.
    if (shouldRenderOffscreen(false) && frameBufferNonatomic()) {
        manager->setFrameBuffer(frameBufferNonatomic());
        manager->setClearColor(0, 0, 0, 0);
        manager->clearBuffer(NGLClearColor);
    }
    NGLRotateRenderTree::render(info);
}
