// The coordinate systems' wrappers and the planes.
#include "GrafonPlane.h"
#include "VistraAccess.h"
#include "VistraAxisConversions.h"
#include "VistraCore.h"
#include "VistraCrosshairAccess.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

// The present margin goes in beside the new one, so that a part that is refused can fall back to
// its present value.
void VistraCoordSystem::setMargin(const VistraMargin& margin) { m_margin = internal::acceptedParts(margin, m_margin); }

// ---------------------------------------------------------------- cartesian system

VistraCartesianSystem::VistraCartesianSystem(const std::shared_ptr<Vistra>& chart, GrafonCartesianSystem* system3D)
    : VistraCoordSystem(chart)
{
    // A null system ends the construction after this step, leaving the wrapper without axes,
    // planes, grids or intersection coordinates.
    assignCore(m_system3D, system3D);
    if (!system3D)
        return;
    // The kind doubles as the index into m_axes. A kind for which the core has no axis leaves its
    // slot as it was.
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
        if (GrafonValueAxis* axis = system3D->valueAxisForKind(kind))
            m_axes[kind] = makeValueAxis(chart, axis);
    // The three planes are wrapped without a test for null here, because the VistraAxesPlane
    // constructor accepts a null plane and then skips reading its colour.
    m_xyPlane = std::make_shared<VistraAxesPlane>(chart, system3D->xyPlane());
    m_xzPlane = std::make_shared<VistraAxesPlane>(chart, system3D->xzPlane());
    m_yzPlane = std::make_shared<VistraAxesPlane>(chart, system3D->yzPlane());
    // Grids keep the core's numbering, so m_grids[i] wraps the core's grid i, and a missing grid
    // leaves a gap rather than moving the later ones down.
    for (int i = 0; i < GrafonCartesianSystem::kGridCount; ++i)
        if (GrafonAxisGrid* grid = system3D->grid(i))
            m_grids[i] = std::make_shared<VistraAxisGrid>(chart, grid);
    // The order x, y, z fixes the meaning of the indices 0, 1 and 2 in m_coords.
    GrafonCartesianPlanesIntersectionCoord* coords[3] = {system3D->planesIntersectionCoordX(),
                                                         system3D->planesIntersectionCoordY(),
                                                         system3D->planesIntersectionCoordZ()};
    for (int i = 0; i < 3; ++i)
        if (coords[i])
            m_coords[i] = std::make_shared<VistraCartesianPlanesIntersectionCoord>(coords[i]);
    // The wrapper keeps its own copy of the border colour. It is read from the core once, here,
    // and afterwards kept in step by setBorderColor.
    m_borderColor = VistraTypesConverter::convertColor(system3D->borderColor());
}

VistraCartesianSystem::~VistraCartesianSystem() = default;

VistraValueAxesType VistraCartesianSystem::valueAxesType() const
{
    // Only 1 and 2 are reported as they are and anything else as 0, so a core value of 5 reads as
    // 0 to the caller.
    GrafonValueAxesType type = m_system3D.get()->m_axesType;
    return type == 1 || type == 2 ? type : 0;
}

void VistraCartesianSystem::setValueAxesType(VistraValueAxesType type)
{
    // A type outside 0 to 2 is ignored: passing 3 or -1 leaves the present type in place.
    if (type >= 0 && type <= 2)
        m_system3D.get()->m_axesType = type;
}

bool VistraCartesianSystem::borderVisible() const { return m_system3D.get()->m_borderVisible; }
void VistraCartesianSystem::setBorderVisible(bool visible) { m_system3D.get()->m_borderVisible = visible; }

void VistraCartesianSystem::setBorderColor(const std::optional<Color>& color)
{
    // Both sides are written, the public colour for the getter and the converted one for drawing.
    // Updating only one would let them drift apart.
    m_borderColor = color;
    m_system3D.get()->setBorderColor(VistraTypesConverter::convertColor(color));
}

float VistraCartesianSystem::borderThickness() const { return m_system3D.get()->m_borderThickness; }
void VistraCartesianSystem::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_system3D.get()->m_borderThickness = thickness;
}
bool VistraCartesianSystem::shouldAutoZoom() const { return m_system3D.get()->m_shouldAutoZoom; }
void VistraCartesianSystem::setShouldAutoZoom(bool autoZoom) { m_system3D.get()->m_shouldAutoZoom = autoZoom; }
uint32_t VistraCartesianSystem::autoZoomAxes() const { return m_system3D.get()->m_autoZoomAxes; }
void VistraCartesianSystem::setAutoZoomAxes(uint32_t axes) { m_system3D.get()->m_autoZoomAxes = axes; }
VistraMargin VistraCartesianSystem::margin() const { return marginFromCore(m_system3D.get()->m_margin); }
void VistraCartesianSystem::setMargin(const VistraMargin& margin)
{
    // The fallback for refused parts is the margin now in the core, read back through
    // this->margin(). The this-> is needed because the parameter hides the method.
    m_system3D.get()->m_margin = marginToCore(internal::acceptedParts(margin, this->margin()));
}
bool VistraCartesianSystem::visible() const { return m_system3D.get()->visible(); }
void VistraCartesianSystem::setVisible(bool visible) { m_system3D.get()->setVisible(visible); }

void VistraCartesianSystem::addPlane(const std::shared_ptr<VistraPlane>& plane)
{
    if (!plane)
        return;
    // The list shares ownership, so the wrapper lives as long as it is in the system, even when
    // the caller drops its own pointer. The core receives the core plane and never sees the
    // wrapper.
    m_planes.push_back(plane);
    plane->setChart(chart());
    m_system3D.get()->addPlane(PlaneAccess::plane3D(*plane));
}

void VistraCartesianSystem::removePlane(const std::shared_ptr<VistraPlane>& plane)
{
    if (!plane)
        return;
    plane->setChart(nullptr);
    m_system3D.get()->removePlane(PlaneAccess::plane3D(*plane));
    // Every entry equal to the plane goes, so a plane that was added twice leaves the list in one
    // call.
    std::erase(m_planes, plane);
}

void VistraCartesianSystem::removeAllPlanes()
{
    // The planes lose their chart before the list is cleared. Afterwards they could no longer be
    // reached from here, and those still held elsewhere would keep pointing to a chart they have
    // left.
    for (const std::shared_ptr<VistraPlane>& plane : m_planes)
        plane->setChart(nullptr);
    m_planes.clear();
    m_system3D.get()->removeAllPlanes();
}

void VistraCartesianSystem::addCrosshair(const std::shared_ptr<VistraCrosshair>& crosshair)
{
    if (!crosshair)
        return;
    // Crosshairs follow the same steps as planes: the wrapper is kept in the list, given the
    // system's chart, and its core object is passed on.
    m_crosshairs.push_back(crosshair);
    crosshair->setChart(chart());
    m_system3D.get()->addCrosshair(CrosshairAccess::crosshair3D(*crosshair));
}

void VistraCartesianSystem::removeCrosshair(const std::shared_ptr<VistraCrosshair>& crosshair)
{
    if (!crosshair)
        return;
    crosshair->setChart(nullptr);
    m_system3D.get()->removeCrosshair(CrosshairAccess::crosshair3D(*crosshair));
    std::erase(m_crosshairs, crosshair);
}

void VistraCartesianSystem::removeAllCrosshairs()
{
    // As with the planes, the chart has to be taken off while the list still holds the crosshairs.
    for (const std::shared_ptr<VistraCrosshair>& crosshair : m_crosshairs)
        crosshair->setChart(nullptr);
    m_crosshairs.clear();
    m_system3D.get()->removeAllCrosshairs();
}

void VistraCartesianSystem::updateCrosshairs() { m_system3D.get()->updateCrosshairs(); }

// ---------------------------------------------------------------- polar system

VistraPolarSystem::VistraPolarSystem(const std::shared_ptr<Vistra>& chart, GrafonPolarSystem* system3D)
    : VistraCoordSystem(chart)
{
    assignCore(m_system3D, system3D);
    // The axes and the grid the system draws; a system without them gets
    // axes of its own kinds on the chart.
    if (system3D && system3D->azimuthAxis() && system3D->radiusAxis() && system3D->grid()) {
        // Taken only when the system has both axes and the grid. If one of the three is missing,
        // none is used, so that axes and grid always belong together.
        m_azimuthAxis = makeValueAxis(chart, system3D->azimuthAxis());
        m_radiusAxis = makeValueAxis(chart, system3D->radiusAxis());
        m_grid = std::make_shared<VistraAxisGrid>(chart, system3D->grid());
        return;
    }
    // Without a chart the new axes are made with a null Grafon.
    Grafon* grafon = chart ? ChartAccess::grafon(*chart) : nullptr;
    // The smart pointers keep the two new axes alive until the wrappers and the grid below have
    // been built from them.
    NSmartPtr<GrafonValueAxis> azimuth = GrafonValueAxis::valueAxis(grafon, VistraValueAxisKindAzimuth);
    NSmartPtr<GrafonValueAxis> radius = GrafonValueAxis::valueAxis(grafon, VistraValueAxisKindRadius);
    m_azimuthAxis = makeValueAxis(chart, azimuth.get());
    m_radiusAxis = makeValueAxis(chart, radius.get());
    // The grid is built over the very axes that were just wrapped, so settings made through the
    // public axes concern the axes this grid refers to.
    m_grid = std::make_shared<VistraAxisGrid>(chart,
                                              GrafonAxisGrid::axisGrid(azimuth, radius, nullptr, NVector(0, 0, 1, 1)));
}

bool VistraPolarSystem::borderVisible() const
{
    // This wrapper can exist without a core system. Its getters then answer from the wrapper's own
    // members, which the setters fill in.
    return m_system3D ? m_system3D.get()->m_borderVisible : m_borderVisible;
}

void VistraPolarSystem::setBorderVisible(bool visible)
{
    // The member is written even when there is a core system, while the getter prefers the core's
    // value.
    m_borderVisible = visible;
    if (m_system3D)
        m_system3D.get()->m_borderVisible = visible;
}

void VistraPolarSystem::setBorderColor(const std::optional<Color>& color)
{
    m_borderColor = color;
    if (m_system3D)
        m_system3D.get()->setBorderColor(VistraTypesConverter::convertColor(color));
}

float VistraPolarSystem::borderThickness() const
{
    return m_system3D ? m_system3D.get()->m_borderThickness : m_borderThickness;
}

void VistraPolarSystem::setBorderThickness(float thickness)
{
    // The check comes before both writes, so a refused thickness changes neither the member nor
    // the core.
    if (!internal::acceptedSetting(thickness))
        return;
    m_borderThickness = thickness;
    if (m_system3D)
        m_system3D.get()->m_borderThickness = thickness;
}

VistraPolarSystem::~VistraPolarSystem() = default;

VistraMargin VistraPolarSystem::margin() const
{
    return m_system3D ? marginFromCore(m_system3D.get()->m_margin) : VistraCoordSystem::margin();
}

void VistraPolarSystem::setMargin(const VistraMargin& margin)
{
    // Unlike the border settings, the margin is stored in one place only: in the core if there is
    // one, otherwise in the base class. The qualified name in the second branch is needed, as a
    // plain setMargin would call this method again without end.
    if (m_system3D)
        m_system3D.get()->m_margin = marginToCore(internal::acceptedParts(margin, this->margin()));
    else
        VistraCoordSystem::setMargin(internal::acceptedParts(margin, this->margin()));
}

bool VistraPolarSystem::visible() const { return m_system3D ? m_system3D.get()->visible() : VistraObject::visible(); }

void VistraPolarSystem::setVisible(bool visible)
{
    // Visibility also has a single store, chosen by the same test as in visible(), so that the
    // getter reads what was last set.
    if (m_system3D)
        m_system3D.get()->setVisible(visible);
    else
        VistraObject::setVisible(visible);
}

// ---------------------------------------------------------------- planes

VistraAxesPlane::VistraAxesPlane(const std::shared_ptr<Vistra>& chart, GrafonAxesPlane* plane3D) : VistraObject(chart)
{
    assignCore(m_plane3D, plane3D);
    // Reads the core's colour once for the getter; with a null plane the colour keeps its default.
    if (plane3D)
        m_color = VistraTypesConverter::convertColor(plane3D->color());
}

VistraAxesPlane::~VistraAxesPlane() = default;

void VistraAxesPlane::setColor(const std::optional<Color>& color)
{
    m_color = color;
    m_plane3D.get()->setColor(VistraTypesConverter::convertColor(color));
}

float VistraAxesPlane::width() const { return m_plane3D.get()->m_width; }
void VistraAxesPlane::setWidth(float width)
{
    if (internal::acceptedSetting(width))
        m_plane3D.get()->m_width = width;
}
bool VistraAxesPlane::visible() const { return m_plane3D.get()->visible(); }
void VistraAxesPlane::setVisible(bool visible) { m_plane3D.get()->setVisible(visible); }

// A plane begins without a chart. It gets one when it is added to a cartesian system, and loses it
// again on removal.
VistraPlane::VistraPlane(GrafonPlane* plane3D) { assignCore(m_plane3D, plane3D); }
VistraPlane::~VistraPlane() = default;

std::shared_ptr<VistraPlane> VistraPlane::plane()
{
    // The temporary smart pointer lasts until the end of the whole expression, so the core plane
    // still exists while the constructor assigns it.
    return std::shared_ptr<VistraPlane>(new VistraPlane(GrafonPlane::plane().get()));
}

std::shared_ptr<VistraPlane> VistraPlane::plane(double a, double b, double c, double d,
                                                const std::optional<Color>& color)
{
    // Held in a named pointer so that the core plane outlives the wrapper's construction on the
    // next line.
    NSmartPtr<GrafonPlane> plane3D = GrafonPlane::plane(a, b, c, d, VistraTypesConverter::convertColor(color));
    return std::shared_ptr<VistraPlane>(new VistraPlane(plane3D.get()));
}

std::shared_ptr<VistraPlane> VistraPlane::planeParallelToYZ(double x, const std::optional<Color>& color)
{
    // The coefficients describe a*x + b*y + c*z + d = 0, hence the minus sign: x = 3 gives 1, 0,
    // 0, -3, which is x - 3 = 0.
    return plane(1, 0, 0, -x, color);
}

std::shared_ptr<VistraPlane> VistraPlane::planeParallelToXZ(double y, const std::optional<Color>& color)
{
    // For y = 2 this is 0, 1, 0, -2, or y - 2 = 0.
    return plane(0, 1, 0, -y, color);
}

std::shared_ptr<VistraPlane> VistraPlane::planeParallelToXY(double z, const std::optional<Color>& color)
{
    return plane(0, 0, 1, -z, color);
}

double VistraPlane::a() const { return m_plane3D.get()->m_a; }
double VistraPlane::b() const { return m_plane3D.get()->m_b; }
double VistraPlane::c() const { return m_plane3D.get()->m_c; }
double VistraPlane::d() const { return m_plane3D.get()->m_d; }
// The single setters check only their own coefficient and leave the other three, so the plane
// passes through mixed states when several are changed one after another. Use setCoefficients to
// change them together.
void VistraPlane::setA(double a)
{
    if (internal::acceptedSetting(a))
        m_plane3D.get()->m_a = a;
}
void VistraPlane::setB(double b)
{
    if (internal::acceptedSetting(b))
        m_plane3D.get()->m_b = b;
}
void VistraPlane::setC(double c)
{
    if (internal::acceptedSetting(c))
        m_plane3D.get()->m_c = c;
}
void VistraPlane::setD(double d)
{
    if (internal::acceptedSetting(d))
        m_plane3D.get()->m_d = d;
}

void VistraPlane::setCoefficients(double a, double b, double c, double d)
{
    // The plane is one setting: a coefficient that is no number keeps all four.
    for (double value : {a, b, c, d})
        if (!internal::acceptedSetting(value))
            return;
    // Reached only after all four values have passed, so the plane is never left half changed: 1,
    // 0, NaN, 4 writes nothing, not even the leading 1.
    GrafonPlane* plane = m_plane3D.get();
    plane->m_a = a;
    plane->m_b = b;
    plane->m_c = c;
    plane->m_d = d;
}

void VistraPlane::setParallelToYZ(double x)
{
    // Going through setCoefficients replaces the whole orientation. For x = 3 the plane holds 1,
    // 0, 0, -3 whatever tilt it had before, while its colour and visibility stay.
    if (internal::acceptedSetting(x))
        setCoefficients(1, 0, 0, -x);
}
void VistraPlane::setParallelToXZ(double y)
{
    if (internal::acceptedSetting(y))
        setCoefficients(0, 1, 0, -y);
}
void VistraPlane::setParallelToXY(double z)
{
    if (internal::acceptedSetting(z))
        setCoefficients(0, 0, 1, -z);
}

// Unlike VistraAxesPlane, no copy of the colour is kept here: it is converted from the core's
// value on each call.
std::optional<Color> VistraPlane::color() const { return VistraTypesConverter::convertColor(m_plane3D.get()->color()); }

void VistraPlane::setColor(const std::optional<Color>& color)
{
    m_plane3D.get()->setColor(VistraTypesConverter::convertColor(color));
}

bool VistraPlane::hostsOnSX() const { return m_plane3D.get()->m_hostsOnSX; }
void VistraPlane::setHostsOnSX(bool secondary) { m_plane3D.get()->m_hostsOnSX = secondary; }
bool VistraPlane::hostsOnSY() const { return m_plane3D.get()->m_hostsOnSY; }
void VistraPlane::setHostsOnSY(bool secondary) { m_plane3D.get()->m_hostsOnSY = secondary; }
bool VistraPlane::hostsOnSZ() const { return m_plane3D.get()->m_hostsOnSZ; }
void VistraPlane::setHostsOnSZ(bool secondary) { m_plane3D.get()->m_hostsOnSZ = secondary; }
bool VistraPlane::visible() const { return m_plane3D.get()->visible(); }
void VistraPlane::setVisible(bool visible) { m_plane3D.get()->setVisible(visible); }

} // namespace vistra
