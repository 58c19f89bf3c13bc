/*
 * Draws the texts at a value axis' ticks as textured quads and finds the text that a tap hits. In
 * each pass, render takes the tick positions from the stepper, gets a label for each from
 * textureForIndex, places it with frameForTexture and passes it to drawLabel. Labels are cached in
 * two levels, first by the stepper's subdivision and stride, then by tick, and a whole zoom level
 * is dropped when a new one would be too many. drawLabel leaves the quad's transform and the pass
 * number on the label, and handleHiLevelEvent tests taps against these, so taps follow what was
 * last rendered.
 */
#include "GrafonValueAxisLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GrafonValueAxis.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NGeometryRoutines.h"
#include "NNull.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonLabelTexture);
N_DEFINE_CLASSNAME(GrafonValueAxisLabelDisplayer);

namespace {

constexpr int32_t kUnitQuadModelKey = 2;
// Points between the axis' start and a first label moved off the corner:
// room for the texts of both axes' first labels there, slanted as the view
// turns them, to keep apart.
constexpr double kFirstLabelGap = 13;
constexpr int32_t kSelectionEffectKey = 4;
// How far (in pixels) a tick may pass the plot's far edge and still count
// as on it, as the ticks count it (GrafonValueAxisTickDisplayer).
constexpr double kEdgeSlack = 0.5;

// Rounds a length in points to whole device pixels: 10.3 at scale 2 gives round(20.6) / 2 = 10.5.
// A scale of zero or less leaves the value as it is, which also avoids the division by zero.
double snapped(double value, double scale) { return scale > 0 ? std::round(value * scale) / scale : value; }

} // namespace

// ------------------------------------------------------------ label texture

NSmartPtr<GrafonLabelTexture> GrafonLabelTexture::labelTexture(NGLTexture* texture, NString* text, double value)
{
    // Text and value stay beside the texture because a tap reports both through m_labelTapped.
    NSmartPtr<GrafonLabelTexture> label = NNew<GrafonLabelTexture>();
    label->m_texture = texture;
    label->m_text = text;
    label->m_value = value;
    return label;
}

// Projects the unit quad through the transform of its last draw and tests the point in two
// triangles, since a turned label is no upright rectangle. Point and viewportSize must be in the
// same unit; handleHiLevelEvent passes both in pixels.
bool GrafonLabelTexture::hitTest(const NPoint& point, const NSize& viewportSize) const
{
    // The corners run around the quad, so the diagonal from the first to the third splits it into
    // the two triangles tested below. Another order would leave part of the quad untested.
    NVector corners[4] = {NVector(0, 0, 0, 1), NVector(1, 0, 0, 1), NVector(1, 1, 0, 1), NVector(0, 1, 0, 1)};
    for (NVector& corner : corners) {
        m_transform.project(corner, viewportSize);
        // The test is flat, so the depth left by the projection is dropped.
        corner.z = 0;
    }
    NVector p(float(point.x), float(point.y), 0, 1);
    return NGeometry::pointInTriangle(p, corners[0], corners[1], corners[2])
        || NGeometry::pointInTriangle(p, corners[0], corners[2], corners[3]);
}

// ---------------------------------------------------------- label displayer

GrafonValueAxisLabelDisplayer::~GrafonValueAxisLabelDisplayer()
{
    // The textures go on the render side.
    if (m_renderManager && m_textureCache)
        m_renderManager->addToTransactionForDestruction(m_textureCache);
    // Gives back the ids that setDefaultsFromRenderManager reserved for picking.
    if (m_renderManager && m_lookupIds.count() > 0)
        m_renderManager->removeFromLookupColorTable(m_lookupIds);
}

void GrafonValueAxisLabelDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonValueAxisProjectedDisplayer::setDefaultsFromRenderManager(renderManager);
    setPolygonType(NGLPolygonTypeTriangles);
    setModelKey(kUnitQuadModelKey);
    setSelectionEffectKey(kSelectionEffectKey);
    // Reserves one picking id for the whole displayer, not one per label. A pick can therefore
    // only name this object; which label was meant is worked out from the quads in
    // handleHiLevelEvent.
    renderManager->addObjectToLookupColorTable(this, 1, m_lookupIds);
    if (m_lookupIds.count() > 0)
        NGLRenderManager::decodeLookupColor(m_lookupIds[0], m_lookupColor);
}

// Packs what the stepper chose for the current zoom into one number, the subdivision above the low
// 16 bits and the stride in them: subdivision 4 and stride 3 give 4 × 65536 + 3 = 262147.
// textureForIndex and the tap handler must build the same key, or taps would look in another
// level. Without a stepper the key is 0.
NSmartPtr<NNumber> GrafonValueAxisLabelDisplayer::zoomKey() const
{
    int64_t subdivision = m_stepper ? m_stepper->m_subdivision : 0;
    int64_t stride = m_stepper ? m_stepper->m_stride : 0;
    return NNumber::numberWithInt(int32_t((uint32_t(subdivision) << 16) | uint32_t(stride)));
}

// Registers the zoom level in use and makes room for it. A known key is swapped with the last one,
// so [A, B, C] becomes [C, B, A] when A is used; an unknown key is appended, after the level at
// index 0 is dropped if kZoomLevels are already held.
void GrafonValueAxisLabelDisplayer::filterLRU(NNumber* zoomKey)
{
    uint64_t count = m_cacheKeys->count();
    for (uint64_t i = 0; i < count; ++i) {
        if (m_cacheKeys->objectAtIndexNR(i)->isEqual(zoomKey)) {
            m_cacheKeys->exchangeObjectsWithIndexes(i, count - 1);
            return;
        }
    }
    if (count >= kZoomLevels) {
        // The key is held here because it is still needed to find and remove the level. The level
        // itself goes to the render manager's transaction before it leaves the cache, as its
        // textures are destroyed on the render side.
        NSmartPtr<NObject> oldest = m_cacheKeys->objectAtIndexNR(0);
        if (m_renderManager)
            if (NSmartPtr<NObject> level = m_textureCache->objectForKey(oldest))
                m_renderManager->addToTransactionForDestruction(level);
        m_textureCache->removeObjectForKey(oldest);
        m_cacheKeys->removeObjectAtIndex(0);
    }
    m_cacheKeys->addObject(zoomKey);
}

// Stores a label, or NNull for a tick without one, and creates the zoom level on its first entry.
// The result is null when the object is an NNull.
GrafonLabelTexture* GrafonValueAxisLabelDisplayer::cacheTexture(NMutableDictionary* level, NNumber* labelKey,
                                                                NNumber* zoomKey, NObject* object)
{
    if (!level) {
        NSmartPtr<NMutableDictionary> made = NMutableDictionary::mutableDictionary();
        m_textureCache->setObjectForKey(made, zoomKey);
        level = made;
    }
    level->setObjectForKey(object, labelKey);
    return NQueryClass<GrafonLabelTexture>(object);
}

// The side limit in pixels: kMaxTextureSide, or the device's own maximum where that is known and
// smaller. A reported size of zero or less is ignored.
int64_t GrafonValueAxisLabelDisplayer::maxTextureSide() const
{
    int64_t side = kMaxTextureSide;
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (stateManager) {
        int32_t device = stateManager->getMaxTextureSize();
        if (device > 0)
            side = std::min<int64_t>(side, device);
    }
    return side;
}

// Measures the text within the box the axis allows, then draws it into a bitmap of that size. It
// returns null with pixels at 0 × 0 when text, font, colour or render manager is missing, or when
// the text measures to nothing; textureForIndex then remembers the tick as having no label.
NSmartPtr<NBitmap> GrafonValueAxisLabelDisplayer::labelBitmap(NString* text, NIntSize& pixels) const
{
    pixels = NIntSize{0, 0};
    if (!text || text->length() == 0 || !m_font || !m_textColor || !m_renderManager)
        return nullptr;
    double contentScale = m_renderManager->contentScaleNonatomic();
    // Boxes come in points, while measuring and drawing happen in pixels; the font scale enlarges
    // the allowed box along with the text.
    double scale = contentScale * m_renderManager->fontScaleNonatomic();
    NSize box{0, 0};
    if (m_axis && m_stepper) {
        // How many labels share the axis, rounded up: 11 ticks at subdivision 2 and stride 3 give
        // ceil(22 / 3) = 8. A stride of zero or less counts as no labels rather than dividing by
        // it.
        double labels = m_stepper->m_stride > 0
            ? std::ceil(double(m_stepper->m_subdivision) * double(m_tickCount) / double(m_stepper->m_stride))
            : 0;
        box = m_axis->labelBox(m_stepper->m_axisPixelLength, labels, m_labelsAngle, m_stepper->m_minSpacing);
    } else {
        box = NSize{9999, 9999};
    }
    // Never ask for more than the largest texture: a text that would need
    // more is cut with an ellipsis instead.
    double side = double(maxTextureSide());
    NSize limit{std::min(box.width * scale, side), std::min(box.height * scale, side)};
    bool capped = box.width * scale > side || box.height * scale > side;
    _NLineBreakMode mode = capped ? NLineBreakModeTruncateTail : m_lineBreakMode;
    NSize size = m_renderManager->sizeOfStringConstrainedToSize(text, m_font, mode, limit);
    // Rounds a measured side to a pixel and then up to a multiple of the content scale, so that it
    // covers whole points: 41.3 at scale 2 becomes 41, then ceil(20.5) × 2 = 42. The 1e-9 keeps
    // float noise from adding a further step, and the texture limit is applied last.
    auto whole = [&](double v) {
        double rounded = std::round(v);
        if (contentScale > 0)
            rounded = std::ceil(rounded / contentScale - 1e-9) * contentScale;
        return int64_t(std::min(std::ceil(rounded - 1e-9), side));
    };
    pixels = NIntSize{whole(size.width), whole(size.height)};
    if (pixels.width <= 0 || pixels.height <= 0) {
        pixels = NIntSize{0, 0};
        return nullptr;
    }
    NGLStateManager* stateManager = m_renderManager->stateManager();
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    bitmap->setSize(pixels);
    bitmap->lock();
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    canvas->clearWithColor(NColor::clearColor());
    canvas->setTextColor(m_textColor);
    canvas->drawStringInRect(text, m_font, NTextAlignmentLeft, mode,
                             NRect{{0, 0}, {double(pixels.width), double(pixels.height)}});
    bitmap->unlock();
    return bitmap;
}

// Returns the label for a sub-step index, from the cache or newly made, or null when the tick has
// none. Hidden and out-of-range ticks return before the cache is touched, so they leave no entry
// behind.
NSmartPtr<GrafonLabelTexture> GrafonValueAxisLabelDisplayer::textureForIndex(int64_t index)
{
    // A flipped axis counts from the other end: with 5 ticks, index 0 becomes 4. This comes before
    // the test for the hidden first label, so that test means the first tick of the data and not
    // the first place on the axis.
    if (m_isFlipped)
        index = m_tickCount - 1 - index;
    if (!m_font || !m_textColor || (index == 0 && m_hidesFirstLabel))
        return nullptr;
    NSmartPtr<NNumber> labelKey;
    if (m_tickStrings) {
        if (index < m_firstTickIndex)
            return nullptr;
        // On a cell-centred axis one label stands for a stride of cells and names the one in the
        // middle: index 10 with stride 5 reads the string of index 12. The upper bound is
        // therefore checked after this shift.
        if (m_stepper && m_stepper->hasOffsetNonatomic())
            index += m_stepper->m_stride / 2;
        if (index < 0 || index >= int64_t(m_tickStrings->count()) + m_firstTickIndex)
            return nullptr;
        labelKey = NNumber::numberWithInt64(index);
    } else {
        // Numeric labels are keyed by their chart value, the same number the text is made from.
        labelKey = NNumber::numberWithDouble(m_stepper ? m_stepper->getChartValue(index) : 0);
    }
    NSmartPtr<NNumber> zoom = zoomKey();
    // Must come before the lookup: it lists the level among the keys that can be dropped. A level
    // that cacheTexture created without it would never be evicted.
    filterLRU(zoom);
    NSmartPtr<NMutableDictionary> level = m_textureCache->objectForKey<NMutableDictionary>(zoom);
    if (level) {
        NSmartPtr<NObject> cached = level->objectForKey(labelKey);
        if (GrafonLabelTexture* texture = NQueryClass<GrafonLabelTexture>(cached))
            return texture;
        // An NNull entry records that this tick gave no texture at this zoom, which saves
        // measuring and drawing it again in each frame.
        if (NQueryClass<NNull>(cached))
            return nullptr;
    }

    NSmartPtr<NString> text;
    double value = 0;
    if (m_tickStrings) {
        // For string labels the value reported on a tap is the position in m_tickStrings, not a
        // chart value.
        value = double(index - m_firstTickIndex);
        text = NQueryClass<NString>(m_tickStrings->objectAtIndexNR(uint64_t(index - m_firstTickIndex)));
    } else {
        value = labelKey->doubleValue();
        if (m_axis)
            text = m_axis->doubleToString(value, m_stepper ? m_stepper->getChartStep() : 0);
    }
    NIntSize pixels{0, 0};
    NSmartPtr<NBitmap> bitmap = labelBitmap(text, pixels);
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    NSmartPtr<NGLTexture> texture =
        bitmap && stateManager ? NGLTexture::textureWithBitmap(stateManager, bitmap) : nullptr;
    if (!texture) {
        cacheTexture(level, labelKey, zoom, NNull::null());
        return nullptr;
    }
    return cacheTexture(level, labelKey, zoom, GrafonLabelTexture::labelTexture(texture, text, value));
}

// Places a label of the given size, in points, around its tick. The returned frame is the quad in
// the text's own unturned axes; offset is how far the anchor moves from the tick before the turn
// is applied. Texts are laid out in a box as wide as the widest label, d, so that labels of
// different widths line up. Without an axis both offset and frame origin stay zero.
NRect GrafonValueAxisLabelDisplayer::frameForTexture(const NSize& size, NPoint& offset) const
{
    double w = size.width, h = size.height;
    double d = m_maxLabelWidth;
    // c and s serve as cosine and sine of the label's turn.
    double c = m_labelsTransform.m[0];
    double s = m_labelsTransform.m[1];
    bool up = m_angles[2] > 0;
    // The two tolerances differ a lot in angle: vertical accepts about 2.6 degrees off upright,
    // flat only about 0.06 degrees off level, because the sine hardly changes near its peak.
    bool vertical = std::fabs(std::fabs(s) - 1) < 0.001;
    bool flat = std::fabs(s) < 0.001;
    double k = vertical ? h / 2 : h;
    int32_t kind = m_axis ? m_axis->kind() : -1;
    double b = 0, ox = 0, oy = 0;
    const double g = GrafonValueAxisLabelGap;
    switch (m_labelsAlignment) {
    case 0:
        if (kind < 0 || kind > 5)
            break;
        // Centred: with d = 60, w = 40 and h = 12, a level label of kind 0 gets b = 10 and ox =
        // -30, so the text runs from -20 to 20 around its tick, and oy = -g - 12 puts its top edge
        // the gap below.
        b = (d - w) / 2;
        switch (kind) {
        case 0:
            ox = up ? -d * c / 2 - k * s : -d * c / 2 + k * s;
            oy = up ? -g - h * c : -g - d * s - h * c;
            break;
        case 1:
            ox = up ? -d * c / 2 - k * s : -d * c / 2 + k * s;
            oy = up ? g + d * s : g;
            break;
        case 2:
            ox = up ? -g - d * c + h * s : -g - d * c;
            oy = up ? -h * c / 2 - d * s / 2 : -h * c / 2 + d * s / 2;
            break;
        case 3:
        case 4:
            ox = up ? g : g - h * s;
            oy = up ? -h * c / 2 - d * s / 2 : d * s / 2 - h * c / 2;
            break;
        case 5:
            ox = up ? d * c / 2 - (vertical ? h * s / 2 : 0) : d * c / 2 + (vertical ? h * s / 2 : 0);
            oy = up ? g - d * s : g;
            break;
        }
        break;
    case 1:
        // Here b stays 0, so the text begins at the start of the box whatever its own width.
        switch (kind) {
        case 0:
            ox = up ? (vertical ? -h / 2 : 0) : h * s / 2 - (flat ? 0 : d) * c;
            oy = up ? -g - h * c : -g - d * s - h * c;
            break;
        case 1:
            ox = up ? (vertical ? -h / 2 : 0) - d * c : h * s / 2;
            oy = up ? g + d * s : g;
            break;
        case 2:
            ox = up ? -g - d * c - (vertical ? h : -h * s / 2) : -g - d * c;
            // Tilted up, the left-aligned text takes the centred value.
            oy = up ? -h * c / 2 - d * s / 2 : -h * c / 2 + (vertical ? 0 : d * s);
            break;
        case 3:
        case 4:
            ox = up ? g : g - h * s;
            oy = -h * c / 2;
            break;
        case 5:
            ox = up ? d * c - h * s / 2 : h * s / 2;
            oy = up ? g - d * s : g;
            break;
        }
        break;
    case 2:
        // Kinds 1, 3, 4 and 5 push the text to the end of the box with b = d - w, 20 for a text of
        // 40 in a box of 60. Kinds 0 and 2 leave b at 0 and use the text's own width w in the
        // offset instead: a level label of kind 2 gets ox = -g - w and so ends the gap before its
        // tick.
        switch (kind) {
        case 0:
            ox = up ? (vertical ? -h / 2 : 0) : h * s / 2 - (flat ? 0 : w) * c;
            oy = up ? -g - h * c : -g - w * s - h * c;
            break;
        case 1:
            b = d - w;
            ox = up ? -h * s / 2 - d * c : (vertical ? h / 2 : 0) + (flat ? -d : 0);
            oy = up ? g + d * s : g;
            break;
        case 2:
            ox = up ? -g - w * c - (vertical ? h : -h * s / 2) : -g - w * c;
            oy = up ? -w * s : -h * c / 2 + (vertical ? -w : w * s);
            break;
        case 3:
        case 4:
            b = d - w;
            ox = up ? g : g - h * s;
            oy = up ? -h * c / 2 + (vertical ? d : 0) : -h * c / 2 - (vertical ? d : 0);
            break;
        case 5:
            b = d - w;
            ox = up ? d * c - h * s / 2 : h * s / 2 + (flat ? d : 0);
            oy = up ? g - d * s : g;
            break;
        }
        break;
    default:
        break;
    }
    offset = NPoint{ox, oy};
    double contentScale = m_renderManager ? m_renderManager->contentScaleNonatomic() : 1;
    // Only b is snapped, as halving d - w can fall between two device pixels and blur the text.
    return NRect{{snapped(b, contentScale), 0}, {w, h}};
}

// Draws one quad and records on the label where and in which pass it was drawn, which is what taps
// are tested against. The caller must already have begun the program and bound the buffer.
void GrafonValueAxisLabelDisplayer::drawLabel(NGLEffect* effect, NGLVertexBuffer* buffer, GrafonLabelTexture* label,
                                              const NTransform& mvp)
{
    label->m_transform = mvp;
    label->m_drawnInPass = m_renderPass;
    if (label->m_texture && label->m_texture->isFilled())
        effect->setTexture(label->m_texture, 0);
    effect->setMVP(mvp.m);
    buffer->draw(NGLPolygonTypeTriangles);
}

// Finds the stretch a label covers along the axis, by projecting its four turned corners onto the
// axis' unit direction. The anchor is in scene units and the frame in points, hence the label
// scale on the corners only: a label from -20 to 20 along the axis, anchored at 0 with scale 0.5,
// reaches from -10 to 10. Needs m_axis; for a direction without length it returns false and leaves
// both results untouched.
bool GrafonValueAxisLabelDisplayer::reachAlongAxis(const NVector& anchor, const NTransform& labelTurn,
                                                   const NRect& frame, float& nearest, float& farthest) const
{
    NVector along = m_axis->m_direction;
    along.w = 0;
    const float length = along.length();
    if (!(length > 0))
        return false;
    along *= 1 / length;
    // The quad's corners as it lies turned about its anchor.
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit of corner picks left or right, the next bit bottom or top. w is 0, so the
        // corner is turned as a direction and no translation gets in.
        NVector at(float(frame.origin.x + (corner % 2 ? frame.size.width : 0)),
                   float(frame.origin.y + (corner / 2 ? frame.size.height : 0)), 0, 0);
        labelTurn.transform(at);
        const float reach = anchor.dot(along) + at.dot(along) * m_labelScale;
        nearest = corner == 0 ? reach : std::min(nearest, reach);
        farthest = corner == 0 ? reach : std::max(farthest, reach);
    }
    return true;
}

// Works out how far the first label must move along the axis to clear the corner, where it ends
// afterwards, and whether that leaves room before the next label. With scale 0.5 the gap is 6.5; a
// label from -10 to 10 moves by 16.5 and ends at 26.5. With the next tick at 50, the room is 50 -
// 10 - 6.5 - 10 = 23.5, so it fits.
NVector GrafonValueAxisLabelDisplayer::firstLabelShift(const NVector& anchor, const NTransform& labelTurn,
                                                       const NRect& frame, float next, bool& fits, float& end) const
{
    fits = true;
    float nearest = 0, farthest = 0;
    if (!reachAlongAxis(anchor, labelTurn, frame, nearest, farthest)) {
        end = 0;
        return NVector(0, 0, 0, 0);
    }
    NVector along = m_axis->m_direction;
    along.w = 0;
    // The length cannot be zero here, since reachAlongAxis has just accepted the same direction.
    along *= 1 / along.length();
    // The corner nearest to the start sets how far the label moves.
    const float gap = float(kFirstLabelGap) * m_labelScale;
    const float shift = std::max(0.0f, gap - nearest);
    end = farthest + shift;
    // It keeps the gap from the next label, which reaches back from its
    // tick half as far as the label is long; where there is no room for
    // that, the label does not fit.
    const float room = next - (farthest - nearest) / 2 - gap - farthest;
    fits = shift <= room;
    return along * shift;
}

void GrafonValueAxisLabelDisplayer::render(NGLRenderInfo* info)
{
    // The labels this pass leaves out take no taps: their quads are those
    // of an earlier pass, or none.
    ++m_renderPass;
    NGLModel* model = modelNonatomic();
    // The picking pass draws the same quads with the selection effect; the lookup colour set below
    // identifies this displayer there.
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!model || !effect || !m_stepper || !m_stepper->isSteppingNonatomic() || !stateManager
        || !effect->link(stateManager) || !model->link(stateManager))
        return;
    bool is3D = m_stepper->m_is3D;
    std::vector<GrafonValueAxisInterlacedDisplayer::Position> positions =
        is3D ? m_stepper->positions3D(0, true) : m_stepper->positions2D(0);
    if (positions.empty())
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    effect->setAlpha(1);
    effect->setColor(m_lookupColor);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    float contentScale = contentScaleNonatomic();
    // The bitmap holds contentScale pixels a point; labels are laid out in
    // points, in 2D on the viewport and in 3D by the label scale.
    const double pointPixels = contentScale > 0 ? double(contentScale) : 1;
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    // Positions count drawn ticks while textureForIndex counts sub-steps, so indices are
    // multiplied by the stride: the tick of index 3 at stride 2 is sub-step 6.
    int64_t stride = m_stepper->m_stride;
    if (is3D) {
        // The labels turn about x, y and z by their angles, each the way
        // the single-axis rotations turn (makeRotationXYZ turns the other
        // way): the text then runs along the axis' label width direction
        // and stands along its height direction, read from the front.
        const NTransform labelTurn = NTransform::makeRotationX(m_angles[0]) * NTransform::makeRotationY(m_angles[1])
            * NTransform::makeRotationZ(m_angles[2]);
        // A label turned with the view may show its back: draw both faces.
        stateManager->setCullFace(false);
        // How far along the axis the second label's tick stands from the
        // axis' start, when the first label moves off the corner.
        float next = std::numeric_limits<float>::infinity();
        // With fewer than two ticks, next stays infinite and the first label always has room.
        if (m_firstLabelOffCorner && positions.size() >= 2) {
            NVector along = m_axis->m_direction;
            along.w = 0;
            const float length = along.length();
            if (length > 0)
                next = (positions[1].position - m_axis->m_origin).dot(along) / length;
        }
        // On a plain axis the first label, moved off the corner, keeps its
        // place: the labels after it begin no nearer the axis' start than
        // this (scene units), or are left out.
        const bool inCells = m_stepper->hasOffsetNonatomic();
        float reserved = -std::numeric_limits<float>::infinity();
        for (const auto& position : positions) {
            NSmartPtr<GrafonLabelTexture> label = textureForIndex(position.index * stride);
            if (!label || !label->m_texture)
                continue;
            NIntSize pixels = label->m_texture->size();
            NPoint offset{0, 0};
            NRect frame =
                frameForTexture(NSize{double(pixels.width) / pointPixels, double(pixels.height) / pointPixels}, offset);
            // The anchor's offset and the distance from the tick are in
            // points, like the label itself: scene units by the label
            // scale.
            NVector at = position.position + m_axis->m_labelsOffsetW * (float(offset.x) * m_labelScale)
                + m_axis->m_labelsOffsetH * (float(offset.y) * m_labelScale)
                + m_offsetDirection * (m_offsetDistance * m_labelScale);
            if (m_firstLabelOffCorner && position.index == 0) {
                bool fits = true;
                float end = 0;
                at += firstLabelShift(at - m_axis->m_origin, labelTurn, frame, next, fits, end);
                // On a cell-centred axis a moved first label that does not fit is left out. On a
                // plain axis it stays, and the labels it would run into give way instead.
                if (inCells && !fits)
                    continue;
                if (!inCells)
                    reserved = end + float(GrafonValueAxisLabelGap3D) * m_labelScale;
            } else if (reserved > -std::numeric_limits<float>::infinity()) {
                float nearest = 0, farthest = 0;
                if (reachAlongAxis(at - m_axis->m_origin, labelTurn, frame, nearest, farthest) && nearest < reserved)
                    continue;
                // The labels further on lie further from the start.
                reserved = -std::numeric_limits<float>::infinity();
            }
            // Read from the right: the unit quad is stretched to the frame, scaled from points to
            // scene units, turned about the anchor, moved to its place and then projected. Turning
            // after the translation would swing the label around the scene's origin.
            NTransform local = mvp * NTransform::makeTranslation(at.x, at.y, at.z) * labelTurn
                * NTransform::makeScale(m_labelScale, m_labelScale, m_labelScale)
                * NTransform::makeScaleTranslate(float(frame.size.width), float(frame.size.height), 1,
                                                 float(frame.origin.x), float(frame.origin.y), 0);
            drawLabel(effect, buffer, label, local);
        }
        // Culling is switched back on for whatever is drawn next with this state manager.
        stateManager->setCullFace(true);
    } else {
        // Labels lie in points: each tick's normalised position is taken to
        // the viewport and snapped to device pixels.
        NSize viewport = info->viewport.size;
        NTransform pixelsToClip =
            info->viewTransform * NTransform::makeOrtho(0, float(viewport.width), 0, float(viewport.height), -1, 1);
        // The displayer's own origin gives the position across the axis; along the axis the
        // stepper's positions count. These are already normalised, so only the origin needs the
        // division by w.
        NVector anchor(0, 0, 0, 1);
        mvp.transform(anchor);
        float w = anchor.w != 0 ? anchor.w : 1;
        int32_t direction = m_stepper->m_directionIndex;
        float distance = m_flipsOffset ? -m_offsetDistance : m_offsetDistance;
        const NRect& visible = m_stepper->m_visibleRect;
        for (const auto& position : positions) {
            double ndcX = direction == 0 ? position.position.x : anchor.x / w;
            double ndcY = direction == 1 ? position.position.y : anchor.y / w;
            // From normalised units to the viewport: 0.5 on a width of 400 gives 1.5 / 2 × 400 =
            // 300.
            const double rawX = (ndcX + 1) / 2 * viewport.width;
            const double rawY = (ndcY + 1) / 2 * viewport.height;
            // The label of a tick on the far edge stays, though the edge
            // falls between two pixels.
            if (rawX > visible.origin.x + visible.size.width + kEdgeSlack
                || rawY > visible.origin.y + visible.size.height + kEdgeSlack)
                break;
            double px = snapped(rawX, contentScale);
            double py = snapped(rawY, contentScale);
            // The near edge is tested after snapping, so a tick at 99.8 with the edge at 100 and
            // scale 2 snaps to 100 and keeps its label. Ticks before the edge are skipped rather
            // than ending the loop, because later ones may lie inside.
            if (px < visible.origin.x || py < visible.origin.y)
                continue;
            if (position.index < 0 && m_stepper->isLogarithmicNonatomic())
                continue;
            NSmartPtr<GrafonLabelTexture> label = textureForIndex(position.index * stride);
            if (!label || !label->m_texture)
                continue;
            NIntSize pixels = label->m_texture->size();
            NPoint offset{0, 0};
            NRect frame =
                frameForTexture(NSize{double(pixels.width) / pointPixels, double(pixels.height) / pointPixels}, offset);
            NTransform local = pixelsToClip
                * NTransform::makeTranslation(float(px + offset.x + m_offsetDirection.x * distance),
                                              float(py + offset.y + m_offsetDirection.y * distance), 0)
                * NTransform::makeRotationZ(m_angles[2])
                * NTransform::makeScaleTranslate(float(frame.size.width), float(frame.size.height), 1,
                                                 float(frame.origin.x), float(frame.origin.y), 0);
            drawLabel(effect, buffer, label, local);
        }
    }
    program->deactivate();
    program->end();
}

// Handles taps itself and passes other events to the base class. A tap searches only the level of
// the current zoom and creates nothing, so before the first label of that zoom is cached it has no
// effect.
void GrafonValueAxisLabelDisplayer::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (!m_stepper || !m_stepper->isSteppingNonatomic())
        return;
    NGLTapEvent* tap = NQueryClass<NGLTapEvent>(event);
    if (!tap) {
        GrafonValueAxisProjectedDisplayer::handleHiLevelEvent(event);
        return;
    }
    NSmartPtr<NMutableDictionary> level = m_textureCache->objectForKey<NMutableDictionary>(zoomKey());
    if (!level)
        return;
    // The quads are measured in pixels of the viewport, the tap in points:
    // the tap goes to pixels as the picking pass reads its pixel.
    const double scale = m_renderManager ? double(m_renderManager->contentScaleNonatomic()) : 1.0;
    NSize viewport = m_renderManager ? m_renderManager->viewRectNonatomic().size : NSize{0, 0};
    viewport = NSize{viewport.width * scale, viewport.height * scale};
    const NPoint at{tap->location().x * scale, tap->location().y * scale};
    NSmartPtr<NArray> labels = level->allValues();
    for (uint64_t i = 0; i < labels->count(); ++i) {
        GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(labels->objectAtIndexNR(i));
        // The level also holds NNull entries, for which label is null here, so wasDrawn has to
        // turn those away before hitTest is reached. The first label that contains the point takes
        // the tap, and the search ends there.
        if (wasDrawn(label) && label->hitTest(at, viewport)) {
            m_labelTapped.perform(label->m_text, label->m_value);
            return;
        }
    }
}
