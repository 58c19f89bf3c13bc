// The chart's main render tree as a wheel (pie and radar charts), its
// permanent rotation and its fitting of 3D content to the plot area.
#include "RotateTreeSupport.h"

using namespace rotatetreetest;

namespace rotatetreewheeltests {

constexpr double kPi = 3.14159265358979323846;

double wrapped(double angle)
{
    double a = std::fmod(angle, 2 * kPi);
    return a < 0 ? a + 2 * kPi : a;
}

// A tree in wheel mode whose plot area is inset so that the wheel's centre
// is (220, 140).
class Wheel : public RotateTree {
protected:
    void SetUp() override
    {
        RotateTree::SetUp();
        tree->setWheelMode(true);
        tree->setLayoutMargin(NGLMargin{40, 0, 0, 20});
        commit();
    }
    // A drag from the centre + `from` to the centre + `to`.
    void drag(NPoint from, NPoint to, NPoint velocity = NPoint{0, 0})
    {
        pan(NGLEventPhaseBegan, NPoint{220 + from.x, 140 + from.y}, NPoint{0, 0}, NPoint{0, 0});
        pan(NGLEventPhaseChanged, NPoint{220 + to.x, 140 + to.y}, NPoint{0, 0}, velocity);
    }
};

// A tree drawing in 3D through a perspective camera.
class Fitting : public RotateTree {
protected:
    void SetUp() override
    {
        RotateTree::SetUp();
        tree->setDrawIn3D(true);
        tree->setContentRect(NRect{{-1, -1}, {2, 2}});
        tree->setPivot(NPoint{0, 0});
        tree->setProjection(NTransform::makePerspective(0.8f, 400.0f / 300.0f, 0.1f, 100.0f));
        tree->setAngleX(-0.5f);
        tree->setAngleY(0.4f);
        commit();
    }
    void setBox(float x0, float x1, float y0, float y1, float z0, float z1)
    {
        NVector corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = NVector(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0, 1);
        tree->setContentCorners(corners);
    }
    // The content's extents on screen, in normalised device units.
    void extents(double& minX, double& maxX, double& minY, double& maxY)
    {
        NTransform transform;
        GrafonRotateRenderTree::apply3DTransform(transform, tree->pivot(), tree->zoom(), tree->angleX(), tree->angleY(),
                                                 tree->axesOffsets());
        NTransform m = tree->projection() * transform;
        minX = minY = 1e9;
        maxX = maxY = -1e9;
        for (int i = 0; i < 8; ++i) {
            NVector v = tree->contentCorners()[i];
            m.transform(v);
            minX = std::min(minX, double(v.x / v.w));
            maxX = std::max(maxX, double(v.x / v.w));
            minY = std::min(minY, double(v.y / v.w));
            maxY = std::max(maxY, double(v.y / v.w));
        }
    }
};

TEST_F(Wheel, ADragTurnsTheWheelAboutThePlotAreasCentreOnlyWithBothRotationBits)
{
    const std::pair<uint64_t, bool> cases[] = {
        {0xff, true}, {4 | 8, true}, {0xff & ~uint64_t(4), false}, {0xff & ~uint64_t(8), false}, {0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.first);
        tree->setWheelAngle(0);
        tree->setInteractionMask(c.first);
        commit();
        // A quarter turn against the clock about (220, 140).
        drag(NPoint{100, 0}, NPoint{0, 100});
        EXPECT_NEAR(tree->wheelAngle(), c.second ? -kPi / 2 : 0.0, 1e-6);
        pan(NGLEventPhaseEnded, NPoint{220, 240}, NPoint{0, 0}, NPoint{0, 0});
    }
}

TEST_F(Wheel, AReleasedDragSpinsOnAtMost800InItsDirectionAndSlowsBy400PerSecond)
{
    pan(NGLEventPhaseBegan, NPoint{320, 140}, NPoint{0, 0}, NPoint{0, 0});
    // Two steps the same way; the pointer's last speed is (1500 + 900) / 2.
    pan(NGLEventPhaseChanged, NPoint{220 + 100 * std::cos(0.3), 140 + 100 * std::sin(0.3)}, NPoint{0, 0},
        NPoint{400, 0});
    pan(NGLEventPhaseChanged, NPoint{220 + 100 * std::cos(0.6), 140 + 100 * std::sin(0.6)}, NPoint{0, 0},
        NPoint{1500, 900});
    float angle = tree->wheelAngle();
    EXPECT_NEAR(angle, -0.6, 1e-5);
    pan(NGLEventPhaseEnded, NPoint{0, 0}, NPoint{0, 0}, NPoint{0, 0});
    EXPECT_EQ(tree->wheelSpeedNonatomic(), -800.0);

    EXPECT_TRUE(prepareFrame(0.25f));
    EXPECT_EQ(tree->wheelSpeedNonatomic(), -700.0);
    EXPECT_NEAR(tree->wheelAngle(), angle - 0.25 * 800 * 0.01, 1e-5);
    int frames = 1;
    while (prepareFrame(0.25f))
        ++frames;
    EXPECT_EQ(frames, 8) << "800 at 400 per second: two seconds";
    EXPECT_EQ(tree->wheelSpeedNonatomic(), 0);
}

TEST_F(Wheel, AScrollTurnsAlongTheAxisThatDominatesAtFirstAndNoneWithinTheDeadZone)
{
    struct {
        NPoint translation;
        double turn;
    } cases[] = {
        {{100, 0}, 0.003f * 100.0f},
        {{-100, 20}, -(0.003f * float(std::hypot(100.0, 20.0)))},
        {{3, -80}, -(0.003f * float(std::hypot(3.0, 80.0)))},
        {{0.000005, -0.000003}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.translation.x << ", " << c.translation.y);
        tree->setWheelAngle(7);
        commit();
        tree->rotateWheelByScroll(NPoint{0, 0}, NPoint{0, 0}, NGLEventPhaseBegan);
        commit();
        tree->rotateWheelByScroll(c.translation, NPoint{600, 400}, NGLEventPhaseChanged);
        commit();
        EXPECT_NEAR(tree->wheelAngle(), wrapped(7 + c.turn), 1e-5);
        tree->rotateWheelByScroll(c.translation, NPoint{600, 400}, NGLEventPhaseEnded);
        commit();
        EXPECT_EQ(tree->wheelSpeedNonatomic(), c.turn > 0 ? 500 : (c.turn < 0 ? -500 : 0));
    }
}

TEST_F(RotateTree, PermanentRotationKeepsTheAngleWithinTwoTurnsEitherWay)
{
    const std::pair<float, double> cases[] = {
        {6.5f, 6.5 - 4 * kPi}, {-6.5f, -6.5 + 4 * kPi}, {1.0f, 1.0}, {-1.0f, -1.0}, {0.0f, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GrafonRotateRenderTree::wrapPermanentAngle(c.first), c.second, 1e-5) << c.first;

    tree->setDrawIn3D(true);
    tree->setPermanentRotationX(true);
    tree->setPermanentRotationXSpeed(1);
    commit();
    EXPECT_TRUE(tree->interactionsEndedNonatomic()) << "antialiasing comes back at rest";
    tree->setAngleX(6.4f);
    commit();
    EXPECT_TRUE(prepareFrame(0.1f)) << "a turning chart asks for the next frame";
    EXPECT_NEAR(tree->angleX(), 6.5 - 4 * kPi, 1e-5);
}

TEST_F(Fitting, WithoutContentCornersNothingIsFittedNorAnimated)
{
    EXPECT_EQ(tree->fitIn3D(true, true, 0.5f), 0.0f);
    EXPECT_FALSE(manager->isAnimatingProp(tree, NGLScrollRenderTreePivotPropKey));
    EXPECT_FALSE(manager->isAnimatingProp(tree, NGLScrollRenderTreeZoomPropKey));
}

TEST_F(Fitting, FittingCentresTheContentAndFillsThePlotAreaAlongTheAxisThatBinds)
{
    tree->setLayoutMargin(NGLMargin{40, 0, 20, 0});
    setBox(-1.2f, 1.5f, -0.6f, 0.6f, -1.2f, 0.3f);
    commit();
    float zoom = tree->fitIn3D(true, true, 0);
    commit();
    EXPECT_FLOAT_EQ(tree->zoom(), zoom);
    double minX, maxX, minY, maxY;
    extents(minX, maxX, minY, maxY);
    // The plot area in normalised device units: x from -0.8, y from
    // -0.866..., both to 1.
    double left = -1 + 2 * 40.0 / 400, bottom = -1 + 2 * 20.0 / 300;
    double tolerance = 1.0 / 400;
    double excessX = (maxX - minX) - (1 - left), excessY = (maxY - minY) - (1 - bottom);
    EXPECT_LT(std::max(excessX, excessY), 4 * tolerance);
    EXPECT_GT(std::max(excessX, excessY), -4 * tolerance);
    EXPECT_LT(std::min(excessX, excessY), 0);
    EXPECT_NEAR((minX + maxX) / 2, (left + 1) / 2, 0.05);
    EXPECT_NEAR((minY + maxY) / 2, (bottom + 1) / 2, 0.05);
}

// Content that fills the plot area only at a zoom below a tenth (as a 3D
// chart's box does in a wide and low window, whose lens narrows the view
// upward) is fitted all the same: the fit stopped at a tenth and left the
// box standing over the plot area's edges.
TEST_F(Fitting, ContentLargerThanATenthOfTheZoomShowsIsFittedInsideThePlotArea)
{
    tree->setLayoutMargin(NGLMargin{0, 0, 30, 30});
    setBox(-15, 15, -7, 7, -15, 15);
    commit();
    const float zoom = tree->fitIn3D(true, true, 0);
    commit();
    EXPECT_LT(zoom, 0.1f);
    EXPECT_FLOAT_EQ(tree->zoom(), zoom);
    double minX, maxX, minY, maxY;
    extents(minX, maxX, minY, maxY);
    // The plot area in normalised device units: x -1..1, y -0.8..0.8.
    const double tolerance = 1.0 / 400;
    const double excessX = (maxX - minX) - 2, excessY = (maxY - minY) - 1.6;
    EXPECT_LT(std::max(excessX, excessY), 4 * tolerance) << "the content stands over the plot area's edges";
    EXPECT_GT(std::max(excessX, excessY), -4 * tolerance) << "the content does not fill the plot area";
    EXPECT_LT(std::min(excessX, excessY), 0);
    EXPECT_NEAR((minX + maxX) / 2, 0, 0.05);
    EXPECT_NEAR((minY + maxY) / 2, 0, 0.05);
}

TEST_F(Wheel, APointerOnTheCentreOrStraightAcrossItLeavesAFiniteAngle)
{
    tree->setWheelAngle(1);
    commit();
    // On the centre there is no direction to measure a turn by: no turn.
    drag(NPoint{100, 0}, NPoint{0, 0});
    EXPECT_FLOAT_EQ(tree->wheelAngle(), 1);
    pan(NGLEventPhaseEnded, NPoint{220, 140}, NPoint{0, 0}, NPoint{0, 0});

    // Straight across, the normalised vectors' product rounds below -1 in
    // single precision: half a turn.
    tree->setWheelAngle(1);
    commit();
    drag(NPoint{1, 4}, NPoint{-2, -8});
    float angle = tree->wheelAngle();
    EXPECT_TRUE(std::isfinite(angle));
    EXPECT_NEAR(std::fabs(angle - 1), kPi, 1e-5);
}

TEST_F(Fitting, FittingToTheScreenScalesTheGivenZoomLimitsOnceAndOnlyForARealFit)
{
    tree->setMinZoom(0.5f);
    tree->setMaxZoom(4);
    commit();
    // No content yet, and a scale of 0: the limits stay as given.
    tree->fitToScreenIn3D(0, 2);
    commit();
    EXPECT_EQ(tree->minZoom(), 0.5f);
    EXPECT_EQ(tree->maxZoom(), 4.0f);
    setBox(-1.2f, 1.5f, -0.6f, 0.6f, -1.2f, 0.3f);
    tree->fitToScreenIn3D(0, 0);
    commit();
    EXPECT_EQ(tree->minZoom(), 0.5f);
    EXPECT_EQ(tree->maxZoom(), 4.0f);

    // Each layout fits again: the limits follow the given ones, they do
    // not compound.
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        tree->fitToScreenIn3D(0, 2);
        commit();
        float fitted = tree->zoom();
        ASSERT_GT(fitted, 0.1f);
        EXPECT_FLOAT_EQ(tree->minZoom(), 0.5f * fitted / 2);
        EXPECT_FLOAT_EQ(tree->maxZoom(), 4.0f * fitted / 2);
    }
    // Limits the caller gives afterwards are the ones scaled from then on.
    tree->setMaxZoom(8);
    commit();
    tree->fitToScreenIn3D(0, 2);
    commit();
    EXPECT_FLOAT_EQ(tree->maxZoom(), 8.0f * tree->zoom() / 2);
}

// As the chart lays out: each fit passes the zoom the last fit left as the
// scale. The limits given at the start stay the same multiples of the
// fitted zoom however the fitted zoom changes, so a zoom between them
// stays allowed.
TEST_F(Fitting, FitsAtTheLastFittedZoomKeepTheLimitsInProportionToTheFit)
{
    tree->setMinZoom(0.5f);
    tree->setMaxZoom(2);
    commit();
    float base = 1;
    for (float half : {1.5f, 0.3f, 6.0f, 0.3f}) {
        SCOPED_TRACE(half);
        setBox(-half, half, -half / 2, half / 2, -half, half);
        tree->setZoom(1);
        commit();
        tree->fitToScreenIn3D(0, base);
        commit();
        base = tree->zoom();
        ASSERT_GT(base, 0);
        EXPECT_FLOAT_EQ(tree->minZoom(), 0.5f * base);
        EXPECT_FLOAT_EQ(tree->maxZoom(), 2 * base);
    }
    // Limits given between two fits, at the base zoom, keep their own
    // multiples.
    tree->setMaxZoom(4 * base);
    commit();
    setBox(-1, 1, -0.5f, 0.5f, -1, 1);
    tree->fitToScreenIn3D(0, base);
    commit();
    EXPECT_FLOAT_EQ(tree->maxZoom(), 4 * tree->zoom());
    EXPECT_FLOAT_EQ(tree->minZoom(), 0.5f * tree->zoom());
}

} // namespace rotatetreewheeltests
