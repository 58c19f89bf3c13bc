/*
 * Builds and queries the settings objects around a value axis: ticks, grid lines, grids and axis
 * positions. Static factories create the objects and pass on the chart pointer where there is one;
 * a grid takes its chart from its axis and creates its own three line sets. Position coordinates
 * hold no axis: they look one up in the cartesian system on each call and let it turn a data value
 * into a scene position.
 */
#include "GrafonAxis.h"

#include <cmath>

#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonAxis);
N_DEFINE_CLASSNAME(GrafonAxisTick);
N_DEFINE_CLASSNAME(GrafonAxisGridLines);
N_DEFINE_CLASSNAME(GrafonAxisGrid);
N_DEFINE_CLASSNAME(GrafonAxisPositionCoord);

NSmartPtr<GrafonAxisTick> GrafonAxisTick::axisTick(Grafon* chart)
{
    NSmartPtr<GrafonAxisTick> tick = NNew<GrafonAxisTick>();
    tick->m_chart = chart; // kept as made: the tick does not go through setChart
    return tick;
}

// Inner ticks (type 0) and hidden ticks take no outside room; types 1 and 2 both reach out by the
// full length.
float GrafonAxisTick::outerLength() const { return m_visible && (m_type == 1 || m_type == 2) ? m_length : 0; }

void GrafonAxisTick::serializeToDict(NMutableDictionary* dict)
{
    if (m_color)
        dict->setObjectForKey(NNumber::numberWithUInt(m_color->rgba()), NSTR("color"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_length), NSTR("length"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_thickness), NSTR("thickness"));
    dict->setObjectForKey(NNumber::numberWithInt(m_type), NSTR("type"));
    dict->setObjectForKey(NNumber::numberWithBool(m_visible), NSTR("visible"));
}

void GrafonAxisTick::deserializeFromDict(NDictionary* dict)
{
    // The packed colour is read through 64 bits, so values with the top bit set, such as
    // 0xFF0000FF, reach the unsigned cast unchanged.
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("color")))
        m_color = NColor::colorWithRGBAInt(uint32_t(color->int64Value()));
    if (NSmartPtr<NNumber> length = dict->objectForKey<NNumber>(NSTR("length")))
        m_length = float(length->doubleValue());
    if (NSmartPtr<NNumber> thickness = dict->objectForKey<NNumber>(NSTR("thickness")))
        m_thickness = float(thickness->doubleValue());
    if (NSmartPtr<NNumber> type = dict->objectForKey<NNumber>(NSTR("type")))
        m_type = int32_t(type->int64Value());
    if (NSmartPtr<NNumber> visible = dict->objectForKey<NNumber>(NSTR("visible")))
        m_visible = visible->int64Value() != 0;
}

void GrafonAxisTick::segment(const NVector& position, const NVector& direction, bool mirrored, NVector& from,
                             NVector& to) const
{
    // The direction is not normalised here, so its own length scales the tick. With position 5,
    // direction 1 and length 10 on one coordinate, type 0 runs from -5 to 5, or from 5 to 15 when
    // mirrored.
    NVector reach = direction * m_length;
    from = position;
    to = position;
    switch (m_type) {
    case 0:
        if (mirrored)
            to = position + reach;
        else
            from = position - reach;
        break;
    case 1:
        if (mirrored)
            from = position - reach;
        else
            to = position + reach;
        break;
    // Symmetric about the position, so mirroring changes nothing.
    case 2:
        from = position - reach;
        to = position + reach;
        break;
    default:
        break;
    }
}

NSmartPtr<GrafonAxisGridLines> GrafonAxisGridLines::gridLines(Grafon* chart, bool visible)
{
    NSmartPtr<GrafonAxisGridLines> lines = NNew<GrafonAxisGridLines>();
    lines->setVisible(visible);
    lines->setChart(chart);
    return lines;
}

NSmartPtr<GrafonAxisGrid> GrafonAxisGrid::axisGrid(GrafonValueAxis* axis, GrafonValueAxis* crossAxis,
                                                   NObject* axesPlane, const NVector& widthDirection)
{
    NSmartPtr<GrafonAxisGrid> grid = NNew<GrafonAxisGrid>();
    grid->m_axis = axis;
    grid->m_crossAxis = crossAxis;
    grid->m_axesPlane = axesPlane;
    grid->m_widthDirection = widthDirection;
    // A null axis is accepted and leaves the grid and its lines without a chart.
    Grafon* chart = axis ? axis->chart() : nullptr;
    grid->m_majorGridLines = GrafonAxisGridLines::gridLines(chart, true);
    grid->m_minorGridLines = GrafonAxisGridLines::gridLines(chart, false);
    grid->m_tinyGridLines = GrafonAxisGridLines::gridLines(chart, false);
    grid->setChart(chart);
    return grid;
}

// Defined here because the header only forward-declares GrafonValueAxis, while releasing the smart
// pointers to it needs the full type.
GrafonAxisGrid::~GrafonAxisGrid() = default;

void GrafonAxisGrid::setColor(NColor* color)
{
    // The line sets are created only in axisGrid, so a grid made any other way must not reach this
    // or setThickness.
    m_majorGridLines->setColor(color);
    m_minorGridLines->setColor(color);
    m_tinyGridLines->setColor(color);
}

void GrafonAxisGrid::setThickness(float thickness)
{
    m_majorGridLines->m_thickness = thickness;
    m_minorGridLines->m_thickness = thickness;
    m_tinyGridLines->m_thickness = thickness;
}

bool GrafonAxisGrid::hasTransparentInterlacedBackground() const
{
    if (!m_visible || !m_displayAllowed || !m_interlacedBackground)
        return false;
    for (uint64_t i = 0; i < m_interlacedBackground->count(); ++i) {
        NWBrush* brush = NQueryClass<NWBrush>(m_interlacedBackground->objectAtIndexNR(i));
        // One brush with opacity below 1 is enough; entries that yield no brush are passed over.
        if (brush && brush->opacity() < 1.0)
            return true;
    }
    return false;
}

NSmartPtr<GrafonAxisPositionCoord> GrafonAxisPositionCoord::axisPositionCoord(int32_t kind,
                                                                              GrafonAxisPositionCoordValue valueType)
{
    NSmartPtr<GrafonAxisPositionCoord> coord = NNew<GrafonAxisPositionCoord>();
    coord->m_kind = kind;
    coord->m_valueType = valueType;
    return coord;
}

void GrafonAxisPositionCoord::setHostsOnSAxis(bool secondary)
{
    // Only kinds 0 to 5 form primary and secondary pairs; others stay as they are.
    if (m_kind < 0 || m_kind > 5)
        return;
    // Halving and doubling finds the even, primary kind of the pair: 3 becomes 2 for primary, and
    // 2 becomes 3 for secondary.
    m_kind = (m_kind / 2) * 2 + (secondary ? 1 : 0);
}

double GrafonAxisPositionCoord::resolveCoordFromAxis(GrafonValueAxis* axis) const
{
    if (!axis || !axis->m_hasData)
        return 0;
    double value;
    switch (m_valueType) {
    case 0:
        value = m_value;
        break;
    case 1:
    case 2:
        value = m_valueType == 1 ? axis->m_min : axis->m_max;
        // A logarithmic axis keeps its bounds as exponents, but resolveCoordinate expects a data
        // value and takes the logarithm itself. With base 10, a minimum of 2 must go in as 100 to
        // come out as 2 again. The stored value of type 0 is passed as it is.
        if (axis->m_isLogarithmic)
            value = std::pow(axis->m_logarithmBase, value);
        break;
    default:
        return 0;
    }
    return axis->resolveCoordinate(value);
}

double GrafonAxisPositionCoord::resolveCoord(GrafonCartesianSystem* system) const
{
    if (!system || m_kind < 0 || m_kind > 5)
        return 0;
    GrafonValueAxis* axis = system->valueAxisForKind(m_kind);
    // Flipping the lowest bit swaps the pair, 2 with 3 for example. If the other axis has no data
    // either, resolveCoordFromAxis gives 0.
    if (!axis || !axis->m_hasData)
        axis = system->valueAxisForKind(m_kind ^ 1);
    return resolveCoordFromAxis(axis);
}
