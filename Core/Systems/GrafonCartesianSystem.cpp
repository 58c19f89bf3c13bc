/*
 * Builds the parts of a cartesian system from constant tables, feeds them the data ranges and
 * stores their settings. setChart makes axes, planes, grids and zoomers in that order, and it has
 * to run with a chart before any data update, since the updates use the axes unchecked. updateData
 * fits the axes to the processor's ranges and resets the content box and rectangle, while
 * extendData lets the argument axes grow and widens the rectangle by that growth. The axis order
 * X, SX, Y, SY, Z, SZ is shared by all tables and loops: kind / 2 is the direction, and an odd
 * kind is the secondary axis.
 */
#include "GrafonCartesianSystem.h"

#include <algorithm>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "NDictionary.h"
#include "NGLRenderManager.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(GrafonCartesianSystem);
N_DEFINE_CLASSNAME(GrafonCartesianPlanesIntersectionCoord);

namespace {

constexpr float kHalfPi = 1.5707964f;

// How each axis kind runs and turns its labels and caption.
struct AxisGeometry {
    // The vectors are copied into the axis by setChart as they are, so a later change to an axis
    // does not affect the table.
    NVector direction;
    NVector labelsRotation;
    NVector labelsOffsetW;
    NVector labelsOffsetH;
    NVector captionRotation;
    int32_t labelsAlignment;
    float minTickSpacing;
    // setChart acts on false alone. With true the axis keeps the value it was made with.
    bool hasOffset;
};

// The rows are found by axis kind, so their order is fixed. The two offset directions must span
// the plane the labels are turned into: X, with a quarter turn in x, uses (1, 0, 0) and (0, 0,
// -1), the xz plane, while SX is not turned and uses x and y.
const AxisGeometry kAxisGeometry[GrafonCartesianSystem::kAxisCount] = {
    // X
    {{1, 0, 0, 1}, {kHalfPi, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}, {kHalfPi, 0, 0, 1}, 0, 50, true},
    // SX
    {{1, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}, 0, 50, true},
    // Y
    {{0, 1, 0, 1}, {0, -kHalfPi, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 1}, {-kHalfPi, -kHalfPi, 0, 1}, 2, 20, false},
    // SY
    {{0, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, -kHalfPi, 1}, 2, 20, false},
    // Z
    {{0, 0, 1, 1}, {kHalfPi, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, -1, 1}, {kHalfPi, 0, -kHalfPi, 1}, 1, 50, true},
    // SZ
    {{0, 0, 1, 1}, {0, -kHalfPi, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, -kHalfPi, 0, 1}, 1, 50, true},
};

// The planes, in member order XY, XZ, YZ.
enum {
    // The values serve as indices into the array of planes in setChart, which must list its planes
    // in the same order.
    kXY,
    kXZ,
    kYZ
};

// axis and crossAxis are axis kinds and plane is one of the values above. widthDirection points to
// the side toward which the plane's slab has its thickness: -z for XY, -y for XZ and -x for YZ.
struct GridRow {
    const char* key;
    int axis;
    int crossAxis;
    int plane;
    NVector widthDirection;
};

// Axis n owns rows 2n and 2n + 1, and layout picks grids by these numbers. For the first four axes
// the even row is the one in the XY plane, which the flat layout needs, so rows cannot be
// reordered here alone. The keys are also the names under which the grids are stored.
const GridRow kGrids[GrafonCartesianSystem::kGridCount] = {
    {"xAlongY", 0, 2, kXY, {0, 0, -1, 1}},  {"xAlongZ", 0, 4, kXZ, {0, -1, 0, 1}},
    {"sxAlongY", 1, 2, kXY, {0, 0, -1, 1}}, {"sxAlongZ", 1, 4, kXZ, {0, -1, 0, 1}},
    {"yAlongX", 2, 0, kXY, {0, 0, -1, 1}},  {"yAlongZ", 2, 4, kYZ, {-1, 0, 0, 1}},
    {"syAlongX", 3, 0, kXY, {0, 0, -1, 1}}, {"syAlongZ", 3, 4, kYZ, {-1, 0, 0, 1}},
    {"zAlongX", 4, 0, kXZ, {0, -1, 0, 1}},  {"zAlongY", 4, 2, kYZ, {-1, 0, 0, 1}},
    {"szAlongX", 5, 0, kXZ, {0, -1, 0, 1}}, {"szAlongY", 5, 2, kYZ, {-1, 0, 0, 1}},
};

// These strings name the members in stored dictionaries. Renaming one makes readMember pass over
// the entry in data stored before.
const char* const kAxisKeys[GrafonCartesianSystem::kAxisCount] = {"xAxis",  "sxAxis", "yAxis",
                                                                  "syAxis", "zAxis",  "szAxis"};
const char* const kPlaneKeys[3] = {"xyPlane", "xzPlane", "yzPlane"};

NSmartPtr<NString> key(const char* text) { return NString::stringWithUTF8String(text); }

// A member that does not exist leaves no entry, and reading such a dictionary later leaves the
// matching member as it is.
void storeMember(NMutableDictionary* dict, GrafonObject* member, const char* name)
{
    if (!member)
        return;
    NSmartPtr<NMutableDictionary> nested = NMutableDictionary::mutableDictionary();
    member->serializeToDict(nested);
    dict->setObjectForKey(nested, key(name));
}

// Values are read into the existing object and no object is made here. The axes, planes and grids
// must therefore have been built by setChart before anything is read.
void readMember(NDictionary* dict, GrafonObject* member, const char* name)
{
    if (!member)
        return;
    if (NSmartPtr<NDictionary> nested = dict->objectForKey<NDictionary>(key(name)))
        member->deserializeFromDict(nested);
}

} // namespace

NSmartPtr<GrafonCartesianPlanesIntersectionCoord> GrafonCartesianPlanesIntersectionCoord::intersectionCoord()
{
    return NNew<GrafonCartesianPlanesIntersectionCoord>();
}

// Construction takes two steps: the constructor makes just the border colour and the three
// intersection coordinates, and setChart builds the rest.
NSmartPtr<GrafonCartesianSystem> GrafonCartesianSystem::cartesianSystem(Grafon* chart)
{
    NSmartPtr<GrafonCartesianSystem> system = NNew<GrafonCartesianSystem>();
    system->setChart(chart);
    return system;
}

// The coordinates are made here and not in setChart, so planesIntersection can use them without a
// null check.
GrafonCartesianSystem::GrafonCartesianSystem()
    : m_borderColor(NColor::blackColor()),
      m_planesIntersectionCoordX(GrafonCartesianPlanesIntersectionCoord::intersectionCoord()),
      m_planesIntersectionCoordY(GrafonCartesianPlanesIntersectionCoord::intersectionCoord()),
      m_planesIntersectionCoordZ(GrafonCartesianPlanesIntersectionCoord::intersectionCoord())
{
}

GrafonCartesianSystem::~GrafonCartesianSystem()
{
    // The reverse of the members' order.
    m_planesIntersectionCoordZ = nullptr;
    m_planesIntersectionCoordY = nullptr;
    m_planesIntersectionCoordX = nullptr;
    m_planes = nullptr;
    m_crosshairs = nullptr;
    m_verticalLabelsZoomer = nullptr;
    m_horizontalLabelsZoomer = nullptr;
    m_verticalZoomer = nullptr;
    m_horizontalZoomer = nullptr;
    m_borderColor = nullptr;
    // The grids were made from the axes and planes, so they are released before both.
    for (int i = kGridCount - 1; i >= 0; --i)
        m_grids[i] = nullptr;
    m_yzPlane = nullptr;
    m_xzPlane = nullptr;
    m_xyPlane = nullptr;
    for (int i = kAxisCount - 1; i >= 0; --i)
        m_axes[i] = nullptr;
}

// With null, the parts are kept and lose their link to the chart. With a chart, new axes, planes,
// grids and zoomers replace the present ones, so settings made on the old parts do not carry over
// and have to be applied after this call.
void GrafonCartesianSystem::setChart(Grafon* chart)
{
    GrafonCoordSystem::setChart(chart);
    if (!chart) {
        // The chart goes: its objects lose their link to it.
        for (NSmartPtr<GrafonValueAxis>& axis : m_axes)
            if (axis)
                axis->setChart(nullptr);
        for (GrafonAxesPlane* plane : {m_xyPlane.get(), m_xzPlane.get(), m_yzPlane.get()})
            if (plane)
                plane->setChart(nullptr);
        for (NSmartPtr<GrafonAxisGrid>& grid : m_grids)
            if (grid)
                grid->setChart(nullptr);
        return;
    }

    for (int kind = 0; kind < kAxisCount; ++kind) {
        NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(chart, kind);
        const AxisGeometry& geometry = kAxisGeometry[kind];
        axis->m_direction = geometry.direction;
        axis->m_labelsRotation = geometry.labelsRotation;
        axis->m_labelsOffsetW = geometry.labelsOffsetW;
        axis->m_labelsOffsetH = geometry.labelsOffsetH;
        axis->m_captionRotation = geometry.captionRotation;
        axis->m_labelsAlignment = geometry.labelsAlignment;
        m_axes[kind] = axis;
    }
    // The minor and tiny ticks get the same lengths on every axis, 5 and 3; the spacing and the
    // offset come from the table.
    for (int kind = 0; kind < kAxisCount; ++kind) {
        GrafonValueAxis* axis = m_axes[kind];
        axis->m_minTickSpacing = kAxisGeometry[kind].minTickSpacing;
        axis->m_minorTicks->m_length = 5.0f;
        axis->m_tinyTicks->m_length = 3.0f;
        if (!kAxisGeometry[kind].hasOffset)
            axis->m_hasOffset = false;
    }

    // The planes start hidden but with a colour, so making one visible is enough for updatePlanes
    // to draw it.
    NSmartPtr<GrafonAxesPlane>* planes[3] = {&m_xyPlane, &m_xzPlane, &m_yzPlane};
    const uint8_t colors[3][4] = {{230, 230, 255, 255}, {255, 230, 230, 255}, {230, 255, 230, 255}};
    for (int i = 0; i < 3; ++i) {
        *planes[i] = GrafonAxesPlane::axesPlane(chart);
        (*planes[i])->setVisible(false);
        (*planes[i])->setColor(NColor::colorWithRGBA(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    }

    // This loop must follow the ones for axes and planes, because each grid is handed the finished
    // objects of its row.
    for (int i = 0; i < kGridCount; ++i) {
        const GridRow& row = kGrids[i];
        m_grids[i] =
            GrafonAxisGrid::axisGrid(m_axes[row.axis], m_axes[row.crossAxis], *planes[row.plane], row.widthDirection);
    }

    NGLRenderManager* manager = chart->renderManager();
    // The two arrays are matched by position: both the plain and the label zoomers come as
    // horizontal, then vertical.
    NSmartPtr<GrafonZoomer>* zoomers[4] = {&m_horizontalZoomer, &m_verticalZoomer, &m_horizontalLabelsZoomer,
                                           &m_verticalLabelsZoomer};
    const GrafonZoomDirection directions[4] = {GrafonZoomDirectionHorizontal, GrafonZoomDirectionVertical,
                                               GrafonZoomDirectionHorizontal, GrafonZoomDirectionVertical};
    for (int i = 0; i < 4; ++i) {
        *zoomers[i] = manager->createDefaultGLObject<GrafonZoomer>();
        (*zoomers[i])->setDirection(directions[i]);
    }
}

GrafonValueAxis* GrafonCartesianSystem::valueAxisForKind(GrafonValueAxisKind kind) const
{
    // A kind outside 0 to 5 gives null, so callers that pass an unchecked number must test the
    // result.
    return kind >= 0 && kind < kAxisCount ? m_axes[kind].get() : nullptr;
}

void GrafonCartesianSystem::setDisplayAllowed(bool allowed)
{
    GrafonCoordSystem::setDisplayAllowed(allowed);
    // Either list may be null and then counts as empty. m_planes is a list apart from the three
    // background planes, which are not touched here, and entries that are not a GrafonObject are
    // skipped.
    for (NMutableArray* list : {m_crosshairs.get(), m_planes.get()})
        for (uint64_t i = 0, n = list ? list->count() : 0; i < n; ++i)
            if (GrafonObject* object = NQueryClass<GrafonObject>(list->objectAtIndexNR(i)))
                object->setDisplayAllowed(allowed);
}

bool GrafonCartesianSystem::hasDataOnAxes() const
{
    // Looks at the value axes alone: Y and SY as a rule, X and SX when the chart swaps its axes.
    const bool swapped = m_chart && m_chart->needsSwapAxes();
    const int first = swapped ? 0 : 2;
    return m_axes[first]->m_hasData || m_axes[first + 1]->m_hasData;
}

bool GrafonCartesianSystem::didLengthsOfAxesChange()
{
    // The current lengths are stored as the call runs, so a second call with nothing changed in
    // between returns false. An axis without data has its length stored but is not reported.
    bool changed = false;
    // The comparison is made in float because the stored length is one. A double such as 0.1 would
    // differ from its own rounded copy and report a change on every call.
    for (int kind = 0; kind < kAxisCount && !changed; ++kind)
        changed = m_axes[kind]->m_hasData && float(m_axes[kind]->m_length) != m_lastAxisLengths[kind];
    // Kept as a loop of its own because the search above stops at the first change, and the
    // lengths of all axes must still be stored.
    for (int kind = 0; kind < kAxisCount; ++kind)
        m_lastAxisLengths[kind] = float(m_axes[kind]->m_length);
    return changed;
}

// Returns whether any axis changed. growth and grew are indexed by direction, 0 for x and 1 for y,
// and are written only when extend is set; the caller must pass grew as false so that the first
// value is taken as it is.
bool GrafonCartesianSystem::updateAxes(bool extend, double growth[2][2], bool grew[2])
{
    GrafonDataProcessor* processor = m_chart->dataProcessor();
    const bool swapped = m_chart->needsSwapAxes();
    bool changed = false;
    // The type selects the range of the value axes: 0 takes plain minimum and maximum, 1 the
    // separated sums and 2 the percentages. With any other type the first four axes keep their
    // state.
    if (m_axesType >= 0 && m_axesType <= 2) {
        for (int kind = 0; kind < 4; ++kind) {
            GrafonValueAxis* axis = m_axes[kind];
            // Kinds 0 and 1 are X and SX, 2 and 3 are Y and SY. Swapping the axes therefore makes
            // the first two the value axes.
            const bool valueAxis = swapped ? kind < 2 : kind >= 2;
            if (!valueAxis || m_axesType == 0) {
                NSmartPtr<NNumber> min = processor->minForValueAxis(kind);
                NSmartPtr<NNumber> max = processor->maxForValueAxis(kind);
                // Just the argument axes are extended. Value axes are fitted anew even when extend
                // is set.
                if (!valueAxis && extend) {
                    double start = 0;
                    double end = 0;
                    if (axis->extendData(min, max, start, end)) {
                        changed = true;
                        const int pair = kind / 2;
                        // Both axes of a direction are merged into the widest growth. If X reports
                        // 0.1 and 0.2 and SX reports 0 and 0.3, the result is 0 and 0.3. The first
                        // report is stored directly, since a comparison with the initial 0 would
                        // hide a start above 0.
                        growth[pair][0] = grew[pair] ? std::min(growth[pair][0], start) : start;
                        growth[pair][1] = grew[pair] ? std::max(growth[pair][1], end) : end;
                        grew[pair] = true;
                    }
                } else {
                    changed |= axis->updateData(min, max, false);
                }
            } else if (m_axesType == 1) {
                changed |= axis->updateData(processor->separatedSumMinForValueAxis(kind),
                                            processor->separatedSumMaxForValueAxis(kind), false);
            } else {
                changed |= axis->updateData(processor->maxNegativePercentForValueAxis(kind),
                                            processor->maxPositivePercentForValueAxis(kind), true);
            }
        }
    }
    // The depth axes take the plain range whatever the type, and they are never extended.
    for (int kind = 4; kind < kAxisCount; ++kind)
        changed |= m_axes[kind]->updateData(processor->minForValueAxis(kind), processor->maxForValueAxis(kind), false);
    return changed;
}

void GrafonCartesianSystem::buildContentBox()
{
    // The longer axis of each pair among those with data; with none, the
    // primary axis' own length.
    float lengths[3];
    // With X at 300 and SX at 420, both with data, the direction gets 420; if SX has no data it
    // gets 300. A result of 0 falls back to the primary axis' length even when that axis has no
    // data.
    for (int pair = 0; pair < 3; ++pair) {
        GrafonValueAxis* primary = m_axes[pair * 2];
        GrafonValueAxis* secondary = m_axes[pair * 2 + 1];
        double length = 0;
        if (primary->m_hasData)
            length = primary->m_length;
        if (secondary->m_hasData)
            length = std::max(length, secondary->m_length);
        lengths[pair] = float(length == 0 ? primary->m_length : length);
    }
    const float lx = lengths[0];
    const float ly = lengths[1];
    const float lz = lengths[2];
    // The left edge of the box belongs to Y and the right edge to SY, and an edge whose axis has
    // no data has no height. With data on Y alone, the top runs from (0, ly) down to (lx, 0).
    const float near = m_axes[2]->m_hasData ? ly : 0;
    const float far = m_axes[3]->m_hasData ? ly : 0;
    const NVector corners[8] = {{0, 0, 0, 1},  {lx, 0, 0, 1},  {lx, far, 0, 1},  {0, near, 0, 1},
                                {0, 0, lz, 1}, {lx, 0, lz, 1}, {lx, far, lz, 1}, {0, near, lz, 1}};
    for (int corner = 0; corner < 8; ++corner)
        m_contentBox.corners[corner] = corners[corner];
}

bool GrafonCartesianSystem::updateData()
{
    GrafonCoordSystem::updateData();
    // updateAxes needs these arguments but writes nothing to them when extend is false.
    double growth[2][2] = {{0, 0}, {0, 0}};
    bool grew[2] = {false, false};
    const bool changed = updateAxes(false, growth, grew);
    buildContentBox();
    // The rectangle is in units of the content's size. When the viewport should stop at the
    // centre, it runs from -0.5 to 1.5 in x, half a width more on each side.
    m_contentRect = m_chart->viewport()->shouldStopAtCenter() ? NRect{{-0.5, 0}, {2, 1}} : NRect{{0, 0}, {1, 1}};
    return changed;
}

bool GrafonCartesianSystem::extendData()
{
    double growth[2][2] = {{0, 0}, {0, 0}};
    bool grew[2] = {false, false};
    const bool changed = updateAxes(true, growth, grew);
    // Without a change the earlier rectangle stays. With a growth of 0.25 at the end of x and none
    // elsewhere, the origin is (0, 0) and the size (1.25, 1). A direction that did not grow keeps
    // 0 and 1, and the content box is not rebuilt here.
    if (changed)
        m_contentRect = NRect{{-growth[0][0], -growth[1][0]}, {growth[0][1] + 1, growth[1][1] + 1}};
    return changed;
}

void GrafonCartesianSystem::serializeToDict(NMutableDictionary* dict)
{
    GrafonCoordSystem::serializeToDict(dict);
    for (int kind = 0; kind < kAxisCount; ++kind)
        storeMember(dict, m_axes[kind], kAxisKeys[kind]);
    const GrafonAxesPlane* planes[3] = {m_xyPlane, m_xzPlane, m_yzPlane};
    for (int i = 0; i < 3; ++i)
        storeMember(dict, const_cast<GrafonAxesPlane*>(planes[i]), kPlaneKeys[i]);
    for (int i = 0; i < kGridCount; ++i)
        storeMember(dict, m_grids[i], kGrids[i].key);
    // deserializeFromDict looks up exactly this spelling. The two have to change together, and
    // data stored before would then lose the setting.
    dict->setObjectForKey(NNumber::numberWithBool(m_borderVisible), key("borderVsiible"));
    // Without a colour no entry is written, so reading the dictionary back keeps the colour the
    // system has at that time.
    if (m_borderColor)
        dict->setObjectForKey(NNumber::numberWithUInt(m_borderColor->rgba()), key("borderColor"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_borderThickness), key("borderThickness"));
    dict->setObjectForKey(NNumber::numberWithInt(m_axesType), key("axesType"));
}

// Each value is taken only when its key is present with the right class, so a partial dictionary
// changes just the settings it contains.
void GrafonCartesianSystem::deserializeFromDict(NDictionary* dict)
{
    GrafonCoordSystem::deserializeFromDict(dict);
    for (int kind = 0; kind < kAxisCount; ++kind)
        readMember(dict, m_axes[kind], kAxisKeys[kind]);
    GrafonAxesPlane* planes[3] = {m_xyPlane, m_xzPlane, m_yzPlane};
    for (int i = 0; i < 3; ++i)
        readMember(dict, planes[i], kPlaneKeys[i]);
    for (int i = 0; i < kGridCount; ++i)
        readMember(dict, m_grids[i], kGrids[i].key);
    if (NSmartPtr<NNumber> visible = dict->objectForKey<NNumber>(key("borderVsiible")))
        m_borderVisible = visible->boolValue();
    // The colour is stored as a single 32-bit word, and withWord is the counterpart of rgba() on
    // the writing side.
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(key("borderColor")))
        m_borderColor = NColor::colorWithRGBA32(NColorRGBA32::withWord(color->uintValue()));
    if (NSmartPtr<NNumber> thickness = dict->objectForKey<NNumber>(key("borderThickness")))
        m_borderThickness = thickness->floatValue();
    // The number is taken without a range check; updateAxes leaves the first four axes alone when
    // it is not 0, 1 or 2.
    if (NSmartPtr<NNumber> type = dict->objectForKey<NNumber>(key("axesType")))
        m_axesType = type->intValue();
}
