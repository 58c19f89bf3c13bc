// The value axis' look and what its decorations measure: the label and
// caption settings, the room labels, ticks and caption take beside the
// axis (marginForSubscriptions) and where the caption goes in it.
//
// Label step: with a minimal tick spacing of at least 1 point, the labels
// are thinned by NWHelper::clampTickCount to as many as fit the axis at
// that spacing (odd steps on category axes, so that the middle one stays);
// label i is tick i × step + step / 2. On axes whose labels stack along
// them (Y, Z) the spacing is at least one line of the label font: each
// label's box along the axis is its share of the axis, and a line that
// does not fit that box measures (and draws) nothing, so crowded labels
// are thinned rather than all lost. The dates of an X axis lie side by
// side: there the spacing is at least the widest date text and half the
// font size, and each label's box is that wide, so dense dates are thinned
// to whole texts rather than wrapped or cut.
//
// Margin of an axis with direction (dx, dy or dz) and outer ticks o: the
// labels' box (w, h) turned by the labels' rotation gives its extents
// (ex, ey); A = ex + (o + 5) dy is the room across a vertical axis and
// B = ey + (o + 5) dx across a horizontal one. An axis whose end ticks sit
// on the plot's border (tickOnBorder) also needs half a label beyond both
// ends; on one whose ticks sit half a cell in, an end label that half a
// cell does not hold gets the room it lacks beyond that end
// (endLabelRoom), so that it stays inside the chart. The caption adds its
// height and margins outside everything.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Grafon.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "NDate.h"
#include "NGLRenderManager.h"
#include "NWHelper.h"
#include "NWLabel.h"

namespace {

constexpr double kUnbounded = 9999;
constexpr double kVerticalLabelWidth = 300;
// The most ticks of a date axis whose texts are measured for its spacing.
constexpr int64_t kMeasuredDateLabels = 32;

double roundHalfAway(double value) { return std::round(value); }

} // namespace

GrafonValueAxis::~GrafonValueAxis() { removeAllMarks(); }

bool GrafonValueAxis::captionShown() const
{
    return m_caption && m_caption->renderManager() && m_caption->text() && m_caption->font() && m_caption->visible();
}

void GrafonValueAxis::setLabelsRotation(const NVector& rotation)
{
    m_labelsRotation = rotation;
    setLabelsAngle(rotation.z);
}

void GrafonValueAxis::setLabelsAngle(float angle)
{
    m_labelsRotation.z = angle;
    float folded = std::fabs(std::asin(std::sin(angle)));
    m_labelsTransform = NTransform::makeRotationZ(m_direction.x == 0 ? folded : -folded);
}

void GrafonValueAxis::setLabelsVisible(bool visible)
{
    m_labelsVisible = visible;
    if (m_chart)
        m_chart->chartSettingsSetNeedsLayout();
}

void GrafonValueAxis::setLineVisible(bool visible)
{
    m_lineVisible = visible;
    if (m_chart)
        m_chart->chartSettingsSetNeedsLayout();
}

NSmartPtr<NFont> GrafonValueAxis::scaledFont()
{
    NGLRenderManager* manager = renderManager();
    if (!m_font || !manager) {
        m_scaledFont = nullptr;
        return nullptr;
    }
    float contentScale = manager->contentScale();
    float fontScale = manager->fontScale();
    if (!m_scaledFont || !manager->isScaledFontForFont(m_scaledFont, m_font, contentScale, fontScale))
        m_scaledFont = manager->scaledFontForFont(m_font, contentScale, fontScale);
    return m_scaledFont;
}

float GrafonValueAxis::outerLengthOfTicks() const
{
    if (!m_visible || !m_displayAllowed)
        return 0;
    float length = 0;
    for (GrafonAxisTick* tick : {m_majorTicks.get(), m_minorTicks.get(), m_tinyTicks.get()})
        if (tick)
            length = std::max(length, tick->outerLength());
    return length;
}

bool GrafonValueAxis::labelsLieSideBySide() const { return (m_kind == 0 || m_kind == 1) && m_hasDates && !m_ticks; }

float GrafonValueAxis::labelSpacing()
{
    // Axes whose labels stack along them (Y and Z) give each label a box as
    // long as its share of the axis; the dates of an X axis lie side by
    // side, each as wide as its text. Without thinning nothing is raised.
    const bool stacked = m_kind >= 2 && m_kind <= 5;
    if (int64_t(m_minTickSpacing) < 1 || !(stacked || labelsLieSideBySide()) || !m_labelsVisible || !m_font)
        return m_minTickSpacing;
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return m_minTickSpacing;
    const float contentScale = manager->contentScale();
    if (!(contentScale > 0))
        return m_minTickSpacing;
    NSmartPtr<NFont> font = manager->scaledFontForFont(m_font, contentScale, manager->fontScale());
    if (!font)
        return m_minTickSpacing;
    const double unbounded = kUnbounded * double(contentScale) * manager->fontScale();
    if (!stacked) {
        const double footprint = dateLabelsFootprint(manager, font, contentScale, unbounded);
        return std::isfinite(footprint) ? float(std::max(double(m_minTickSpacing), footprint)) : m_minTickSpacing;
    }
    const NSize line =
        manager->sizeOfStringConstrainedToSize(NSTR("0"), font, m_labelsLineBreakMode, NSize{unbounded, unbounded});
    const double height = std::ceil(line.height / contentScale - 1e-9);
    return std::isfinite(height) ? float(std::max(double(m_minTickSpacing), height)) : m_minTickSpacing;
}

double GrafonValueAxis::dateLabelsFootprint(NGLRenderManager* manager, NFont* font, float contentScale,
                                            double unbounded)
{
    if (!(m_step > 0) || !std::isfinite(m_step) || m_tickCount < 1)
        return 0;
    // A maximum label length wraps each text at that length.
    const NSize box{m_maxLabelLength > 0 ? double(m_maxLabelLength) * contentScale * manager->fontScale() : unbounded,
                    unbounded};
    // Texts of the same interval differ in their digits and month names
    // alone: a spread of ticks over the axis holds the widest.
    const int64_t measured = std::min(m_tickCount, kMeasuredDateLabels);
    double widest = 0;
    for (int64_t n = 0; n < measured; ++n) {
        const int64_t tick = measured > 1 ? int64_t(double(n) * double(m_tickCount - 1) / double(measured - 1)) : 0;
        double value = m_min + double(tick) * m_step;
        if (m_isLogarithmic)
            value = std::pow(m_logarithmBase, value);
        NSmartPtr<NString> text = doubleToString(value, m_step);
        if (!text)
            continue;
        const NSize size = manager->sizeOfStringConstrainedToSize(text, font, m_labelsLineBreakMode, box);
        // How far the text, turned as the labels are, reaches along the axis.
        for (NVector corner : {NVector(float(size.width), 0, 0, 1), NVector(0, float(size.height), 0, 1),
                               NVector(float(size.width), float(size.height), 0, 1)}) {
            m_labelsTransform.transform(corner);
            widest = std::max(widest, double(std::fabs(corner.x)));
        }
    }
    if (!(widest > 0))
        return 0;
    // Half the font size between neighbours, as the optimal spacing keeps.
    return std::ceil((widest + font->size() / 2) / contentScale - 1e-9);
}

bool GrafonValueAxis::tickOnBorder(double length)
{
    if (!m_hasOffset)
        return true;
    const float spacing = labelSpacing();
    if (int64_t(spacing) < 1)
        return false;
    long long step = 1;
    long long count = NWHelper::clampTickCount((long long)(length / spacing), m_tickCount, step, m_ticks != nullptr);
    return count * step > m_tickCount;
}

void GrafonValueAxis::endLabelRoom(double length, double half, double& start, double& end)
{
    start = end = 0;
    if (!m_hasOffset || !(half > 0) || !(length > 0) || m_tickCount < 1)
        return;
    // In cells of one step: the axis spans `span` of them, and the label of
    // tick k x step stands in the middle of its run of `step` cells, at
    // (k + 1/2) x step (as the label displayer places it), for every tick
    // that has a text, up to the axis' end.
    const int64_t step = labelStep(length);
    int64_t lastTick = m_tickCount - 1;
    double span = double(m_tickCount);
    if (!usesCategoryFormula()) {
        if (!(m_step > 0) || !std::isfinite(m_step))
            return;
        const double ticks = std::min((m_max - m_min) / m_step, double(m_tickCount));
        lastTick = ticks > 0 ? int64_t(ticks) : 0;
        span = valueSpan() / m_step;
    }
    if (!(span > 0) || !std::isfinite(span))
        return;
    // The last label drawn stands at most a cell (and the half point the
    // displayer lets a label on the far edge have) beyond the end.
    const double slack = 1 + 0.5 * span / length;
    int64_t lastLabel = lastTick / step;
    while (lastLabel > 0 && (double(lastLabel) + 0.5) * double(step) > span + slack)
        --lastLabel;
    // How far in from each end the end labels' middles stand, as shares of
    // the axis; the room taken beyond an end shortens the axis and brings
    // the label nearer to that end by its share of the room.
    double fromStart = 0.5 * double(step) / span;
    double fromEnd = (span - (double(lastLabel) + 0.5) * double(step)) / span;
    if (m_isFlipped)
        std::swap(fromStart, fromEnd);
    const auto lacking = [&](double share) {
        return share < 1 ? std::max(0.0, (half - share * length) / (1 - share)) : 0.0;
    };
    start = lacking(fromStart);
    end = lacking(fromEnd);
}

int64_t GrafonValueAxis::labelStep(double length)
{
    const float spacing = labelSpacing();
    if (int64_t(spacing) < 1)
        return 1;
    long long step = 1;
    NWHelper::clampTickCount((long long)(length / spacing), m_tickCount, step, m_ticks != nullptr);
    // No room at all (or no ticks) leaves every tick labelled.
    return step < 1 ? 1 : step;
}

NSize GrafonValueAxis::calcMaxLabelSizeAllowed(double length, double labels, float maxLabelLength) const
{
    if (maxLabelLength > 0)
        return NSize{maxLabelLength, kUnbounded};
    double along = labels > 0 ? std::ceil(length / labels) : kUnbounded;
    if (m_kind >= 2 && m_kind <= 5)
        return NSize{kVerticalLabelWidth, along};
    if (m_kind == 0 || m_kind == 1)
        return NSize{along, kUnbounded};
    return NSize{kUnbounded, kUnbounded};
}

NSize GrafonValueAxis::labelBox(double length, double labels, float maxLabelLength, float spacing) const
{
    NSize box = calcMaxLabelSizeAllowed(length, labels, maxLabelLength);
    // Rounding the label count up can leave a label less than the spacing
    // between labelled ticks, and so less than a line of its font.
    if (maxLabelLength <= 0 && m_kind >= 2 && m_kind <= 5 && spacing >= 1)
        box.height = std::max(box.height, std::ceil(double(spacing)));
    // Likewise across an X axis of dates, whose spacing holds the widest.
    if (maxLabelLength <= 0 && labelsLieSideBySide() && spacing >= 1)
        box.width = std::max(box.width, std::ceil(double(spacing)));
    return box;
}

double GrafonValueAxis::calcAxisScreenLength(double length) const
{
    if (!m_chart || m_chart->drawIn3D() || !m_chart->viewport())
        return length;
    NPoint zoom = m_chart->viewport()->directionalZoom();
    return length * ((m_direction.x + m_direction.z) * zoom.x + m_direction.y * zoom.y);
}

NSize GrafonValueAxis::calcMaxLabelSize(double length)
{
    NGLRenderManager* manager = renderManager();
    NSmartPtr<NFont> font = scaledFont();
    if (!manager || !font)
        return NSize{0, 0};
    int64_t step = labelStep(length);
    double scale = double(manager->contentScale()) * manager->fontScale();
    double contentScale = manager->contentScale();
    NSize box = labelBox(calcAxisScreenLength(length), std::ceil(double(m_tickCount) / double(step)), m_maxLabelLength,
                         labelSpacing());
    box.width *= scale;
    box.height *= scale;

    NSize largest{0, 0};
    auto measure = [&](NString* text) {
        if (!text)
            return;
        NSize size = manager->sizeOfStringConstrainedToSize(text, font, m_labelsLineBreakMode, box);
        largest.width = std::max(largest.width, size.width / contentScale);
        largest.height = std::max(largest.height, size.height / contentScale);
    };
    if (m_ticks) {
        for (int64_t i = step / 2; i < m_tickCount && i < int64_t(m_ticks->count()); i += step)
            measure(NQueryClass<NString>(m_ticks->objectAtIndex(uint64_t(i))));
    } else if (m_step > 0 && std::isfinite(m_step)) {
        // The same bound as the tick count: never more labels than ticks.
        double span = std::min((m_max - m_min) / m_step, double(std::max<int64_t>(m_tickCount, 0)));
        int64_t last = span > 0 ? int64_t(span) : 0;
        for (int64_t i = step / 2; i <= last; i += step) {
            double value = m_min + double(i) * m_step;
            if (m_isLogarithmic)
                value = std::pow(m_logarithmBase, value);
            measure(doubleToString(value, m_step));
        }
    }
    return largest;
}

float GrafonValueAxis::labelsLengthForSize(const NSize& size, const NTransform& transform) const
{
    if (!m_labelsVisible)
        return 0;
    NVector corner(float(size.width), float(size.height), 0, 1);
    transform.transform(corner);
    return m_direction.x == 0 ? corner.x : corner.y;
}

NGLMargin GrafonValueAxis::marginForSubscriptions(double length)
{
    NGLMargin margin{0, 0, 0, 0};
    m_subscriptionsLength = 0;
    m_captionSpace = 0;
    if (!m_visible || !m_displayAllowed)
        return margin;
    double outer = outerLengthOfTicks();
    bool onBorder = tickOnBorder(length);
    double dx = m_direction.x;
    double dy = std::max(m_direction.y, m_direction.z);

    if (m_labelsVisible && m_textColor && scaledFont()) {
        NSize size = calcMaxLabelSize(length);
        double ex = 0, ey = 0;
        for (NVector corner : {NVector(float(size.width), 0, 0, 1), NVector(0, float(size.height), 0, 1),
                               NVector(float(size.width), float(size.height), 0, 1)}) {
            m_labelsTransform.transform(corner);
            ex = std::max(ex, double(std::fabs(corner.x)));
            ey = std::max(ey, double(std::fabs(corner.y)));
        }
        double across = ex + (outer + GrafonValueAxisLabelGap) * dy;
        double below = ey + (outer + GrafonValueAxisLabelGap) * dx;
        margin.left = across * dy;
        margin.bottom = below * dx;
        if (onBorder) {
            margin.left += across * 0.5 * dx;
            margin.right = across * 0.5 * dx;
            margin.bottom += below * 0.5 * dy;
            margin.top = below * 0.5 * dy;
        } else {
            double start = 0, end = 0;
            endLabelRoom(length, (ex * dx + ey * dy) / 2, start, end);
            margin.left += start * dx;
            margin.right = end * dx;
            margin.bottom += start * dy;
            margin.top = end * dy;
        }
    } else {
        margin.left = outer * dy;
        margin.bottom = outer * dx;
    }
    m_subscriptionsLength = (margin.left + margin.right) * dy + (margin.bottom + margin.top) * dx;

    if (captionShown()) {
        m_caption->setMaxWidth(float(length));
        const NGLMargin& captionMargin = m_caption->margin();
        m_captionSpace = m_caption->contentSize().height + captionMargin.bottom + captionMargin.top;
        margin.left += m_captionSpace * dy;
        margin.bottom += m_captionSpace * dx;
    }
    m_subscriptionsLength = roundHalfAway(m_subscriptionsLength);
    m_captionSpace = roundHalfAway(m_captionSpace);
    return margin;
}

void GrafonValueAxis::alignCaptionBasedOnRect(const NRect& rect, const NGLMargin&)
{
    if (!captionShown())
        return;
    double s = m_subscriptionsLength;
    double k = m_captionSpace;
    const NGLMargin& cm = m_caption->margin();
    double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    NRect area;
    switch (m_kind) {
    case 0:
        area = NRect{{x, y - s - k - cm.bottom}, {w, k - cm.bottom}};
        break;
    case 1:
        area = NRect{{x, y + h + s}, {w, k - cm.top}};
        break;
    case 2:
        area = NRect{{x - s - k - cm.top, y}, {k - cm.top, h}};
        break;
    case 3:
        area = NRect{{x + w + s, y}, {k - cm.bottom, h}};
        break;
    default:
        return;
    }
    alignCaptionInRect(area);
}

void GrafonValueAxis::alignCaptionInRect(const NRect& rect)
{
    if (!m_caption || !m_caption->renderManager())
        return;
    NSize content = m_caption->contentSize();
    auto whole = [](double v) { return double(int64_t(v)); };
    double cw = whole(content.width), ch = whole(content.height);
    double x = whole(rect.origin.x), y = whole(rect.origin.y);
    double w = whole(rect.size.width), h = whole(rect.size.height);
    NRect frame;
    NTransform transform;
    if (m_direction.x > 0) {
        if (m_isCaptionReversed) {
            frame = NRect{{whole(-x - (w + cw) / 2), whole(-y - h)}, {cw, ch}};
            transform = NTransform::makeRotationZ(float(M_PI));
        } else {
            frame = NRect{{whole(x + (w - cw) / 2), whole(y + (h - ch) / 2)}, {cw, ch}};
        }
    } else if (m_isCaptionReversed) {
        frame = NRect{{whole(-y - (h + cw) / 2), whole(x + w - ch)}, {cw, ch}};
        transform = NTransform::makeRotationZ(float(M_PI / 2));
    } else {
        frame = NRect{{whole(y + (h - cw) / 2), whole(-x - w)}, {cw, ch}};
        transform = NTransform::makeRotationZ(float(-M_PI / 2));
    }
    m_caption->setFrame(frame);
    m_caption->setTransform(transform);
}

void GrafonValueAxis::labelTapped(NSmartPtr<NString> text, double value)
{
    tickTappedCallback.perform(NSmartPtr<GrafonValueAxis>(this), text, value);
}
