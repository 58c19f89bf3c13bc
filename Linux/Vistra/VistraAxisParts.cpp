// The wrappers of an axis' parts: ticks, grids and their lines, position
// and intersection coordinates, and the marks the application pins to an
// axis.
#include "NMutableArray.h"
#include "NWTooltip.h"
#include "VistraAccess.h"
#include "VistraAxisConversions.h"
#include "VistraBrush.h"
#include "VistraBrushAccess.h"
#include "VistraCore.h"
#include "VistraLabelAccess.h"
#include "VistraLineDash.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

// ---------------------------------------------------------------- ticks

VistraAxisTick::VistraAxisTick(const std::shared_ptr<Vistra>& chart, GrafonAxisTick* tick3D) : VistraObject(chart)
{
    // A null tick3D is let through and leaves the colour empty. Length, thickness, type and
    // visibility are read straight from the core tick, so they need a real one.
    assignCore(m_tick3D, tick3D);
    if (tick3D)
        m_color = VistraTypesConverter::convertColor(tick3D->color());
}

VistraAxisTick::~VistraAxisTick() = default;

void VistraAxisTick::setColor(const std::optional<Color>& color)
{
    // The getter answers this mirror, so it gives back the colour exactly as set, with no trip
    // through the core's colour type.
    m_color = color;
    m_tick3D.get()->setColor(VistraTypesConverter::convertColor(color));
}

float VistraAxisTick::length() const { return m_tick3D.get()->m_length; }
void VistraAxisTick::setLength(float length)
{
    // A refused length is dropped without a sign to the caller; the old one stays.
    if (internal::acceptedSetting(length))
        m_tick3D.get()->m_length = length;
}
float VistraAxisTick::thickness() const { return m_tick3D.get()->m_thickness; }
void VistraAxisTick::setThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_tick3D.get()->m_thickness = thickness;
}
int32_t VistraAxisTick::type() const { return m_tick3D.get()->m_type; }
// The code is stored as given, unlike the value type of VistraAxisPositionCoord, which folds
// unknown codes to 0.
void VistraAxisTick::setType(int32_t type) { m_tick3D.get()->m_type = type; }
bool VistraAxisTick::visible() const { return m_tick3D.get()->visible(); }
void VistraAxisTick::setVisible(bool visible) { m_tick3D.get()->setVisible(visible); }

// ---------------------------------------------------------------- grid lines

VistraAxisGridLines::VistraAxisGridLines(const std::shared_ptr<Vistra>& chart, GrafonAxisGridLines* lines3D)
    : VistraObject(chart)
{
    // The colour is read once, here. A later change made directly in the core lines does not reach
    // the mirror.
    assignCore(m_lines3D, lines3D);
    if (lines3D)
        m_color = VistraTypesConverter::convertColor(lines3D->color());
}

VistraAxisGridLines::~VistraAxisGridLines() = default;

void VistraAxisGridLines::setColor(const std::optional<Color>& color)
{
    m_color = color;
    m_lines3D.get()->setColor(VistraTypesConverter::convertColor(color));
}

void VistraAxisGridLines::setLineDash(const std::shared_ptr<VistraLineDash>& dash)
{
    // Holding the wrapper lets lineDash() return the same object the caller gave.
    m_lineDash = dash;
    m_lines3D.get()->setLineDash(dash ? BrushAccess::lineDash3D(*dash) : nullptr);
}

float VistraAxisGridLines::thickness() const { return m_lines3D.get()->m_thickness; }
void VistraAxisGridLines::setThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_lines3D.get()->m_thickness = thickness;
}
bool VistraAxisGridLines::visible() const { return m_lines3D.get()->visible(); }
void VistraAxisGridLines::setVisible(bool visible) { m_lines3D.get()->setVisible(visible); }

// ---------------------------------------------------------------- grids

VistraAxisGrid::VistraAxisGrid(const std::shared_ptr<Vistra>& chart, GrafonAxisGrid* grid3D) : VistraObject(chart)
{
    assignCore(m_grid3D, grid3D);
    // Without a core grid the three line wrappers stay null, and the colour, thickness and dash
    // members, which go through them, cannot be used.
    if (!grid3D)
        return;
    // These wrap the grid's own line objects, so a change through majorGridLines() and one through
    // the grid's setters land in the same place.
    m_majorGridLines = std::make_shared<VistraAxisGridLines>(chart, grid3D->majorGridLines());
    m_minorGridLines = std::make_shared<VistraAxisGridLines>(chart, grid3D->minorGridLines());
    m_tinyGridLines = std::make_shared<VistraAxisGridLines>(chart, grid3D->tinyGridLines());
}

VistraAxisGrid::~VistraAxisGrid() = default;

// Minor and tiny lines may differ from this answer: after setColor(red) on the grid and
// setColor(blue) on minorGridLines(), it is still red.
std::optional<Color> VistraAxisGrid::color() const { return m_majorGridLines->color(); }

void VistraAxisGrid::setColor(const std::optional<Color>& color)
{
    for (const std::shared_ptr<VistraAxisGridLines>& lines : {m_majorGridLines, m_minorGridLines, m_tinyGridLines})
        lines->setColor(color);
}

float VistraAxisGrid::thickness() const { return m_majorGridLines->thickness(); }

void VistraAxisGrid::setThickness(float thickness)
{
    // Tested before the loop, so a refused thickness leaves all three sets as they were.
    if (!internal::acceptedSetting(thickness))
        return;
    for (const std::shared_ptr<VistraAxisGridLines>& lines : {m_majorGridLines, m_minorGridLines, m_tinyGridLines})
        lines->setThickness(thickness);
}

std::shared_ptr<VistraLineDash> VistraAxisGrid::lineDash() const { return m_majorGridLines->lineDash(); }

void VistraAxisGrid::setLineDash(const std::shared_ptr<VistraLineDash>& dash)
{
    // The three sets share the one dash object; none gets a copy.
    for (const std::shared_ptr<VistraAxisGridLines>& lines : {m_majorGridLines, m_minorGridLines, m_tinyGridLines})
        lines->setLineDash(dash);
}

void VistraAxisGrid::setInterlacedBackground(const std::optional<std::vector<std::shared_ptr<VistraBrush>>>& brushes)
{
    // Stored before filtering, so the getter also returns the entries the core never receives.
    m_interlacedBackground = brushes;
    // No value and an empty vector differ: the first hands the core null, the second an empty
    // array.
    if (!brushes) {
        m_grid3D.get()->setInterlacedBackground(nullptr);
        return;
    }
    // The stripes are drawn with solid colours alone: other brushes are
    // kept in the mirror but skipped.
    NSmartPtr<NMutableArray> brushes3D = NMutableArray::mutableArray();
    // From {solid red, gradient, null, solid blue} the core gets red and blue, while the mirror
    // keeps four entries. The dynamic_cast of a null entry is null, so such entries drop out here
    // too.
    for (const std::shared_ptr<VistraBrush>& brush : *brushes)
        if (dynamic_cast<const VistraSolidColorBrush*>(brush.get()))
            if (NWBrush* brush3D = BrushAccess::brush3D(brush.get()))
                brushes3D->addObject(brush3D);
    m_grid3D.get()->setInterlacedBackground(brushes3D);
}

bool VistraAxisGrid::visible() const { return m_grid3D.get()->visible(); }
void VistraAxisGrid::setVisible(bool visible) { m_grid3D.get()->setVisible(visible); }

// ---------------------------------------------------------------- coordinates

VistraAxisPositionCoord::VistraAxisPositionCoord(GrafonAxisPositionCoord* coord3D) { assignCore(m_coord3D, coord3D); }
VistraAxisPositionCoord::~VistraAxisPositionCoord() = default;

VistraAxisPositionValueType VistraAxisPositionCoord::valueType() const
{
    // The core field may hold another code, so it is folded on reading as well as on writing: a
    // stored 3 reads as 0.
    GrafonAxisPositionCoordValue type = m_coord3D.get()->m_valueType;
    return type == 1 || type == 2 ? VistraAxisPositionValueType(type) : 0;
}

void VistraAxisPositionCoord::setValueType(VistraAxisPositionValueType type)
{
    // Passing 7 stores 0, which makes the coordinate use its stored value.
    m_coord3D.get()->m_valueType = type == 1 || type == 2 ? GrafonAxisPositionCoordValue(type) : 0;
}

double VistraAxisPositionCoord::value() const { return m_coord3D.get()->m_value; }

void VistraAxisPositionCoord::setValue(double value)
{
    // Refusal comes before both writes, so the value type survives too: a coordinate bound to the
    // axis' maximum stays bound.
    if (!internal::acceptedSetting(value))
        return;
    m_coord3D.get()->m_value = value;
    // Without this the coordinate would go on following the axis' minimum or maximum. With type 2,
    // setValue(5) leaves value 5 and type 0.
    m_coord3D.get()->m_valueType = 0;
}

bool VistraAxisPositionCoord::hostsOnSAxis() const { return m_coord3D.get()->hostsOnSAxis(); }
void VistraAxisPositionCoord::setHostsOnSAxis(bool secondary) { m_coord3D.get()->setHostsOnSAxis(secondary); }

VistraCartesianPlanesIntersectionCoord::VistraCartesianPlanesIntersectionCoord(
    GrafonCartesianPlanesIntersectionCoord* coord3D)
{
    assignCore(m_coord3D, coord3D);
}

VistraCartesianPlanesIntersectionCoord::~VistraCartesianPlanesIntersectionCoord() = default;

bool VistraCartesianPlanesIntersectionCoord::calcAutomatically() const { return m_coord3D.get()->m_calcAutomatically; }

void VistraCartesianPlanesIntersectionCoord::setCalcAutomatically(bool automatic)
{
    // Only the flag changes; the stored value is not touched here, whichever way it is switched.
    m_coord3D.get()->m_calcAutomatically = automatic;
}

double VistraCartesianPlanesIntersectionCoord::value() const { return m_coord3D.get()->m_value; }
void VistraCartesianPlanesIntersectionCoord::setValue(double value)
{
    // Goes through the core's setter, not the m_value field: this wrapper does not clear
    // calcAutomatically itself, so a direct write would leave the flag set.
    if (internal::acceptedSetting(value))
        m_coord3D.get()->setValue(value);
}
bool VistraCartesianPlanesIntersectionCoord::hostsOnSAxis() const { return m_coord3D.get()->m_hostsOnSAxis; }

void VistraCartesianPlanesIntersectionCoord::setHostsOnSAxis(bool secondary)
{
    m_coord3D.get()->m_hostsOnSAxis = secondary;
}

// ---------------------------------------------------------------- marks

std::shared_ptr<VistraValueAxisMark> VistraValueAxisMark::mark() { return std::make_shared<VistraValueAxisMark>(); }

// The tag keeps the tooltip base from supplying its own core object; createMarkInternals then
// attaches a mark.
VistraValueAxisMark::VistraValueAxisMark() : VistraTooltip(NoCoreObject{})
{
    createMarkInternals(GrafonValueAxisMark::valueAxisMark().get());
}

// Leaves the mark without core and tick. Whoever uses this constructor must call
// createMarkInternals before any value is read or set.
VistraValueAxisMark::VistraValueAxisMark(NoCoreObject) : VistraTooltip(NoCoreObject{}) {}

// Needs a non-null mark, since its tick is read at once.
void VistraValueAxisMark::createMarkInternals(GrafonValueAxisMark* mark3D)
{
    createInternalsForObject3D(mark3D);
    // Wraps the mark's own tick, so settings made on it act on this mark. It is given no chart.
    m_tick = std::make_shared<VistraAxisTick>(nullptr, mark3D->tick());
}

VistraValueAxisMark::~VistraValueAxisMark() = default;

// The plain value is the one at time index 0: setValue(3) does the same as setValueForTimeIndex(3,
// 0).
double VistraValueAxisMark::value() const { return ValueAxisMarkAccess::mark3D(*this)->value(0); }
void VistraValueAxisMark::setValue(double value)
{
    if (internal::acceptedSetting(value))
        ValueAxisMarkAccess::mark3D(*this)->setValue(value, 0);
}

double VistraValueAxisMark::valueForTimeIndex(uint64_t timeIndex) const
{
    return ValueAxisMarkAccess::mark3D(*this)->value(timeIndex);
}

// The value comes first and the index second. Both are numbers that convert silently, so swapped
// arguments still compile: (2.5, 10) puts 2.5 at index 10.
void VistraValueAxisMark::setValueForTimeIndex(double value, uint64_t timeIndex)
{
    if (!internal::acceptedSetting(value))
        return;
    ValueAxisMarkAccess::mark3D(*this)->setValue(value, timeIndex);
}

} // namespace vistra
