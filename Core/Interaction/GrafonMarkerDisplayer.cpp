#include "GrafonMarkerDisplayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NGLVertexRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"

N_DEFINE_CLASSNAME(GrafonMarkerDisplayer);
N_DEFINE_CLASSNAME(GrafonSelectingDisplayer);
N_DEFINE_CLASSNAME(GrafonProbeDisplayer);
N_DEFINE_CLASSNAME(GrafonSizedProbeDisplayer);
N_DEFINE_CLASSNAME(GrafonHighlightDisplayer);
N_DEFINE_CLASSNAME(GrafonProbeBatch);
N_DEFINE_CLASSNAME(GrafonProbeBatchDisplayer);

namespace {

// Turns a billboard marker's transform into a screen-aligned square of the
// size, corrected for a non-square viewport.
void makeScreenSquare(NTransform& m, float size, const NGLRenderInfo* info)
{
    const float s = size * m.m[5] * 0.5f;
    m.m[0] = s;
    m.m[5] = s;
    const double width = info->viewport.size.width;
    const double height = info->viewport.size.height;
    if (width > height && width > 0)
        m.m[0] *= float(height / width);
    else if (height > 0)
        m.m[5] *= float(width / height);
}

const char* const kUnsupportedBrush = "GrafonMarkerDisplayer: unsupported brush type";
const int32_t kBillboardModelKey = 8;
const int32_t kFillEffectKey = 4;
// The engine's plain texturing effect has no border: its u_alpha is the
// opacity of the texels.
const int32_t kPlainTextureEffectKey = 3;

void storePremultiplied(float* field, NColor* color)
{
    if (color)
        color->floatComponentsRGBAPremul(field);
}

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
    if (a <= 0)
        return NColor::colorWithRGBAFloat(0, 0, 0, 0);
    return NColor::colorWithRGBAFloat(rgba[0] / a, rgba[1] / a, rgba[2] / a, a);
}

// The first stop's colour of a gradient (null without stops or colour).
NColor* firstStopColor(NWGradientBrush* gradient)
{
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
    if (!logged.exchange(true))
        NLogImpl("GrafonMarkerDisplayer: a gradient brush is drawn in its first stop's colour");
}

// A tap on a point's colour selects the point, a mouse-over hovers it;
// only when the chart's main render tree is hit, other events are ignored.
void reportPointEvent(GrafonPoint* point, NGLHiLevelEvent* event)
{
    Grafon* chart = point ? point->chart() : nullptr;
    if (!event || !chart || !chart->viewport() || !chart->viewport()->hitWithHiLevelEvent(event))
        return;
    if (NQueryClass<NGLTapEvent>(event))
        chart->pointSelectedCallback.perform(NSmartPtr<GrafonPoint>(point));
    else if (std::strcmp(event->className(), "GrafonMouseOverEvent") == 0)
        chart->setHoveredPoint(point);
}

// The zoom of the frame when the displayer keeps its size on screen.
const GrafonZoomInfo* zoomToUndo(NGLPrepareInfo* info, bool ignoreZoom)
{
    return ignoreZoom ? NQueryClass<GrafonZoomInfo>(info->userInfo.get()) : nullptr;
}

} // namespace

// ------------------------------------------------------------ marker displayer

GrafonMarkerDisplayer::~GrafonMarkerDisplayer()
{
    if (m_renderManager) {
        if (m_borderModel)
            m_renderManager->addToTransactionForDestruction(m_borderModel);
        if (m_borderEffect)
            m_renderManager->addToTransactionForDestruction(m_borderEffect);
    }
    if (m_highlighter)
        m_highlighter->removalCallback.disconnect(this);
}

bool GrafonMarkerDisplayer::keepsEveryChangeOfProp(int key) const
{
    return key == GrafonMarkerDisplayerUpdateCachePropKey || NGLTexturedObject::keepsEveryChangeOfProp(key);
}

bool GrafonMarkerDisplayer::readsEarlierChangesOfProp(int key) const
{
    return key == GrafonMarkerDisplayerUpdateCachePropKey || NGLTexturedObject::readsEarlierChangesOfProp(key);
}

bool GrafonMarkerDisplayer::setValueForProp(NObject* value, int key)
{
    NNumber* number = NQueryClass<NNumber>(value);
    NGLVectorValue* vector = NQueryClass<NGLVectorValue>(value);
    NColor* color = NQueryClass<NColor>(value);
    switch (key) {
    case NGLPolyObjectModelPropKey:
        setModelNonatomic(NQueryClass<NGLModel>(value));
        return true;
    case GrafonMarkerDisplayerUpdateCachePropKey:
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
        return NGLTexturedObject::getValueForProp(key);
    }
}

void GrafonMarkerDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    if (!m_renderManager)
        return;
    NGLShaderRepo* shaders = m_renderManager->shaderRepo();
    NSmartPtr<NGLEffect> effect = shaders ? shaders->effectForKey(kFillEffectKey) : nullptr;
    m_renderManager->addToTransaction(this, effect, GrafonMarkerDisplayerBorderEffectPropKey);
}

void GrafonMarkerDisplayer::takeTransition(NGLPrepareInfo* info)
{
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_transition = user ? user->transition : 1.0f;
}

NTransform GrafonMarkerDisplayer::blendTransforms(NGLPrepareInfo* info)
{
    const NTransform local = m_oldTransform.transit(m_transform, m_transition);
    m_worldTransform = info->parentTransform * local;
    m_projection = info->projection;
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_billboard = user ? user->flag : false;
    return m_worldTransform;
}

NTransform GrafonMarkerDisplayer::prepare(NGLPrepareInfo* info)
{
    takeTransition(info);
    if (isFinishedRudiment()) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    return blendTransforms(info);
}

void GrafonMarkerDisplayer::updateCacheNonatomic()
{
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
    m_renderManager->addToTransaction(this, point, GrafonMarkerDisplayerPointPropKey);
}

void GrafonMarkerDisplayer::setBorderModel(NGLModel* model)
{
    m_renderManager->addToTransaction(this, model, GrafonMarkerDisplayerBorderModelPropKey);
}

void GrafonMarkerDisplayer::setBorderKey(int32_t key)
{
    NGLVertexRepo* vertices = m_renderManager->vertexRepo();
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
    if (plain != 0 && shading == 0)
        return plain;
    if (plain != 0 && shading == 1)
        return shaded;
    NAssert(false, kUnsupportedBrush);
    return 0;
}

void GrafonMarkerDisplayer::setSettingsFromBrush(NWBrush* brush)
{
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

bool GrafonMarkerDisplayer::isBillboard() const { return modelKey() == kBillboardModelKey; }

// ------------------------------------------------------------ render side

void GrafonMarkerDisplayer::setBorderModelNonatomic(NGLModel* model)
{
    m_borderModel = model;
    if (m_borderModel)
        m_borderModel->link(m_renderManager ? m_renderManager->stateManager() : nullptr);
}

void GrafonMarkerDisplayer::setOldColorNonatomic(NColor* color) { storePremultiplied(m_oldColor, color); }
void GrafonMarkerDisplayer::setColorNonatomic(NColor* color) { storePremultiplied(m_color, color); }
void GrafonMarkerDisplayer::setOldBorderColorNonatomic(NColor* color) { storePremultiplied(m_oldBorderColor, color); }
void GrafonMarkerDisplayer::setBorderColorNonatomic(NColor* color) { storePremultiplied(m_borderColor, color); }

void GrafonMarkerDisplayer::setHighlighterNonatomic(GrafonPointHighlighter* highlighter)
{
    NParameterAssert(highlighter != nullptr);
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
    NTransform m = m_worldTransform;
    if (m_billboard) {
        makeScreenSquare(m, size, info);
        return m;
    }
    m.scale(size, size, size);
    if (isBillboard()) {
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
    if (!model || !effect || !effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    NGLTexture* texture = textureNonatomic();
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
    if (setNormals)
        effect->setMVNTransform(m);
    const NTransform mvp = info->viewTransform * m_projection * m;
    effect->setMVP(mvp.m);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}

// ------------------------------------------------------------ selecting displayer

GrafonSelectingDisplayer::~GrafonSelectingDisplayer()
{
    if (m_renderManager && pickingIds().count() > 0)
        dropSelectionColor();
}

void GrafonSelectingDisplayer::initSelection()
{
    setSelectionEffectKey(kFillEffectKey);
    m_renderManager->addObjectToLookupColorTable(this, 1, pickingIds());
    if (pickingIds().count() == 0)
        return;
    float rgba[4] = {0, 0, 0, 0};
    NGLRenderManager::decodeLookupColor(pickingIds()[0], rgba);
    std::memcpy(m_selectionColor, rgba, sizeof rgba);
    setSelectionColor(NColor::colorWithRGBAFloat(rgba[0], rgba[1], rgba[2], rgba[3]));
}

void GrafonSelectingDisplayer::dropSelectionColor()
{
    m_renderManager->removeFromLookupColorTable(pickingIds());
    pickingIds().resize(0);
}

void GrafonSelectingDisplayer::buildAccessibilityArea(NGLColorPickingCache* cache)
{
    GrafonPoint* point = pointNonatomic();
    if (!cache || !point || !m_renderManager)
        return;
    const NIntSize size = cache->size();
    const float scale = m_contentScale > 0 ? m_contentScale : 1.0f;
    const uint8_t* bytes = cache->bytes();
    bool first = true;
    for (int64_t row = 0; row < size.height; ++row) {
        for (int64_t column = 0; column < size.width; ++column) {
            unsigned int id = 0;
            const uint8_t* pixel = bytes + 4 * (row * size.width + column);
            if (m_renderManager->objectFromLookupColorTable(pixel, id) != this)
                continue;
            const NPoint at{double(column) / scale, double(row) / scale};
            if (first) {
                point->setAccessibilityFrame(NRect{at, NSize{1.0 / scale, 1.0 / scale}});
                first = false;
            } else {
                point->enclosePointByFrame(at);
            }
        }
    }
    if (Grafon* chart = point->chart())
        chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
}

namespace {

// The pixels of one displayer in the picking image: the first met row by
// row, column by column, and the bounds of all of them.
struct GrafonAccessibilityPixels {
    bool found = false;
    int64_t firstRow = 0, firstColumn = 0;
    int64_t minRow = 0, maxRow = 0, minColumn = 0, maxColumn = 0;

    void add(int64_t row, int64_t column)
    {
        if (!found) {
            found = true;
            firstRow = minRow = maxRow = row;
            firstColumn = minColumn = maxColumn = column;
            return;
        }
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minColumn = std::min(minColumn, column);
        maxColumn = std::max(maxColumn, column);
    }
};

} // namespace

void GrafonSelectingDisplayer::buildAccessibilityAreas(NGLColorPickingCache* cache,
                                                       const std::vector<GrafonSelectingDisplayer*>& displayers)
{
    if (!cache)
        return;
    // The first place of each displayer taking part in the list, and the
    // render managers that own their colours.
    std::unordered_map<const NGLSceneObject*, size_t> indexOf;
    std::vector<NGLRenderManager*> managers;
    for (size_t i = 0; i < displayers.size(); ++i) {
        GrafonSelectingDisplayer* d = displayers[i];
        if (!d || !d->pointNonatomic() || !d->m_renderManager)
            continue;
        indexOf.emplace(d, i);
        if (std::find(managers.begin(), managers.end(), d->m_renderManager) == managers.end())
            managers.push_back(d->m_renderManager);
    }
    if (indexOf.empty())
        return;

    constexpr size_t kNone = SIZE_MAX;
    std::vector<GrafonAccessibilityPixels> pixels(displayers.size());
    // A picking image holds few colours in long runs: each colour is looked
    // up once, and a run of one colour not at all.
    std::unordered_map<unsigned int, size_t> ownerOfKey;
    bool haveRun = false;
    unsigned int runKey = 0;
    size_t runOwner = kNone;
    const NIntSize size = cache->size();
    const uint8_t* bytes = cache->bytes();
    for (int64_t row = 0; row < size.height; ++row) {
        for (int64_t column = 0; column < size.width; ++column) {
            const uint8_t* pixel = bytes + 4 * (row * size.width + column);
            const unsigned int key = NGLColorKey(pixel);
            if (!haveRun || key != runKey) {
                auto known = ownerOfKey.find(key);
                if (known == ownerOfKey.end()) {
                    size_t owner = kNone;
                    for (NGLRenderManager* manager : managers) {
                        unsigned int id = 0;
                        auto found = indexOf.find(manager->objectFromLookupColorTable(pixel, id));
                        if (found != indexOf.end() && displayers[found->second]->m_renderManager == manager) {
                            owner = found->second;
                            break;
                        }
                    }
                    known = ownerOfKey.emplace(key, owner).first;
                }
                haveRun = true;
                runKey = key;
                runOwner = known->second;
            }
            if (runOwner != kNone)
                pixels[runOwner].add(row, column);
        }
    }

    for (GrafonSelectingDisplayer* d : displayers) {
        auto found = d ? indexOf.find(d) : indexOf.end();
        if (found == indexOf.end())
            continue;
        GrafonPoint* point = d->pointNonatomic();
        const GrafonAccessibilityPixels& own = pixels[found->second];
        if (own.found) {
            // The frame of the first pixel grown over the others: its
            // bounds' two corners enclose them all.
            const double scale = d->m_contentScale > 0 ? double(d->m_contentScale) : 1.0;
            point->setAccessibilityFrame(NRect{NPoint{double(own.firstColumn) / scale, double(own.firstRow) / scale},
                                               NSize{1.0 / scale, 1.0 / scale}});
            point->enclosePointByFrame(NPoint{double(own.minColumn) / scale, double(own.minRow) / scale});
            point->enclosePointByFrame(NPoint{double(own.maxColumn) / scale, double(own.maxRow) / scale});
        }
        if (Grafon* chart = point->chart())
            chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
    }
}

void GrafonSelectingDisplayer::handleHiLevelEvent(NGLHiLevelEvent* event) { reportPointEvent(pointNonatomic(), event); }

// ------------------------------------------------------------ probes

void GrafonProbeDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonSelectingDisplayer::setDefaultsFromRenderManager(renderManager);
    if (m_renderManager)
        initSelection();
}

NTransform GrafonProbeDisplayer::prepare(NGLPrepareInfo* info)
{
    if (!info->picking) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_scale.x = m_scale.z * (user ? user->value : 1.0f);
    if (const GrafonZoomInfo* zoom = zoomToUndo(info, m_ignoreZoom)) {
        const float y = float(zoom->zoom.y);
        if (y != 0) {
            m_scale.x /= y;
            m_oldScale.x /= y;
            m_selectionScale.x /= y;
        }
    }
    m_billboard = user ? user->flag : false;
    return GrafonSelectingDisplayer::prepare(info);
}

void GrafonProbeDisplayer::render(NGLRenderInfo* info)
{
    if (!info->picking || isFinishedRudiment())
        return;
    NTransform m = m_worldTransform;
    if (m_billboard) {
        m = markerTransform(info, m_scale.x);
    } else {
        m.scale(m_scale.x, m_scale.x, m_scale.x);
    }
    drawModel(info, selectionEffectNonatomic(), m_selectionColor, m, false);
}

NTransform GrafonSizedProbeDisplayer::prepare(NGLPrepareInfo* info)
{
    if (!info->picking) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    return GrafonMarkerDisplayer::prepare(info);
}

void GrafonSizedProbeDisplayer::render(NGLRenderInfo* info)
{
    if (!info->picking || isFinishedRudiment())
        return;
    NTransform m = m_worldTransform;
    m.scale(m_scale.x, m_scale.y, m_scale.z);
    drawModel(info, selectionEffectNonatomic(), m_selectionColor, m, false);
}

// ------------------------------------------------------------ probe batches

GrafonProbeBatch::~GrafonProbeBatch() = default;

GrafonProbeBatchDisplayer::~GrafonProbeBatchDisplayer()
{
    if (!m_renderManager || m_ids.count() == 0)
        return;
    // Forgotten as a whole, not id by id: the table's removal of one id
    // walks the object's list of ids.
    m_renderManager->forgetLookupObject(this);
    m_renderManager->giveBackColorIds(m_ids);
}

void GrafonProbeBatchDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonMarkerDisplayer::setDefaultsFromRenderManager(renderManager);
    setSelectionEffectKey(kFillEffectKey);
}

void GrafonProbeBatchDisplayer::addProbe(GrafonPoint* point, float x, float y, float z)
{
    NParameterAssert(point != nullptr);
    NAssert(m_ids.count() == 0, "GrafonProbeBatchDisplayer: a probe added to a finished batch");
    NAssert(!isFull(), "GrafonProbeBatchDisplayer: a probe added to a full batch");
    if (!m_building)
        m_building = NNew<GrafonProbeBatch>();
    m_building->points.emplace_back(point);
    m_building->positions.insert(m_building->positions.end(), {x, y, z});
}

void GrafonProbeBatchDisplayer::finish()
{
    NAssert(m_ids.count() == 0, "GrafonProbeBatchDisplayer: a batch finished twice");
    if (!m_building || !m_renderManager)
        return;
    NSmartPtr<GrafonProbeBatch> probes = std::move(m_building);
    m_renderManager->addObjectToLookupColorTable(this, unsigned(probes->points.size()), m_ids);
    probes->ids.assign(m_ids.items(), m_ids.items() + m_ids.count());
    m_renderManager->addToTransaction(this, probes, GrafonProbeBatchDisplayerProbesPropKey);
}

bool GrafonProbeBatchDisplayer::setValueForProp(NObject* value, int key)
{
    if (key != GrafonProbeBatchDisplayerProbesPropKey)
        return GrafonMarkerDisplayer::setValueForProp(value, key);
    m_probes = NQueryClass<GrafonProbeBatch>(value);
    return true;
}

NSmartPtr<NObject> GrafonProbeBatchDisplayer::getValueForProp(int key) const
{
    if (key != GrafonProbeBatchDisplayerProbesPropKey)
        return GrafonMarkerDisplayer::getValueForProp(key);
    return NSmartPtr<NObject>(m_probes.get());
}

NTransform GrafonProbeBatchDisplayer::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform;
    if (!info->picking)
        return m_worldTransform;
    // The probe displayer's frame values, shared by every probe.
    takeTransition(info);
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_probeScale = m_scale.z * (user ? user->value : 1.0f);
    if (const GrafonZoomInfo* zoom = zoomToUndo(info, m_ignoreZoom)) {
        const float y = float(zoom->zoom.y);
        if (y != 0)
            m_probeScale /= y;
    }
    m_billboard = user ? user->flag : false;
    m_projection = info->projection;
    return m_worldTransform;
}

namespace {

// Whether the box of half extents `half` (model units) about the origin of
// the model transform `mvp` lies wholly outside the clip volume's sides.
// A box reaching behind the eye is never culled.
bool probeOutsideView(const NTransform& mvp, float half)
{
    const float* m = mvp.m;
    const float w = m[15];
    const float ew = half * (std::fabs(m[3]) + std::fabs(m[7]) + std::fabs(m[11]));
    if (w - ew <= 0)
        return false;
    const float x = m[12], y = m[13];
    const float ex = half * (std::fabs(m[0]) + std::fabs(m[4]) + std::fabs(m[8]));
    const float ey = half * (std::fabs(m[1]) + std::fabs(m[5]) + std::fabs(m[9]));
    const float far = w + ew;
    return x - ex > far || x + ex < -far || y - ey > far || y + ey < -far;
}

} // namespace

void GrafonProbeBatchDisplayer::render(NGLRenderInfo* info)
{
    if (!info->picking || !m_probes)
        return;
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = selectionEffectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!model || !effect || !effect->link(stateManager) || !model->link(stateManager))
        return;
    // One program and one vertex buffer for the batch; each probe sets its
    // colour and transform and draws, as drawModel would draw it alone.
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    bool begun = false;
    const GrafonProbeBatch& probes = *m_probes;
    const NTransform none;
    const NTransform viewProjection = info->viewTransform * m_projection;
    for (size_t i = 0; i < probes.points.size() && i < probes.ids.size(); ++i) {
        if (probes.ids[i] == NGLColorIdNone)
            continue;
        const float* p = &probes.positions[3 * i];
        NTransform m = m_worldTransform * none.transit(NTransform::makeTranslation(p[0], p[1], p[2]), m_transition);
        if (m_billboard) {
            makeScreenSquare(m, m_probeScale, info);
        } else {
            m.scale(m_probeScale, m_probeScale, m_probeScale);
        }
        const NTransform mvp = viewProjection * m;
        if (!m_billboard && probeOutsideView(mvp, 1.0f))
            continue;
        if (!begun) {
            program->activate();
            program->begin();
            buffer->bind();
            buffer->connectToEffect(effect, 0);
            begun = true;
        }
        float rgba[4] = {0, 0, 0, 0};
        NGLRenderManager::decodeLookupColor(probes.ids[i], rgba);
        effect->setColor(rgba);
        effect->setMVP(mvp.m);
        buffer->draw(NGLPolygonTypeTriangles);
    }
    if (begun) {
        program->deactivate();
        program->end();
    }
}

GrafonPoint* GrafonProbeBatchDisplayer::pointOfColorKeyNonatomic(uint32_t key) const
{
    if (!m_probes || key == NGLColorIdNone)
        return nullptr;
    const std::vector<unsigned int>& ids = m_probes->ids;
    for (size_t i = 0; i < ids.size() && i < m_probes->points.size(); ++i)
        if (ids[i] == key)
            return m_probes->points[i];
    return nullptr;
}

void GrafonProbeBatchDisplayer::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (GrafonPoint* point = event ? pointOfColorKeyNonatomic(event->colorKey()) : nullptr)
        reportPointEvent(point, event);
}

void GrafonProbeBatchDisplayer::buildAccessibilityAreas(NGLColorPickingCache* cache)
{
    if (!cache || !m_probes || !m_renderManager)
        return;
    const GrafonProbeBatch& probes = *m_probes;
    const size_t count = std::min(probes.ids.size(), probes.points.size());
    std::unordered_map<unsigned int, size_t> indexOfKey;
    for (size_t i = 0; i < count; ++i)
        if (probes.ids[i] != NGLColorIdNone)
            indexOfKey.emplace(probes.ids[i], i);
    std::vector<GrafonAccessibilityPixels> pixels(count);
    const NIntSize size = cache->size();
    const uint8_t* bytes = cache->bytes();
    for (int64_t row = 0; row < size.height; ++row)
        for (int64_t column = 0; column < size.width; ++column) {
            auto found = indexOfKey.find(NGLColorKey(bytes + 4 * (row * size.width + column)));
            if (found != indexOfKey.end())
                pixels[found->second].add(row, column);
        }
    const double scale = m_contentScale > 0 ? double(m_contentScale) : 1.0;
    for (size_t i = 0; i < count; ++i) {
        GrafonPoint* point = probes.points[i];
        if (!point)
            continue;
        const GrafonAccessibilityPixels& own = pixels[i];
        if (own.found) {
            point->setAccessibilityFrame(NRect{NPoint{double(own.firstColumn) / scale, double(own.firstRow) / scale},
                                               NSize{1.0 / scale, 1.0 / scale}});
            point->enclosePointByFrame(NPoint{double(own.minColumn) / scale, double(own.minRow) / scale});
            point->enclosePointByFrame(NPoint{double(own.maxColumn) / scale, double(own.maxRow) / scale});
        }
        if (Grafon* chart = point->chart())
            chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
    }
}

GrafonProbeBatcher::GrafonProbeBatcher(NGLRenderManager* manager, int32_t modelKey, const NVector& scale,
                                       NMutableArray* displayers)
    : m_manager(manager), m_modelKey(modelKey), m_scale(scale), m_displayers(displayers)
{
    NParameterAssert(displayers != nullptr);
}

void GrafonProbeBatcher::add(GrafonPoint* point, float x, float y, float z)
{
    GrafonProbeBatchDisplayer* last = m_batches.empty() ? nullptr : m_batches.back().get();
    const uint64_t count = m_displayers->count();
    if (!last || last->isFull() || count == 0 || m_displayers->objectAtIndexNR(count - 1) != last) {
        NSmartPtr<GrafonProbeBatchDisplayer> batch = NNew<GrafonProbeBatchDisplayer>();
        batch->setDefaultsFromRenderManager(m_manager);
        batch->setModelKey(m_modelKey);
        batch->setScale(m_scale);
        m_displayers->addObject(batch);
        m_batches.push_back(batch);
        last = batch;
    }
    last->addProbe(point, x, y, z);
}

void GrafonProbeBatcher::finish()
{
    for (const NSmartPtr<GrafonProbeBatchDisplayer>& batch : m_batches)
        batch->finish();
    m_batches.clear();
}

// ------------------------------------------------------------ highlight displayer

NTransform GrafonHighlightDisplayer::prepare(NGLPrepareInfo* info)
{
    takeTransition(info);
    if (isFinishedRudiment()) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    const float s = user ? user->value : 1.0f;
    m_oldScale.x = m_oldScale.z * s;
    m_scale.x = m_scale.z * s;
    m_selectionScale.x = m_selectionScale.z * s;
    if (const GrafonZoomInfo* zoom = zoomToUndo(info, m_ignoreZoom)) {
        const float y = float(zoom->zoom.y);
        if (y != 0) {
            m_oldScale.x /= y;
            m_scale.x /= y;
            m_selectionScale.x /= y;
        }
    }
    if (info->picking)
        m_scale.x = m_selectionScale.x;
    return blendTransforms(info);
}

void GrafonHighlightDisplayer::drawnColorNonatomic(float* rgba) const
{
    std::memcpy(rgba, m_color, sizeof m_color);
    if (!m_highlighter)
        return;
    const float* highlight = m_highlighter->currentHighlightColorNonatomic();
    const float f = m_highlighter->colorTransitionNonatomic();
    // A highlighter without a colour yet (alpha -1) tints nothing.
    if (highlight[3] < 0)
        return;
    for (int i = 0; i < 4; ++i)
        rgba[i] = rgba[i] * (1 - f) + highlight[i] * f;
}

void GrafonHighlightDisplayer::render(NGLRenderInfo* info)
{
    if (isFinishedRudiment())
        return;
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    if (!effect || !modelNonatomic())
        return;
    const float t = m_transition;
    const float size = m_scale.x * t + m_oldScale.x * (1 - t);
    float color[4];
    drawnColorNonatomic(color);
    NGLTexture* texture = textureNonatomic();
    const bool textured = texture && texture->isFilled();
    if (!info->picking && !textured && !(color[3] > 0))
        return;
    const NTransform m = markerTransform(info, size);
    drawModel(info, effect, info->picking ? m_selectionColor : color, m, !info->picking);
}
