// User planes: their coefficients from each factory and setter, their
// colour read from the core, and adding and removing them on the
// cartesian system.
#include <gtest/gtest.h>

#include "VistraCartesianSystem.h"
#include "VistraTestSupport.h"

namespace planeusertests {

// Puts the four public coefficients in one vector, so that a single comparison covers them all and
// a failure prints them together.
std::vector<double> coefficients(const vistra::VistraPlane& plane)
{
    return {plane.a(), plane.b(), plane.c(), plane.d()};
}

// Looks for the plane by pointer, not by equal coefficients. A system whose array of planes is
// null counts as holding none.
bool corePlanesHold(GrafonCartesianSystem* system3D, GrafonPlane* plane3D)
{
    NMutableArray* planes = system3D->planes();
    for (uint64_t i = 0; planes && i < planes->count(); ++i)
        if (planes->objectAtIndexNR(i) == plane3D)
            return true;
    return false;
}

} // namespace planeusertests

using planeusertests::coefficients;

TEST(PublicPlane, FactoriesAndSettersWriteTheCoefficients)
{
    // A point lies on the plane when a*x + b*y + c*z + d = 0, so a plane parallel to an axis plane
    // has the negated position as d: x = 5 gives 1, 0, 0, -5 and y = -2 gives 0, 1, 0, 2. The
    // plain factory leaves all four at 0.
    const struct {
        std::shared_ptr<vistra::VistraPlane> plane;
        std::vector<double> expected;
    } made[] = {
        {vistra::VistraPlane::plane(), {0, 0, 0, 0}},
        {vistra::VistraPlane::plane(1, 2, 3, 4, std::nullopt), {1, 2, 3, 4}},
        {vistra::VistraPlane::planeParallelToYZ(5, std::nullopt), {1, 0, 0, -5}},
        {vistra::VistraPlane::planeParallelToXZ(-2, std::nullopt), {0, 1, 0, 2}},
        {vistra::VistraPlane::planeParallelToXY(0.5, std::nullopt), {0, 0, 1, -0.5}},
    };
    for (const auto& m : made)
        EXPECT_EQ(coefficients(*m.plane), m.expected);

    std::shared_ptr<vistra::VistraPlane> plane = vistra::VistraPlane::planeParallelToYZ(5, std::nullopt);
    // The plane starts as 1, 0, 0, -5. The setter has to clear the old normal as well as write the
    // new one, or a would still be 1.
    plane->setParallelToXY(2);
    EXPECT_EQ(coefficients(*plane), (std::vector<double>{0, 0, 1, -2}));
    plane->setParallelToXZ(3);
    EXPECT_EQ(coefficients(*plane), (std::vector<double>{0, 1, 0, -3}));
    plane->setCoefficients(4, 3, 2, 1);
    EXPECT_EQ(coefficients(*plane), (std::vector<double>{4, 3, 2, 1}));
    plane->setD(9);
    // Read from the core's own field, which shows that the setter writes through to the core
    // plane.
    EXPECT_EQ(vistra::PlaneAccess::plane3D(*plane)->m_d, 9);
}

TEST(PublicPlane, ColourIsReadFromTheCorePlane)
{
    std::shared_ptr<vistra::VistraPlane> plane = vistra::VistraPlane::plane();
    EXPECT_FALSE(plane->color());
    plane->setColor(vistra::Color::rgb(1, 0, 0));
    ASSERT_TRUE(plane->color());
    EXPECT_EQ(vistra::PlaneAccess::plane3D(*plane)->color()->rgba(), NColor::colorWithRGBA(255, 0, 0, 255)->rgba());
    // Changed behind the wrapper's back: the getter follows the core.
    vistra::PlaneAccess::plane3D(*plane)->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
    // The core colour was given in bytes and is compared with one given in fractions, so 255 has
    // to come back as exactly 1.
    EXPECT_EQ(plane->color(), vistra::Color::rgb(0, 0, 1));
    std::shared_ptr<vistra::VistraPlane> coloured = vistra::VistraPlane::planeParallelToXY(1, vistra::Color::gray(1));
    // A colour handed to a factory reaches the core too. A gray of 1 reads back equal to white
    // given as red, green and blue.
    EXPECT_EQ(coloured->color(), vistra::Color::rgb(1, 1, 1));
    plane->setColor(std::nullopt);
    EXPECT_FALSE(plane->color());
}

TEST(PublicPlane, AddedPlanesBelongToTheSystemsChartUntilRemoved)
{
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
    GrafonCartesianSystem* system3D = vistra::CartesianSystemAccess::system3D(*system);
    std::shared_ptr<vistra::VistraPlane> first = vistra::VistraPlane::planeParallelToYZ(1, std::nullopt);
    std::shared_ptr<vistra::VistraPlane> second = vistra::VistraPlane::planeParallelToXZ(2, std::nullopt);

    // Null is ignored by both calls and must leave no empty entry in the list of planes.
    system->addPlane(nullptr);
    system->removePlane(nullptr);
    EXPECT_TRUE(system->planes().empty());
    system->addPlane(first);
    system->addPlane(second);
    // The list keeps the order in which the planes were added.
    EXPECT_EQ(system->planes(), (std::vector<std::shared_ptr<vistra::VistraPlane>>{first, second}));
    EXPECT_EQ(first->chart(), chart);
    // The public list and the core's array are separate, so both are checked after adding and
    // again after removing.
    EXPECT_TRUE(planeusertests::corePlanesHold(system3D, vistra::PlaneAccess::plane3D(*first)));

    system->removePlane(first);
    // Removing a plane clears its chart but does not destroy it, since the test still holds a
    // reference. That is what allows it to be added again below.
    EXPECT_FALSE(first->chart());
    EXPECT_FALSE(planeusertests::corePlanesHold(system3D, vistra::PlaneAccess::plane3D(*first)));
    EXPECT_EQ(system->planes(), (std::vector<std::shared_ptr<vistra::VistraPlane>>{second}));

    system->addPlane(first);
    // Has to do for every plane what removing one does: empty the public list, clear each plane's
    // chart and take the planes out of the core.
    system->removeAllPlanes();
    EXPECT_TRUE(system->planes().empty());
    EXPECT_FALSE(first->chart());
    EXPECT_FALSE(second->chart());
    EXPECT_FALSE(planeusertests::corePlanesHold(system3D, vistra::PlaneAccess::plane3D(*second)));
}
