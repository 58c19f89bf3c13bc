/*
 * Draws the combobox face and its drop-down list, and turns pointer events into a selection. The
 * plain setters queue a value in the render manager's transaction under a property key, and
 * setValueForProp() applies it to the members that the Nonatomic methods use. Most changes there
 * only raise m_titleNeedsRedraw or m_entriesNeedRedraw; prepare() acts on those flags, laying out
 * the title, building the face model and drawing the entry bitmaps, before render() draws the
 * face. Entry buttons report back through entrySelected() and entrySelectionCancelled().
 * setRenderManager() has to come first, since it makes the label and the container that the rest
 * relies on.
 */
#include "NGLCombobox.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "NBitmapCanvas.h"
#include "NFont.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"
#include "NGLProgram.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NGLCombobox);

namespace {

// Two triangles for each of the three slices. Vertices come in bottom/top pairs from left to
// right, so 0 and 1 are the left edge, 2 and 3 the end of the left cap; 0, 2, 3 and 3, 1, 0 fill
// that cap.
const uint32_t kFaceIndices[18] = {0, 2, 3, 3, 1, 0, 2, 4, 5, 5, 3, 2, 4, 6, 7, 7, 5, 4};

int64_t trunc64(double value) { return NTruncateToInt64(value); }

} // namespace

NGLCombobox::NGLCombobox()
    : m_backgroundColor(NColor::colorWithRGBA(255, 255, 255, 255)),
      m_selectionColor(NColor::colorWithRGBA(0, 100, 255, 255))
{
}

NGLCombobox::~NGLCombobox()
{
    // The callbacks were connected with a plain this, so an entry that outlives the combobox would
    // otherwise call into a destroyed object.
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k) {
        entryButtonNonatomic(k)->touchUpInsideCallback.disconnect(this);
        entryButtonNonatomic(k)->touchUpOutsideCallback.disconnect(this);
    }
}

// ------------------------------------------------------------ properties

bool NGLCombobox::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLComboboxEntriesPropKey:
        // A null value leaves m_entries null, and recreateButtons() then just empties the
        // container. The selected index is not touched, so it can end up past the last entry;
        // prepare() allows for that.
        m_entries = NQueryClass<NArray>(value);
        recreateButtons();
        return true;
    case NGLComboboxSelectedIndexPropKey: {
        NNumber* index = NQueryClass<NNumber>(value);
        setSelectedIndexNonatomic(index ? index->intValue() : 0);
        return true;
    }
    case NGLComboboxEntriesShownPropKey: {
        NNumber* shown = NQueryClass<NNumber>(value);
        setEntriesShownNonatomic(shown ? shown->boolValue() : false);
        return true;
    }
    default:
        return NGLButton::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLCombobox::getValueForProp(int key) const
{
    switch (key) {
    case NGLComboboxEntriesPropKey:
        return m_entries;
    case NGLComboboxSelectedIndexPropKey:
        return NNumber::numberWithInt(m_selectedIndex);
    case NGLComboboxEntriesShownPropKey:
        return NNumber::numberWithBool(m_entriesShown);
    default:
        return NGLButton::getValueForProp(key);
    }
}

NSmartPtr<NArray> NGLCombobox::entries() const
{
    return m_renderManager->getAtomicValueFromObject<NArray>(this, NGLComboboxEntriesPropKey);
}

void NGLCombobox::setEntries(NArray* entries)
{
    m_renderManager->addToTransaction(this, entries, NGLComboboxEntriesPropKey);
}

int32_t NGLCombobox::selectedIndex() const
{
    return requiredValue<NNumber>(NGLComboboxSelectedIndexPropKey)->intValue();
}

void NGLCombobox::setSelectedIndex(int32_t index)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(index), NGLComboboxSelectedIndexPropKey);
}

bool NGLCombobox::entriesShown() const { return requiredValue<NNumber>(NGLComboboxEntriesShownPropKey)->boolValue(); }

void NGLCombobox::setEntriesShown(bool shown)
{
    // Only the flag goes through the transaction; the container is moved into or out of the
    // overlay directly below. Without an overlay or a container, the flag is all that changes.
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(shown), NGLComboboxEntriesShownPropKey);
    NGLNotifierRenderer* overlay = m_renderManager->notifierRenderer();
    if (!overlay || !m_entriesContainer)
        return;
    // Testing the parent makes repeated calls harmless: a container already in the overlay is not
    // added twice, and one outside it is not removed.
    bool inOverlay = m_entriesContainer->parent().get() == overlay;
    if (shown && !inOverlay)
        overlay->addSubObject(m_entriesContainer);
    else if (!shown && inOverlay)
        overlay->removeSubObject(m_entriesContainer);
}

void NGLCombobox::setSelectedIndexNonatomic(int32_t index)
{
    // The check uses the buttons that exist at this moment, so new entries must be applied before
    // an index that depends on them. With three entries, 0 to 2 are taken, while -1 and 3 leave
    // both selection and title as they were.
    if (index < 0 || uint64_t(index) >= entryButtonCountNonatomic())
        return;
    m_selectedIndex = index;
    m_titleNeedsRedraw = true;
}

void NGLCombobox::setEntriesShownNonatomic(bool shown)
{
    m_entriesShown = shown;
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k)
        entryButtonNonatomic(k)->setVisibleNonatomic(shown);
    // The hovered entry is told that the hover has ended, whether the list opens or closes. The
    // member is cleared before the event goes out, and the local pointer keeps the button alive
    // while it handles it.
    if (m_hoveredEntry) {
        NSmartPtr<NGLButton> hovered = m_hoveredEntry;
        m_hoveredEntry = nullptr;
        hovered->handleHiLevelEvent(NGLHoverEvent::hoverEvent(NPoint{0, 0}, NGLEventPhaseEnded));
    }
}

NGLButton* NGLCombobox::entryButtonNonatomic(uint64_t index) const
{
    NArray* buttons = m_entriesContainer ? m_entriesContainer->subObjectsNonatomic() : nullptr;
    if (!buttons || index >= buttons->count())
        return nullptr;
    // Loops up to entryButtonCountNonatomic() use this result without a null check, so the
    // container may hold nothing but NGLButton objects.
    return NQueryClass<NGLButton>(buttons->objectAtIndexNR(index));
}

uint64_t NGLCombobox::entryButtonCountNonatomic() const
{
    NArray* buttons = m_entriesContainer ? m_entriesContainer->subObjectsNonatomic() : nullptr;
    return buttons ? buttons->count() : 0;
}

// ---------------------------------------------------------------- set-up

void NGLCombobox::setRenderManager(NGLRenderManager* renderManager)
{
    NGLButton::setRenderManager(renderManager);
    // The label and the container are made once; a later render manager finds the label present
    // and leaves both alone.
    if (!renderManager || m_titleLabel)
        return;
    m_titleLabel = renderManager->createDefaultGLObject<NGLTextLabel>();
    m_titleLabel->setFontNonatomic(NFont::systemBoldFontOfSize(12));
    m_titleLabel->setAlignmentNonatomic(_NTextAlignment(0));
    m_titleLabel->setLineBreakModeNonatomic(_NLineBreakMode(4));
    addSubObjectNonatomic(m_titleLabel);
    // The container is not made a sub-object of the combobox. setEntriesShown() hands it to the
    // overlay, and prepare() moves it along with the frame.
    m_entriesContainer = renderManager->createGLObject<NGLSceneObject>();
}

void NGLCombobox::recreateButtons()
{
    if (!m_entriesContainer)
        return;
    // Dropped before the old buttons go, so that no later hover event is sent to a button that is
    // no longer in the list.
    m_hoveredEntry = nullptr;
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k) {
        entryButtonNonatomic(k)->touchUpInsideCallback.disconnect(this);
        entryButtonNonatomic(k)->touchUpOutsideCallback.disconnect(this);
    }
    m_entriesContainer->removeAllSubObjectsNonatomic();
    uint64_t count = m_entries ? m_entries->count() : 0;
    for (uint64_t k = 0; k < count; ++k) {
        NSmartPtr<NGLButton> entry = m_renderManager->createDefaultGLObject<NGLButton>();
        // The tag carries the entry's position; entrySelected() reads it back as the new selected
        // index.
        entry->setTag(int32_t(k));
        entry->setVisibleNonatomic(false);
        entry->touchUpInsideCallback.connect(this, &NGLCombobox::entrySelected);
        entry->touchUpOutsideCallback.connect(this, &NGLCombobox::entrySelectionCancelled);
        m_entriesContainer->addSubObjectNonatomic(entry);
    }
    m_titleNeedsRedraw = true;
    // The new buttons have neither bitmaps nor frames yet; drawEntries() supplies both at the next
    // prepare().
    m_entriesNeedRedraw = true;
}

void NGLCombobox::closeAfterChange()
{
    // Sets the flag and hides the buttons directly, without a transaction. The container stays in
    // the overlay if it was there, and the next setEntriesShown(true) finds it and does not add it
    // again.
    setEntriesShownNonatomic(false);
    // The list held the pointer; without it the rest of the scene must
    // answer the pointer again.
    if (m_renderManager && m_renderManager->pointerTrackingObject() == this)
        m_renderManager->trackPointerForObject(nullptr);
    m_titleNeedsRedraw = true;
    // Entry bitmaps and frames are computed from the frame size, the content scale and the label's
    // font, so each of these changes makes them stale.
    m_entriesNeedRedraw = true;
}

void NGLCombobox::setFrameNonatomic(const NRect& frame)
{
    // The frame is not compared with the old one, so setting an equal frame closes an open list
    // too.
    NGLButton::setFrameNonatomic(frame);
    closeAfterChange();
}

void NGLCombobox::setContentScaleNonatomic(float scale)
{
    NGLButton::setContentScaleNonatomic(scale);
    closeAfterChange();
}

void NGLCombobox::setFontScaleNonatomic(float scale)
{
    NGLButton::setFontScaleNonatomic(scale);
    closeAfterChange();
}

void NGLCombobox::setNormalBitmapNonatomic(NBitmap* bitmap, bool on)
{
    NGLButton::setNormalBitmapNonatomic(bitmap, on);
    // The flag covers more than the text: prepare() also rebuilds the face model under it, and
    // both the title's inset and the cap widths depend on the texture width. The same holds for
    // the three setters below.
    m_titleNeedsRedraw = true;
}

void NGLCombobox::setPushedBitmapNonatomic(NBitmap* bitmap, bool on)
{
    NGLButton::setPushedBitmapNonatomic(bitmap, on);
    m_titleNeedsRedraw = true;
}

void NGLCombobox::setDisabledBitmapNonatomic(NBitmap* bitmap, bool on)
{
    NGLButton::setDisabledBitmapNonatomic(bitmap, on);
    m_titleNeedsRedraw = true;
}

void NGLCombobox::setHoverBitmapNonatomic(NBitmap* bitmap, bool on)
{
    NGLButton::setHoverBitmapNonatomic(bitmap, on);
    m_titleNeedsRedraw = true;
}

// --------------------------------------------------------------- actions

void NGLCombobox::pushedAction()
{
    NGLButton::pushedAction();
    // Read once before the toggle, because the pointer decision needs the old state: a list that
    // was open releases the pointer, a closed one takes it.
    bool shown = entriesShown();
    setEntriesShown(!shown);
    m_renderManager->trackPointerForObject(shown ? nullptr : this);
}

void NGLCombobox::entrySelected(NSmartPtr<NGLControl> control)
{
    setSelectedIndex(control->tag());
    m_renderManager->trackPointerForObject(nullptr);
    setEntriesShown(false);
    // Performed last, so a listener that opens the list again is not undone by the closing above.
    // It fires even when the chosen entry was already selected, as nothing compares the two.
    selectionCallback.perform(NSmartPtr<NGLCombobox>(this));
}

void NGLCombobox::entrySelectionCancelled(NSmartPtr<NGLControl>)
{
    // The press ended outside the entry, so the list stays open and the combobox takes the pointer
    // back. With no hovered entry recorded, the next move over an entry starts with a began event.
    m_renderManager->trackPointerForObject(this);
    m_hoveredEntry = nullptr;
}

// ------------------------------------------------------------- the face

void NGLCombobox::generateModelNonatomic(const NIntSize& frameSize, const NIntSize& textureSize)
{
    if (frameSize.width == m_modelFrameSize.width && frameSize.height == m_modelFrameSize.height
        && textureSize.width == m_modelTextureSize.width && textureSize.height == m_modelTextureSize.height && m_model)
        return;
    m_modelFrameSize = frameSize;
    m_modelTextureSize = textureSize;
    float W = float(frameSize.width), H = float(frameSize.height);
    float scale = m_contentScale > 0 ? m_contentScale : 1;
    // c is the texture's width in face units. With a texture of 20 pixels, m_guiScale 1, content
    // scale 2 and ratio 0.5, c is 10, and a face 100 wide is cut at 0, 5, 95 and 100. Both inner
    // cuts share the texture coordinate r, so the middle slice stretches a single column.
    float c = float(textureSize.width) * m_guiScale / scale;
    float r = m_capRatio;
    const float xs[4] = {0, c * r, W - c + c * r, W};
    const float us[4] = {0, r, r, 1};
    std::unique_ptr<float[]> vertices(new float[40]);
    // Eight vertices of five floats, x, y, z, u and v, fill the 40 values. The v coordinate runs
    // against y: 1 at the bottom edge, 0 at the top.
    for (int pair = 0; pair < 4; ++pair) {
        const float bottom[5] = {xs[pair], 0, 0, us[pair], 1};
        const float top[5] = {xs[pair], H, 0, us[pair], 0};
        std::copy(bottom, bottom + 5, vertices.get() + pair * 10);
        std::copy(top, top + 5, vertices.get() + pair * 10 + 5);
    }
    std::unique_ptr<uint32_t[]> indices(new uint32_t[18]);
    std::copy(kFaceIndices, kFaceIndices + 18, indices.get());
    NGLModelSettings settings;
    settings.vertexComponents = 5;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    NSmartPtr<NGLModel> model =
        NGLModel::modelSettingVerticesAndIndices(settings, std::move(vertices), 40, std::move(indices), 18, false);
    NGLBoundingBox frameBox = m_boundingBox; // the face's box must not replace the frame
    setModelNonatomic(model);
    m_boundingBox = frameBox;
    if (m_renderManager)
        model->link(m_renderManager->stateManager());
}

// ---------------------------------------------------------------- frames

void NGLCombobox::drawEntries(float contentScale, double width, double height)
{
    // Measuring and drawing below happen in bitmap pixels, so the label's scaled font is preferred
    // when it has one.
    NFont* font =
        m_titleLabel->scaledFontNonatomic() ? m_titleLabel->scaledFontNonatomic() : m_titleLabel->fontNonatomic();
    NSmartPtr<NColor> textColor = m_titleLabel->textColor();
    NGLTexture* texture = textureNonatomic();
    double texturePixels = texture ? double(texture->size().width) : 0;
    // The smaller count keeps both the button lookup and the text lookup in range.
    uint64_t count = std::min<uint64_t>(entryButtonCountNonatomic(), m_entries->count());
    // Starts from the face's width in pixels, so the list is never narrower than the face: 100
    // units at scale 2 give at least 200 pixels.
    double listWidth = contentScale * width;
    for (uint64_t k = 0; k < count; ++k) {
        NString* text = NQueryClass<NString>(m_entries->objectAtIndexNR(k));
        NBitmap* normal = entryButtonNonatomic(k)->bitmapNonatomic();
        double extra = normal ? double(normal->size().width) : 0;
        double textWidth = text && font ? m_renderManager->sizeOfString(text, font).width : 0;
        listWidth = std::max(listWidth, textWidth + extra);
    }
    NGLStateManager* stateManager = m_renderManager->stateManager();
    void* context = stateManager ? stateManager->context() : nullptr;
    NIntSize pixels{trunc64(listWidth), trunc64(contentScale * height)};
    // Leaves m_entriesNeedRedraw set, so the next prepare() tries again.
    if (pixels.width <= 0 || pixels.height <= 0)
        return;
    double capHeight = font ? double(font->capHeight()) : 0;
    // The left inset is the same share of the texture width that the title uses, which lines the
    // entries up with it. Vertically the capital height is centred: 40 pixels and a cap height of
    // 9 give 15.5, cut to 15.
    NRect textRect{
        {double(trunc64(m_capRatio * texturePixels)), double(trunc64((double(pixels.height) - capHeight) / 2))},
        {double(pixels.width), double(pixels.height)}};
    // y grows upwards and the container sits at the face's origin, so the first entry lies
    // directly below the face. For a height of 20 the entries start at -20, -40, -60.
    double y = -height;
    for (uint64_t k = 0; k < count; ++k) {
        NString* text = NQueryClass<NString>(m_entries->objectAtIndexNR(k));
        NGLButton* entry = entryButtonNonatomic(k);
        // Each look gets a bitmap of its own: an entry keeps its bitmaps as
        // the source of its textures, so a reload must find its own look.
        auto drawLook = [&](NColor* fill, NColor* ink) {
            NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, context);
            bitmap->setSize(pixels);
            bitmap->lock();
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
            canvas->setStrokeColor(NColor::colorWithRGBA(0, 0, 0, 255));
            canvas->setLineWidth(1);
            canvas->clearWithColor(fill);
            canvas->setTextColor(ink);
            if (text && font)
                canvas->drawStringInRect(text, font, _NTextAlignment(0), _NLineBreakMode(0), textRect);
            float w = float(pixels.width), h = float(pixels.height);
            // Half-pixel positions centre a line of width 1 on a pixel column: 0.5 covers 0 to 1.
            // Each entry draws its two sides, but just the first adds the top line and just the
            // last the bottom line, so the list gets one outline with no rules between entries.
            canvas->drawLine(0.5f, -1.5f, 0.5f, h + 0.5f);
            canvas->drawLine(w - 0.5f, -1.5f, w - 0.5f, h + 0.5f);
            if (k == 0)
                canvas->drawLine(0.5f, 0.5f, w - 0.5f, 0.5f);
            if (k + 1 == count)
                canvas->drawLine(0.5f, h - 0.5f, w - 0.5f, h - 0.5f);
            bitmap->unlock();
            return bitmap;
        };
        NSmartPtr<NBitmap> normal = drawLook(m_backgroundColor, textColor);
        entry->setNormalBitmapNonatomic(normal, false);
        // One highlighted bitmap serves both the pushed and the hover look.
        NSmartPtr<NBitmap> highlighted = drawLook(m_selectionColor, m_backgroundColor);
        entry->setPushedBitmapNonatomic(highlighted, false);
        entry->setHoverBitmapNonatomic(highlighted, false);
        entry->setFrameNonatomic(NRect{{0, y}, {double(trunc64(listWidth / contentScale)), double(trunc64(height))}});
        y -= height;
    }
    m_entriesNeedRedraw = false;
}

NTransform NGLCombobox::prepare(NGLPrepareInfo* info)
{
    // A face without area is skipped before any flag is cleared, so pending redraws wait until it
    // has a size.
    NRect frame = frameNonatomic();
    if (frame.size.width == 0 || frame.size.height == 0)
        return info->parentTransform;
    float scale = m_contentScale > 0 ? m_contentScale : 1;
    // Entries borrow the label's font and text colour, so a label that wants redrawing makes them
    // stale as well.
    if (m_titleLabel && m_titleLabel->needsDisplayNonatomic()) {
        m_titleNeedsRedraw = true;
        m_entriesNeedRedraw = true;
    }
    NGLTexture* texture = textureNonatomic();
    NIntSize texturePixels = texture ? texture->size() : NIntSize{0, 0};
    if (m_titleNeedsRedraw && m_titleLabel) {
        uint64_t count = m_entries ? m_entries->count() : 0;
        // An index the entries no longer reach shows no title.
        NString* title = m_selectedIndex >= 0 && uint64_t(m_selectedIndex) < count
            ? NQueryClass<NString>(m_entries->objectAtIndexNR(uint64_t(m_selectedIndex)))
            : nullptr;
        m_titleLabel->setTextNonatomic(title);
        m_titleLabel->setFrameNonatomic(NRect{{0, 0}, frame.size});
        double textHeight = m_titleLabel->sizeOfTextNonatomic().height;
        // The text begins after the left cap and is narrower by the texture width. A 20 pixel
        // texture at scale 2 with ratio 0.5, in a frame 100 wide, gives a left edge of 5 and a
        // width of 90; the height is centred.
        m_titleLabel->setTextRectNonatomic(
            NRect{{std::floor(m_capRatio * double(texturePixels.width)) / scale, (frame.size.height - textHeight) / 2},
                  {frame.size.width - double(texturePixels.width) / scale, textHeight}});
        generateModelNonatomic(NIntSize{trunc64(frame.size.width), trunc64(frame.size.height)}, texturePixels);
        m_titleNeedsRedraw = false;
    }
    if (m_entries && m_entriesNeedRedraw && entryButtonCountNonatomic() > 0 && m_titleLabel)
        drawEntries(scale, frame.size.width, frame.size.height);
    // Repeated at each prepare(), since the container has its parent in the overlay and does not
    // follow the combobox by itself.
    if (NGLButton* first = entryButtonNonatomic(0)) {
        NGLNotifierRenderer* overlay = m_renderManager ? m_renderManager->notifierRenderer() : nullptr;
        NRect screen = overlay ? overlay->deviceScreenRect() : NRect{{0, 0}, {0, 0}};
        NRect entry = first->frameNonatomic();
        const NPoint& offset = info->originOffset;
        // Negative when the list would pass the right screen edge. On a screen 800 wide, a frame
        // at x 700 with entries 150 wide gives -50, and the list moves to 650; a positive value is
        // cut to 0 and moves nothing.
        double overflow =
            (screen.origin.x + screen.size.width) - (frame.origin.x + offset.x + entry.origin.x + entry.size.width);
        NTransform placed = NTransform::makeTranslation(float(frame.origin.x + offset.x + std::min(0.0, overflow)),
                                                        float(frame.origin.y + offset.y), 0);
        m_entriesContainer->setValueForProp(NGLTransformValue::transformValue(placed), NGLSceneObjectTransformPropKey);
    }
    // Comes last, after the title, the model and the entries have been brought up to date.
    return NGLButton::prepare(info);
}

void NGLCombobox::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    NGLTexture* texture = textureNonatomic();
    // Everything needed is checked before the program is activated, so an early return leaves no
    // state to undo.
    if (!visibleNonatomic() || !texture || !m_model || !m_model->vertexBuffer() || !effect || !effect->program())
        return;
    NRect frame = frameNonatomic();
    const NPoint& offset = screenOffsetNonatomic();
    NTransform model = NTransform::makeTranslation(float(frame.origin.x + offset.x - info->viewport.origin.x),
                                                   float(frame.origin.y + offset.y - info->viewport.origin.y), 0);
    NTransform mvp = info->viewTransform * m_projection * m_worldTransform * model;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = m_model->vertexBuffer();
    program->activate();
    effect->setMVP(mvp.m);
    effect->setAlpha(alphaNonatomic());
    // The share of the face that one device pixel covers: a width of 100 at scale 2 gives 1/200,
    // or 0.005.
    const float pixelSize[2] = {float(1.0 / (frame.size.width * m_contentScale)),
                                float(1.0 / (frame.size.height * m_contentScale))};
    effect->setPixelSize(pixelSize);
    effect->setTexture(texture, 0);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}

// --------------------------------------------------------------- pointer

bool NGLCombobox::hitWithMouseEvent(NGLMouseEvent* event) const
{
    if (NGLButton::hitWithMouseEvent(event))
        return true;
    // An open list extends the hit area beyond the frame, so that events over entries reach the
    // combobox; a closed list adds nothing, though its buttons still exist.
    if (!m_entriesShown)
        return false;
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k)
        if (entryButtonNonatomic(k)->hitWithMouseEvent(event))
            return true;
    return false;
}

bool NGLCombobox::hitWithTabletEvent(NGLTabletEvent* event) const
{
    if (NGLButton::hitWithTabletEvent(event))
        return true;
    if (!m_entriesShown)
        return false;
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k)
        if (entryButtonNonatomic(k)->hitWithTabletEvent(event))
            return true;
    return false;
}

void NGLCombobox::hoverEntry(NGLButton* entry, const NPoint& location)
{
    // At most one entry is hovered. Staying on it sends a changed event; moving to another ends
    // the old hover before the new one begins.
    if (m_hoveredEntry.get() == entry) {
        entry->handleHiLevelEvent(NGLHoverEvent::hoverEvent(location, NGLEventPhaseChanged));
        return;
    }
    if (m_hoveredEntry)
        m_hoveredEntry->handleHiLevelEvent(NGLHoverEvent::hoverEvent(location, NGLEventPhaseEnded));
    m_hoveredEntry = entry;
    entry->handleHiLevelEvent(NGLHoverEvent::hoverEvent(location, NGLEventPhaseBegan));
}

void NGLCombobox::handleMouseEvent(NGLMouseEvent* event)
{
    if (!m_entriesShown) {
        NGLButton::handleMouseEvent(event);
        return;
    }
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k) {
        // The smart pointer keeps the entry alive while it handles the event, even if a selection
        // callback leads to the buttons being replaced.
        NSmartPtr<NGLButton> entry = entryButtonNonatomic(k);
        if (!entry->hitWithMouseEvent(event))
            continue;
        if (event->type() == NGLMouseEventTypeCursorMoved)
            hoverEntry(entry, event->location());
        // The first entry hit gets the event, after any hover step, and the button's own handling
        // is skipped.
        entry->handleMouseEvent(event);
        return;
    }
    // A left release outside both the entries and the face closes the list. A release on the face
    // is left to the button, whose pushedAction() does the toggling.
    if (event->type() == NGLMouseEventTypeButton && event->button() == NGLMouseButtonLeft && !event->pressed()
        && !pointInObject(event->location()))
        setEntriesShown(false);
    NGLButton::handleMouseEvent(event);
}

void NGLCombobox::handleTabletEvent(NGLTabletEvent* event)
{
    if (!m_entriesShown) {
        NGLButton::handleTabletEvent(event);
        return;
    }
    for (uint64_t k = 0; k < entryButtonCountNonatomic(); ++k) {
        NSmartPtr<NGLButton> entry = entryButtonNonatomic(k);
        if (!entry->hitWithTabletEvent(event))
            continue;
        if (event->isHoverEvent())
            hoverEntry(entry, event->location());
        entry->handleTabletEvent(event);
        return;
    }
    // For the tablet, the end of a press is recognised as an event that is no click while the
    // button still counts as pushed, which is why this is tested before the base class handles the
    // event.
    if (!event->isClickEvent() && isPushedNonatomic() && !pointInObject(event->location()))
        setEntriesShown(false);
    NGLButton::handleTabletEvent(event);
}

void NGLCombobox::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (NQueryClass<NGLMouseOverWindowEvent>(event))
        return; // leaving the window cancels no press of the list
    NGLButton::handleHiLevelEvent(event);
}
