// Where the 3D column and bar drawers tell a control point's highlighter
// its body lies (the index range in the posted models, read back) and
// where they anchor the point's tooltip and label, against positions
// computed here from the harness' axes, in 3D and through their 2D path.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonBarCylinderDrawer.h"
#include "GrafonColumnCylinderDrawer.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "GrafonPointHighlighter.h"
#include "GrafonTooltip.h"
#include "NArray.h"

namespace cylinderanchortests {

enum class Kind {
    Full,
    Lite,
    Bar
};

struct Chart {
    drawertest::DrawerHarness h;

    explicit Chart(bool in3D)
    {
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.setCellLength(kind, 1);
            h.axis(kind)->m_cellCount = 100;
        }
        h.chart->setDrawIn3D(in3D);
    }
    void run()
    {
        h.update();
        h.frame();
    }
    // A series of points given by (category, value, depth) on the drawer
    // of the kind; a bar's state holds category and value exchanged.
    NSmartPtr<GrafonSolidSeries> series(Kind kind, std::initializer_list<drawertest::PointValues> points)
    {
        NSmartPtr<GrafonSolidSeries> made = kind == Kind::Bar
            ? NSmartPtr<GrafonSolidSeries>(h.addSeries<GrafonBarSeries>({}))
            : NSmartPtr<GrafonSolidSeries>(h.addSeries<GrafonColumnSeries>({}));
        made->setBrush(drawertest::solidBrush(255, 0, 0));
        for (const drawertest::PointValues& p : points)
            made->addPoint(GrafonPoint::pointWithState(kind == Kind::Bar
                                                           ? GrafonPointState::pointState(p.y, p.x, p.z)
                                                           : GrafonPointState::pointState(p.x, p.y, p.z)));
        return made;
    }
    NSmartPtr<GrafonColumnCylinderDrawer> drawer(Kind kind, GrafonSeries* series)
    {
        switch (kind) {
        case Kind::Full:
            return h.drawerFor<GrafonColumnCylinderDrawer>(series);
        case Kind::Lite:
            return h.drawerFor<GrafonColumnCylinderDrawerLite>(series);
        case Kind::Bar:
            break;
        }
        return h.drawerFor<GrafonBarCylinderDrawer>(series);
    }
    static std::vector<GrafonModel*> models(GrafonSolidDrawer* drawer) { return drawertest::postedModels(drawer); }
};

using drawertest::pointOf;

using drawertest::expectVector;

// The address of every control point names the model of its body and the
// range of exactly that body's triangles: all of one body's vertices (2r +
// 2 + 2r or 4r of them), standing around the point's category and depth
// and reaching its value; also when a small float limit gives every body
// a model of its own.
TEST(CylinderAnchor, TheHighlighterAddressNamesTheModelAndTheRangeOfItsBody)
{
    struct Case {
        const char* what;
        Kind kind;
        uint64_t resolution;
        bool smooth;
        bool bodyPerModel;
    };
    const Case cases[] = {
        {"boxes", Kind::Full, 4, false, false},
        {"smooth hexagons", Kind::Full, 6, true, false},
        {"lite drawer outside streaming", Kind::Lite, 4, false, false},
        {"bars", Kind::Bar, 4, false, false},
        {"a model per body", Kind::Full, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t bodyVertices = GrafonCylinderGeometry::bodyVertexCount(c.resolution, c.smooth);
        std::optional<drawertest::ScopedFloatLimit> limit;
        if (c.bodyPerModel)
            limit.emplace(bodyVertices * GrafonCylinderGeometry::kStride + 1);
        Chart f(true);
        for (GrafonColumnSeriesSettings* settings : std::initializer_list<GrafonColumnSeriesSettings*>{
                 f.h.chart->seriesSettings<GrafonColumnSeriesSettings>().get(),
                 f.h.chart->seriesSettings<GrafonBarSeriesSettings>().get()}) {
            settings->cylindersResolution = c.resolution;
            settings->shouldSmoothCylinders = c.smooth;
        }
        const drawertest::PointValues points[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 2}};
        NSmartPtr<GrafonSolidSeries> series = f.series(c.kind, {points[0], points[1], points[2]});
        NSmartPtr<GrafonColumnCylinderDrawer> drawer = f.drawer(c.kind, series);
        f.run();

        std::vector<GrafonModel*> models = Chart::models(drawer);
        ASSERT_EQ(models.size(), c.bodyPerModel ? 3u : 1u);
        std::set<std::pair<int64_t, int64_t>> ranges;
        for (uint64_t p = 0; p < 3; ++p) {
            SCOPED_TRACE(testing::Message() << "point " << p);
            // Drawing made no highlighter: the point makes it on first
            // need, and it takes the place its body was built at.
            GrafonPoint* point = pointOf(series, p);
            EXPECT_EQ(point->highlighter(), nullptr);
            ASSERT_TRUE(point->testControlPoint());
            const GrafonModelAddress address = point->highlighter()->address();
            ASSERT_GE(address.modelIndex, 0);
            ASSERT_LT(uint64_t(address.modelIndex), models.size());
            EXPECT_EQ(uint64_t(address.count), 12 * c.resolution);
            EXPECT_EQ(address.borderModelIndex, -1);
            EXPECT_TRUE(ranges.insert({address.modelIndex, address.firstIndex}).second) << "range shared";
            GrafonModel* model = models[uint64_t(address.modelIndex)];
            ASSERT_LE(uint64_t(address.firstIndex + address.count), model->indexCount());
            std::set<uint32_t> used;
            float reach = 0;
            for (int64_t k = address.firstIndex; k < address.firstIndex + address.count; ++k) {
                const uint32_t index = model->indices()[k];
                used.insert(index);
                const float* v = model->vertices() + uint64_t(index) * GrafonCylinderGeometry::kStride;
                const float along = c.kind == Kind::Bar ? v[1] : v[0];
                const float up = c.kind == Kind::Bar ? v[0] : v[1];
                EXPECT_NEAR(along, points[p].x, 0.5);
                EXPECT_NEAR(v[2], points[p].z, 0.5);
                reach = std::max(reach, up);
            }
            EXPECT_EQ(used.size(), bodyVertices);
            EXPECT_NEAR(reach, points[p].y, 1e-5);
        }
    }
}

// Tooltips sit at the middle of the body and labels at its top, before
// and after the transition, at the positions of the point's category,
// value and depth on the axes; the origins follow, a bar's with x and y
// exchanged. The 2D path of the same drawers anchors at the same places
// (without depth).
TEST(CylinderAnchor, TooltipsAndLabelsAnchorAtTheMiddleAndTheTopOfTheirBody)
{
    struct Case {
        const char* what;
        Kind kind;
        bool in3D;
    };
    const Case cases[] = {
        {"column, 3D", Kind::Full, true},       {"lite column, 3D", Kind::Lite, true}, {"bar, 3D", Kind::Bar, true},
        {"lite column, 2D", Kind::Lite, false}, {"bar, 2D", Kind::Bar, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart f(c.in3D);
        NSmartPtr<GrafonSolidSeries> series = f.series(c.kind, {{1, 4, 2}, {3, 6, 5}});
        NSmartPtr<GrafonColumnCylinderDrawer> drawer = f.drawer(c.kind, series);
        GrafonPoint* point = pointOf(series, 1);
        NSmartPtr<GrafonTooltip> tooltip = f.h.manager->createDefaultGLObject<GrafonTooltip>();
        NSmartPtr<GrafonTooltip> label = f.h.manager->createDefaultGLObject<GrafonTooltip>();
        point->setTooltip(tooltip);
        point->setLabel(label);
        f.run();
        // The value changes from 6 to 2: the old anchors keep the first body.
        point->setState(c.kind == Kind::Bar ? GrafonPointState::pointState(2, 3, 5)
                                            : GrafonPointState::pointState(3, 2, 5));
        f.run();

        const bool bar = c.kind == Kind::Bar;
        GrafonValueAxis* along = f.h.axis(bar ? 2 : 0);
        GrafonValueAxis* up = f.h.axis(bar ? 0 : 2);
        const float x = float(along->resolveCoordinate(3));
        const float z = c.in3D ? float(f.h.axis(4)->resolveCoordinate(5)) : 0.0f;
        const float zero = float(up->resolveCoordinate(0));
        const float oldTop = float(up->resolveCoordinate(6)), newTop = float(up->resolveCoordinate(2));
        GrafonPointHighlighter* highlighter = point->highlighter();
        expectVector(highlighter->oldTooltipAnchor, x, (oldTop + zero) / 2, z, "old tooltip anchor");
        expectVector(highlighter->newTooltipAnchor, x, (newTop + zero) / 2, z, "new tooltip anchor");
        expectVector(highlighter->oldLabelAnchor, x, oldTop, z, "old label anchor");
        expectVector(highlighter->newLabelAnchor, x, newTop, z, "new label anchor");

        auto chartSpace = [&](float a, float v, const char* what, const NVector& got) {
            if (bar)
                expectVector(got, v, a, z, what);
            else
                expectVector(got, a, v, z, what);
        };
        chartSpace(x, (oldTop + zero) / 2, "tooltip origin, old", tooltip->origin()->oldPivot());
        chartSpace(x, (newTop + zero) / 2, "tooltip origin, new", tooltip->origin()->newPivot());
        chartSpace(x, oldTop, "label origin, old", label->origin()->oldPivot());
        chartSpace(x, newTop, "label origin, new", label->origin()->newPivot());
        EXPECT_EQ(tooltip->origin()->parent().get(), drawer.get());
        EXPECT_EQ(label->origin()->parent().get(), drawer.get());
    }
}

} // namespace cylinderanchortests
