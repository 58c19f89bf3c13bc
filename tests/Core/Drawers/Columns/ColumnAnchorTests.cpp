// Where the 2D column and bar drawer tells a control point's highlighter
// its column lies (the index range in the posted models, read back) and
// where it anchors the point's tooltip and label, against positions
// computed here from the harness' axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonColumnDrawer.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "GrafonPointHighlighter.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "NArray.h"

namespace columnanchortests {

struct Chart2D {
    drawertest::DrawerHarness h;

    Chart2D()
    {
        // One category cell per unit along every axis.
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.setCellLength(kind, 1);
            h.axis(kind)->m_cellCount = 100;
        }
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models(GrafonSolidDrawer* drawer) const { return drawertest::postedModels(drawer); }
};

using drawertest::pointOf;

// The point's highlighter: the one it has, or the one it makes now, which
// takes the place its column was built at.
GrafonPointHighlighter* highlighterOf(GrafonPoint* point)
{
    point->testControlPoint();
    return point->highlighter();
}

// How often the object is in the list.
uint64_t occurrences(NArray* list, NObject* object)
{
    uint64_t n = 0;
    for (uint64_t i = 0; list && i < list->count(); ++i)
        n += list->objectAtIndexNR(i) == object ? 1 : 0;
    return n;
}

using drawertest::expectVector;

// The address of every control point names the model that holds its column
// and exactly the index range whose triangles use that column's vertices
// (the vertices whose positions span the point's category), also when the
// columns have rounded ends and when a small float limit spreads them over
// several models.
TEST(ColumnAnchor, TheHighlighterAddressNamesTheModelAndTheRangeOfItsColumn)
{
    struct Case {
        const char* what;
        bool bar;
        float cornerRadius;
        uint64_t floatLimit; // 0: none
        uint32_t verticesPerColumn;
        uint32_t indicesPerColumn;
    };
    const Case cases[] = {
        {"plain columns", false, 0, 0, 4, 6},
        {"rounded columns", false, 0.5f, 0, 26, 66},
        {"two columns a model", false, 0, 2 * 4 * GrafonColumnDrawer::kFloatsPerVertex + 1, 4, 6},
        {"bars", true, 0, 0, 4, 6},
        {"rounded bars, one a model", true, 0.5f, 26 * GrafonColumnDrawer::kFloatsPerVertex + 1, 26, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<drawertest::ScopedFloatLimit> limit;
        if (c.floatLimit != 0)
            limit.emplace(c.floatLimit);
        Chart2D f;
        f.h.chart->seriesSettings<GrafonColumnSeriesSettings>()->cornerRadius = c.cornerRadius;
        f.h.chart->seriesSettings<GrafonBarSeriesSettings>()->cornerRadius = c.cornerRadius;
        const double values[] = {2, 5, 8};
        NSmartPtr<GrafonSolidSeries> series;
        NSmartPtr<GrafonColumnDrawer> drawer;
        if (c.bar) {
            series = f.h.addSeries<GrafonBarSeries>({{2, 0}, {5, 1}, {8, 2}}, drawertest::solidBrush(255, 0, 0));
            drawer = f.h.drawerFor<GrafonBarDrawer>(series);
        } else {
            series = f.h.addSeries<GrafonColumnSeries>({{0, 2}, {1, 5}, {2, 8}}, drawertest::solidBrush(255, 0, 0));
            drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
        }
        f.run();

        std::vector<GrafonModel*> models = f.models(drawer);
        ASSERT_FALSE(models.empty());
        std::set<std::pair<int64_t, int64_t>> ranges;
        for (uint64_t p = 0; p < 3; ++p) {
            SCOPED_TRACE(testing::Message() << "point " << p);
            GrafonPointHighlighter* highlighter = highlighterOf(pointOf(series, p));
            ASSERT_NE(highlighter, nullptr);
            const GrafonModelAddress address = highlighter->address();
            ASSERT_GE(address.modelIndex, 0);
            ASSERT_LT(uint64_t(address.modelIndex), models.size());
            EXPECT_EQ(address.count, c.indicesPerColumn);
            EXPECT_EQ(address.borderModelIndex, -1);
            EXPECT_EQ(address.borderCount, 0);
            EXPECT_TRUE(ranges.insert({address.modelIndex, address.firstIndex}).second) << "range shared";
            GrafonModel* model = models[uint64_t(address.modelIndex)];
            ASSERT_LE(uint64_t(address.firstIndex + address.count), model->indexCount());
            // Every vertex the range uses lies in the point's category cell
            // and reaches its value; together they are one column's vertices.
            std::set<uint32_t> used;
            float reach = 0;
            for (int64_t k = address.firstIndex; k < address.firstIndex + address.count; ++k) {
                const uint32_t index = model->indices()[k];
                used.insert(index);
                const float* v = model->vertices() + uint64_t(index) * GrafonColumnDrawer::kFloatsPerVertex;
                const float along = c.bar ? v[1] : v[0];
                const float up = c.bar ? v[0] : v[1];
                EXPECT_NEAR(along, double(p), 0.5);
                reach = std::max(reach, up);
            }
            EXPECT_EQ(used.size(), c.verticesPerColumn);
            EXPECT_NEAR(reach, values[p], 1e-5);
        }
    }
}

// Tooltips sit at the middle of the column and labels at its top, before
// and after the transition, computed from the axes; the origins follow
// them, a bar's with x and y exchanged. The drawer attaches them again at
// every update, and each stays once under the holder and once under the
// drawer.
TEST(ColumnAnchor, TooltipsAndLabelsAnchorAtTheMiddleAndTheTopOfTheirColumn)
{
    struct Case {
        const char* what;
        bool bar;
        bool grouped; // a second series stands beside the first
    };
    for (const Case& c :
         {Case{"column", false, false}, Case{"bar", true, false}, Case{"grouped columns", false, true}}) {
        SCOPED_TRACE(c.what);
        Chart2D f;
        // Points by (category, value); a bar's state holds them exchanged.
        auto make = [&](std::initializer_list<std::pair<double, double>> points, uint8_t red) {
            NSmartPtr<GrafonSolidSeries> series = c.bar
                ? NSmartPtr<GrafonSolidSeries>(f.h.addSeries<GrafonBarSeries>({}, drawertest::solidBrush(red, 0, 0)))
                : NSmartPtr<GrafonSolidSeries>(
                    f.h.addSeries<GrafonColumnSeries>({}, drawertest::solidBrush(red, 0, 0)));
            for (const auto& [category, value] : points)
                series->addPoint(GrafonPoint::pointWithState(c.bar ? GrafonPointState::pointState(value, category, 0)
                                                                   : GrafonPointState::pointState(category, value, 0)));
            return series;
        };
        NSmartPtr<GrafonSolidSeries> series = make({{1, 4}, {3, 6}}, 255);
        NSmartPtr<GrafonColumnDrawer> drawer = c.bar
            ? NSmartPtr<GrafonColumnDrawer>(f.h.drawerFor<GrafonBarDrawer>(series))
            : f.h.drawerFor<GrafonColumnDrawer>(series);
        if (c.grouped)
            drawer->addSeries(make({{1, 1}, {3, 1}}, 128));
        GrafonPoint* point = pointOf(series, 1);
        NSmartPtr<GrafonTooltip> tooltip = f.h.manager->createDefaultGLObject<GrafonTooltip>();
        NSmartPtr<GrafonTooltip> label = f.h.manager->createDefaultGLObject<GrafonTooltip>();
        point->setTooltip(tooltip);
        point->setLabel(label);
        f.run();
        // The value changes from 6 to 2: the old anchors keep the first column.
        point->setState(c.bar ? GrafonPointState::pointState(2, 3, 0) : GrafonPointState::pointState(3, 2, 0));
        f.run();

        // Positions from the axes: the category on the category axis (X,
        // or Y for bars), the value on the value axis (Y, or X), moved by
        // the group slot: fillRatio 0.7 of the cell, half for each of two
        // series, the first to the left.
        GrafonValueAxis* along = f.h.axis(c.bar ? 2 : 0);
        GrafonValueAxis* up = f.h.axis(c.bar ? 0 : 2);
        const float slot = c.grouped ? -0.7f / 4 : 0.0f;
        const float x = float(along->resolveCoordinate(3)) + slot;
        const float zero = float(up->resolveCoordinate(0));
        const float oldTop = float(up->resolveCoordinate(6)), newTop = float(up->resolveCoordinate(2));
        GrafonPointHighlighter* highlighter = point->highlighter();
        expectVector(highlighter->oldTooltipAnchor, x, (oldTop + zero) / 2, 0, "old tooltip anchor");
        expectVector(highlighter->newTooltipAnchor, x, (newTop + zero) / 2, 0, "new tooltip anchor");
        expectVector(highlighter->oldLabelAnchor, x, oldTop, 0, "old label anchor");
        expectVector(highlighter->newLabelAnchor, x, newTop, 0, "new label anchor");

        // The origins in chart coordinates.
        auto chartSpace = [&](float a, float v, const char* what, const NVector& got) {
            if (c.bar)
                expectVector(got, v, a, 0, what);
            else
                expectVector(got, a, v, 0, what);
        };
        chartSpace(x, (oldTop + zero) / 2, "tooltip origin, old", tooltip->origin()->oldPivot());
        chartSpace(x, (newTop + zero) / 2, "tooltip origin, new", tooltip->origin()->newPivot());
        chartSpace(x, oldTop, "label origin, old", label->origin()->oldPivot());
        chartSpace(x, newTop, "label origin, new", label->origin()->newPivot());

        NSmartPtr<NArray> held = f.h.chart->tooltipHolder()->subObjects();
        NSmartPtr<NArray> underDrawer = drawer->subObjects();
        EXPECT_EQ(occurrences(held, tooltip), 1u);
        EXPECT_EQ(occurrences(held, label), 1u);
        EXPECT_EQ(occurrences(underDrawer, tooltip->origin()), 1u);
        EXPECT_EQ(occurrences(underDrawer, label->origin()), 1u);
    }
}

// Columns whose model could not be built name no range, so a highlight of
// them never lands on the columns of the model built after it; the columns
// of that model name it by its place among the models posted.
TEST(ColumnAnchor, ColumnsOfAModelLeftOutNameNoRange)
{
    Chart2D f;
    drawertest::ScopedFloatLimit limit(2 * 4 * GrafonColumnDrawer::kFloatsPerVertex + 1);
    auto series =
        f.h.addSeries<GrafonColumnSeries>({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, drawertest::solidBrush(0, 0, 255));
    auto drawer = f.h.drawerFor<drawertest::SecondModelRefusingColumnDrawer>(series);
    f.run();
    ASSERT_EQ(f.models(drawer).size(), 2u);
    const int64_t wantModel[5] = {0, 0, -1, -1, 1};
    for (uint64_t p = 0; p < 5; ++p) {
        const GrafonModelAddress address = highlighterOf(pointOf(series, p))->address();
        EXPECT_EQ(address.modelIndex, wantModel[p]) << p;
        if (wantModel[p] < 0) {
            EXPECT_EQ(address.count, 0) << p;
        }
    }
    // The last column's range holds the vertices reaching its value 5.
    const GrafonModelAddress last = highlighterOf(pointOf(series, 4))->address();
    GrafonModel* model = f.models(drawer)[1];
    float top = 0;
    for (int64_t k = last.firstIndex; k < last.firstIndex + last.count; ++k)
        top = std::max(top, model->vertices()[model->indices()[k] * GrafonColumnDrawer::kFloatsPerVertex + 1]);
    EXPECT_FLOAT_EQ(top, 5.0f);
}

} // namespace columnanchortests
