// The marker displayer: its properties through the transactions, its
// transitions, its brushes and how it draws its model and border.
#include "GrafonMarkerDisplayer.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "GrafonMarkerDisplayerShared.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NGLVertexRepo.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"

// Keeps the state of one chart marker and carries it from the calling threads to the drawing. The
// public setters post values to the render manager under property keys, setValueForProp stores
// them in the fields, and the getters ask the manager by the same keys. prepare takes the frame's
// transition, blends the old transform into the current one and leaves the result for
// markerTransform and drawModel. updateCache starts a new transition by copying current values
// into the old ones, so it belongs before the new values are posted. The Nonatomic methods work on
// the fields directly, without a transaction.
N_DEFINE_CLASSNAME(GrafonMarkerDisplayer);

namespace {

const char* const kUnsupportedBrush = "GrafonMarkerDisplayer: unsupported brush type";
// markerTransform strips the rotation from the model with this key.
const int32_t kBillboardModelKey = 8;
// The engine's plain texturing effect has no border: its u_alpha is the
// opacity of the texels.
const int32_t kPlainTextureEffectKey = 3;

// Null keeps what the field holds. The Nonatomic colour setters rely on this, whereas the
// transaction path goes through storeOrZero.
void storePremultiplied(float* field, NColor* color)
{
    if (color)
        color->floatComponentsRGBAPremul(field);
}

// Null clears the field to transparent black, so posting a null colour erases the earlier one
// instead of keeping it.
void storeOrZero(float* field, NColor* color)
{
    if (color) {
        color->floatComponentsRGBAPremul(field);
    } else {
        for (int i = 0; i < 4; ++i)
            field[i] = 0;
    }
}

// The stored premultiplied floats as a straight-alpha colour.
NSmartPtr<NColor> colorFromPremultiplied(const float* rgba)
{
    const float a = rgba[3];
    // Dividing by alpha undoes the premultiplication: (0.25, 0, 0, 0.5) becomes (0.5, 0, 0, 0.5).
    // Zero alpha would divide by zero and its channels are already lost, so it becomes transparent
    // black.
    if (a <= 0)
        return NColor::colorWithRGBAFloat(0, 0, 0, 0);
    return NColor::colorWithRGBAFloat(rgba[0] / a, rgba[1] / a, rgba[2] / a, a);
}

// The first stop's colour of a gradient (null without stops or colour).
NColor* firstStopColor(NWGradientBrush* gradient)
{
    // The gradient itself must not be null. A null result is usable: setSettingsFromBrush posts it
    // and storeOrZero turns it into transparent black.
    NArray* stops = gradient->gradientStops();
    if (!stops || stops->count() == 0)
        return nullptr;
    NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndex(0));
    return stop ? stop->color() : nullptr;
}

// Gradients are drawn plainly in their first stop's colour; said once.
void logGradientOnce()
{
    static std::atomic<bool> logged{false};
    // exchange returns the previous value in one atomic step, so of several threads arriving
    // together just one sees false and logs.
    if (!logged.exchange(true))
        NLogImpl("GrafonMarkerDisplayer: a gradient brush is drawn in its first stop's colour");
}

} // namespace

// ------------------------------------------------------------ marker displayer

GrafonMarkerDisplayer::~GrafonMarkerDisplayer()
{
    // The border model and effect are handed to the render manager for destruction; without a
    // manager the smart pointers simply release them.
    if (m_renderManager) {
        if (m_borderModel)
            m_renderManager->addToTransactionForDestruction(m_borderModel);
        if (m_borderEffect)
            m_renderManager->addToTransactionForDestruction(m_borderEffect);
    }
    // The callback connected in setHighlighterNonatomic captures a bare this, so it must be gone
    // before the object is, or a later removal would call into freed memory.
    if (m_highlighter)
        m_highlighter->removalCallback.disconnect(this);
}

bool GrafonMarkerDisplayer::keepsEveryChangeOfProp(int key) const
{
    return key == GrafonMarkerDisplayerUpdateCachePropKey || NGLTexturedObject::keepsEveryChangeOfProp(key);
}

bool GrafonMarkerDisplayer::readsEarlierChangesOfProp(int key) const
{
    // If scale 1, a cache update and scale 2 wait in one transaction, the old scale has to become
    // 1. Were the 2 to replace the 1 before the update ran, old and new would be equal and nothing
    // would blend.
    return key == GrafonMarkerDisplayerUpdateCachePropKey || NGLTexturedObject::readsEarlierChangesOfProp(key);
}

bool GrafonMarkerDisplayer::setValueForProp(NObject* value, int key)
{
    // The casts are tried up front. A null or wrong-class value leaves its pointer null, and the
    // case then stores a default and still returns true instead of refusing the value.
    NNumber* number = NQueryClass<NNumber>(value);
    NGLVectorValue* vector = NQueryClass<NGLVectorValue>(value);
    NColor* color = NQueryClass<NColor>(value);
    switch (key) {
    case NGLPolyObjectModelPropKey:
        setModelNonatomic(NQueryClass<NGLModel>(value));
        return true;
    case GrafonMarkerDisplayerUpdateCachePropKey:
        // The value is ignored. What gets copied is whatever the fields hold when this change is
        // applied, so its place among the posted changes matters.
        updateCacheNonatomic();
        return true;
    case GrafonMarkerDisplayerRudimentPropKey:
        m_rudiment = number ? number->boolValue() : false;
        return true;
    case GrafonMarkerDisplayerPointPropKey:
        m_point = NQueryClass<GrafonPoint>(value);
        return true;
    case GrafonMarkerDisplayerBorderModelPropKey:
        setBorderModelNonatomic(NQueryClass<NGLModel>(value));
        return true;
    case GrafonMarkerDisplayerBorderEffectPropKey:
        m_borderEffect = NQueryClass<NGLEffect>(value);
        if (m_borderEffect)
            m_borderEffect->link(m_renderManager ? m_renderManager->stateManager() : nullptr);
        return true;
    case GrafonMarkerDisplayerBorderThicknessPropKey:
        m_borderThickness = number ? number->floatValue() : 0.0f;
        return true;
    case GrafonMarkerDisplayerOldScalePropKey:
        m_oldScale = vector ? vector->value() : NVector{0, 0, 0, 0};
        return true;
    case GrafonMarkerDisplayerScalePropKey:
        m_scale = vector ? vector->value() : NVector{0, 0, 0, 0};
        return true;
    case GrafonMarkerDisplayerSelectionScalePropKey:
        m_selectionScale = vector ? vector->value() : NVector{0, 0, 0, 0};
        return true;
    case GrafonMarkerDisplayerOldBorderColorPropKey:
        storeOrZero(m_oldBorderColor, color);
        return true;
    case GrafonMarkerDisplayerBorderColorPropKey:
        storeOrZero(m_borderColor, color);
        return true;
    case GrafonMarkerDisplayerOldColorPropKey:
        storeOrZero(m_oldColor, color);
        return true;
    case GrafonMarkerDisplayerColorPropKey:
        storeOrZero(m_color, color);
        return true;
    case GrafonMarkerDisplayerSelectionColorPropKey:
        storeOrZero(m_selectionColor, color);
        return true;
    case GrafonMarkerDisplayerOldTransformPropKey: {
        NGLTransformValue* transform = NQueryClass<NGLTransformValue>(value);
        m_oldTransform = transform ? transform->value() : NTransform();
        return true;
    }
    case GrafonMarkerDisplayerIgnoreZoomPropKey:
        m_ignoreZoom = number ? number->boolValue() : false;
        return true;
    default:
        return NGLTexturedObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonMarkerDisplayer::getValueForProp(int key) const
{
    switch (key) {
    case GrafonMarkerDisplayerRudimentPropKey:
        return NNumber::numberWithBool(m_rudiment);
    case GrafonMarkerDisplayerPointPropKey:
        return NSmartPtr<NObject>(m_point.get());
    case GrafonMarkerDisplayerBorderThicknessPropKey:
        return NNumber::numberWithFloat(m_borderThickness);
    case GrafonMarkerDisplayerOldScalePropKey:
        return NGLVectorValue::vectorValue(m_oldScale);
    case GrafonMarkerDisplayerScalePropKey:
        return NGLVectorValue::vectorValue(m_scale);
    case GrafonMarkerDisplayerSelectionScalePropKey:
        return NGLVectorValue::vectorValue(m_selectionScale);
    case GrafonMarkerDisplayerOldBorderColorPropKey:
        // Colours go out with straight alpha, so one stored with zero alpha reads back as
        // transparent black whatever its channels were.
        return colorFromPremultiplied(m_oldBorderColor);
    case GrafonMarkerDisplayerBorderColorPropKey:
        return colorFromPremultiplied(m_borderColor);
    case GrafonMarkerDisplayerOldColorPropKey:
        return colorFromPremultiplied(m_oldColor);
    case GrafonMarkerDisplayerColorPropKey:
        return colorFromPremultiplied(m_color);
    case GrafonMarkerDisplayerSelectionColorPropKey:
        return colorFromPremultiplied(m_selectionColor);
    case GrafonMarkerDisplayerOldTransformPropKey:
        return NGLTransformValue::transformValue(m_oldTransform);
    case GrafonMarkerDisplayerIgnoreZoomPropKey:
        return NNumber::numberWithBool(m_ignoreZoom);
    default:
        // The model, the cache update, the border model and the border effect have no case above,
        // so those keys go to the base class too.
        return NGLTexturedObject::getValueForProp(key);
    }
}

void GrafonMarkerDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // The manager is stored first because the posting below goes through it. With a null manager
    // the method ends early and no border effect is posted.
    setRenderManager(renderManager);
    if (!m_renderManager)
        return;
    NGLShaderRepo* shaders = m_renderManager->shaderRepo();
    NSmartPtr<NGLEffect> effect = shaders ? shaders->effectForKey(grafonmarker::kFillEffectKey) : nullptr;
    // The effect is posted, not assigned, so setValueForProp stores and links it when the change
    // is applied. Without a shader repository a null effect is posted.
    m_renderManager->addToTransaction(this, effect, GrafonMarkerDisplayerBorderEffectPropKey);
}

void GrafonMarkerDisplayer::takeTransition(NGLPrepareInfo* info)
{
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    // Without a GrafonUserInfo the transition is 1: current values show at once and a rudiment
    // counts as finished.
    m_transition = user ? user->transition : 1.0f;
}

NTransform GrafonMarkerDisplayer::blendTransforms(NGLPrepareInfo* info)
{
    // The blend is made in local space and the parent is applied afterwards, so a moving parent
    // carries the marker along during a transition.
    const NTransform local = m_oldTransform.transit(m_transform, m_transition);
    m_worldTransform = info->parentTransform * local;
    // The projection and the billboard flag are kept because markerTransform and drawModel run
    // later, without the prepare info.
    m_projection = info->projection;
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_billboard = user ? user->flag : false;
    return m_worldTransform;
}

NTransform GrafonMarkerDisplayer::prepare(NGLPrepareInfo* info)
{
    takeTransition(info);
    // takeTransition must come first, as the test reads m_transition. It compares exactly with 1,
    // so at 0.999 a rudiment is still blended.
    if (isFinishedRudiment()) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    return blendTransforms(info);
}

void GrafonMarkerDisplayer::updateCacheNonatomic()
{
    // The next transition starts from the values copied here: with scale 2 now and scale 5 set
    // afterwards, a draw halfway through uses 3.5. The selection scale and selection colour have
    // no old copy.
    m_oldScale = m_scale;
    std::memcpy(m_oldColor, m_color, sizeof m_color);
    std::memcpy(m_oldBorderColor, m_borderColor, sizeof m_borderColor);
    m_oldTransform = m_transform;
    removePointHighlighterNonatomic();
    m_oldValuesValid = true;
}

// ------------------------------------------------------------ any thread

void GrafonMarkerDisplayer::setPoint(GrafonPoint* point)
{
    // Like the other any-thread accessors, this uses m_renderManager unchecked, so a manager has
    // to be set before the call. The field changes only when the posted value is applied.
    m_renderManager->addToTransaction(this, point, GrafonMarkerDisplayerPointPropKey);
}

void GrafonMarkerDisplayer::setBorderModel(NGLModel* model)
{
    m_renderManager->addToTransaction(this, model, GrafonMarkerDisplayerBorderModelPropKey);
}

void GrafonMarkerDisplayer::setBorderKey(int32_t key)
{
    NGLVertexRepo* vertices = m_renderManager->vertexRepo();
    // The pointer taken by get() stays valid during the call, because a temporary smart pointer
    // lives until the end of the full expression. Without a vertex repository the border model is
    // cleared.
    setBorderModel(vertices ? vertices->modelForKey(key).get() : nullptr);
}

void GrafonMarkerDisplayer::setBorderThickness(float thickness)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(thickness),
                                      GrafonMarkerDisplayerBorderThicknessPropKey);
}

void GrafonMarkerDisplayer::setOldScale(const NVector& scale)
{
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(scale), GrafonMarkerDisplayerOldScalePropKey);
}

void GrafonMarkerDisplayer::setScale(const NVector& scale)
{
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(scale), GrafonMarkerDisplayerScalePropKey);
}

void GrafonMarkerDisplayer::setSelectionScale(const NVector& scale)
{
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(scale),
                                      GrafonMarkerDisplayerSelectionScalePropKey);
}

// The colour setters share this path and differ only in the key. A null colour is a valid value
// here and ends up as transparent black.
void GrafonMarkerDisplayer::postColor(NColor* color, int key) { m_renderManager->addToTransaction(this, color, key); }

void GrafonMarkerDisplayer::setOldBorderColor(NColor* color)
{
    postColor(color, GrafonMarkerDisplayerOldBorderColorPropKey);
}
void GrafonMarkerDisplayer::setBorderColor(NColor* color) { postColor(color, GrafonMarkerDisplayerBorderColorPropKey); }
void GrafonMarkerDisplayer::setOldColor(NColor* color) { postColor(color, GrafonMarkerDisplayerOldColorPropKey); }
void GrafonMarkerDisplayer::setColor(NColor* color) { postColor(color, GrafonMarkerDisplayerColorPropKey); }
void GrafonMarkerDisplayer::setSelectionColor(NColor* color)
{
    postColor(color, GrafonMarkerDisplayerSelectionColorPropKey);
}

void GrafonMarkerDisplayer::setIsRudiment(bool rudiment)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(rudiment), GrafonMarkerDisplayerRudimentPropKey);
}

void GrafonMarkerDisplayer::setOldTransform(const NTransform& transform)
{
    m_renderManager->addToTransaction(this, NGLTransformValue::transformValue(transform),
                                      GrafonMarkerDisplayerOldTransformPropKey);
}

void GrafonMarkerDisplayer::setShouldIgnoreZoom(bool ignore)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(ignore), GrafonMarkerDisplayerIgnoreZoomPropKey);
}

void GrafonMarkerDisplayer::updateCache()
{
    // The handler ignores the value, so null will do. Values posted earlier go into the old
    // copies; those posted later are what the marker blends towards.
    m_renderManager->addToTransaction(this, nullptr, GrafonMarkerDisplayerUpdateCachePropKey);
}

NSmartPtr<GrafonPoint> GrafonMarkerDisplayer::point() const
{
    return m_renderManager->getAtomicValueFromObject<GrafonPoint>(this, GrafonMarkerDisplayerPointPropKey);
}

bool GrafonMarkerDisplayer::isRudiment() const
{
    return requiredValue<NNumber>(GrafonMarkerDisplayerRudimentPropKey)->boolValue();
}

float GrafonMarkerDisplayer::borderThickness() const
{
    return requiredValue<NNumber>(GrafonMarkerDisplayerBorderThicknessPropKey)->floatValue();
}

NVector GrafonMarkerDisplayer::vectorOfKey(int key) const { return requiredValue<NGLVectorValue>(key)->value(); }
NVector GrafonMarkerDisplayer::oldScale() const { return vectorOfKey(GrafonMarkerDisplayerOldScalePropKey); }
NVector GrafonMarkerDisplayer::scale() const { return vectorOfKey(GrafonMarkerDisplayerScalePropKey); }
NVector GrafonMarkerDisplayer::selectionScale() const
{
    return vectorOfKey(GrafonMarkerDisplayerSelectionScalePropKey);
}

NSmartPtr<NColor> GrafonMarkerDisplayer::colorOfKey(int key) const { return requiredValue<NColor>(key); }
NSmartPtr<NColor> GrafonMarkerDisplayer::oldBorderColor() const
{
    return colorOfKey(GrafonMarkerDisplayerOldBorderColorPropKey);
}
NSmartPtr<NColor> GrafonMarkerDisplayer::borderColor() const
{
    return colorOfKey(GrafonMarkerDisplayerBorderColorPropKey);
}
NSmartPtr<NColor> GrafonMarkerDisplayer::oldColor() const { return colorOfKey(GrafonMarkerDisplayerOldColorPropKey); }
NSmartPtr<NColor> GrafonMarkerDisplayer::color() const { return colorOfKey(GrafonMarkerDisplayerColorPropKey); }
NSmartPtr<NColor> GrafonMarkerDisplayer::selectionColor() const
{
    return colorOfKey(GrafonMarkerDisplayerSelectionColorPropKey);
}

NTransform GrafonMarkerDisplayer::oldTransform() const
{
    return requiredValue<NGLTransformValue>(GrafonMarkerDisplayerOldTransformPropKey)->value();
}

bool GrafonMarkerDisplayer::shouldIgnoreZoom() const
{
    return requiredValue<NNumber>(GrafonMarkerDisplayerIgnoreZoomPropKey)->boolValue();
}

// ------------------------------------------------------------ brushes

int32_t GrafonMarkerDisplayer::effectKeyForBrush(NWBrush* brush)
{
    // A null brush gets -1, which matches neither shading model below and so leads to the
    // assertion.
    const NWShadingModel shading = brush ? brush->shadingModel() : -1;
    int32_t plain = 0;
    int32_t shaded = 0;
    if (NQueryClass<NWSolidColorBrush>(brush) || NQueryClass<NWGradientBrush>(brush)) {
        plain = 4;
        shaded = 29;
    } else if (NQueryClass<NWTextureBrush>(brush)) {
        plain = 3;
        shaded = 30;
    }
    // plain is nonzero only for a known brush type. A gradient with shading 0 gives 4 and a
    // texture with shading 1 gives 30, while a known type with another shading model fails just as
    // an unknown type does.
    if (plain != 0 && shading == 0)
        return plain;
    if (plain != 0 && shading == 1)
        return shaded;
    NAssert(false, kUnsupportedBrush);
    return 0;
}

void GrafonMarkerDisplayer::setSettingsFromBrush(NWBrush* brush)
{
    // The effect key goes out before the brush's contents. A known brush type with an unsupported
    // shading model has its colour or bitmap posted all the same if the assertion lets the program
    // run on; an unknown type asserts again in the last branch.
    setEffectKey(effectKeyForBrush(brush));
    if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush)) {
        setColor(solid->color());
    } else if (NWTextureBrush* texture = NQueryClass<NWTextureBrush>(brush)) {
        setBitmap(texture->bitmap());
    } else if (NWGradientBrush* gradient = NQueryClass<NWGradientBrush>(brush)) {
        logGradientOnce();
        setColor(firstStopColor(gradient));
    } else {
        NAssert(false, kUnsupportedBrush);
    }
}

// This depends on the model key alone. m_billboard is a separate flag taken from the frame's user
// information, and markerTransform tests that one first.
bool GrafonMarkerDisplayer::isBillboard() const { return modelKey() == kBillboardModelKey; }

// ------------------------------------------------------------ render side

void GrafonMarkerDisplayer::setBorderModelNonatomic(NGLModel* model)
{
    m_borderModel = model;
    // The model is linked on arrival, with a null state manager when no render manager is set;
    // drawModel links the model it draws again before use.
    if (m_borderModel)
        m_borderModel->link(m_renderManager ? m_renderManager->stateManager() : nullptr);
}

// These four write the fields directly, so a colour still waiting in a transaction overwrites them
// once it is applied.
void GrafonMarkerDisplayer::setOldColorNonatomic(NColor* color) { storePremultiplied(m_oldColor, color); }
void GrafonMarkerDisplayer::setColorNonatomic(NColor* color) { storePremultiplied(m_color, color); }
void GrafonMarkerDisplayer::setOldBorderColorNonatomic(NColor* color) { storePremultiplied(m_oldBorderColor, color); }
void GrafonMarkerDisplayer::setBorderColorNonatomic(NColor* color) { storePremultiplied(m_borderColor, color); }

void GrafonMarkerDisplayer::setHighlighterNonatomic(GrafonPointHighlighter* highlighter)
{
    // Null is no way to end a highlight; removePointHighlighterNonatomic does that.
    NParameterAssert(highlighter != nullptr);
    // The old connection has to go before the member changes. Otherwise the removal of the former
    // highlighter would drop the new one, as the callback does not look at which highlighter it is
    // given.
    if (m_highlighter)
        m_highlighter->removalCallback.disconnect(this);
    m_highlighter = highlighter;
    m_highlighter->removalCallback.connect(
        this, std::function<void(NSmartPtr<GrafonPointHighlighter>)>([this](NSmartPtr<GrafonPointHighlighter>) {
            removePointHighlighterNonatomic();
        }));
}

void GrafonMarkerDisplayer::removePointHighlighterNonatomic()
{
    // This makes repeated calls harmless: updateCacheNonatomic calls in here whether or not a
    // highlight is running.
    if (!m_highlighter)
        return;
    // The highlighter may be performing its callback: keep it alive until
    // this call returns.
    NSmartPtr<GrafonPointHighlighter> highlighter = m_highlighter;
    highlighter->removalCallback.disconnect(this);
    m_highlighter = nullptr;
}

NTransform GrafonMarkerDisplayer::markerTransform(NGLRenderInfo* info, float size) const
{
    // The scaling is done on a copy, so m_worldTransform stays as prepare returned it and the next
    // draw does not scale it twice.
    NTransform m = m_worldTransform;
    // The frame's flag wins over the disc rule. makeScreenSquare is given the size itself, so the
    // uniform scaling below must not be applied as well.
    if (m_billboard) {
        grafonmarker::makeScreenSquare(m, size, info);
        return m;
    }
    m.scale(size, size, size);
    if (isBillboard()) {
        // The length of the scaled x axis stands for the whole scale. The rebuilt matrix keeps
        // that length and the translation but no rotation: an x axis of (0, 6, 8) gives a uniform
        // scale of 10. Differing y and z scales are not kept.
        const float length = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
        NTransform facing = NTransform::makeScale(length, length, length);
        facing.m[12] = m.m[12];
        facing.m[13] = m.m[13];
        facing.m[14] = m.m[14];
        return facing;
    }
    return m;
}

void GrafonMarkerDisplayer::drawModel(NGLRenderInfo* info, NGLEffect* effect, const float* color, const NTransform& m,
                                      bool setNormals)
{
    NGLModel* model = modelNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // A missing or unlinkable model or effect skips the marker without an error. The program and
    // the buffer are used unchecked below, so this test has to stay ahead of them.
    if (!model || !effect || !effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    // OpenGL writes uniforms to the program in use, so activation comes before the effect's values
    // are set.
    program->activate();
    program->begin();
    NGLTexture* texture = textureNonatomic();
    // Picking draws the bare colour, since a border or texture would alter pixels whose colour has
    // to match the picking id. In the normal pass a thickness of 1.5 at content scale 2 and sample
    // scale 2 gives a border of 6 pixels.
    if (!info->picking) {
        // The marker effects take the border width in pixels as u_alpha;
        // the plain texturing effect would draw the texture at the border's
        // width as opacity, nothing without a border.
        if (effect->effectKey() == kPlainTextureEffectKey)
            effect->setAlpha(1.0f);
        else
            effect->setAlpha(m_contentScale * info->sampleScale * m_borderThickness);
        effect->setBorderColor(m_borderColor);
        if (texture && texture->isFilled())
            effect->setTexture(texture, 0);
    }
    effect->setColor(color);
    // Only shading needs the transform for normals; the highlight displayer passes false when
    // picking.
    if (setNormals)
        effect->setMVNTransform(m);
    // The rightmost factor acts first: M, then the projection, then the view transform. M already
    // holds the world transform, and m_projection is the one stored by the last blendTransforms,
    // so drawing without a fresh prepare would use an outdated projection.
    const NTransform mvp = info->viewTransform * m_projection * m;
    effect->setMVP(mvp.m);
    // OpenGL attribute pointers refer to the buffer bound at the time they are set, so the bind
    // has to precede connectToEffect.
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}
