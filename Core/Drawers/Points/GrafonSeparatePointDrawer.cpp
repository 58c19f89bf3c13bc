/*
 * Draws a chart's shared models with the highlighted points cut out of them, then draws the
 * cut-out index ranges again with a highlight effect. The update side posts highlighters, prunes
 * and effects as keyed changes to the render manager's transaction; setValueForProp takes them up
 * on the render side, where the Nonatomic methods work on the highlighter list. That list is
 * ordered by model and first index because a pass walks models and highlighters together, with one
 * cursor that starts at 0. The model and border passes share this range walk, drawHighlightRanges,
 * and differ in how they choose effects and set widths.
 */
#include "GrafonSeparatePointDrawer.h"

#include <cmath>

#include "GrafonModel.h"
#include "GrafonPointHighlighter.h"
#include "NGLEffect.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonSeparatePointDrawer);

namespace {

// Whether a sorts before b: by model index, then by first index.
bool sortsBefore(const GrafonModelAddress& a, const GrafonModelAddress& b)
{
    // Equal addresses sort neither way, so a new highlighter lands behind those with the same
    // address. The model index decides first: (0, 36) comes before (1, 0).
    return a.modelIndex < b.modelIndex || (a.modelIndex == b.modelIndex && a.firstIndex < b.firstIndex);
}

// A value that is null or of another class empties the slot. Linking needs the state manager, so
// without one the effect is stored unlinked.
void linkEffect(NSmartPtr<NGLEffect>& slot, NObject* value, NGLRenderManager* manager)
{
    slot = NQueryClass<NGLEffect>(value);
    if (slot && manager && manager->stateManager())
        slot->link(manager->stateManager());
}

} // namespace

GrafonSeparatePointDrawer::GrafonSeparatePointDrawer() = default;

GrafonSeparatePointDrawer::~GrafonSeparatePointDrawer()
{
    // Without a render manager there is no transaction to hand the effects to, and they are just
    // released with their smart pointers.
    if (NGLRenderManager* manager = renderManager()) {
        for (NGLEffect* effect :
             {m_highlightEffect.get(), m_highlightSelectionEffect.get(), m_highlightBorderEffect.get()})
            if (effect)
                manager->addToTransactionForDestruction(effect);
    }
    // The callbacks hold a plain pointer to this drawer. A highlighter kept alive elsewhere would
    // otherwise call into a destroyed object.
    for (uint64_t i = 0, n = m_pointHighlighters ? m_pointHighlighters->count() : 0; i < n; ++i)
        if (GrafonPointHighlighter* highlighter = GrafonPointHighlighter::atCursor(m_pointHighlighters, int64_t(i)))
            highlighter->removalCallback.disconnect(this);
}

void GrafonSeparatePointDrawer::setLineBorderDefaults(NGLRenderManager* renderManager, int32_t lineEffectKey,
                                                      int32_t lineHighlightEffectKey)
{
    setRenderManager(renderManager);
    m_borderPrimitiveType = NGLPolygonTypeTriangles;
    // The effects travel as keyed changes: the plain border effect is taken up by
    // GrafonSolidDrawer, the highlighted one by setValueForProp here. With no manager or shader
    // repository nothing is posted.
    if (NGLShaderRepo* repository = renderManager ? renderManager->shaderRepo() : nullptr) {
        renderManager->addToTransaction(this, repository->effectForKey(lineEffectKey),
                                        GrafonSolidDrawerBorderEffectPropKey);
        renderManager->addToTransaction(this, repository->effectForKey(lineHighlightEffectKey),
                                        GrafonSeparatePointDrawerHighlightBorderEffectPropKey);
    }
}

// ------------------------------------------------------------ update side

void GrafonSeparatePointDrawer::addPointHighlighter(GrafonPointHighlighter* highlighter)
{
    if (!highlighter)
        return;
    NGLRenderManager* manager = renderManager();
    highlighter->setRenderManager(manager);
    // The callback holds no reference to the drawer: the drawer's list
    // holds the highlighter, and the drawer disconnects before it goes.
    highlighter->removalCallback.disconnect(this);
    // Follows a disconnect, so adding the same highlighter twice leaves one connection. The
    // callback is live before the highlighter is in the list, so removal must cope with one that
    // is not listed yet.
    highlighter->removalCallback.connect(this, &GrafonSeparatePointDrawer::removePointHighlighterNonatomic);
    if (manager)
        manager->addToTransaction(this, highlighter, GrafonSeparatePointDrawerHighlighterPropKey);
    else
        addPointHighlighterNonatomic(highlighter);
}

void GrafonSeparatePointDrawer::updateData()
{
    GrafonSolidDrawer::updateData();
    // The key alone carries the request, hence the null value. Pruning changes the list that the
    // render side draws from, so it is posted rather than done here.
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, nullptr, GrafonSeparatePointDrawerPrunePropKey);
}

// ------------------------------------------------------------ render side

bool GrafonSeparatePointDrawer::keepsEveryChangeOfProp(int key) const
{
    // Two highlighters posted in one transaction share a key; keeping just the last change would
    // lose the first.
    return key == GrafonSeparatePointDrawerHighlighterPropKey || key == GrafonSeparatePointDrawerPrunePropKey
        || GrafonSolidDrawer::keepsEveryChangeOfProp(key);
}

bool GrafonSeparatePointDrawer::setValueForProp(NObject* value, int key)
{
    NGLRenderManager* manager = renderManager();
    switch (key) {
    case GrafonSeparatePointDrawerHighlighterPropKey:
        addPointHighlighterNonatomic(NQueryClass<GrafonPointHighlighter>(value));
        return true;
    case GrafonSeparatePointDrawerPrunePropKey:
        pruneNonatomic();
        return true;
    // Accepted without effect, so that the key does not reach GrafonSolidDrawer.
    case GrafonSeparatePointDrawerIgnoredPropKey:
        return true;
    case GrafonSeparatePointDrawerHighlightEffectPropKey:
        linkEffect(m_highlightEffect, value, manager);
        return true;
    case GrafonSeparatePointDrawerHighlightSelectionEffectPropKey:
        linkEffect(m_highlightSelectionEffect, value, manager);
        return true;
    case GrafonSeparatePointDrawerHighlightBorderEffectPropKey:
        linkEffect(m_highlightBorderEffect, value, manager);
        return true;
    case GrafonSeparatePointDrawerIndexCountPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        // A null or non-number value resets the count to 0. As a float the count is exact up to
        // 16777216.
        m_indexCount = number ? float(number->uintValue()) : 0.0f;
        return true;
    }
    default:
        return GrafonSolidDrawer::setValueForProp(value, key);
    }
}

void GrafonSeparatePointDrawer::addPointHighlighterNonatomic(GrafonPointHighlighter* highlighter)
{
    if (!highlighter)
        return;
    if (!m_pointHighlighters)
        m_pointHighlighters = NMutableArray::mutableArray();
    NMutableArray* list = m_pointHighlighters;
    uint64_t n = list->count();
    // Equality is tested against the whole list before a place is sought: an equal highlighter may
    // stand at a different address, where the ordered search would not meet it.
    for (uint64_t i = 0; i < n; ++i)
        if (NObject* listed = list->objectAtIndexNR(i); listed && listed->isEqual(highlighter))
            return;
    const GrafonModelAddress& address = highlighter->addressNonatomic();
    // Inserts ahead of the first entry with a larger address, else at the end. With (0, 12) and
    // (1, 0) listed, (0, 36) goes to index 1.
    for (uint64_t i = 0; i < n; ++i) {
        GrafonPointHighlighter* listed = GrafonPointHighlighter::atCursor(list, int64_t(i));
        if (listed && sortsBefore(address, listed->addressNonatomic())) {
            list->insertObjectAtIndex(highlighter, i);
            return;
        }
    }
    list->addObject(highlighter);
}

// The local reference keeps the highlighter alive after the array lets go of it, so that it can
// still be disconnected. Callers pass an index inside an existing list.
void GrafonSeparatePointDrawer::dropHighlighterAt(uint64_t index)
{
    NSmartPtr<NObject> object(m_pointHighlighters->objectAtIndexNR(index));
    m_pointHighlighters->removeObjectAtIndex(index);
    if (GrafonPointHighlighter* highlighter = NQueryClass<GrafonPointHighlighter>(object))
        highlighter->removalCallback.disconnect(this);
}

// Called by the highlighter's removal callback. The argument is a counted reference, so the
// highlighter outlives its removal from the list. Entries are matched by identity, unlike the
// isEqual test on insertion, and a highlighter that is not listed is still disconnected at the
// end.
void GrafonSeparatePointDrawer::removePointHighlighterNonatomic(NSmartPtr<GrafonPointHighlighter> highlighter)
{
    NMutableArray* list = m_pointHighlighters;
    for (uint64_t i = 0, n = list ? list->count() : 0; i < n; ++i) {
        if (list->objectAtIndexNR(i) == highlighter.get()) {
            dropHighlighterAt(i);
            return;
        }
    }
    if (highlighter)
        highlighter->removalCallback.disconnect(this);
}

// The index moves on only past an entry that stays, because a drop shifts the next entry into its
// place. With A alive, B dead and C alive, index 1 is looked at twice, first for B and then for C.
// The count is read anew on each turn for the same reason.
void GrafonSeparatePointDrawer::pruneNonatomic()
{
    NMutableArray* list = m_pointHighlighters;
    for (uint64_t i = 0; list && i < list->count();) {
        GrafonPointHighlighter* highlighter = GrafonPointHighlighter::atCursor(list, int64_t(i));
        if (highlighter && highlighter->pointAlive())
            ++i;
        else
            dropHighlighterAt(i);
    }
}

// A frame of 800 by 400 gives (1, 2). A height that is NaN or infinite counts as no height.
void GrafonSeparatePointDrawer::obtainPixelScale(const NRect& frame, float& x, float& y)
{
    x = 1.0f;
    double height = frame.size.height;
    // A frame without height has no aspect to correct.
    y = (height == 0.0 || !std::isfinite(height)) ? 1.0f : float(double(frame.size.width) / height);
}

// Callers activate and begin the effect first. The values are set once per effect opened, not per
// model, so what differs between models or highlighters does not belong here.
void GrafonSeparatePointDrawer::setPassUniforms(NGLEffect* effect, NGLRenderInfo* info, const float* pixelScale) const
{
    effect->setMVNTransform(worldTransformNonatomic());
    effect->setMVP(mvpTransform(info).m);
    effect->setTime(transitionNonatomic());
    effect->setIndex(m_indexCount);
    effect->setAlpha(contentScaleNonatomic() * info->sampleScale);
    float size[4] = {pixelScale[0], pixelScale[1], 0, 0};
    effect->setPixelSize(size);
}

// The shift runs from the address's start shift to its end shift with the drawer's transition and
// is then scaled by the highlighter's current shift. From x 0 to 10 at transition 0.5 and amount
// 0.4 it is (0 + 10 * 0.5) * 0.4 = 2.
void GrafonSeparatePointDrawer::setHighlightUniforms(NGLEffect* effect, GrafonPointHighlighter* highlighter) const
{
    const GrafonModelAddress& address = highlighter->addressNonatomic();
    float t = transitionNonatomic();
    float amount = highlighter->currentShiftNonatomic();
    float shift[4] = {
        (address.startShift.x + (address.endShift.x - address.startShift.x) * t) * amount,
        (address.startShift.y + (address.endShift.y - address.startShift.y) * t) * amount,
        (address.startShift.z + (address.endShift.z - address.startShift.z) * t) * amount,
        1.0f,
    };
    effect->setShift(shift);
    effect->setHighlightColor(highlighter->currentHighlightColorNonatomic());
    effect->setHighlightColorTransition(highlighter->colorTransitionNonatomic());
}

// With one highlighter on indices 6 to 12 of 18, the plain pass hands out 0 to 6 and 12 to 18, and
// the highlight pass hands out 6 to 12.
template <class DrawRange>
void GrafonSeparatePointDrawer::drawHighlightRanges(int64_t model, uint64_t count, bool border, bool highlightPass,
                                                    NGLEffect* effect, int64_t& cursor, DrawRange draw)
{
    // Even a model that draws nothing moves the cursor past its ranges.
    uint64_t rangeStart = 0, rangeEnd = 0, nextStart = 0;
    uint64_t steps = 0;
    // Ends once processHighligthers has brought rangeEnd up to count. A count of 0 still gets one
    // turn, so that the cursor does not stay on this model's highlighters when the next model is
    // walked.
    while (rangeEnd < count || (count == 0 && steps == 0)) {
        ++steps;
        // Read before the call below, which takes the cursor by reference and may move it past the
        // highlighter this range belongs to.
        GrafonPointHighlighter* noted =
            highlightPass ? GrafonPointHighlighter::atCursor(m_pointHighlighters, cursor) : nullptr;
        bool skip = processHighligthers(rangeStart, rangeEnd, nextStart, cursor, model, count, border, highlightPass);
        if (skip || (highlightPass && !noted) || rangeEnd <= rangeStart)
            continue;
        if (highlightPass)
            setHighlightUniforms(effect, noted);
        draw(rangeStart, rangeEnd);
    }
}

// Serves both model passes. The plain pass opens effects as the models ask for them and leaves the
// last one open in `current` for the caller to end. In the highlight pass the caller has already
// opened fixedEffect, and no effect is switched here.
void GrafonSeparatePointDrawer::drawModelRanges(NGLRenderInfo* info, NGLEffect* fixedEffect, bool highlightPass,
                                                bool cut, const float* pixelScale, NGLEffect*& current)
{
    int64_t cursor = 0;
    for (uint64_t i = 0, n = m_models ? m_models->count() : 0; i < n; ++i) {
        // Ends the whole walk, not just this model, so rudiment models must stand behind the live
        // ones.
        if (stopsAt(i, m_modelRudimentIndex))
            break;
        GrafonModel* model = NQueryClass<GrafonModel>(m_models->objectAtIndexNR(i));
        NGLVertexBuffer* buffer = model ? model->vertexBuffer() : nullptr;
        uint64_t count = buffer ? model->indexCount() : 0;
        NGLEffect* wanted = fixedEffect ? fixedEffect : (model ? model->preferredEffect() : nullptr);
        // The effect is replaced when both the object and its key differ, so neighbouring models
        // sharing a key need no new activate and begin. A model without a preferred effect is
        // drawn with the one in force.
        if (!highlightPass && wanted
            && (!current || (current != wanted && current->effectKey() != wanted->effectKey()))) {
            if (current) {
                current->deactivate();
                current->end();
            }
            current = wanted;
            current->activate();
            current->begin();
            setPassUniforms(current, info, pixelScale);
        }
        NGLEffect* effect = highlightPass ? fixedEffect : current;
        // With no effect the model draws nothing, but in a cut pass it still goes through the
        // range walk to keep the cursor in step.
        if (!effect)
            count = 0;
        if (count > 0)
            bindAttributes(i, effect);
        if (count > 0)
            buffer->bind();
        // Uncut means that no highlight pass follows, so one draw covers the model and the cursor
        // is not needed.
        if (!cut) {
            if (count > 0) {
                buffer->connectToEffect(effect, 0);
                buffer->draw(NGLPolygonType(4), uint32_t(count), 0);
            }
            continue;
        }
        drawHighlightRanges(int64_t(i), count, false, highlightPass, effect, cursor, [&](uint64_t start, uint64_t end) {
            buffer->connectToEffect(effect, 0);
            // The start is passed in bytes: index 6 of the 32-bit indices is byte 24. Connecting
            // comes after drawHighlightRanges has set the highlighter's uniforms.
            buffer->draw(NGLPolygonType(4), uint32_t(end - start), uint32_t(start * sizeof(uint32_t)));
        });
    }
}

void GrafonSeparatePointDrawer::renderModel(NGLRenderInfo* info)
{
    if (!m_models || m_models->count() == 0)
        return;
    NGLRenderManager* manager = renderManager();
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    // Picking replaces the effects of both passes, so highlighted ranges receive their shift
    // uniforms in picking too.
    NGLEffect* firstEffect = info->picking ? selectionEffectNonatomic() : nullptr;
    NGLEffect* highlightEffect = info->picking ? m_highlightSelectionEffect.get() : m_highlightEffect.get();
    bool depthOff = false;
    // With the depth mask off, these models leave the depth buffer unchanged and do not hide what
    // is drawn behind them later.
    if (!info->picking && groupFlag() == 1 && stateManager) {
        stateManager->setDepthMask(false);
        depthOff = true;
    }
    // Without a highlight effect for this pass the highlighted ranges stay
    // in the plain pass rather than vanish.
    bool secondPass = highlightEffect && m_pointHighlighters && m_pointHighlighters->count() > 0;
    float pixelScale[2];
    obtainPixelScale(info->bounds, pixelScale[0], pixelScale[1]);

    NGLEffect* current = nullptr;
    drawModelRanges(info, firstEffect, false, secondPass, pixelScale, current);
    // The last effect of the plain pass is still open and has to end before the highlight effect
    // begins.
    if (current) {
        current->deactivate();
        current->end();
    }
    if (secondPass) {
        highlightEffect->activate();
        highlightEffect->begin();
        setPassUniforms(highlightEffect, info, pixelScale);
        NGLEffect* unused = nullptr;
        // The highlight pass switches no effects, so this reference stays null.
        drawModelRanges(info, highlightEffect, true, true, pixelScale, unused);
        highlightEffect->deactivate();
        highlightEffect->end();
    }
    if (depthOff)
        stateManager->setDepthMask(true);
}

void GrafonSeparatePointDrawer::drawBorderRanges(NGLRenderInfo* /*info*/, NGLEffect* effect, bool highlightPass,
                                                 float c)
{
    // The plain pass leaves gaps just when a highlight pass will fill them. renderBorder decides
    // on that pass by the same condition, so the two must change together.
    bool cut = highlightPass || (m_highlightBorderEffect && m_pointHighlighters && m_pointHighlighters->count() > 0);
    int64_t cursor = 0;
    for (uint64_t i = 0, n = m_borderModels->count(); i < n; ++i) {
        if (stopsAt(i, m_borderRudimentIndex))
            break;
        float t = borderThickness(i);
        NGLModel* model = NQueryClass<NGLModel>(m_borderModels->objectAtIndexNR(i));
        NGLVertexBuffer* buffer = model ? model->vertexBuffer() : nullptr;
        // A border without thickness counts as 0 indices; in a cut pass it is still walked, so its
        // highlighters are passed over.
        uint64_t count = buffer && t > 0 ? model->indexCount() : 0;
        if (count > 0) {
            buffer->bind();
            buffer->connectToEffect(effect, 0);
            // c is half the content scale: thickness 3 at content scale 2 gives a width of 3 * 1 =
            // 3.
            float width[4] = {t * c, 1, t * c, 1};
            effect->setWidth(width);
        }
        if (!cut) {
            if (count > 0)
                buffer->draw(NGLPolygonType(m_borderPrimitiveType), uint32_t(count), 0);
            continue;
        }
        drawHighlightRanges(int64_t(i), count, true, highlightPass, effect, cursor, [&](uint64_t start, uint64_t end) {
            buffer->draw(NGLPolygonType(m_borderPrimitiveType), uint32_t(end - start),
                         uint32_t(start * sizeof(uint32_t)));
        });
    }
}

void GrafonSeparatePointDrawer::renderBorder(NGLRenderInfo* info, float polygonOffset)
{
    // The plain border effect is a condition for both passes: without it the highlighted borders
    // are not drawn either.
    if (!m_borderModels || m_borderModels->count() == 0 || !m_borderEffect)
        return;
    float size[2];
    pixelSize(info, size);
    float pixel[4] = {size[0], size[1], 0, 0};
    float offset[4] = {0, 0, 0, polygonOffset};
    NTransform mvp = mvpTransform(info);
    float c = contentScaleNonatomic() * 0.5f;
    // The uniforms are set after begin, and again for the second effect, since they belong to the
    // effect in use.
    auto pass = [&](NGLEffect* effect, bool highlightPass) {
        effect->activate();
        effect->begin();
        effect->setMVP(mvp.m);
        effect->setPixelSize(pixel);
        effect->setPolygonOffset(offset);
        effect->setTime(transitionNonatomic());
        drawBorderRanges(info, effect, highlightPass, c);
        effect->deactivate();
        effect->end();
    };
    pass(m_borderEffect, false);
    if (m_highlightBorderEffect && m_pointHighlighters && m_pointHighlighters->count() > 0)
        pass(m_highlightBorderEffect, true);
}
