/*
 * Draws a textured quad over a frame and tells whether a point falls on it. The Nonatomic methods
 * use the members directly, while their counterparts go through the render manager by property
 * key. prepare stores the world transform, projection and offsets that render needs, and publishes
 * copies of the transform and screen offset for hit tests and conversions made elsewhere. Both
 * kinds of hit test fill a HitState and share hitTest, so the rules agree. The frame has no
 * storage of its own: it is the inherited bounding box, which several methods here protect.
 */
#include "NGLSprite.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLProgram.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLSprite);

namespace {

// The textured effect of the shader repository.

NPoint placed(const NTransform& world, const NPoint& offset, double x, double y)
{
    // The offset is added before the transform, as render does, but the viewport origin is not
    // subtracted. The w of 1 makes the translation count.
    NVector v(float(offset.x + x), float(offset.y + y), 0.0f, 1.0f);
    world.transform(v);
    return NPoint{v.x, v.y};
}

NRect rectAround(const NVector& first, const NVector& second)
{
    // A flip or rotation can swap the corners, so they are sorted to keep the size from going
    // negative: (10, 5) and (4, 9) give origin (4, 5) and size 6 by 4.
    double minX = std::min(first.x, second.x), maxX = std::max(first.x, second.x);
    double minY = std::min(first.y, second.y), maxY = std::max(first.y, second.y);
    return NRect{{minX, minY}, {maxX - minX, maxY - minY}};
}

// The input of one hit test, gathered first so that hitTest need not know which thread's values it
// works on. The mask is a bare pointer: whoever fills the struct must keep the bitmap alive until
// hitTest returns.
struct HitState {
    float alpha;
    NRect frame;
    bool hasSubObjects;
    NTransform world;
    NPoint offset;
    NBitmap* mask;
    float contentScale;
    float guiScale;
};

bool maskAllows(NBitmap* mask, double localX, double localY, float contentScale, float guiScale)
{
    // Mask pixels per local unit.
    double s = double(contentScale) / double(guiScale);
    NIntSize size = mask->size();
    // std::round rounds half away from zero.
    int64_t column = int64_t(std::round(localX * s));
    // Local y grows upwards and mask rows are counted downwards. With s = 2 and a mask 20 rows
    // high, localY = 3 gives row 20 - 6 = 14.
    int64_t row = size.height - int64_t(std::round(localY * s));
    // A point beyond the mask's pixels counts as a hit, so the mask can only rule out what it
    // covers. A localY that rounds to 0 gives row = height and ends here too.
    if (column < 0 || column >= size.width || row < 0 || row >= size.height)
        return true;
    mask->lock();
    // The row pointer is used only while the bitmap is locked; the alpha byte is copied out before
    // unlocking.
    const auto* bytes = static_cast<const uint8_t*>(mask->row(row));
    // Alpha is the fourth byte in both RGBA32 and BGRA32, the formats setValueForProp keeps.
    uint8_t alpha = bytes[4 * column + 3];
    mask->unlock();
    return alpha != 0;
}

bool hitTest(const HitState& state, const NPoint& point)
{
    // Comes first, so a fully transparent sprite is missed even when it is a sizeless container.
    // Only an exact 0 counts.
    if (state.alpha == 0.0f)
        return false;
    // A sizeless sprite with children has no area to test, so it accepts every point, before its
    // transform is even looked at.
    if (state.frame.size.width == 0 && state.frame.size.height == 0 && state.hasSubObjects)
        return true;
    // A sprite scaled to nothing on an axis shows nothing: nothing to hit,
    // and no inverse to take.
    if (state.world.determinant() == 0.0f)
        return false;
    NVector v(float(point.x), float(point.y), 0.0f, 1.0f);
    state.world.inverse().transform(v);
    // Undoes placed in reverse order: first the inverse transform, then the offset and the frame
    // origin. With a world scale of 2, no offset and a frame at (10, 10) of 20 by 20, the point
    // (30, 50) becomes (15, 25), then (5, 15), which is inside.
    float localX = float(double(v.x) - (state.offset.x + state.frame.origin.x));
    float localY = float(double(v.y) - (state.offset.y + state.frame.origin.y));
    // All four edges belong to the sprite. Written as a negated test so that a NaN coordinate is a
    // miss.
    if (!(localX >= 0 && localX <= state.frame.size.width && localY >= 0 && localY <= state.frame.size.height))
        return false;
    if (!state.mask)
        return true;
    return maskAllows(state.mask, localX, localY, state.contentScale, state.guiScale);
}

} // namespace

// The bounding box stores the frame, so children must not be allowed to grow it.
NGLSprite::NGLSprite() { setBoundingBoxFollowsSubObjects(false); }

bool NGLSprite::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLSpriteFramePropKey: {
        NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
        // A null or a value of another class empties the frame; the cases below fall back
        // likewise, to alpha 0, the identity and a zero offset.
        setFrameNonatomic(rect ? rect->value() : NRect{{0, 0}, {0, 0}});
        return true;
    }
    case NGLSpriteAlphaPropKey: {
        NNumber* alpha = NQueryClass<NNumber>(value);
        setAlphaNonatomic(alpha ? alpha->floatValue() : 0.0f);
        return true;
    }
    case NGLSpriteWorldTransformPropKey: {
        NGLTransformValue* transform = NQueryClass<NGLTransformValue>(value);
        // Kept apart from m_worldTransform, which prepare writes directly and render uses; this
        // one is what readers by key receive.
        m_worldTransformCopy = transform ? transform->value() : NTransform::makeIdentity();
        return true;
    }
    case NGLSpriteScreenOffsetPropKey: {
        NGLNPointValue* offset = NQueryClass<NGLNPointValue>(value);
        m_screenOffsetCopy = offset ? offset->value() : NPoint{0, 0};
        return true;
    }
    case NGLSpriteHitMaskPropKey: {
        NSmartPtr<NBitmap> mask(NQueryClass<NBitmap>(value));
        if (mask && mask->format() != NBitmapFormatRGBA32 && mask->format() != NBitmapFormatBGRA32)
            mask = nullptr; // only a 32-bit mask has an alpha to read
        m_hitMask = mask;
        return true;
    }
    case NGLPolyObjectModelPropKey: {
        // The quad's box must not replace the frame.
        NGLBoundingBox frameBox = m_boundingBox;
        NGLTexturedObject::setValueForProp(value, key);
        // Setting no model matters as well: the base class would zero the box, and the frame with
        // it.
        m_boundingBox = frameBox;
        return true;
    }
    default:
        return NGLTexturedObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLSprite::getValueForProp(int key) const
{
    switch (key) {
    case NGLSpriteFramePropKey:
        return NGLRectValue::rectValue(frameNonatomic());
    case NGLSpriteAlphaPropKey:
        return NNumber::numberWithFloat(m_alpha);
    case NGLSpriteWorldTransformPropKey:
        return NGLTransformValue::transformValue(m_worldTransformCopy);
    case NGLSpriteScreenOffsetPropKey:
        return NNew<NGLNPointValue>(m_screenOffsetCopy);
    case NGLSpriteHitMaskPropKey:
        return m_hitMask;
    default:
        return NGLTexturedObject::getValueForProp(key);
    }
}

void NGLSprite::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // Must come first: the key setters below go through the render manager.
    setRenderManager(renderManager);
    setModelKey(NGLVertexRepo::kSpriteModelKey);
    setEffectKey(NGLTexturedEffectKey);
}

NGLContentSize NGLSprite::calculateContentSize()
{
    NGLContentSize size = NGLTexturedObject::calculateContentSize();
    NIntSize bitmap = bitmapSize();
    // Each axis falls back on the bitmap separately: a base size of 50 by 0 with a bitmap of 100
    // by 40 gives 50 by 40.
    if (size.width == 0 && bitmap.width != 0)
        size.width = double(bitmap.width);
    if (size.height == 0 && bitmap.height != 0)
        size.height = double(bitmap.height);
    return size;
}

NTransform NGLSprite::prepare(NGLPrepareInfo* info)
{
    // The sprite's own transform applies first, then the parent's.
    m_worldTransform = info->parentTransform * m_transform;
    m_projection = info->projection;
    m_screenOffset = info->originOffset;
    m_viewportOrigin = info->viewport.origin;
    if (m_renderManager) {
        // Published by key for worldTransformCopy and screenOffsetCopy, so that pointInObject and
        // bounds need not touch the members render works with.
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(m_screenOffset),
                                                         NGLSpriteScreenOffsetPropKey);
    }
    return m_worldTransform;
}

bool NGLSprite::textureReadyNonatomic() const { return textureNonatomic() && textureNonatomic()->isFilled(); }

void NGLSprite::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    // A texture that is not filled yet, or a missing model or effect, just means nothing is drawn
    // this time.
    if (!textureReadyNonatomic() || !m_model || !effect || !effect->program())
        return;
    NGLVertexBuffer* buffer = m_model->vertexBuffer();
    if (!buffer)
        return;
    NRect frame = frameNonatomic();
    // Stretches a quad of side 1 over the frame. With a frame at (10, 20) of 100 by 50, a screen
    // offset of (5, 0) and a viewport at the origin, the quad's corner (1, 1) lands on (115, 70)
    // before the world transform.
    NTransform model =
        NTransform::makeScaleTranslate(float(frame.size.width), float(frame.size.height), 1.0f,
                                       float(frame.origin.x + m_screenOffset.x - m_viewportOrigin.x),
                                       float(frame.origin.y + m_screenOffset.y - m_viewportOrigin.y), 0.0f);
    NTransform modelView = m_worldTransform * model;
    NGLProgram* program = effect->program();
    // The effect's values are set while the program is active, and the buffer is bound before it
    // is connected; keep new parameters between activate and begin.
    program->activate();
    NTransform mvp = info->viewTransform * m_projection * modelView;
    effect->setMVP(mvp.m);
    effect->setAlpha(m_alpha);
    // One content pixel as a fraction of the frame: a width of 100 at content scale 2 gives 1 /
    // 200 = 0.005.
    const float pixelSize[2] = {float(1.0 / (frame.size.width * m_contentScale)),
                                float(1.0 / (frame.size.height * m_contentScale))};
    effect->setPixelSize(pixelSize);
    effect->setTexture(textureNonatomic(), 0);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}

NGLBoundingBox NGLSprite::boundingBox() const
{
    // Built from the frame the calling thread sees, not from m_boundingBox, which belongs to the
    // render side.
    NRect rect = frame();
    NGLBoundingBox box;
    box.make(rect.origin.x, rect.origin.y, 0, rect.size.width, rect.size.height, 0);
    return box;
}

NGLBoundingBox NGLSprite::transformedBoundingBoxNonatomic() const
{
    NGLBoundingBox box = m_boundingBox;
    if (box.undefined())
        return box;
    // The same shift as in render, made before the transform, so that the box matches what is
    // drawn.
    box.x += m_screenOffset.x - m_viewportOrigin.x;
    box.y += m_screenOffset.y - m_viewportOrigin.y;
    box.applyTransform(m_worldTransform);
    return box;
}

bool NGLSprite::hitWithTouch(NGLTouch* touch) const { return pointInObject(touch->location()); }

bool NGLSprite::hitWithMouseEvent(NGLMouseEvent* event) const { return pointInObject(event->location()); }

bool NGLSprite::hitWithTabletEvent(NGLTabletEvent* event) const { return pointInObject(event->location()); }

bool NGLSprite::hitWithHiLevelEvent(NGLHiLevelEvent* event) const
{
    // An event without a location hits every sprite; its location is then not asked for.
    return event->hasNoLocation() || pointInObject(event->location());
}

void NGLSprite::setBitmapNonatomic(NBitmap* bitmap)
{
    NGLTexturedObject::setBitmapNonatomic(bitmap);
    // calculateContentSize may fall back on the bitmap's size, so a new bitmap can change the
    // result.
    invalidateContentSize();
}

bool NGLSprite::pointInObject(const NPoint& point) const
{
    NSmartPtr<NArray> children = subObjects();
    // This smart pointer keeps the mask alive while HitState refers to it by bare pointer.
    NSmartPtr<NBitmap> mask = hitMask();
    HitState state{alpha(),
                   frame(),
                   children && children->count() > 0,
                   worldTransformCopy() ? worldTransformCopy()->value() : NTransform::makeIdentity(),
                   screenOffsetCopy(),
                   mask,
                   contentScale(),
                   guiScale()};
    return hitTest(state, point);
}

bool NGLSprite::pointInObjectNonatomic(const NPoint& point) const
{
    // Uses the transform and offset of the last prepare, not the published copies.
    HitState state{m_alpha,          frameNonatomic(), m_subObjects->count() > 0,
                   m_worldTransform, m_screenOffset,   m_hitMask.get(),
                   m_contentScale,   m_guiScale};
    return hitTest(state, point);
}

void NGLSprite::setFrame(const NRect& newFrame)
{
    // Read before the new frame is queued, since afterwards frame() may already answer with the
    // new one and the comparison would find no change.
    NRect current = frame();
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(newFrame), NGLSpriteFramePropKey);
    // Moving alone changes neither layout nor content size, so only a new width or height
    // invalidates them.
    if (current.size.width != newFrame.size.width || current.size.height != newFrame.size.height) {
        setNeedsLayout();
        invalidateContentSize();
    }
}

void NGLSprite::setFrameNonatomic(const NRect& frame)
{
    // The frame lives in the bounding box, flat at z = 0; frameNonatomic reads it back from there.
    m_boundingBox.make(frame.origin.x, frame.origin.y, 0, frame.size.width, frame.size.height, 0);
}

void NGLSprite::setAlphaNonatomic(float alpha) { m_alpha = alpha; }

NIntSize NGLSprite::physicalBitmapSize() const
{
    NSmartPtr<NBitmap> pixels = bitmap();
    return pixels ? pixels->size() : NIntSize{0, 0};
}

NRect NGLSprite::frame() const
{
    // The result is used without a null test, which holds because getValueForProp makes a
    // rectangle for this key whatever the frame is. The alpha getter relies on the same.
    NRect value = requiredValue<NGLRectValue>(NGLSpriteFramePropKey)->value();
    return value;
}

float NGLSprite::alpha() const { return requiredValue<NNumber>(NGLSpriteAlphaPropKey)->floatValue(); }

void NGLSprite::setAlpha(float alpha)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(alpha), NGLSpriteAlphaPropKey);
}

void NGLSprite::setAlphaAnimated(float alpha, float duration, float delay)
{
    // Starts from the alpha the calling thread sees; animateAlpha is for a different start.
    animateAlpha(this->alpha(), alpha, duration, delay);
}

void NGLSprite::animateAlpha(float from, float to, float duration, float delay)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(from), NNumber::numberWithFloat(to),
                                      NGLSpriteAlphaPropKey, duration, delay, false, false);
}

void NGLSprite::setAlphaForFamily(float alpha)
{
    setAtomicForFamily(NNumber::numberWithFloat(alpha), NGLSpriteAlphaPropKey);
}

void NGLSprite::setAlphaAnimatedForFamily(float alpha, float duration, float delay)
{
    // The start value handed on for the whole family is this sprite's alpha, not each member's
    // own.
    setAtomicAnimatedForFamily(NNumber::numberWithFloat(this->alpha()), NNumber::numberWithFloat(alpha),
                               NGLSpriteAlphaPropKey, duration, delay);
}

NSmartPtr<NBitmap> NGLSprite::hitMask() const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, NGLSpriteHitMaskPropKey);
}

void NGLSprite::setHitMask(NBitmap* mask) { m_renderManager->addToTransaction(this, mask, NGLSpriteHitMaskPropKey); }

NSmartPtr<NGLTransformValue> NGLSprite::worldTransformCopy() const
{
    // Reads through the render-thread variant, the counterpart of the call prepare publishes with.
    return m_renderManager->getAtomicValueFromObjectInRenderThread<NGLTransformValue>(this,
                                                                                      NGLSpriteWorldTransformPropKey);
}

NPoint NGLSprite::screenOffsetCopy() const
{
    NSmartPtr<NGLNPointValue> offset =
        m_renderManager->getAtomicValueFromObjectInRenderThread<NGLNPointValue>(this, NGLSpriteScreenOffsetPropKey);
    return offset ? offset->value() : NPoint{0, 0};
}

void NGLSprite::getBoundingForRect(const NRect& rect, NVector& first, NVector& second) const
{
    NSmartPtr<NGLTransformValue> world = worldTransformCopy();
    NTransform transform = world ? world->value() : NTransform::makeIdentity();
    NPoint offset = screenOffsetCopy();
    // Only two opposite corners are transformed. With an identity transform, offset (5, 0) and a
    // rectangle at (10, 20) of 100 by 50, they are (15, 20) and (115, 70). They come back
    // unsorted; bounds orders them through rectAround.
    NPoint a = placed(transform, offset, rect.origin.x, rect.origin.y);
    NPoint b = placed(transform, offset, rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
    first = NVector(float(a.x), float(a.y), 0.0f, 1.0f);
    second = NVector(float(b.x), float(b.y), 0.0f, 1.0f);
}

void NGLSprite::getBoundingForRectNonatomic(const NRect& rect, NVector& first, NVector& second) const
{
    NPoint a = placed(m_worldTransform, m_screenOffset, rect.origin.x, rect.origin.y);
    NPoint b =
        placed(m_worldTransform, m_screenOffset, rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
    first = NVector(float(a.x), float(a.y), 0.0f, 1.0f);
    second = NVector(float(b.x), float(b.y), 0.0f, 1.0f);
}

NRect NGLSprite::bounds() const
{
    NVector first, second;
    getBoundingForRect(frame(), first, second);
    return rectAround(first, second);
}

NRect NGLSprite::boundsNonatomic() const
{
    NVector first, second;
    getBoundingForRectNonatomic(frameNonatomic(), first, second);
    return rectAround(first, second);
}

NPoint NGLSprite::convertPointToSprite(NPoint point, NGLSprite* other) const
{
    // The qualified call takes the frame's box even if a subclass overrides boundingBox, because
    // point is measured from the frame's origin.
    NGLBoundingBox box = NGLSprite::boundingBox();
    NSmartPtr<NGLTransformValue> world = worldTransformCopy();
    NPoint q = placed(world ? world->value() : NTransform::makeIdentity(), screenOffsetCopy(), box.x + point.x,
                      box.y + point.y);
    if (other) {
        // Passing null ends the recursion after one level and gives where the other sprite's
        // origin lands. If point lands on (105, 55) and that origin on (80, 40), the answer is
        // (25, 15), still in the units of the transformed space.
        NPoint base = other->convertPointToSprite(NPoint{0, 0}, nullptr);
        return NPoint{q.x - base.x, q.y - base.y};
    }
    return q;
}

NRect NGLSprite::frameNonatomic() const
{
    return NRect{{m_boundingBox.x, m_boundingBox.y}, {m_boundingBox.width, m_boundingBox.height}};
}

int64_t NGLSprite::boundedBitmapSide(double pixels) const
{
    // Negated so that NaN gives 0 along with sizes below one pixel.
    if (!(pixels >= 1))
        return 0;
    // The largest texture side the back ends take, or less when this one
    // takes less.
    double limit = 16384;
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // A reported maximum of 0 or less is ignored, and a larger one cannot raise the limit.
    if (stateManager && stateManager->getMaxTextureSize() > 0)
        limit = std::min(limit, double(stateManager->getMaxTextureSize()));
    // Fractions are dropped: 100.7 becomes 100. With a limit of 4096, 5000 is cut to 4096.
    if (pixels <= limit)
        return int64_t(pixels);
    static std::atomic<bool> logged{false};
    // The exchange lets just one caller see false, so the message appears once per process,
    // whichever sprite or thread gets here first.
    if (!logged.exchange(true))
        NLogImpl("NGLSprite: a frame wider or taller than %.0f pixels is drawn cut to that size", limit);
    return int64_t(limit);
}
