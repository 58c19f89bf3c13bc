// What a value axis builds on every layout: the axis line, and per row of
// ticks (a grid and a start) the interlaced stripes, which also step the
// axis, the grid lines and ticks of the major, minor and tiny classes, and
// the tick labels. Each is a render-side displayer handed its model and
// numbers here (GrafonValueAxisDisplayer.h, GrafonValueAxisLabel.h).
//
// Classes: major marks draw every step (divisor 1, discarder 0); minor
// marks halve it (divisor 2, discarder 1: not on the major places); n tiny
// marks per step (divisor n) leave out the major places, and also the minor
// ones (discarder 2) when minor marks are drawn and n is even.
//
// Where the chart keeps no scene of its own for a piece yet, the piece
// goes into the scenes the caller hands in: ticks and grid lines into the
// tick scene, stripes and 3D labels into the stripe scene. 2D labels and
// ticks go into the chart's 2D scene, outside the plot's clipping.
#include <algorithm>
#include <cmath>
#include <memory>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonModel.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "GrafonValueAxisLabel.h"
#include "GrafonValueAxisMark.h"
#include "NColor.h"
#include "NGLDirectedProjection.h"
#include "NGLModel.h"
#include "NGLRenderManager.h"
#include "NGLSceneObject.h"
#include "NGLStateManager.h"
#include "NMutableArray.h"
#include "NWBrush.h"

namespace {

constexpr int32_t kTickEffectKey = 6;
constexpr int32_t kGridEffectKey = 7;
constexpr int32_t kDashedGridEffectKey2D = 55;
constexpr int32_t kDashedGridEffectKey3D = 56;
constexpr int32_t kDashedLineEffectKey2D = 53;
constexpr int32_t kDashedLineEffectKey3D = 54;
constexpr int32_t kLabelEffectKey2D = 3;
constexpr int32_t kLabelEffectKey3D = 9;
// The half length of a 2D axis line, which the 2D view clips.
constexpr float kLineHalfLength2D = 10;

bool dashed(GrafonLineDash* dash) { return dash && dash->pattern().count() > 0; }

void* drawingContext(NGLRenderManager* manager)
{
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    return stateManager ? stateManager->context() : nullptr;
}

bool isUnit(const NVector& v, int axis)
{
    return (axis == 0 && v.x == 1) || (axis == 1 && v.y == 1) || (axis == 2 && v.z == 1);
}

} // namespace

NSmartPtr<GrafonValueAxisLineDisplayer> GrafonValueAxis::createAxisLine(const NVector& position) const
{
    NGLRenderManager* manager = renderManager();
    if (m_kind < 0 || m_kind > 5 || !manager)
        return nullptr;
    bool is3D = m_chart && m_chart->drawIn3D();
    float from = is3D ? 0 : -kLineHalfLength2D;
    float to = is3D ? float(m_length) : kLineHalfLength2D;
    NVector start = position + m_direction * from;
    NVector end = position + m_direction * to;
    bool withDash = dashed(m_lineDash);
    NSmartPtr<GrafonValueAxisLineDisplayer> line = manager->createDefaultGLObject<GrafonValueAxisLineDisplayer>();
    line->setModel(GrafonValueAxisLineDisplayer::lineModel({start, end}, m_color, withDash,
                                                           GrafonValueAxisLineDisplayer::Shape::Segments));
    line->setEffectKey(withDash ? (is3D ? kDashedLineEffectKey3D : kDashedLineEffectKey2D) : kTickEffectKey);
    if (withDash) {
        line->setBitmap(m_lineDash->generateDash(drawingContext(manager)));
        line->m_dashScale = m_lineDash->phase;
        line->m_dashLength = m_lineDash->patternLength();
    }
    line->m_is3D = is3D;
    line->setLineWidth(m_thickness);
    line->setMode(m_kind == 2 || m_kind == 3 ? 2 : 1);
    return line;
}

NSmartPtr<NGLModel> GrafonValueAxis::createAxisTickModel(const NVector& outward, const NVector& position, bool mirrored,
                                                         GrafonAxisTick* tick) const
{
    if (!tick || !tick->visible() || !tick->color() || !(tick->m_thickness > 0) || !(tick->m_length > 0))
        return nullptr;
    NVector from, to;
    tick->segment(position, outward, mirrored, from, to);
    return GrafonValueAxisLineDisplayer::lineModel({from, to}, tick->color(), false,
                                                   GrafonValueAxisLineDisplayer::Shape::Segments);
}

NSmartPtr<GrafonValueAxisTickDisplayer> GrafonValueAxis::createAxisTick(const NVector& outward, const NVector& position,
                                                                        bool mirrored, GrafonAxisTick* tick,
                                                                        int64_t count, int32_t discarder,
                                                                        float pixelScale) const
{
    NGLRenderManager* manager = renderManager();
    NSmartPtr<NGLModel> model = manager ? createAxisTickModel(outward, position, mirrored, tick) : nullptr;
    if (!model)
        return nullptr;
    NSmartPtr<GrafonValueAxisTickDisplayer> ticks = manager->createDefaultGLObject<GrafonValueAxisTickDisplayer>();
    ticks->setEffectKey(kTickEffectKey);
    ticks->setModel(model);
    ticks->setLineWidth(tick->m_thickness);
    ticks->m_filter = discarder;
    ticks->m_divisor = count;
    ticks->m_tickScale = pixelScale;
    ticks->m_pixelOffset = tickBorderShift2D(outward);
    return ticks;
}

float GrafonValueAxis::tickBorderShift2D(const NVector& outward) const
{
    // The cartesian system's border is centred on the plot's edges: in 2D
    // the primary axes' ticks move outward by half its thickness, so they
    // start where the border ends instead of under it. Secondary axes keep
    // their ticks where they are.
    if (!m_chart || m_chart->drawIn3D() || m_kind == 1 || m_kind == 3 || m_kind == 5)
        return 0;
    GrafonCartesianSystem* system = m_chart->cartesianSystem();
    if (!system)
        return 0;
    const float across = m_direction.x != 0 ? outward.y : outward.x;
    const float sign = across < 0 ? -1.0f : 1.0f;
    return sign * system->m_borderThickness * 0.5f;
}

NSmartPtr<GrafonValueAxisGridDisplayer> GrafonValueAxis::createGridLines(GrafonAxisGrid* grid,
                                                                         GrafonAxisGridLines* lines, int64_t count,
                                                                         int32_t discarder, const NVector& start) const
{
    NGLRenderManager* manager = renderManager();
    GrafonValueAxis* cross = grid ? grid->crossAxis() : nullptr;
    if (!manager || !lines || !cross || !lines->visible() || !lines->displayAllowed())
        return nullptr;
    bool is3D = m_chart && m_chart->drawIn3D();
    std::vector<NVector> points{start, start + cross->m_direction * float(cross->m_length * (is3D ? 1 : 2))};
    GrafonObject* plane = NQueryClass<GrafonObject>(grid->axesPlane());
    if (is3D && plane && plane->visible() && plane->displayAllowed()) {
        float width = grid->m_widthDirection.length();
        if (width > 0)
            points.push_back(points.back() + grid->m_widthDirection);
    }
    bool withDash = dashed(lines->lineDash());
    NSmartPtr<GrafonValueAxisGridDisplayer> displayer = manager->createDefaultGLObject<GrafonValueAxisGridDisplayer>();
    displayer->setModel(GrafonValueAxisLineDisplayer::lineModel(points, lines->color(), withDash,
                                                                GrafonValueAxisLineDisplayer::Shape::Strip));
    if (withDash) {
        displayer->setBitmap(lines->lineDash()->generateDash(drawingContext(manager)));
        displayer->m_dashScale = lines->lineDash()->phase;
        displayer->m_dashLength = lines->lineDash()->patternLength();
        displayer->setEffectKey(is3D ? kDashedGridEffectKey3D : kDashedGridEffectKey2D);
    } else {
        displayer->setEffectKey(kGridEffectKey);
    }
    displayer->setLineWidth(lines->m_thickness);
    displayer->m_divisor = count;
    displayer->m_filter = discarder;
    return displayer;
}

NSmartPtr<GrafonValueAxisInterlacedDisplayer>
GrafonValueAxis::createInterlacedBackground(float half, GrafonAxisGrid* grid, const NVector& stripeOrigin, bool noLine)
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return nullptr;
    bool is3D = m_chart && m_chart->drawIn3D();
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stripes =
        manager->createDefaultGLObject<GrafonValueAxisInterlacedDisplayer>();
    stripes->m_axis = this;
    GrafonValueAxis* cross = grid ? grid->crossAxis() : nullptr;
    NArray* brushes = grid ? grid->interlacedBackground() : nullptr;
    if (grid && cross && grid->visible() && grid->displayAllowed() && brushes && brushes->count() > 0) {
        NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
        for (uint64_t i = 0; i < brushes->count(); ++i) {
            NObject* brush = brushes->objectAtIndexNR(i);
            NColor* color = NQueryClass<NColor>(brush);
            if (!color)
                if (NWSolidColorBrush* solid = NQueryClass<NWSolidColorBrush>(brush))
                    color = solid->color();
            colors->addObject(color ? static_cast<NObject*>(color) : NColor::clearColor().get());
        }
        stripes->m_colors = colors;
        NVector across = cross->m_direction * float(cross->m_length);
        std::vector<NVector> points{NVector(0, 0, 0, 1), m_direction, across, across + m_direction};
        GrafonObject* plane = NQueryClass<GrafonObject>(grid->axesPlane());
        if (is3D && plane && plane->visible() && plane->displayAllowed() && grid->m_widthDirection.length() > 0) {
            points.push_back(grid->m_widthDirection);
            points.push_back(grid->m_widthDirection + m_direction);
        }
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        for (size_t i = 0; i < points.size(); ++i) {
            vertices.insert(vertices.end(), {points[i].x, points[i].y, points[i].z});
            indices.push_back(uint32_t(i));
        }
        const NVector& d = m_direction;
        const NVector& c = cross->m_direction;
        if ((isUnit(d, 0) && isUnit(c, 2)) || (isUnit(d, 1) && isUnit(c, 0)) || (isUnit(d, 2) && isUnit(c, 1)))
            std::swap(indices[1], indices[2]);
        NGLModelSettings settings;
        settings.vertexSize = 3;
        settings.vertexComponents = 3;
        stripes->setModel(GrafonModel::modelCopyingVI(settings, vertices.data(), uint32_t(vertices.size()),
                                                      indices.data(), uint32_t(indices.size()), -1));
    }
    stripes->setStepNonatomic(m_direction * (2 * half));
    stripes->m_origin = m_origin;
    stripes->m_offset = stripeOrigin;
    stripes->m_minSpacing = labelSpacing();
    stripes->m_refinesStep = m_isContinuous && !m_ticks;
    stripes->m_is3D = is3D;
    stripes->m_ignoresZoomer = is3D || noLine;
    if (is3D) {
        stripes->m_tickCount = tickCountWithOffset(m_tickCount, m_hasOffset);
    } else {
        stripes->m_tickCount = m_tickCount;
        stripes->m_isHorizontal = m_direction.x > 0;
    }
    return stripes;
}

void GrafonValueAxis::addAxisStuff(GrafonAxisGrid* grid, const NVector& outward, const NVector& stripeOrigin,
                                   const NVector& rowStart, bool noLine, bool mirrored, float half, float markOffset,
                                   bool suppressLabels, float pixelScale, bool withLabels, NGLSceneObject* stripeScene,
                                   bool withTicks)
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return;
    bool is3D = m_chart && m_chart->drawIn3D();
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stepper =
        createInterlacedBackground(half, grid, stripeOrigin, noLine);
    if (stripeScene)
        stripeScene->addSubObject(stepper);
    if (is3D && m_labelsIn3D && m_labelsVisible && m_textColor && pixelScale > 0 && m_maxLabelWidth > 0) {
        // The widest label as the label displayer lays it in the scene,
        // with a gap to its neighbours.
        const NTransform turn = NTransform::makeRotationX(m_labelsRotation.x)
            * NTransform::makeRotationY(m_labelsRotation.y) * NTransform::makeRotationZ(m_labelsRotation.z);
        NVector width(float(m_maxLabelWidth + GrafonValueAxisLabelGap3D) * pixelScale, 0, 0, 0);
        NVector height(0, float(m_maxLabelHeight + GrafonValueAxisLabelGap3D) * pixelScale, 0, 0);
        turn.transform(width);
        turn.transform(height);
        stepper->m_labelWidth3D = width;
        stepper->m_labelHeight3D = height;
    }
    auto hang = [&](GrafonValueAxisProjectedDisplayer* displayer) {
        displayer->m_axis = this;
        displayer->m_stepper = stepper;
        if (m_stuffScene)
            m_stuffScene->addSubObject(displayer);
    };

    if (grid && grid->visible() && grid->displayAllowed()) {
        GrafonAxisGridLines* major = grid->majorGridLines();
        GrafonAxisGridLines* minor = grid->minorGridLines();
        if (major && major->visible() && major->displayAllowed())
            if (auto lines = createGridLines(grid, major, 1, 0, rowStart))
                hang(lines);
        if (auto lines = createGridLines(grid, minor, 2, 1, rowStart))
            hang(lines);
        if (m_tinyTickIntervalsPerInterval > 0) {
            bool minorShown = minor && minor->visible() && minor->displayAllowed();
            int32_t discarder = !minorShown || m_tinyTickIntervalsPerInterval % 2 != 0 ? 1 : 2;
            if (auto lines =
                    createGridLines(grid, grid->tinyGridLines(), m_tinyTickIntervalsPerInterval, discarder, rowStart))
                hang(lines);
        }
    }

    if (withTicks) {
        // 3D ticks stand in the scene with the grid; 2D ticks reach out of
        // the plot, which clips what lies in it, so they go into the
        // chart's 2D scene at the plot edge the axis labels, and take their
        // places along the axis from the stepper as the labels do.
        NGLSceneObject* flat = m_chart ? m_chart->flatTree() : nullptr;
        auto hangTicks = [&](GrafonValueAxisTickDisplayer* ticks) {
            if (is3D || !flat) {
                hang(ticks);
                return;
            }
            ticks->m_axis = this;
            ticks->m_stepper = stepper;
            ticks->setTransform(labelsAnchor2D());
            flat->addSubObject(ticks);
        };
        if (auto ticks = createAxisTick(outward, rowStart, mirrored, m_majorTicks, 1, 0, pixelScale))
            hangTicks(ticks);
        NSmartPtr<GrafonValueAxisTickDisplayer> minorTicks =
            createAxisTick(outward, rowStart, mirrored, m_minorTicks, 2, 1, pixelScale);
        if (minorTicks)
            hangTicks(minorTicks);
        if (m_tinyTickIntervalsPerInterval > 0) {
            int32_t discarder = !minorTicks || m_tinyTickIntervalsPerInterval % 2 != 0 ? 1 : 2;
            if (auto ticks = createAxisTick(outward, rowStart, mirrored, m_tinyTicks, m_tinyTickIntervalsPerInterval,
                                            discarder, pixelScale))
                hangTicks(ticks);
        }
    }

    if (withLabels && m_labelsVisible && m_textColor) {
        NSmartPtr<NFont> font = scaledFont();
        if (!font)
            return;
        NSmartPtr<GrafonValueAxisLabelDisplayer> labels =
            manager->createDefaultGLObject<GrafonValueAxisLabelDisplayer>();
        labels->setEffectKey(is3D ? kLabelEffectKey3D : kLabelEffectKey2D);
        labels->m_tickCount = m_tickCount;
        labels->m_is3D = is3D && m_labelsIn3D;
        labels->m_isFlipped = m_isFlipped;
        labels->m_lineBreakMode = m_labelsLineBreakMode;
        labels->m_font = font;
        labels->m_textColor = m_textColor;
        labels->m_labelsAlignment = m_labelsAlignment;
        labels->m_angles[0] = m_labelsRotation.x;
        labels->m_angles[1] = m_labelsRotation.y;
        labels->m_angles[2] = m_labelsRotation.z;
        labels->m_labelsAngle = m_maxLabelLength;
        labels->m_flipsOffset = mirrored;
        labels->m_offsetDirection = outward;
        labels->m_offsetDistance = markOffset;
        labels->m_labelsTransform = m_labelsTransform;
        labels->m_hidesFirstLabel = suppressLabels;
        labels->m_firstLabelOffCorner = is3D && m_firstLabelOffCorner;
        labels->m_tickStrings = m_ticks;
        labels->m_firstTickIndex = m_ticksOffset;
        labels->m_axis = this;
        labels->m_labelScale = is3D ? pixelScale : 0;
        labels->m_stepper = stepper;
        labels->m_maxLabelWidth = m_maxLabelWidth;
        labels->m_labelTapped.connect(this, &GrafonValueAxis::labelTapped);
        m_labelDisplayer = labels;
        NGLSceneObject* flat = m_chart ? m_chart->flatTree() : nullptr;
        if (!is3D && flat) {
            // The plot clips the viewport and everything in it; labels lie
            // outside the plot, in the chart's 2D scene, whose unit square
            // is the plot.
            labels->setTransform(labelsAnchor2D());
            flat->addSubObject(labels);
        } else if (stripeScene) {
            stripeScene->addSubObject(labels);
        }
    }
    // The marks ride with the first row's labels; in 2D only while the
    // axis has its scene.
    if (withLabels && m_marks && (is3D || m_stuffScene)) {
        for (uint64_t i = 0; i < m_marks->count(); ++i)
            addAxisMark(NQueryClass<GrafonValueAxisMark>(m_marks->objectAtIndexNR(i)), markOffset, mirrored, outward,
                        rowStart, is3D ? pixelScale : 0, is3D);
    }
}

NTransform GrafonValueAxis::labelsAnchor2D() const
{
    // Primary axes label the plot's left or bottom edge, secondary ones
    // its right or top edge.
    return NTransform::makeTranslation(m_kind == 3 ? 1 : 0, m_kind == 1 ? 1 : 0, 0);
}

void GrafonValueAxis::addAxisLabels(const NVector& start, const NVector& firstRow, const NVector& secondRow,
                                    bool mirrored, const NVector& outward, GrafonAxisGrid* firstGrid,
                                    GrafonAxisGrid* secondGrid, bool suppressLabels, NGLSceneObject* tickScene,
                                    NGLSceneObject* lineScene, NGLSceneObject* stripeScene)
{
    if (!m_visible || !m_displayAllowed || m_tickCount == 0 || !m_textColor || !scaledFont()) {
        m_stuffScene = nullptr;
        return;
    }
    m_stuffScene = tickScene;
    m_origin = start;
    float half = float(resolveDistance(m_min + (m_hasOffset ? 0 : 0.5 * m_step)));
    NGLRenderManager* manager = renderManager();
    NRect screen = manager ? manager->viewRectNonatomic() : NRect{};
    double side = std::min(screen.size.width, screen.size.height);
    float pixelScale = side > 0 ? float(1 / side) : 0;
    // In 3D a point is as long as the fitted view shows one at the
    // content's centre; the screen's shorter side is one scene unit only
    // before the chart's first 3D layout.
    if (m_chart && m_chart->drawIn3D() && m_chart->pixelScaleIn3D() > 0)
        pixelScale = m_chart->pixelScaleIn3D();

    NVector linePosition(0, 0, 0, 1);
    GrafonCartesianSystem* system = m_chart ? m_chart->cartesianSystem() : nullptr;
    if (system) {
        linePosition.x = m_positionX ? float(m_positionX->resolveCoord(system)) : 0;
        linePosition.y = m_positionY ? float(m_positionY->resolveCoord(system)) : 0;
        linePosition.z = m_positionZ ? float(m_positionZ->resolveCoord(system)) : 0;
    }
    bool noLine = true;
    if (m_lineVisible && m_color && m_thickness > 0) {
        if (NSmartPtr<GrafonValueAxisLineDisplayer> line = createAxisLine(linePosition)) {
            if (lineScene)
                lineScene->addSubObject(line);
            noLine = false;
        }
    }
    const NSize labelSize = calcMaxLabelSize(side);
    m_maxLabelWidth = std::round(labelSize.width);
    m_maxLabelHeight = std::ceil(labelSize.height);
    float markOffset = outerLengthOfTicks();
    addAxisStuff(firstGrid, outward, linePosition, firstRow, noLine, mirrored, half, markOffset, suppressLabels,
                 pixelScale, true, stripeScene, true);
    bool secondTicks = secondRow.x != firstRow.x || secondRow.y != firstRow.y || secondRow.z != firstRow.z;
    addAxisStuff(secondGrid, outward, linePosition, secondRow, noLine, mirrored, half, markOffset, suppressLabels,
                 pixelScale, false, stripeScene, secondTicks);
    placeCaption(stripeScene, outward, labelSize, pixelScale);
}

void GrafonValueAxis::placeCaption(NGLSceneObject* scene3D, const NVector& outward, const NSize& labelSize,
                                   float pixelScale)
{
    // The projection and its origins leave their scenes whenever the
    // caption does not ride it.
    auto dropProjection = [this] {
        if (!m_captionProjection)
            return;
        m_captionProjection->removeFromSuperObject();
        for (NGLSceneObject* origin : {static_cast<NGLSceneObject*>(m_captionProjection->origin()),
                                       static_cast<NGLSceneObject*>(m_captionProjection->secondOrigin()),
                                       static_cast<NGLSceneObject*>(m_captionProjection->thirdOrigin())})
            if (origin)
                origin->removeFromSuperObject();
    };
    if (!m_chart || !captionShown()) {
        dropProjection();
        return;
    }
    // A caption left in the scene of an earlier layout moves over.
    auto moveTo = [this](NGLSceneObject* scene) {
        if (m_caption->parent().get() == scene)
            return;
        m_caption->removeFromSuperObject();
        scene->addSubObject(m_caption);
    };
    // In 2D the caption joins the chart's layer of axis captions, in points
    // over the chart's frame, where the layout has already placed it.
    if (!m_chart->drawIn3D()) {
        dropProjection();
        if (NGLSceneObject* layer = m_chart->axisCaptionLayer())
            moveTo(layer);
        return;
    }
    if (!scene3D) {
        dropProjection();
        return;
    }
    const NSize content = m_caption->contentSize();
    const double cw = content.width, ch = content.height;
    const NVector middle = m_origin + m_direction * float(m_length / 2);
    if (!m_captionIn3D) {
        // Flat on screen: the projection stands at the axis' middle pushed
        // out past the labels, and turns so that the caption reads from the
        // axis' start towards its end.
        NGLSceneObject* layer = m_chart->axisCaptionLayer();
        NGLRenderManager* manager = renderManager();
        if (!layer || !manager) {
            dropProjection();
            return;
        }
        if (!m_captionProjection)
            m_captionProjection = manager->createDefaultGLObject<NGLDirectedProjection>();
        NGLDirectedProjection* projection = m_captionProjection;
        NGLProjectionOrigin* origins[] = {projection->origin(), projection->secondOrigin(), projection->thirdOrigin()};
        if (!origins[0] || !origins[1] || !origins[2]) {
            dropProjection();
            return;
        }
        const float beyond = float(2 * ch + labelSize.width + 5) * pixelScale;
        const NVector at[] = {middle + outward * beyond, m_origin, m_origin + m_direction * float(m_length)};
        for (int i = 0; i < 3; ++i) {
            origins[i]->setTransform(NTransform::makeTranslation(at[i].x, at[i].y, at[i].z));
            if (origins[i]->parent().get() != scene3D) {
                origins[i]->removeFromSuperObject();
                scene3D->addSubObject(origins[i]);
            }
        }
        if (projection->parent().get() != layer) {
            projection->removeFromSuperObject();
            layer->addSubObject(projection);
        }
        m_caption->setFrame(NRect{{-cw / 2, 0}, {cw, ch}});
        m_caption->setTransform(NTransform());
        moveTo(projection);
        return;
    }
    dropProjection();
    // In 3D it lies in the scene beside the axis' middle, beyond the labels
    // and the outer ticks by the labels' gap, turned as the labels are, so
    // that it reads along the axis; it hangs from that point away from the
    // axis when its turn lays it down towards the viewer.
    // The labels themselves stand their gap off the ticks: the caption
    // keeps as far again from their far end.
    const float labels = labelsLengthForSize(labelSize, m_labelsTransform);
    const float labelsGap = labels > 0 ? float(GrafonValueAxisLabelGap) : 0;
    const float beyond = (labels + labelsGap + outerLengthOfTicks() + 5) * pixelScale;
    const NVector at = middle + outward * beyond;
    const double y = m_captionRotation.x > 0 || m_captionRotation.z < 0 ? -5 - ch : 0;
    m_caption->setFrame(NRect{{-cw / 2, y}, {cw, ch}});
    m_caption->setTransform(
        NTransform::makeTranslation(at.x, at.y, at.z) * NTransform::makeRotationX(m_captionRotation.x)
        * NTransform::makeRotationY(m_captionRotation.y) * NTransform::makeRotationZ(m_captionRotation.z)
        * NTransform::makeScale(pixelScale, pixelScale, pixelScale));
    moveTo(scene3D);
}
