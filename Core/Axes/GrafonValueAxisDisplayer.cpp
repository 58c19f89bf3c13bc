/*
 * Lays out and draws the marks of a value axis: striped bands, grid lines, ticks and the axis
 * line. One displayer, the stepper, turns the axis cache, the zoom and the viewport into a
 * sub-step, a stride and a first index; grid and tick displayers ask it for positions instead of
 * computing their own. In 2D those positions are normalised coordinates from -1 to 1 based on the
 * placement the stepper drew last; in 3D they are vectors along the axis. The stepper therefore
 * needs its step set and its prepare run before the others draw. The line displayer works without
 * the stepper and draws a model built from a list of points.
 */
#include "GrafonValueAxisDisplayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonValueAxisStuffDisplayer);
N_DEFINE_CLASSNAME(GrafonValueAxisInterlacedDisplayer);
N_DEFINE_CLASSNAME(GrafonValueAxisProjectedDisplayer);
N_DEFINE_CLASSNAME(GrafonValueAxisGridDisplayer);
N_DEFINE_CLASSNAME(GrafonValueAxisTickDisplayer);
N_DEFINE_CLASSNAME(GrafonValueAxisLineDisplayer);

namespace {

constexpr int32_t kStripeEffectKey = 4;
// The line displayer compares its effect key with this one to decide whether to draw a second,
// mirrored ribbon.
constexpr int32_t kGridEffectKey = 7;
// A sub-division finer than this many per axis step is never asked for:
// it would only multiply the counts the stride is chosen from.
constexpr double kMaxSubdivision = 1e6;
// Indices stay well inside what a float position and an int64 hold.
constexpr double kIndexLimit = 1e15;

// Lengths that pass are used as divisors and as loop increments, so NaN, infinite, zero, negative
// and tiny values are all turned down here.
bool drawableLength(double length)
{
    return std::isfinite(length) && length > GrafonValueAxisStuffDisplayer::kSmallestStep;
}

// An index outside 0 to 2 reads w, whereas setComponent ignores such an index and leaves the
// vector as it was.
float component(const NVector& v, int32_t index)
{
    switch (index) {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        return v.w;
    }
}

void setComponent(NVector& v, int32_t index, float value)
{
    if (index == 0)
        v.x = value;
    else if (index == 1)
        v.y = value;
    else if (index == 2)
        v.z = value;
}

int64_t truncatedIndex(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Clamping comes before the cast because converting a double outside the int64 range is
    // undefined. The cast drops the fraction towards zero, so -2.5 becomes -2.
    return int64_t(std::clamp(value, -kIndexLimit, kIndexLimit));
}

// The MVP that puts the model's origin at the normalised position `at`
// along `direction` (0 x, 1 y) and leaves it where `mvp` puts it across.
NTransform movedAlong(const NTransform& mvp, int32_t direction, float at)
{
    NVector origin(0, 0, 0, 1);
    mvp.transform(origin);
    // A zero w would make the division below blow up, so it is replaced by 1.
    float w = origin.w != 0 ? origin.w : 1;
    float shift = at - component(origin, direction) / w;
    // The translation stands to the left of mvp, so it acts after projection and the shift is in
    // normalised units. An origin landing at -0.4 with a wanted position of 0.2 is moved by 0.6.
    return NTransform::makeTranslation(direction == 0 ? shift : 0, direction == 1 ? shift : 0, 0) * mvp;
}

} // namespace

// ------------------------------------------------------------------ stuff

void GrafonValueAxisStuffDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    NGLModelDisplayer::setDefaultsFromRenderManager(renderManager);
    // Set after the base defaults so that this choice replaces theirs.
    setPolygonType(NGLPolygonTypeTriangleStrip);
}

// ---------------------------------------------------------------- stepper

void GrafonValueAxisInterlacedDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonValueAxisStuffDisplayer::setDefaultsFromRenderManager(renderManager);
    setEffectKey(kStripeEffectKey);
}

const GrafonValueAxisAtomicCache* GrafonValueAxisInterlacedDisplayer::cache() const
{
    return m_axis ? m_axis->atomicCache() : nullptr;
}

// The axis runs along the first component of the step that is greater than zero. With none the
// index stays 4, and with only w positive it becomes 3; either way there is no usable direction
// and the displayer is hidden.
void GrafonValueAxisInterlacedDisplayer::setStepNonatomic(const NVector& step)
{
    m_step = step;
    m_directionIndex = 4;
    for (int32_t i = 0; i < 4; ++i) {
        if (component(step, i) > 0) {
            m_directionIndex = i;
            break;
        }
    }
    setVisibleInternalNonatomic(m_directionIndex < 3);
}

// Picks a rounder step for a zoomed-in axis. Without zoom, or with a range that is not finite, the
// given step comes back unchanged, which updateSubdivision reads as no refinement.
double GrafonValueAxisInterlacedDisplayer::goodLookingStepForRange(double step, double zoom, double range,
                                                                   bool logarithmic)
{
    if (!(zoom > 1) || !std::isfinite(range))
        return step;
    if (logarithmic) {
        if (range < 10)
            return 1.0;
        // The range is split into equal parts, as many as possible up to 10 that divide the whole
        // decades evenly. A range of 24.6 has 24 decades: 10 and 9 fail, 8 fits, each part is 3
        // decades, and the result is 24.6 / 8 = 3.075.
        int64_t decades = int64_t(std::min(range, kIndexLimit));
        int64_t divisor = 10;
        while (divisor > 1 && decades % divisor != 0)
            --divisor;
        double per = double(decades / divisor);
        return range / std::floor(range / per);
    }
    if (!(range > 0))
        return step;
    // Aims at about five steps over the range, choosing among 0.2, 0.5, 1 and 2 times its power of
    // ten. For a range of 30 the target is 6 and the candidates are 2, 5, 10 and 20, so 5 wins. On
    // a tie the smaller candidate stays, because only a strictly shorter distance replaces it.
    double e = std::pow(10.0, std::floor(std::log10(range)));
    double best = 1000000;
    double result = step;
    for (double candidate : {0.2 * e, 0.5 * e, e, 2 * e}) {
        double distance = std::fabs(candidate - range / 5);
        if (distance < best) {
            best = distance;
            result = candidate;
        }
    }
    return result;
}

double GrafonValueAxisInterlacedDisplayer::goodLookingStep(double step, double zoom) const
{
    const GrafonValueAxisAtomicCache* c = cache();
    if (!c)
        return goodLookingStepForRange(step, zoom, 0, false);
    // The visible values: the whole (cell-widened) range, of which a 2D
    // zoom shows the zoom-th part; a 3D zoom narrows the range itself.
    double halfCell = c->hasTicks ? 0 : c->offset;
    double range = c->max - c->min + 2 * halfCell;
    if (!m_is3D && zoom > 0)
        range /= zoom;
    return goodLookingStepForRange(step, zoom, range, c->isLogarithmic);
}

// Finds the smallest stride that leaves at most limit marks out of count, optionally an odd one. A
// limit or count of zero or less gives -1, which isSteppingNonatomic and stripes take as nothing
// to draw.
int64_t GrafonValueAxisInterlacedDisplayer::strideForCount(int64_t limit, int64_t count, bool odd)
{
    if (limit <= 0 || count <= 0)
        return -1;
    // round(count / s) <= limit holds exactly when s > count / (limit + 0.5):
    // start just below that bound and walk the last few strides.
    int64_t stride = std::max<int64_t>(1, int64_t(double(count) / (double(limit) + 0.5)) - 1);
    // With limit 5 and count 20 the walk starts at 2. Strides 2 and 3 leave 10 and 7 marks, 4
    // leaves 5 and is accepted; if an odd stride is asked for, the walk goes on to 5.
    while (std::llround(double(count) / double(stride)) > limit || (odd && stride % 2 == 0))
        ++stride;
    return stride;
}

// Returns how many steps two labels must be apart for their footprints not to overlap. A footprint
// without extent, or a step that does not move within the labels' plane, gives 1 and so adds no
// constraint.
int64_t GrafonValueAxisInterlacedDisplayer::strideClearOfLabels(const NVector& step, const NVector& width,
                                                                const NVector& height)
{
    // The step as a·width + b·height (least squares within the labels'
    // plane): two footprints a step apart overlap while |a| < 1 and |b| < 1.
    const double ww = width.dot(width), hh = height.dot(height), wh = width.dot(height);
    const double sw = step.dot(width), sh = step.dot(height);
    double reach = 0;
    const double det = ww * hh - wh * wh;
    // The determinant is compared with the product of the squared edge lengths, so the test for
    // nearly parallel edges does not depend on the labels' size. Since labels are clear as soon as
    // one coefficient reaches 1, the larger of the two counts.
    if (ww > 0 && hh > 0 && det > 1e-12 * ww * hh) {
        reach = std::max(std::fabs((hh * sw - wh * sh) / det), std::fabs((ww * sh - wh * sw) / det));
    } else if (ww > 0 || hh > 0) {
        // Edges along one line: only that line's length counts.
        reach = ww >= hh ? std::fabs(sw / ww) : std::fabs(sh / hh);
    } else {
        return 1;
    }
    if (!(reach > 0) || !std::isfinite(reach))
        return 1;
    // A reach of 0.3 per step needs 4 steps, as 3 only cover 0.9. The small subtraction keeps a
    // quotient that rounding has pushed just above a whole number from being raised to the next
    // one.
    return std::max<int64_t>(1, truncatedIndex(std::ceil(1 / reach - 1e-9)));
}

// Sets the three values all position code relies on: the sub-step as a fraction of the axis step,
// the number of sub-steps per step, and the stride between drawn marks. It reads
// m_axisPixelLength, so prepare has to fill that first.
void GrafonValueAxisInterlacedDisplayer::updateSubdivision(double zoom)
{
    m_stepFraction = 1;
    m_subdivision = 1;
    const GrafonValueAxisAtomicCache* c = cache();
    if (m_refinesStep) {
        double step = c ? c->step : 0;
        double good = goodLookingStep(step, zoom);
        if (good < step && good > 0) {
            // An axis step of 10 with a good step of 2 gives a fraction of 0.2 and a subdivision
            // of 5. The subdivision is cut to a whole number and is used only for counting marks,
            // while the fraction keeps the exact ratio that positions are built from.
            double parts = step / good;
            if (parts >= 1) {
                m_stepFraction = float(good / step);
                m_subdivision = int64_t(std::min(parts, kMaxSubdivision));
            }
        }
    }
    // A minimum spacing below one pixel switches thinning off, so each sub-step gets its mark. It
    // also keeps the division below away from zero.
    if (int64_t(m_minSpacing) < 1) {
        m_stride = 1;
        return;
    }
    // With 500 pixels and a spacing of 80 the limit is 6. Six ticks of 5 sub-steps each make a
    // count of 30, and strideForCount then settles on 5. When the step is not refined the stride
    // has to be odd.
    double limit = double(m_axisPixelLength) / double(m_minSpacing);
    double count = double(m_subdivision) * double(m_tickCount);
    m_stride = strideForCount(truncatedIndex(limit), truncatedIndex(count), !m_refinesStep);
    // In 3D the viewport's side says little of how long the axis shows:
    // neighbouring labels are kept apart by their own footprints. (Zoomed
    // in, the sub-steps are laid out by the zoom alone.)
    if (m_is3D && m_stride >= 1 && !(zoom > 1)) {
        const NVector step = m_step * float(double(m_stepFraction) * (zoom > 0 ? zoom : 1));
        int64_t clear = strideClearOfLabels(step, m_labelWidth3D, m_labelHeight3D);
        if (clear > m_stride) {
            // On an axis in cells a drawn index stands half a stride in:
            // an odd stride keeps it on a cell's centre, beside its tick.
            if ((!m_refinesStep || (hasOffsetNonatomic() && !isLogarithmicNonatomic())) && clear % 2 == 0)
                ++clear;
            m_stride = clear;
        }
    }
}

// Recomputes the stepping for the frame. The order matters: the pixel length is stored first, then
// updateSubdivision uses it together with the zoom.
NTransform GrafonValueAxisInterlacedDisplayer::prepare(NGLPrepareInfo* info)
{
    NTransform result = GrafonValueAxisStuffDisplayer::prepare(info);
    // A picking pass returns before any stepping state changes, so it works with the stride and
    // sub-step of the last drawing pass.
    if (info->picking)
        return result;
    // Frames collected for the previous drawing pass are dropped here, before marks are laid out
    // anew.
    if (m_axis)
        m_axis->m_markFrames.clear();
    const GrafonValueAxisAtomicCache* c = cache();
    double zoom = 1;
    if (m_is3D) {
        NSize viewport = info->viewport.size;
        m_axisPixelLength = float(std::min(viewport.width, viewport.height));
        zoom = c ? c->zoomScale : 1;
    } else {
        GrafonZoomInfo* zoomInfo = NQueryClass<GrafonZoomInfo>(info->userInfo.get());
        if (zoomInfo)
            zoom = m_directionIndex == 0 ? zoomInfo->zoom.x : zoomInfo->zoom.y;
        double side = m_directionIndex == 0 ? info->bounds.size.width : info->bounds.size.height;
        m_axisPixelLength = float(side * zoom);
    }
    updateSubdivision(zoom);
    m_visibleRect = info->bounds;
    m_viewportSize = info->viewport.size;
    return result;
}

// Until the first non-picking 2D render has stored a placement, the displayer's own transform
// stands in for it.
const NTransform& GrafonValueAxisInterlacedDisplayer::placement2D() const
{
    return m_hasDrawnPlacement ? m_drawnPlacement : transformNonatomic();
}

// Elements 0, 5 and 10 are the diagonal of the 4x4 matrix, the scale along x, y and z. Element 12
// plus the direction, read in calcStartPos2D, is the matching translation.
float GrafonValueAxisInterlacedDisplayer::directionalScale() const
{
    const NTransform& t = placement2D();
    switch (m_directionIndex) {
    case 0:
        return t.m[0];
    case 1:
        return t.m[5];
    case 2:
        return t.m[10];
    default:
        return 0;
    }
}

// Works out the normalised position of index 0, the length of one sub-step and the index to begin
// at. It returns false if the axis has no direction or the marks would not advance.
bool GrafonValueAxisInterlacedDisplayer::calcStartPos2D(float& start, float& length, int64_t& index,
                                                        int64_t divisor) const
{
    index = 0;
    start = 0;
    length = 0;
    if (m_directionIndex < 0 || m_directionIndex > 2)
        return false;
    start = placement2D().m[12 + m_directionIndex];
    length = component(m_step, m_directionIndex) * directionalScale() * m_stepFraction;
    // Marks that stand in cells are moved to the middle of the stretch they cover: half a stride
    // on a linear axis, half a single step on a logarithmic one. This comes before the division by
    // divisor, so the finer lines start from the same point as the main ones.
    if (hasOffsetNonatomic())
        start += isLogarithmicNonatomic() ? length / 2 : length * float(m_stride) / 2;
    if (divisor >= 2)
        length /= float(divisor);
    double span = double(length) * double(m_stride);
    if (!drawableLength(span) || !std::isfinite(start))
        return false;
    // Finds the index near the left or lower edge at -1. With a span of 0.2, a start of -1.5 gives
    // 2.5, cut to 2 and position -1.1, just outside; a start of -0.5 gives -2 and position -0.9,
    // the first one inside.
    index = truncatedIndex((-1.0 - start) / span);
    return true;
}

float GrafonValueAxisInterlacedDisplayer::calcPos2D(float start, float length, int64_t index, int64_t divisor) const
{
    if (isLogarithmicNonatomic() && divisor > 1)
        return calcPosLogarithmic(start, length, index, divisor);
    return start + length * float(index) * float(m_stride);
}

// Places sub-lines evenly in value, hence unevenly along the axis. For base 10, minimum 0,
// sub-step 1, divisor 10 and stride 1, index 5 lies halfway between 1 and 10, at 5.5, whose
// logarithm is 0.74, so it lands 0.74 of a step in. Index 15 lies at 55 and lands at 1.74 steps.
float GrafonValueAxisInterlacedDisplayer::calcPosLogarithmic(float start, float stepLength, int64_t index,
                                                             int64_t divisor) const
{
    const GrafonValueAxisAtomicCache* c = cache();
    if (!c || divisor < 1)
        return start;
    double base = c->logarithmBase;
    double e = double(m_stepFraction) * c->step;
    // Negative indices collapse onto 0, because the remainder and quotient below are meant for
    // counts from the start. The grid's shouldDraw leaves them out on logarithmic axes, so they do
    // not pile up there.
    int64_t k = std::max<int64_t>(index, 0);
    int64_t j = k % divisor;
    int64_t k0 = (k / divisor) * m_stride;
    double p = e * double(k0) + c->min;
    double q = e * double(k0 + m_stride) + c->min;
    if (c->offset != 0) {
        p -= (c->step - e) / 2;
        q -= (c->step - e) / 2;
    }
    double bp = std::pow(base, p);
    double value = bp + (std::pow(base, q) - bp) * double(j) / double(divisor);
    double fraction = q != p ? (std::log(value) / std::log(base) - p) / (q - p) : 0;
    // The step length passed in is already divided by divisor; multiplying by it restores the full
    // step that the fraction and k0 are measured in.
    return start + stepLength * float(divisor) * float(fraction + double(k0));
}

NVector GrafonValueAxisInterlacedDisplayer::calcPosLogarithmic(const NVector& start, const NVector& stepVector,
                                                               int64_t index, int64_t divisor) const
{
    // Called with start 0 and length 1, the scalar version returns a plain number of sub-steps,
    // which then scales the vector.
    return start + stepVector * calcPosLogarithmic(0, 1, index, divisor);
}

// The 3D counterpart of calcStartPos2D. With fromOrigin the position begins at m_origin; otherwise
// the caller's position is kept and shifted, so it must be initialised beforehand.
bool GrafonValueAxisInterlacedDisplayer::calcStartPos3D(NVector& position, NVector& stepVector, int64_t& index,
                                                        int64_t divisor, bool fromOrigin) const
{
    index = 0;
    if (fromOrigin)
        position = m_origin;
    const GrafonValueAxisAtomicCache* c = cache();
    double zoomScale = c ? c->zoomScale : 1;
    double zoomShift = c ? c->zoomShift : 0;
    NVector direction = axisDirectionNonatomic();
    position = position + direction * float(zoomShift);
    stepVector = m_step * float(double(m_stepFraction) * zoomScale);
    // calcPos3D multiplies the index by the stride again. Dividing here cancels that, so when
    // zoomed in, neighbouring indices are exactly one zoomed sub-step apart.
    if (zoomScale > 1 && m_stride > 0)
        stepVector = stepVector * (1.0f / float(m_stride));
    if (hasOffsetNonatomic())
        position = position + stepVector * (isLogarithmicNonatomic() ? 0.5f : 0.5f * float(m_stride));
    if (divisor >= 2)
        stepVector = stepVector * (1.0f / float(divisor));
    double along = stepVector.dot(direction);
    if (!drawableLength(along * double(m_stride)))
        return false;
    // The zoom shift, counted in steps, tells how far the first mark has moved. No shift starts at
    // -1. With stride 1, a shift of 2.3 steps starts at -4, and one of -2.3 starts at 2, which
    // still lies 0.3 before the axis; positions3D skips what falls before 0.
    double m = zoomShift / along;
    double sign = std::fabs(m) <= 0.00001 ? 0 : (m > 0 ? 1 : -1);
    index = truncatedIndex(-1 - sign * std::ceil(std::fabs(m)));
    return true;
}

NVector GrafonValueAxisInterlacedDisplayer::calcPos3D(const NVector& position, const NVector& stepVector, int64_t index,
                                                      int64_t divisor) const
{
    if (isLogarithmicNonatomic() && divisor > 1)
        return calcPosLogarithmic(position, stepVector, index, divisor);
    return position + stepVector * float(index * m_stride);
}

std::vector<GrafonValueAxisInterlacedDisplayer::Position>
GrafonValueAxisInterlacedDisplayer::positions2D(int64_t divisor) const
{
    std::vector<Position> positions;
    float start = 0, length = 0;
    int64_t index = 0;
    if (!calcStartPos2D(start, length, index, divisor))
        return positions;
    for (int64_t n = 0; n < kMaxDrawsPerFrame; ++n, ++index) {
        float at = calcPos2D(start, length, index, divisor);
        // Written as a negated comparison so that a NaN position ends the loop as well. The draw
        // cap bounds the work when marks are extremely dense.
        if (!(at <= 1))
            break;
        NVector position(0, 0, 0, 1);
        setComponent(position, m_directionIndex, at);
        positions.push_back(Position{index, position});
    }
    return positions;
}

std::vector<GrafonValueAxisInterlacedDisplayer::Position>
GrafonValueAxisInterlacedDisplayer::positions3D(int64_t divisor, bool fromOrigin) const
{
    std::vector<Position> positions;
    NVector start(0, 0, 0, 1), stepVector(0, 0, 0, 1);
    int64_t index = 0;
    if (!calcStartPos3D(start, stepVector, index, divisor, fromOrigin))
        return positions;
    NVector direction = axisDirectionNonatomic();
    float length = axisLengthNonatomic();
    for (int64_t n = 0; n < kMaxDrawsPerFrame; ++n, ++index) {
        NVector position = calcPos3D(start, stepVector, index, divisor);
        float along = position.dot(direction);
        if (!(along <= length))
            break;
        // Positions before the start of the axis are skipped rather than ending the loop, since
        // later ones move into range. They still count towards the draw cap.
        if (along < 0)
            continue;
        positions.push_back(Position{index, position});
    }
    return positions;
}

double GrafonValueAxisInterlacedDisplayer::getChartStep() const
{
    const GrafonValueAxisAtomicCache* c = cache();
    return c ? double(m_stepFraction) * c->step : 0;
}

// Turns a count of sub-steps into a chart value. The stride is not applied here, although
// positions2D and positions3D multiply their indices by it.
double GrafonValueAxisInterlacedDisplayer::getChartValue(int64_t index) const
{
    const GrafonValueAxisAtomicCache* c = cache();
    if (!c)
        return 0;
    double sub = double(m_stepFraction) * c->step;
    double value = double(index) * sub + c->min;
    // On an axis in cells the minimum is the centre of the first whole cell, so the value moves
    // back to the centre of its first sub-cell. With minimum 5, step 10 and sub-step 2, index 0
    // gives 5 - 4 = 1.
    if (c->offset != 0)
        value -= (c->step - sub) / 2;
    // On a logarithmic axis the value so far is an exponent.
    return c->isLogarithmic ? std::pow(c->logarithmBase, value) : value;
}

float GrafonValueAxisInterlacedDisplayer::axisLengthNonatomic() const
{
    const GrafonValueAxisAtomicCache* c = cache();
    return c ? float(c->length) : 0;
}

NVector GrafonValueAxisInterlacedDisplayer::axisDirectionNonatomic() const
{
    return m_axis ? m_axis->m_direction : NVector(0, 0, 0, 1);
}

bool GrafonValueAxisInterlacedDisplayer::hasOffsetNonatomic() const
{
    const GrafonValueAxisAtomicCache* c = cache();
    return c && c->offset != 0;
}

bool GrafonValueAxisInterlacedDisplayer::isLogarithmicNonatomic() const
{
    const GrafonValueAxisAtomicCache* c = cache();
    return c && c->isLogarithmic;
}

bool GrafonValueAxisInterlacedDisplayer::isSteppingNonatomic() const
{
    return shouldBeDisplayedNonatomic() && m_stride >= 1;
}

// Builds the bands with their colours. The list is empty without colours, without a valid stride
// or while the displayer is hidden, and render then draws nothing.
std::vector<GrafonValueAxisInterlacedDisplayer::Stripe> GrafonValueAxisInterlacedDisplayer::stripes() const
{
    std::vector<Stripe> stripes;
    uint64_t colors = m_colors ? m_colors->count() : 0;
    if (colors == 0 || m_stride < 1 || !shouldBeDisplayedNonatomic())
        return stripes;
    if (m_is3D) {
        // With an offset only bands that fit completely are kept. For 7 ticks and stride 3 the
        // limit is 5, so bands start at 0 and 3; without an offset the limit is 7 and a third one
        // starts at 6.
        int64_t steps = m_tickCount + (hasOffsetNonatomic() ? 1 - m_stride : 0);
        NVector along = m_step * float(m_stride);
        if (!drawableLength(std::sqrt(along.dot(along))))
            return stripes;
        int64_t k = 0;
        for (int64_t covered = 0; covered < steps && k < kMaxDrawsPerFrame; covered += m_stride, ++k)
            stripes.push_back(Stripe{along * float(k), uint64_t(k) % colors, float(m_stride)});
        return stripes;
    }
    float start = 0, length = 0;
    int64_t index = 0;
    if (!calcStartPos2D(start, length, index, 0))
        return stripes;
    // Starts one index early so that a band reaching in from before the edge is drawn too. With
    // two colours the colour follows the parity of the index, so a band keeps its colour when the
    // first visible index changes.
    uint64_t color = uint64_t(std::llabs(index - 1)) % colors;
    for (int64_t i = index - 1, n = 0; n < kMaxDrawsPerFrame; ++i, ++n) {
        float at = start + length * float(i) * float(m_stride);
        if (!(at <= 1))
            break;
        NVector position(0, 0, 0, 1);
        setComponent(position, m_directionIndex, at);
        stripes.push_back(Stripe{position, color, length * float(m_stride)});
        color = (color + 1) % colors;
    }
    return stripes;
}

void GrafonValueAxisInterlacedDisplayer::render(NGLRenderInfo* info)
{
    // The grid, tick and label displayers of this row step by what it
    // drew last, wherever they hang themselves.
    if (!m_is3D && !info->picking) {
        // Stored before the early returns below, so the other displayers get a current placement
        // even if no band is drawn.
        m_drawnPlacement = info->viewTransform * m_projection * m_worldTransform;
        m_hasDrawnPlacement = true;
    }
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!model || !effect || !stateManager || !effect->link(stateManager) || !model->link(stateManager))
        return;
    // The list is built before the program is activated, so returning on an empty one leaves no
    // program or buffer to release.
    std::vector<Stripe> list = stripes();
    if (list.empty())
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    if (m_is3D) {
        // Bands in 3D are drawn from both sides and without being tested against depth. Both
        // states are switched back on after the loop.
        stateManager->setCullFace(false);
        stateManager->setDepthTest(false);
    }
    for (const Stripe& stripe : list) {
        float rgba[4];
        NQueryClass<NColor>(m_colors->objectAtIndexNR(stripe.color))->floatComponentsRGBAPremul(rgba);
        effect->setColor(rgba);
        NTransform placed;
        if (m_is3D) {
            NTransform local = NTransform::makeTranslation(stripe.position.x, stripe.position.y, stripe.position.z);
            NVector along = m_step * stripe.extent;
            // The 3D model is scaled by the band's size along each axis the step runs on; axes
            // with a zero or negative component keep a scale of 1 so the band does not collapse.
            local.scale(along.x > 0 ? along.x : 1, along.y > 0 ? along.y : 1, along.z > 0 ? along.z : 1);
            placed = mvp * local;
        } else {
            placed = movedAlong(mvp, m_directionIndex, component(stripe.position, m_directionIndex));
            // The unit stripe stretched to the stripe's extent in normalised units.
            float unit = component(m_step, m_directionIndex) * directionalScale();
            // The 2D model already spans one axis step, so only the ratio is applied: a sub-step
            // fraction of 0.2 with stride 5 gives a factor of 1.
            float factor = unit != 0 ? stripe.extent / unit : 1;
            placed = placed
                * NTransform::makeScale(m_directionIndex == 0 ? factor : 1, m_directionIndex == 1 ? factor : 1, 1);
        }
        effect->setMVP(placed.m);
        buffer->draw(polygonTypeNonatomic());
    }
    if (m_is3D) {
        stateManager->setCullFace(true);
        stateManager->setDepthTest(true);
    }
    program->deactivate();
    program->end();
}

// ------------------------------------------------------------------- grid

bool GrafonValueAxisGridDisplayer::shouldDraw(int64_t index) const
{
    // On a logarithmic axis, positions before the first index are clamped to it when subdivided,
    // so drawing them would repeat the first line.
    if (index < 0 && m_stepper && m_stepper->isLogarithmicNonatomic())
        return false;
    int64_t n = m_divisor;
    // Filter 1 drops the lines that fall on a main step, filter 2 also those halfway between. With
    // divisor 10, index 10 is dropped by both and 5 by filter 2 only. An odd divisor has no
    // halfway line. Other filter values keep everything.
    switch (m_filter) {
    case 1:
        return n <= 0 || index % n != 0;
    case 2:
        if (n <= 0)
            return true;
        if (index % n == 0)
            return false;
        if (n % 2 != 0)
            return true;
        return index % (n / 2) != 0;
    default:
        return true;
    }
}

std::vector<GrafonValueAxisInterlacedDisplayer::Position> GrafonValueAxisGridDisplayer::drawnPositions() const
{
    std::vector<GrafonValueAxisInterlacedDisplayer::Position> drawn;
    if (!m_stepper || !m_stepper->isSteppingNonatomic())
        return drawn;
    // Passing false keeps 3D positions relative to this displayer's own origin, since its
    // transform puts them in place when drawing.
    auto all = m_stepper->m_is3D ? m_stepper->positions3D(m_divisor, false) : m_stepper->positions2D(m_divisor);
    for (const auto& position : all)
        if (shouldDraw(position.index))
            drawn.push_back(position);
    return drawn;
}

void GrafonValueAxisGridDisplayer::setLineUniforms(NGLEffect* effect, NGLRenderInfo* info, bool horizontal) const
{
    float contentScale = contentScaleNonatomic();
    float t = lineWidthNonatomic() * contentScale;
    bool is3D = m_stepper && m_stepper->m_is3D;
    // The line width goes into the first and third entries: split in half between them in 3D, and
    // in one of the two for a horizontal or vertical axis in 2D.
    float width3D[4] = {t / 2, 1, t / 2, 1};
    float widthH[4] = {0, 1, t, 1};
    float widthV[4] = {t, 1, 0, 1};
    effect->setWidth(is3D ? width3D : (horizontal ? widthH : widthV));
    float pixel[2] = {std::floor(contentScale * float(info->viewport.size.width)),
                      std::floor(contentScale * float(info->viewport.size.height))};
    effect->setPixelSize(pixel);
    float offset[4] = {0, 0, 0, 0};
    effect->setPolygonOffset(offset);
    if (m_dashLength > 0) {
        float side = float(std::min(info->viewport.size.width, info->viewport.size.height));
        float shift[4] = {m_dashScale, m_dashLength, 0, 0};
        // In 3D dash lengths become normalised units of the shorter viewport side: 4 on a side of
        // 800 gives 4 * 2 / 800 = 0.01. In 2D they become pixels through the content scale.
        float factor = is3D ? (side > 0 ? 2 / side : 0) : contentScale;
        shift[0] *= factor;
        shift[1] *= factor;
        effect->setShift(shift);
        NGLTexture* texture = textureNonatomic();
        if (texture && texture->isFilled())
            effect->setTexture(texture, 0);
    }
}

// Shared start of the grid and tick render methods. On false nothing has been activated and the
// caller just returns; on true the caller has to deactivate and end the program itself.
bool GrafonValueAxisGridDisplayer::beginLinePass(NGLRenderInfo* info, LinePass& pass)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!model || !effect || !stateManager || !effect->link(stateManager) || !model->link(stateManager))
        return false;
    pass.drawn = drawnPositions();
    if (pass.drawn.empty())
        return false;
    pass.effect = effect;
    pass.program = effect->program();
    pass.buffer = model->vertexBuffer();
    pass.program->activate();
    pass.program->begin();
    // A non-empty list of positions implies a stepper, so it is used without a null check from
    // here on and in the callers.
    setLineUniforms(effect, info, m_stepper->m_isHorizontal);
    pass.buffer->bind();
    pass.buffer->connectToEffect(effect, 0);
    pass.mvp = info->viewTransform * m_projection * m_worldTransform;
    return true;
}

void GrafonValueAxisGridDisplayer::render(NGLRenderInfo* info)
{
    LinePass pass;
    if (!beginLinePass(info, pass))
        return;
    NGLEffect* effect = pass.effect;
    NGLVertexBuffer* buffer = pass.buffer;
    const NTransform& mvp = pass.mvp;
    bool is3D = m_stepper->m_is3D;
    int32_t direction = m_stepper->m_directionIndex;
    float contentScale = contentScaleNonatomic();
    float t = lineWidthNonatomic() * contentScale;
    for (const auto& position : pass.drawn) {
        if (is3D) {
            NTransform placed =
                mvp * NTransform::makeTranslation(position.position.x, position.position.y, position.position.z);
            effect->setMVP(placed.m);
            // The width is set again for each line because the second draw leaves the negated one
            // behind. The two draws with opposite signs give each 3D line two mirrored ribbons.
            float width[4] = {t / 2, 1, t / 2, 1};
            effect->setWidth(width);
            buffer->draw(polygonTypeNonatomic());
            float other[4] = {-t / 2, 1, -t / 2, 1};
            effect->setWidth(other);
            buffer->draw(polygonTypeNonatomic());
        } else {
            NTransform placed = movedAlong(mvp, direction, component(position.position, direction));
            effect->setMVP(placed.m);
            buffer->draw(polygonTypeNonatomic());
        }
    }
    pass.program->deactivate();
    pass.program->end();
}

// ------------------------------------------------------------------- ticks

void GrafonValueAxisTickDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonValueAxisGridDisplayer::setDefaultsFromRenderManager(renderManager);
    // Ticks are drawn as separate triangles; the call comes last so that it replaces the polygon
    // type chosen by the base defaults.
    setPolygonType(NGLPolygonTypeTriangles);
}

void GrafonValueAxisTickDisplayer::render(NGLRenderInfo* info)
{
    LinePass pass;
    if (!beginLinePass(info, pass))
        return;
    NGLEffect* effect = pass.effect;
    NGLVertexBuffer* buffer = pass.buffer;
    const NTransform& mvp = pass.mvp;
    if (m_stepper->m_is3D) {
        for (const auto& position : pass.drawn) {
            NTransform placed =
                mvp * NTransform::makeTranslation(position.position.x, position.position.y, position.position.z);
            placed.scale(m_tickScale, m_tickScale, m_tickScale);
            effect->setMVP(placed.m);
            buffer->draw(polygonTypeNonatomic());
        }
    } else {
        for (const NTransform& placed : placements2D(mvp, info->viewTransform, info->viewport.size)) {
            effect->setMVP(placed.m);
            buffer->draw(polygonTypeNonatomic());
        }
    }
    pass.program->deactivate();
    pass.program->end();
}

// Returns one clip-space transform per visible tick, built in pixels so that ticks keep their size
// whatever the chart's scale. It relies on m_visibleRect from the stepper's prepare and returns
// nothing for an axis that runs along neither x nor y.
std::vector<NTransform> GrafonValueAxisTickDisplayer::placements2D(const NTransform& mvp, const NTransform& view,
                                                                   const NSize& viewport) const
{
    std::vector<NTransform> placements;
    if (!m_stepper || !(viewport.width > 0) || !(viewport.height > 0))
        return placements;
    const int32_t direction = m_stepper->m_directionIndex;
    if (direction != 0 && direction != 1)
        return placements;
    // Across the axis the ticks stand at the anchor (the plot edge the
    // displayer hangs at); along it at the stepper's positions. The model
    // is in points, the border shift too.
    NVector anchor(0, 0, 0, 1);
    mvp.transform(anchor);
    const float w = anchor.w != 0 ? anchor.w : 1;
    const float contentScale = contentScaleNonatomic() > 0 ? contentScaleNonatomic() : 1;
    const NTransform pixelsToClip =
        view * NTransform::makeOrtho(0, float(viewport.width), 0, float(viewport.height), -1, 1);
    const NRect& visible = m_stepper->m_visibleRect;
    const double nearEdge = direction == 0 ? visible.origin.x : visible.origin.y;
    const double farEdge = nearEdge + (direction == 0 ? visible.size.width : visible.size.height);
    // The border shift is in points like the model, so it is scaled to pixels; below it is applied
    // only across the axis.
    const float shift = m_pixelOffset * contentScale;
    for (const auto& position : drawnPositions()) {
        const double ndcX = direction == 0 ? position.position.x : anchor.x / w;
        const double ndcY = direction == 1 ? position.position.y : anchor.y / w;
        // Maps the range from -1 to 1 onto the viewport: 0.5 on a width of 800 becomes 600.
        const double px = (ndcX + 1) / 2 * viewport.width;
        const double py = (ndcY + 1) / 2 * viewport.height;
        // Whole pixels along the axis decide whether the tick lies on
        // the plot's stretch of the axis, so that the ticks at its ends
        // stay.
        const double along = std::floor((direction == 0 ? px : py) + 0.5);
        // Positions arrive in ascending order, so the first tick past the far edge ends the loop,
        // while those before the near edge are only skipped.
        if (along > farEdge)
            break;
        if (along < nearEdge)
            continue;
        placements.push_back(pixelsToClip
                             * NTransform::makeTranslation(float(px) + (direction == 0 ? 0 : shift),
                                                           float(py) + (direction == 0 ? shift : 0), 0)
                             * NTransform::makeScale(contentScale, contentScale, 1));
    }
    return placements;
}

// -------------------------------------------------------------------- line

NSmartPtr<NGLModel> GrafonValueAxisLineDisplayer::lineModel(const std::vector<NVector>& points, NColor* color,
                                                            bool withDistance, Shape shape)
{
    NGLModelSettings settings;
    settings.vertexSize = 4;
    settings.texCoordSize = withDistance ? 1 : 0;
    settings.diffuseSize = 4;
    settings.vertexComponents = settings.vertexSize + settings.texCoordSize + settings.diffuseSize;
    float rgba[4] = {0, 0, 0, 0};
    if (color)
        color->floatComponentsRGBAPremul(rgba);
    std::vector<float> vertices;
    vertices.reserve(points.size() * settings.vertexComponents);
    float distance = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // The distance adds up from the first point, giving 0, 3 and 7 for points at 0, 3 and 7 on
        // a line. With Segments the gap between one segment and the next counts too.
        if (i > 0)
            distance += (points[i] - points[i - 1]).length();
        vertices.insert(vertices.end(), {points[i].x, points[i].y, points[i].z, 0});
        if (withDistance)
            vertices.push_back(distance);
        vertices.insert(vertices.end(), rgba, rgba + 4);
    }
    // The size passed on is the number of floats, not of vertices.
    if (shape == Shape::Segments)
        return NGLModel::linesModel(settings, vertices.data(), uint32_t(vertices.size()), nullptr, 0);
    return NGLModel::lineStripModel(settings, vertices.data(), uint32_t(vertices.size()), nullptr, 0,
                                    shape == Shape::ClosedStrip);
}

// Handles the keys that setMode and setHasOffset post to a transaction. A null value or one that
// is not a number resets the property to false or 0; other keys go to the base class.
bool GrafonValueAxisLineDisplayer::setValueForProp(NObject* value, int key)
{
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case HasOffsetPropKey:
        m_hasOffset = number ? number->boolValue() : false;
        return true;
    case ModePropKey:
        m_mode = number ? number->intValue() : 0;
        return true;
    default:
        return NGLModelDisplayer::setValueForProp(value, key);
    }
}

// With a render manager the change is only queued and m_mode is left as it is here, so reading it
// right afterwards may still give the old mode. Without one it takes effect at once. setHasOffset
// works the same way.
void GrafonValueAxisLineDisplayer::setMode(GrafonValueAxisLineMode mode)
{
    if (m_renderManager)
        m_renderManager->addToTransaction(this, NNumber::numberWithInt(mode), ModePropKey);
    else
        m_mode = mode;
}

void GrafonValueAxisLineDisplayer::setHasOffset(bool hasOffset)
{
    if (m_renderManager)
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(hasOffset), HasOffsetPropKey);
    else
        m_hasOffset = hasOffset;
}

void GrafonValueAxisLineDisplayer::render(NGLRenderInfo* info)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!model || !effect || !stateManager || !effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform;
    effect->setMVP(mvp.m);
    float offset[4] = {0, 0, 0, m_hasOffset ? 0.0005f : 0};
    effect->setPolygonOffset(offset);
    float contentScale = contentScaleNonatomic();
    float t = lineWidthNonatomic() * contentScale;
    // The mode decides where the width goes. With t = 6, mode 0 puts 3 in the first and third
    // entries, mode 2 puts 6 in the third, and other modes put 6 in the first.
    float width[4] = {t, 1, 0, 1};
    if (m_mode == 0) {
        width[0] = t / 2;
        width[2] = t / 2;
    } else if (m_mode == 2) {
        width[0] = 0;
        width[2] = t;
    }
    effect->setWidth(width);
    float pixel[2] = {std::floor(contentScale * float(info->viewport.size.width)),
                      std::floor(contentScale * float(info->viewport.size.height))};
    effect->setPixelSize(pixel);
    if (m_dashLength > 0) {
        float side = float(std::min(info->viewport.size.width, info->viewport.size.height));
        // Same dash conversion as for grid lines, but this displayer uses its own 3D flag because
        // it has no stepper to ask.
        float factor = m_is3D ? (side > 0 ? 2 / side : 0) : contentScale;
        float shift[4] = {m_dashScale * factor, m_dashLength * factor, 0, 0};
        effect->setShift(shift);
        NGLTexture* texture = textureNonatomic();
        if (texture && texture->isFilled())
            effect->setTexture(texture, 0);
    }
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(polygonTypeNonatomic());
    // For the grid effect the model is drawn once more with negated widths, which adds the
    // mirrored ribbon that the grid displayer also draws for its 3D lines.
    if (effectKey() == kGridEffectKey) {
        float other[4] = {-width[0], width[1], -width[2], width[3]};
        effect->setWidth(other);
        buffer->draw(polygonTypeNonatomic());
    }
    program->deactivate();
    program->end();
}
