// The drawer harness itself, through a small drawer that builds one model
// per series from its points, split at the model-size limit, and draws
// each with its effect: what the harness captures must be what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonModel.h"
#include "NGLEffect.h"
#include "NGLVertexBuffer.h"
#include "NMutableArray.h"

namespace drawerharnesstests {

// The base list of the class below uses PointModelDrawer_className, so this declaration has to
// stand before the class.
N_DECLARE_CLASSNAME(PointModelDrawer);

// Per series: the points' (x, y, z) as vertices, split into models of
// fewer than GrafonModel::floatLimit() floats, drawn as points with effect
// 31, depth writes off for group 1.
class PointModelDrawer : public NInherits<PointModelDrawer, GrafonDrawer, PointModelDrawer_className> {
public:
    // Rebuilds all models from the current series on each call, so a changed point or float limit
    // takes effect only at the next update, not at the next frame.
    void updateData() override
    {
        GrafonDrawer::updateData();
        models.clear();
        // The limit itself is excluded, hence the minus 1: a limit of 7 gives (7 - 1) / 3 = 2
        // points. For limits 1 to 3 the quotient is 0, which the equality check below could never
        // meet, so max keeps it at one point.
        const uint64_t perModel = std::max<uint64_t>(1, (GrafonModel::floatLimit() - 1) / 3);
        for (uint64_t s = 0; s < series()->count(); ++s) {
            GrafonSeries* one = NQueryClass<GrafonSeries>(series()->objectAtIndexNR(s));
            std::vector<float> floats;
            for (uint64_t p = 0; p < one->points()->count(); ++p) {
                GrafonPointState* state = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(p))->state(0);
                floats.push_back(float(chart()->cartesianSystem()->xAxis()->resolveCoordinate(state->x())));
                floats.push_back(float(chart()->cartesianSystem()->yAxis()->resolveCoordinate(state->y())));
                floats.push_back(float(state->z()));
                // A model is closed when it is full or when the series ends. Five points at two
                // per model close after points 1, 3 and 4, and a series without points makes no
                // model.
                if (floats.size() / 3 == perModel || p + 1 == one->points()->count()) {
                    // Indices restart at 0 in every model because each has its own vertex array.
                    std::vector<uint32_t> indices(floats.size() / 3);
                    for (uint32_t i = 0; i < indices.size(); ++i)
                        indices[i] = i;
                    NGLModelSettings settings;
                    settings.vertexComponents = 3;
                    settings.vertexSize = 3;
                    models.push_back(GrafonModel::modelCopyingVI(settings, floats.data(), uint32_t(floats.size()),
                                                                 indices.data(), uint32_t(indices.size()), 31));
                    // The factory has copied the floats, so the vector can be emptied and reused
                    // for the next model.
                    floats.clear();
                }
            }
        }
    }
    void render(NGLRenderInfo*) override
    {
        NGLStateManager* stateManager = m_renderManager->stateManager();
        // Group 1 alone draws without depth writes; the mask is turned on again after the loop so
        // that later draws don't inherit this setting.
        stateManager->setDepthMask(groupFlag() != 1);
        for (const NSmartPtr<GrafonModel>& model : models) {
            model->link(stateManager);
            model->linkPreferredEffect(m_renderManager);
            NGLEffect* effect = model->preferredEffect();
            effect->activate();
            effect->setTime(transitionNonatomic());
            effect->setMVP(worldTransformNonatomic().m);
            model->vertexBuffer()->bind();
            model->vertexBuffer()->connectToEffect(effect, 0);
            // Skips the first index: the offset of 4 is in bytes, one uint32_t, and the count is
            // one less to match. Models hold at least one index, so the subtraction doesn't wrap;
            // a model of one point draws 0 indices.
            model->vertexBuffer()->draw(NGLPolygonType(0), model->indexCount() - 1, 4);
            effect->deactivate();
        }
        stateManager->setDepthMask(true);
    }

    // Public so that the tests can count the models and read their vertices.
    std::vector<NSmartPtr<GrafonModel>> models;
};

N_DEFINE_CLASSNAME(PointModelDrawer);

TEST(DrawerHarness, AxesMapValuesToThemselvesAndCellsHaveTheLengthSet)
{
    drawertest::DrawerHarness h;
    for (GrafonValueAxisKind kind = 0; kind < 6; ++kind)
        for (double value : {-3.0, 0.0, 2.5, 100.0, 250.0})
            EXPECT_DOUBLE_EQ(h.axis(kind)->resolveCoordinate(value), value) << kind;
    h.setCellLength(0, 5);
    EXPECT_DOUBLE_EQ(h.axis(0)->resolveCellStep(), 5);
    // 12.4 / 5 is 2.48 and rounds to cell 2, while 12.5 / 5 is exactly 2.5 and goes up to 3.
    EXPECT_EQ(h.axis(0)->resolveCell(12.4), 2);
    EXPECT_EQ(h.axis(0)->resolveCell(12.5), 3) << "halves away from zero";
}

TEST(DrawerHarness, CapturesEveryDrawWithItsEffectUniformsAndDepthState)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> first = h.addSeries({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    NSmartPtr<PointModelDrawer> drawer = h.drawerFor<PointModelDrawer>(first, 1);
    EXPECT_EQ(first->drawer(), drawer.get());
    GrafonPoint* point = NQueryClass<GrafonPoint>(first->points()->objectAtIndexNR(3));
    EXPECT_EQ(point->series(), first.get());
    EXPECT_EQ(point->chart(), h.chart.get());
    // The point was given only x and y, yet its state counts z as set too.
    EXPECT_EQ(point->state(0)->flags(), GrafonPointStateHasX | GrafonPointStateHasY | GrafonPointStateHasZ);
    // This also puts a second series of one point into the same drawer, which is where the second
    // draw below comes from.
    EXPECT_EQ(h.drawerFor<PointModelDrawer>(h.addSeries({{9, 9}})), drawer) << "one drawer of the class";
    h.update();
    // Has to be set before the frame, since render() passes the transition on as the effect's
    // time.
    drawer->setTransition(0.5f);
    h.frame();

    std::vector<drawertest::Draw> draws = h.draw(drawer);
    ASSERT_EQ(draws.size(), 2u) << "one model per series";
    const drawertest::Draw& d = draws[0];
    EXPECT_EQ(d.effectKey, 31);
    EXPECT_EQ(d.primitive, 0);
    // The byte offset of 4 passed to draw() comes back as index 1, and three of the four indices
    // remain.
    EXPECT_EQ(d.firstIndex, 1u);
    EXPECT_EQ(d.count, 3u);
    EXPECT_EQ(d.uniform("u_time"), std::vector<float>{0.5f});
    EXPECT_EQ(d.uniform("u_mvpMatrix").size(), 16u);
    EXPECT_FALSE(d.depthMask) << "group 1";
    // The series of one point still issues its draw, with 1 - 1 = 0 indices, and the harness keeps
    // it.
    EXPECT_EQ(draws[1].count, 0u);
    // Floats 3 and 4 are x and y of the second point, (3, 4), unchanged because the axes map
    // values to themselves.
    EXPECT_TRUE(drawer->models[0]->vertices()[3] == 3.0f && drawer->models[0]->vertices()[4] == 4.0f);
}

TEST(DrawerHarness, ALoweredFloatLimitSplitsModels)
{
    drawertest::DrawerHarness h;
    NSmartPtr<PointModelDrawer> drawer =
        h.drawerFor<PointModelDrawer>(h.addSeries({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    {
        drawertest::ScopedFloatLimit limit(7); // two vertices of 3 floats stay below 7
        h.update();
        // Five points at two per model give models of 2, 2 and 1.
        EXPECT_EQ(drawer->models.size(), 3u);
    }
    // Leaving the scope has put the default limit back, so the next update builds a single model
    // again.
    EXPECT_EQ(GrafonModel::floatLimit(), GrafonModel::kDefaultFloatLimit);
    h.update();
    EXPECT_EQ(drawer->models.size(), 1u);
}

} // namespace drawerharnesstests
