// The public coordinate systems: what the chart's systems look like when
// new, the codes they refuse, the wrappers made around every core part, and
// the coordinates that place axes and planes.
#include <gtest/gtest.h>

#include "VistraCartesianSystem.h"
#include "VistraPolarSystem.h"
#include "VistraTestSupport.h"

namespace systemcartesiantests {

// Members are initialised in declaration order, so ground comes first: the chart is made from its
// grafon, the system from the chart and system3D from the system. Moving a member would hand the
// next one something not yet made. system3D is a plain pointer that owns nothing, and the tests
// use it only while the fixture lives.
struct PublicSystems {
    PublicSystems()
        : chart(vistra::ChartAccess::createWithGrafon(ground.grafon)), system(chart->cartesianSystem()),
          system3D(vistra::CartesianSystemAccess::system3D(*system))
    {
    }
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<vistra::VistraCartesianSystem> system;
    GrafonCartesianSystem* system3D;
};

const vistra::Color kBlack = vistra::Color::rgb(0, 0, 0);

} // namespace systemcartesiantests

using systemcartesiantests::PublicSystems;

TEST(PublicSystem, ANewCartesianSystemHasHiddenPlanesABlackBorderAndNoAutoZoom)
{
    PublicSystems fixture;
    std::shared_ptr<vistra::VistraCartesianSystem> system = fixture.system;
    for (const std::shared_ptr<vistra::VistraAxesPlane>& plane :
         {system->xyPlane(), system->xzPlane(), system->yzPlane()}) {
        // The check stops the test here, since the next lines dereference the plane.
        ASSERT_TRUE(plane);
        EXPECT_FALSE(plane->visible());
        EXPECT_FLOAT_EQ(plane->width(), 0.05f);
    }
    EXPECT_TRUE(system->borderVisible());
    EXPECT_EQ(system->borderColor(), systemcartesiantests::kBlack);
    EXPECT_EQ(system->borderThickness(), 2);
    EXPECT_EQ(system->valueAxesType(), 0);
    EXPECT_FALSE(system->shouldAutoZoom());
    EXPECT_EQ(system->autoZoomAxes(), 0u);
    EXPECT_EQ(fixture.chart->polarSystem()->borderColor(), systemcartesiantests::kBlack);
    EXPECT_TRUE(system->planes().empty());
}

TEST(PublicSystem, ValueAxesTypeTakesOnlyTheThreeStackingCodes)
{
    PublicSystems fixture;
    // Each pair is the code written and the code then read. The rows depend on their order,
    // because a refused code leaves the previous one in place: 3 and -1 still read the 2 set
    // before them, and 7 reads the 1.
    const std::pair<int32_t, int32_t> sets[] = {{2, 2}, {3, 2}, {-1, 2}, {1, 1}, {7, 1}, {0, 0}};
    for (const auto& [set, read] : sets) {
        fixture.system->setValueAxesType(set);
        EXPECT_EQ(fixture.system->valueAxesType(), read) << set;
    }
    // These codes go straight into the core field, past the setter's check, so the getter has to
    // cope alone. It has no earlier value to fall back on and reads an unknown code such as 5 or
    // -2 as 0.
    const std::pair<int32_t, int32_t> stored[] = {{5, 0}, {-2, 0}, {1, 1}, {2, 2}};
    for (const auto& [core, read] : stored) {
        fixture.system3D->m_axesType = core;
        EXPECT_EQ(fixture.system->valueAxesType(), read) << core;
    }
}

TEST(PublicSystem, EveryCorePartHasItsWrapperUnderItsName)
{
    PublicSystems fixture;
    std::shared_ptr<vistra::VistraCartesianSystem> s = fixture.system;
    // The order of this array is the core's kind code: x 0, secondary x 1, y 2, secondary y 3, z
    // 4, secondary z 5. The loop passes its index to valueAxisForKind, so reordering the entries
    // breaks the match.
    const std::shared_ptr<vistra::VistraValueAxis> axes[] = {s->xAxis(),  s->sxAxis(), s->yAxis(),
                                                             s->syAxis(), s->zAxis(),  s->szAxis()};
    for (int kind = 0; kind < 6; ++kind) {
        ASSERT_TRUE(axes[kind]) << kind;
        EXPECT_EQ(vistra::ValueAxisAccess::axis3D(*axes[kind]), fixture.system3D->valueAxisForKind(kind));
    }
    // Pointers are compared here, so a wrapper around another plane with equal settings would
    // fail.
    EXPECT_EQ(vistra::PlaneAccess::axesPlane3D(*s->xyPlane()), fixture.system3D->xyPlane());
    EXPECT_EQ(vistra::PlaneAccess::axesPlane3D(*s->xzPlane()), fixture.system3D->xzPlane());
    EXPECT_EQ(vistra::PlaneAccess::axesPlane3D(*s->yzPlane()), fixture.system3D->yzPlane());
    // The core's grid order, the axis each grid belongs to and the primary
    // axis it runs along.
    const struct {
        std::shared_ptr<vistra::VistraAxisGrid> grid;
        // Both numbers are axis kinds as in the array above. The along column holds only the even,
        // primary kinds 0, 2 and 4, even for grids of a secondary axis: syAlongX belongs to kind 3
        // and runs along kind 0.
        int axis, along;
    } grids[] = {{s->xAlongY(), 0, 2}, {s->xAlongZ(), 0, 4}, {s->sxAlongY(), 1, 2}, {s->sxAlongZ(), 1, 4},
                 {s->yAlongX(), 2, 0}, {s->yAlongZ(), 2, 4}, {s->syAlongX(), 3, 0}, {s->syAlongZ(), 3, 4},
                 {s->zAlongX(), 4, 0}, {s->zAlongY(), 4, 2}, {s->szAlongX(), 5, 0}, {s->szAlongY(), 5, 2}};
    // The index is both the row of the table and the core's grid number, which ties the public
    // names to the core's order.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(grids[i].grid) << i;
        GrafonAxisGrid* grid3D = vistra::AxisGridAccess::grid3D(*grids[i].grid);
        EXPECT_EQ(grid3D, fixture.system3D->grid(i)) << i;
        EXPECT_EQ(grid3D->axis()->kind(), grids[i].axis) << i;
        EXPECT_EQ(grid3D->crossAxis()->kind(), grids[i].along) << i;
    }
    EXPECT_EQ(vistra::AxisCoordsAccess::coord3D(*s->planesIntersectionCoordX()),
              fixture.system3D->planesIntersectionCoordX());
    EXPECT_EQ(vistra::AxisCoordsAccess::coord3D(*s->planesIntersectionCoordY()),
              fixture.system3D->planesIntersectionCoordY());
    EXPECT_EQ(vistra::AxisCoordsAccess::coord3D(*s->planesIntersectionCoordZ()),
              fixture.system3D->planesIntersectionCoordZ());
    std::shared_ptr<vistra::VistraPolarSystem> polar = fixture.chart->polarSystem();
    EXPECT_EQ(polar->azimuthAxis()->kind(), vistra::VistraValueAxisKindAzimuth);
    EXPECT_EQ(polar->radiusAxis()->kind(), vistra::VistraValueAxisKindRadius);
    ASSERT_TRUE(polar->grid());
    // The polar system has a single grid to check here, and it hangs on the azimuth axis, not on
    // the radius axis.
    EXPECT_EQ(vistra::AxisGridAccess::grid3D(*polar->grid())->axis(),
              vistra::ValueAxisAccess::axis3D(*polar->azimuthAxis()));
}

TEST(PublicSystem, SettingAnIntersectionValueStopsTheAutomaticPlacement)
{
    PublicSystems fixture;
    std::shared_ptr<vistra::VistraCartesianPlanesIntersectionCoord> coord = fixture.system->planesIntersectionCoordY();
    EXPECT_TRUE(coord->calcAutomatically());
    // Setting a value by hand also clears the automatic flag, with no separate call.
    coord->setValue(12.5);
    EXPECT_FALSE(coord->calcAutomatically());
    coord->setCalcAutomatically(true);
    EXPECT_TRUE(coord->calcAutomatically());
    // Going back to automatic placement keeps the value set by hand: 12.5 is still read.
    EXPECT_EQ(coord->value(), 12.5);
    coord->setHostsOnSAxis(true);
    EXPECT_TRUE(fixture.system3D->planesIntersectionCoordY()->m_hostsOnSAxis);
}

TEST(PublicSystem, AxisPositionValueTypesAndValues)
{
    PublicSystems fixture;
    std::shared_ptr<vistra::VistraAxisPositionCoord> position = fixture.system->xAxis()->positionY();
    ASSERT_TRUE(position);
    // An unknown type falls back to 0 here, unlike the stacking codes of the system, which keep
    // the last good one: 7 is written right after 2 and reads 0.
    const std::pair<uint32_t, uint32_t> types[] = {{2, 2}, {7, 0}, {1, 1}, {0, 0}, {3, 0}};
    for (const auto& [set, read] : types) {
        position->setValueType(set);
        EXPECT_EQ(position->valueType(), read) << set;
    }
    // The type is moved to 2 first, so the 0 read below can only come from setValue, which resets
    // the type along with storing the value.
    position->setValueType(2);
    position->setValue(4);
    EXPECT_EQ(position->valueType(), 0u);
    EXPECT_EQ(position->value(), 4);
    // Written past the setter, so this checks that the getter maps an unknown stored type to 0 by
    // itself.
    vistra::AxisCoordsAccess::coord3D(*position)->m_valueType = 9;
    EXPECT_EQ(position->valueType(), 0u);
}

TEST(PublicSystem, HostingOnTheSecondaryAxisRebindsWithinTheDirection)
{
    PublicSystems fixture;
    // Each axis' positions and the kinds they move between.
    const struct {
        std::shared_ptr<vistra::VistraAxisPositionCoord> position;
        int32_t primary, secondary;
    } cases[] = {{fixture.system->xAxis()->positionY(), 2, 3},
                 {fixture.system->yAxis()->positionX(), 0, 1},
                 {fixture.system->xAxis()->positionZ(), 4, 5}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.position);
        // The core coordinate is fetched once, before any change: rebinding alters m_kind on this
        // same object.
        GrafonAxisPositionCoord* coord3D = vistra::AxisCoordsAccess::coord3D(*c.position);
        EXPECT_FALSE(c.position->hostsOnSAxis());
        c.position->setHostsOnSAxis(true);
        EXPECT_EQ(coord3D->m_kind, c.secondary);
        EXPECT_TRUE(c.position->hostsOnSAxis());
        // Setting the same host twice must change nothing. Were the kind simply raised by one on
        // each call, the y position would go from 2 to 3 and then to 4, which is the z axis.
        c.position->setHostsOnSAxis(true);
        EXPECT_EQ(coord3D->m_kind, c.secondary);
        c.position->setHostsOnSAxis(false);
        EXPECT_EQ(coord3D->m_kind, c.primary);
        EXPECT_FALSE(c.position->hostsOnSAxis());
    }
}

TEST(PublicSystem, MarginAndBorderReachTheCoreSystem)
{
    PublicSystems fixture;
    // The four numbers differ so that swapped sides show up. The order is left, right, bottom,
    // top, as the core fields below confirm.
    fixture.system->setMargin(vistra::VistraMarginMake(1, 2, 3, 4));
    EXPECT_EQ(fixture.system3D->m_margin.left, 1);
    EXPECT_EQ(fixture.system3D->m_margin.right, 2);
    EXPECT_EQ(fixture.system3D->m_margin.bottom, 3);
    EXPECT_EQ(fixture.system3D->m_margin.top, 4);
    EXPECT_EQ(fixture.system->margin(), vistra::VistraMarginMake(1, 2, 3, 4));
    fixture.system->setBorderColor(vistra::Color::rgb(0, 1, 0));
    // Public channels run from 0 to 1 and the core's from 0 to 255, so a green of 1 arrives as
    // 255. No alpha was given, and the core gets an opaque 255.
    EXPECT_EQ(fixture.system3D->borderColor()->rgba(), NColor::colorWithRGBA(0, 255, 0, 255)->rgba());
    EXPECT_EQ(fixture.system->borderColor(), vistra::Color::rgb(0, 1, 0));
}
