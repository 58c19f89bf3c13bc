// The column and bar drawer on the recording back end: the vertex and
// index buffers it posts, read back and checked against geometry computed
// here from the harness' axes (every axis maps a value to itself; the
// category cells are set per test).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonColumnDrawer.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "NArray.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWGradientBrush.h"
#include "TestSupport.h"

namespace columndrawertests {

constexpr uint32_t kF = GrafonColumnDrawer::kFloatsPerVertex;

// One vertex of a posted model, by the meaning of its floats.
struct Vertex {
    const float* f;
    float newX() const { return f[0]; }
    float newY() const { return f[1]; }
    float stagger() const { return f[3]; }
    float oldX() const { return f[4]; }
    float oldY() const { return f[5]; }
    float u() const { return f[7]; }
    float v() const { return f[8]; }
    float thickness() const { return f[9]; }
    const float* newFill() const { return f + 10; }
    const float* picking() const { return f + 18; }
    float newOffsetX() const { return f[27]; }
    float newOffsetY() const { return f[28]; }
    float oldOffsetX() const { return f[29]; }
    float oldOffsetY() const { return f[30]; }
};

struct Column {
    drawertest::DrawerHarness h;

    Column()
    {
        // One category cell per unit along X and Y.
        h.setCellLength(0, 1);
        h.setCellLength(1, 1);
        h.setCellLength(2, 1);
        h.setCellLength(3, 1);
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind)
            h.axis(kind)->m_cellCount = 100;
    }
    NSmartPtr<GrafonColumnSeriesSettings> settings() { return h.chart->seriesSettings<GrafonColumnSeriesSettings>(); }
    NSmartPtr<GrafonBarSeriesSettings> barSettings() { return h.chart->seriesSettings<GrafonBarSeriesSettings>(); }
    void setAxesType(int32_t type) { h.chart->cartesianSystem()->setValueAxesType(type); }
    // The chart's update and the frame that commits it.
    void run()
    {
        h.update();
        h.frame();
    }
    static std::vector<GrafonModel*> models(GrafonColumnDrawer* drawer) { return drawertest::postedModels(drawer); }
    static Vertex vertex(GrafonModel* model, uint32_t index) { return Vertex{model->vertices() + index * kF}; }
};

// The rectangle of a column computed here: left, right, bottom, top.
struct Box {
    float left, right, bottom, top;
};

// The four body vertices of the column whose first vertex is `first`.
Box bodyBox(GrafonModel* model, uint32_t first)
{
    Box box{1e9f, -1e9f, 1e9f, -1e9f};
    for (uint32_t k = 0; k < 4; ++k) {
        Vertex v = Column::vertex(model, first + k);
        box.left = std::min(box.left, v.newX());
        box.right = std::max(box.right, v.newX());
        box.bottom = std::min(box.bottom, v.newY());
        box.top = std::max(box.top, v.newY());
    }
    return box;
}

void expectBox(const Box& got, const Box& want, const char* what)
{
    EXPECT_NEAR(got.left, want.left, 1e-5) << what;
    EXPECT_NEAR(got.right, want.right, 1e-5) << what;
    EXPECT_NEAR(got.bottom, want.bottom, 1e-5) << what;
    EXPECT_NEAR(got.top, want.top, 1e-5) << what;
}

// Every triangle of the model, in the order of its indices.
std::vector<std::array<uint32_t, 3>> triangles(GrafonModel* model)
{
    std::vector<std::array<uint32_t, 3>> out;
    for (uint32_t i = 0; i + 2 < model->indexCount(); i += 3)
        out.push_back({model->indices()[i], model->indices()[i + 1], model->indices()[i + 2]});
    return out;
}

// Twice the signed area of a triangle in the drawn (x, y) plane.
float signedArea(GrafonModel* model, const std::array<uint32_t, 3>& t)
{
    Vertex a = Column::vertex(model, t[0]), b = Column::vertex(model, t[1]), c = Column::vertex(model, t[2]);
    float ax = a.newX() + a.newOffsetX(), ay = a.newY() + a.newOffsetY();
    float bx = b.newX() + b.newOffsetX(), by = b.newY() + b.newOffsetY();
    float cx = c.newX() + c.newOffsetX(), cy = c.newY() + c.newOffsetY();
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

TEST(ColumnDrawer, NoSeriesOrNoStateAtTheTimeIndexGivesNoModelsAndTakesNoPickingColours)
{
    struct Case {
        const char* what;
        bool addSeries;
        bool withState;
    };
    for (const Case& c : {Case{"no series", false, false}, Case{"points without state", true, false}}) {
        Column f;
        NSmartPtr<GrafonColumnDrawer> drawer = f.h.chart->getDrawerOfType<GrafonColumnDrawer>(false, false, false, 0);
        if (c.addSeries) {
            NSmartPtr<GrafonColumnSeries> series =
                f.h.addSeries<GrafonColumnSeries>({}, drawertest::solidBrush(255, 0, 0));
            series->addPoint(GrafonPoint::point());
            series->addPoint(GrafonPoint::point());
            drawer->addSeries(series);
        }
        f.run();
        EXPECT_TRUE(Column::models(drawer).empty()) << c.what;
        EXPECT_EQ(drawer->pickingIds().count(), 0u) << c.what;
    }
}

TEST(ColumnDrawer, ThreePlainColumnsMakeOneModelWhoseLastColumnIsDrawnFirst)
{
    Column f;
    auto series = f.h.addSeries<GrafonColumnSeries>({{0, 2}, {1, 5}, {2, 8}}, drawertest::solidBrush(255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.run();

    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    EXPECT_EQ(model->vertexFloatCount(), 372u);
    EXPECT_EQ(model->indexCount(), 18u);
    EXPECT_EQ(model->preferredEffectKey(), 43);
    EXPECT_EQ(model->vertexComponents(), 31u);
    EXPECT_EQ(drawer->selectionEffectKey(), 46);
    // The third point's indices come first, the first point's last.
    const std::vector<uint32_t> want = {8, 9, 11, 11, 9, 10, 4, 5, 7, 7, 5, 6, 0, 1, 3, 3, 1, 2};
    EXPECT_EQ(std::vector<uint32_t>(model->indices(), model->indices() + 18), want);

    // Half width: fillRatio 0.7 of a cell of 1, one series.
    const float h = 0.35f;
    const double values[3] = {2, 5, 8};
    for (uint32_t p = 0; p < 3; ++p) {
        expectBox(bodyBox(model, 4 * p), {float(p) - h, float(p) + h, 0, float(values[p])}, "body");
        for (uint32_t k = 0; k < 4; ++k) {
            Vertex v = Column::vertex(model, 4 * p + k);
            // New columns grow from the baseline, without border or offsets.
            EXPECT_EQ(v.oldY(), 0.0f);
            EXPECT_EQ(v.u(), 0.0f);
            EXPECT_EQ(v.v(), 0.0f);
            EXPECT_EQ(v.newOffsetY(), 0.0f);
            EXPECT_FLOAT_EQ(v.newFill()[0], 1.0f);
            EXPECT_FLOAT_EQ(v.newFill()[1], 0.0f);
            EXPECT_FLOAT_EQ(v.newFill()[3], 1.0f);
        }
    }
    // Picking colours: each point's key decodes to its vertices' colour and
    // maps back to the point.
    for (uint32_t p = 0; p < 3; ++p) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(p));
        ASSERT_NE(point->key(), 0u);
        float rgba[4];
        NGLRenderManager::decodeLookupColor(point->key(), rgba);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Column::vertex(model, 4 * p).picking()[c], rgba[c]);
        EXPECT_EQ(drawer->findPointForLookupColorKey(point->key()), point);
    }
}

TEST(ColumnDrawer, ModelsAreCutAtWholeColumnsBelowTheFloatLimit)
{
    Column f;
    drawertest::ScopedFloatLimit limit(2 * 4 * kF + 1); // two plain columns a model
    auto series =
        f.h.addSeries<GrafonColumnSeries>({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, drawertest::solidBrush(0, 0, 255));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.run();
    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 3u);
    const uint32_t columns[3] = {2, 2, 1};
    float top = 0;
    for (size_t m = 0; m < 3; ++m) {
        EXPECT_EQ(models[m]->vertexFloatCount(), columns[m] * 4 * kF);
        EXPECT_EQ(models[m]->indexCount(), columns[m] * 6);
        for (uint32_t c = 0; c < columns[m]; ++c)
            EXPECT_FLOAT_EQ(bodyBox(models[m], 4 * c).top, ++top);
    }
}

// The buffers of a large model are written once from end to end: their
// whole 2 MB pages ask for huge pages, so that filling them faults once a
// page rather than every 4 KB. Forty thousand columns make some twenty
// megabytes of vertices.
TEST(ColumnDrawer, ALargeModelsVerticesAskForHugePages)
{
    Column f;
    auto series = f.h.addSeries<GrafonColumnSeries>({}, drawertest::solidBrush(0, 0, 255));
    constexpr int kColumns = 40000;
    for (int i = 0; i < kColumns; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(i % 100, 1 + i % 7, 0)));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.run();
    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    const GrafonModel* model = models[0];
    ASSERT_EQ(model->vertexFloatCount(), uint32_t(kColumns) * 4 * kF);
    ASSERT_NE(model->vertices(), nullptr);
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t wholePage = (uintptr_t(model->vertices()) + kHugePage - 1) & ~(kHugePage - 1);
    EXPECT_EQ(testsupport::mappingAsksForHugePages(reinterpret_cast<const void*>(wholePage + kHugePage / 2)),
              testsupport::kernelHasHugePages());
    // Every column is written, the last at the buffer's end.
    EXPECT_FLOAT_EQ(bodyBox(models[0], 4 * (kColumns - 1)).top, float(1 + (kColumns - 1) % 7));
}

TEST(ColumnDrawer, AnyBorderMakesEveryModelBorderedAndAPointWithoutBrushDrawsNone)
{
    Column f;
    drawertest::ScopedFloatLimit limit(2 * 4 * kF + 1);
    auto plain = f.h.addSeries<GrafonColumnSeries>({{0, 1}, {1, 1}}, drawertest::solidBrush(0, 255, 0));
    auto bordered = f.h.addSeries<GrafonColumnSeries>({{0, 2}, {1, 2}, {2, 2}}, drawertest::solidBrush(0, 0, 255));
    bordered->setBorderThickness(2);
    // The series has no border brush: its first and last point bring their own.
    NSmartPtr<NWBrush> edge = drawertest::solidBrush(255, 255, 255);
    NQueryClass<GrafonPoint>(bordered->points()->objectAtIndexNR(0))->state(0)->setBorderBrush(edge);
    NQueryClass<GrafonPoint>(bordered->points()->objectAtIndexNR(2))->state(0)->setBorderBrush(edge);
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(plain);
    drawer->addSeries(bordered);
    f.run();

    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 3u);
    for (GrafonModel* model : models)
        EXPECT_EQ(model->preferredEffectKey(), 42);

    // Columns in build order: plain 0, plain 1 | bordered 0, 1 | bordered 2.
    struct Want {
        size_t model;
        uint32_t column;
        float thickness;
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Want& w : {Want{0, 0, 0}, Want{0, 1, 0}, Want{1, 0, 2}, Want{1, 1, 0}, Want{2, 0, 2}}) {
        for (uint32_t k = 0; k < 4; ++k) {
            Vertex v = Column::vertex(models[w.model], 4 * w.column + k);
            EXPECT_EQ(v.thickness(), w.thickness) << w.model << "/" << w.column;
            EXPECT_EQ(v.u(), w.thickness > 0 ? corners[k][0] : 0.0f) << w.model << "/" << w.column;
            EXPECT_EQ(v.v(), w.thickness > 0 ? corners[k][1] : 0.0f) << w.model << "/" << w.column;
        }
    }
}

TEST(ColumnDrawer, RoundedEndsAreQuarterCirclesOfTheClampedRadius)
{
    Column f;
    f.h.setCellLength(0, 2);
    f.settings()->fillRatio = 1; // half width 1
    f.settings()->cornerRadius = 0.5f;
    auto series = f.h.addSeries<GrafonColumnSeries>({{4, 0.9}}, drawertest::solidBrush(255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.run();

    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    ASSERT_EQ(model->vertexCount(), 26u);
    ASSERT_EQ(model->indexCount(), 66u);
    EXPECT_EQ(drawer->selectionEffectKey(), 47);
    ASSERT_EQ(drawer->cornerCos().count(), 38u);

    const float r = 0.3f; // min(1 x 0.5, 0.9 / 3)
    // The body stops r below the top.
    for (uint32_t k = 2; k < 4; ++k)
        EXPECT_NEAR(Column::vertex(model, k).newOffsetY(), -r, 1e-6);
    // Every cap vertex stands at the top and is moved onto its arc: the
    // arc vertices lie at distance r from their centre, inside the box.
    const float centres[2][2] = {{4 + 1 - r, 0.9f - r}, {4 - 1 + r, 0.9f - r}};
    for (uint32_t side = 0; side < 2; ++side) {
        const uint32_t centre = 4 + 11 * side;
        Vertex c = Column::vertex(model, centre);
        EXPECT_NEAR(c.newX() + c.newOffsetX(), centres[side][0], 1e-5);
        EXPECT_NEAR(c.newY() + c.newOffsetY(), centres[side][1], 1e-5);
        for (uint32_t k = 1; k <= 10; ++k) {
            Vertex v = Column::vertex(model, centre + k);
            EXPECT_FLOAT_EQ(v.newY(), 0.9f);
            const float x = v.newX() + v.newOffsetX(), y = v.newY() + v.newOffsetY();
            EXPECT_NEAR(std::hypot(x - centres[side][0], y - centres[side][1]), r, 1e-5);
            EXPECT_GE(y, centres[side][1] - 1e-5);
            EXPECT_LE(y, 0.9f + 1e-5);
            EXPECT_GE(x, 3.0f - 1e-5);
            EXPECT_LE(x, 5.0f + 1e-5);
        }
    }
    // Cap triangles turn the same way as the body's and cover the end:
    // their areas add up to the strip plus two quarter discs, up to the
    // polygon's chords.
    float area = 0;
    const auto tris = triangles(model);
    for (size_t t = 1; t < tris.size(); ++t) {
        const float a = signedArea(model, tris[t]);
        if (t >= 2) {
            EXPECT_GT(a * signedArea(model, tris[0]), 0.0f) << t;
            area += a / 2;
        }
    }
    const float want = (2 - 2 * r) * r + float(M_PI) * r * r / 2;
    EXPECT_NEAR(std::fabs(area), want, want * 0.01);
}

TEST(ColumnDrawer, AStackedRoundedColumnReachesIntoTheCapsOfTheOneBelow)
{
    Column f;
    f.setAxesType(1);
    f.settings()->cornerRadius = 1;
    auto lower = f.h.addSeries<GrafonColumnSeries>({{3, 1.5}}, drawertest::solidBrush(255, 0, 0));
    auto upper = f.h.addSeries<GrafonColumnSeries>({{3, 3}}, drawertest::solidBrush(0, 255, 0));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(lower);
    drawer->addSeries(upper);
    f.run();

    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    // Additive columns share the cell: half width 0.35, radius
    // min(0.35, height / 3) for each.
    const float rLower = std::min(0.35f, 1.5f / 3);
    const uint32_t upperFirst = 26;
    expectBox(bodyBox(model, 0), {2.65f, 3.35f, 0, 1.5f}, "lower");
    expectBox(bodyBox(model, upperFirst), {2.65f, 3.35f, 1.5f, 4.5f}, "upper");
    EXPECT_NEAR(Column::vertex(model, 0).newOffsetY(), 0, 1e-6);
    EXPECT_NEAR(Column::vertex(model, upperFirst).newOffsetY(), -rLower, 1e-6);
    EXPECT_NEAR(Column::vertex(model, upperFirst + 1).newOffsetY(), -rLower, 1e-6);
    // The upper column's caps sit at its own top.
    for (uint32_t k = 4; k < 26; ++k)
        EXPECT_FLOAT_EQ(Column::vertex(model, upperFirst + k).newY(), 4.5f);
}

TEST(ColumnDrawer, AValueTurningNegativeStartsFromFlatCapsOnTheNewEndsSide)
{
    Column f;
    f.settings()->cornerRadius = 0.5f;
    auto series = f.h.addSeries<GrafonColumnSeries>({{1, 2}}, drawertest::solidBrush(255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.run();
    NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0))->state(0)->setY(-2);
    f.run();

    GrafonModel* model = Column::models(drawer).at(0);
    ASSERT_EQ(model->vertexCount(), 26u);
    // The body: old from 0 to 2, new from -2 to 0.
    for (uint32_t k = 0; k < 4; ++k) {
        Vertex v = Column::vertex(model, k);
        EXPECT_FLOAT_EQ(v.newY(), k < 2 ? -2.0f : 0.0f);
        EXPECT_FLOAT_EQ(v.oldY(), k < 2 ? 0.0f : 2.0f);
    }
    // The caps: new at the bottom end with their radius, old at the old
    // column's bottom and flat.
    bool anyNewOffset = false;
    for (uint32_t k = 4; k < 26; ++k) {
        Vertex v = Column::vertex(model, k);
        EXPECT_FLOAT_EQ(v.newY(), -2.0f);
        EXPECT_FLOAT_EQ(v.oldY(), 0.0f);
        EXPECT_EQ(v.oldOffsetX(), 0.0f);
        EXPECT_EQ(v.oldOffsetY(), 0.0f);
        anyNewOffset = anyNewOffset || v.newOffsetY() > 0;
    }
    EXPECT_TRUE(anyNewOffset);
}

TEST(ColumnDrawer, WidthsAndPlacesOfGroupedAndStackedColumns)
{
    struct Case {
        const char* what;
        int32_t axesType;
        float groupFillRatio;
        std::vector<double> values;    // one series per value, all in cell 5
        std::vector<bool> absolute;    // forceAbsolute per series
        std::vector<float> wantCentre; // x of each column
        std::vector<float> wantHalf;   // drawn half width of each column
        std::vector<float> wantBottom; // bottom of each column
    };
    const float s3 = 0.35f / 3;
    const std::vector<Case> cases = {
        {"one grouped series", 0, 0.8f, {2}, {false}, {5}, {0.35f * 0.8f}, {0}},
        {"three grouped series",
         0,
         1,
         {2, 3, 4},
         {false, false, false},
         {5 - 2 * s3, 5, 5 + 2 * s3},
         {s3, s3, s3},
         {0, 0, 0}},
        {"additive stacks whole cells", 1, 1, {2, 3}, {false, false}, {5, 5}, {0.35f, 0.35f}, {0, 2}},
        {"forceAbsolute in additive is divided, not stacked",
         1,
         1,
         {2, 3, 4},
         {false, true, false},
         {5, 5, 5},
         {0.35f, 0.35f / 3, 0.35f},
         {0, 0, 2}},
    };
    for (const Case& c : cases) {
        Column f;
        f.setAxesType(c.axesType);
        f.settings()->columnGroupFillRatio = c.groupFillRatio;
        NSmartPtr<GrafonColumnDrawer> drawer;
        for (size_t i = 0; i < c.values.size(); ++i) {
            auto series = f.h.addSeries<GrafonColumnSeries>({{5, c.values[i]}}, drawertest::solidBrush(10, 20, 30));
            series->forceAbsolute = c.absolute[i];
            if (!drawer)
                drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
            else
                drawer->addSeries(series);
        }
        f.run();
        GrafonModel* model = Column::models(drawer).at(0);
        for (size_t i = 0; i < c.values.size(); ++i) {
            Box box = bodyBox(model, uint32_t(4 * i));
            EXPECT_NEAR((box.left + box.right) / 2, c.wantCentre[i], 1e-5) << c.what << " " << i;
            EXPECT_NEAR((box.right - box.left) / 2, c.wantHalf[i], 1e-5) << c.what << " " << i;
            EXPECT_NEAR(box.bottom, c.wantBottom[i], 1e-5) << c.what << " " << i;
            EXPECT_NEAR(box.top - box.bottom, c.values[i], 1e-5) << c.what << " " << i;
        }
    }
}

TEST(ColumnDrawer, HalfWidthsFromThicknessAndIn3D)
{
    Column f;
    auto series = f.h.addSeries<GrafonColumnSeries>({{5, 2}}, drawertest::solidBrush(10, 20, 30));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.h.setCellLength(4, 0.5); // the depth cells are narrower than the X cells
    f.h.chart->setDrawIn3D(true);
    f.run();
    float size = 0;
    // In 3D four grouped series take half the smaller of the cell's two
    // sides each.
    drawer->calcColumnSize(size, 4, false, false, false, false);
    EXPECT_FLOAT_EQ(size, 0.5f * 0.7f * 0.5f / 2);
    drawer->calcColumnSize(size, 9, false, false, false, false);
    EXPECT_FLOAT_EQ(size, 0.5f * 0.7f * 0.5f / 3);

    f.h.chart->setDrawIn3D(false);
    struct Case {
        float thickness;
        uint32_t kind;
        float want;
    };
    // A thickness is resolved on the axis named (the Y axis here maps
    // lengths to themselves); a kind naming no axis keeps the cell width.
    for (const Case& c : {Case{4, 2, 2}, Case{4, 9, 0.35f}, Case{0, 2, 0.35f}}) {
        f.settings()->thickness = c.thickness;
        f.settings()->thicknessResolvingValueAxis = c.kind;
        f.run();
        Box box = bodyBox(Column::models(drawer).at(0), 0);
        EXPECT_NEAR((box.right - box.left) / 2, c.want, 1e-5) << c.thickness << " on " << c.kind;
    }
}

TEST(ColumnDrawer, StaggerIndicesByCategoryOrBySeriesAndTheirPostedCount)
{
    {
        Column f;
        f.settings()->animationType = 2;
        auto series = f.h.addSeries<GrafonColumnSeries>({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}},
                                                        drawertest::solidBrush(1, 2, 3));
        auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
        f.run();
        GrafonModel* model = Column::models(drawer).at(0);
        for (uint32_t p = 0; p < 5; ++p)
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(Column::vertex(model, 4 * p + k).stagger(), float(p));
        EXPECT_EQ(drawer->animationIndexCountNonatomic(), 5.0f);
    }
    {
        Column f;
        f.settings()->animationType = 1;
        NSmartPtr<GrafonColumnDrawer> drawer;
        for (int i = 0; i < 3; ++i) {
            auto series = f.h.addSeries<GrafonColumnSeries>({{7, 1}}, drawertest::solidBrush(1, 2, 3));
            if (!drawer)
                drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
            else
                drawer->addSeries(series);
        }
        f.run();
        GrafonModel* model = Column::models(drawer).at(0);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Column::vertex(model, 4 * i).stagger(), float(i));
        EXPECT_EQ(drawer->animationIndexCountNonatomic(), 3.0f);
    }
}

TEST(ColumnDrawer, ABarIsTheColumnWithItsAxesExchangedAndItsOwnSettings)
{
    for (bool rounded : {false, true}) {
        Column columns;
        Column bars;
        for (Column* f : {&columns, &bars}) {
            f->settings()->cornerRadius = rounded ? 0.5f : 0;
            f->barSettings()->cornerRadius = rounded ? 0.5f : 0;
            f->setAxesType(1);
        }
        // The bar reads the bar settings only.
        bars.settings()->columnGroupFillRatio = 0.2f;
        bars.settings()->fillRatio = 0.1f;
        auto columnSeries =
            columns.h.addSeries<GrafonColumnSeries>({{1, 2}, {3, -1}, {3, 4}}, drawertest::solidBrush(9, 9, 9));
        auto barSeries = bars.h.addSeries<GrafonBarSeries>({{2, 1}, {-1, 3}, {4, 3}}, drawertest::solidBrush(9, 9, 9));
        auto columnDrawer = columns.h.drawerFor<GrafonColumnDrawer>(columnSeries);
        auto barDrawer = bars.h.drawerFor<GrafonBarDrawer>(barSeries);
        columns.run();
        bars.run();
        // Again, so that old positions come from a cache.
        columns.run();
        bars.run();

        GrafonModel* column = Column::models(columnDrawer).at(0);
        GrafonModel* bar = Column::models(barDrawer).at(0);
        ASSERT_EQ(column->vertexFloatCount(), bar->vertexFloatCount());
        ASSERT_EQ(column->indexCount(), bar->indexCount());
        for (uint32_t i = 0; i < column->vertexCount(); ++i) {
            const float* c = column->vertices() + i * kF;
            const float* b = bar->vertices() + i * kF;
            for (uint32_t pair : {0u, 4u, 27u, 29u}) {
                EXPECT_EQ(b[pair], c[pair + 1]) << i << " at " << pair;
                EXPECT_EQ(b[pair + 1], c[pair]) << i << " at " << pair;
            }
        }
        // Exchanging x and y mirrors the plane; the reversed winding turns
        // every triangle back, so each keeps its vertices and its
        // orientation (the sign of its area in the drawn plane).
        const auto ct = triangles(column), bt = triangles(bar);
        for (size_t t = 0; t < ct.size(); ++t) {
            std::array<uint32_t, 3> a = ct[t], b = bt[t];
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << t;
            const float columnArea = signedArea(column, ct[t]);
            const float barArea = signedArea(bar, bt[t]);
            if (std::fabs(columnArea) > 1e-6f) {
                EXPECT_GT(columnArea * barArea, 0.0f) << t;
            }
        }
        EXPECT_EQ(barDrawer->selectionEffectKey(), rounded ? 47 : 46);
    }
}

TEST(ColumnDrawer, AVanishedPointShrinksToTheBaselineAfterTheRudimentIndex)
{
    for (bool enabled : {true, false}) {
        Column f;
        f.settings()->isRudimentEnabled = enabled;
        auto series = f.h.addSeries<GrafonColumnSeries>({{0, 2}, {1, 5}, {2, 8}}, drawertest::solidBrush(255, 0, 0));
        auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
        f.run();
        NSmartPtr<NMutableArray> kept = NMutableArray::mutableArray();
        kept->addObject(series->points()->objectAtIndexNR(0));
        kept->addObject(series->points()->objectAtIndexNR(1));
        series->setPoints(kept);
        f.run();

        std::vector<GrafonModel*> models = Column::models(drawer);
        ASSERT_EQ(models.size(), enabled ? 2u : 1u);
        EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), 1);
        EXPECT_EQ(models[0]->vertexCount(), 8u);
        if (!enabled)
            continue;
        GrafonModel* rudiment = models[1];
        ASSERT_EQ(rudiment->vertexCount(), 4u);
        for (uint32_t k = 0; k < 4; ++k) {
            Vertex v = Column::vertex(rudiment, k);
            EXPECT_FLOAT_EQ(v.newY(), 0.0f);
            EXPECT_FLOAT_EQ(v.oldY(), k < 2 ? 0.0f : 8.0f);
            EXPECT_NEAR(v.newX(), v.oldX(), 1e-6);
            EXPECT_NEAR(std::fabs(v.newX() - 2), 0.35f, 1e-6);
            EXPECT_EQ(v.picking()[0] + v.picking()[1] + v.picking()[2], 0.0f);
        }
    }
}

TEST(ColumnDrawer, StreamingKeepsNoCacheSoEveryColumnGrowsAndNoneLingers)
{
    Column f;
    f.h.chart->setStreamingMode(true);
    auto series = f.h.addSeries<GrafonColumnSeries>({{0, 2}, {1, 5}}, drawertest::solidBrush(255, 0, 0));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    f.run();
    NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0))->state(0)->setY(3);
    NSmartPtr<NMutableArray> kept = NMutableArray::mutableArray();
    kept->addObject(series->points()->objectAtIndexNR(0));
    series->setPoints(kept);
    f.run();
    EXPECT_EQ(drawer->previousCache(), nullptr);
    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(drawer->modelRudimentIndexNonatomic(), 1);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(Column::vertex(models[0], k).oldY(), 0.0f);
        EXPECT_FLOAT_EQ(Column::vertex(models[0], k).newY(), k < 2 ? 0.0f : 3.0f);
    }
}

TEST(ColumnDrawer, ANegativeTimeIndexReadsTheFirstState)
{
    Column f;
    auto series = f.h.addSeries<GrafonColumnSeries>({}, drawertest::solidBrush(255, 0, 0));
    NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
    states->addObject(GrafonPointState::pointState(1, 4));
    states->addObject(GrafonPointState::pointState(1, 6));
    series->addPoint(GrafonPoint::pointWithStates(states));
    auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
    for (float time : {-0.5f, -1.5f, -1000.0f}) {
        f.h.chart->setTimeIndex(time);
        f.h.frame();
        f.run();
        std::vector<GrafonModel*> models = Column::models(drawer);
        ASSERT_EQ(models.size(), 1u) << time;
        EXPECT_FLOAT_EQ(bodyBox(models[0], 0).top, 4.0f) << time;
    }
}

TEST(ColumnDrawer, AModelWhoseBuffersCannotBeHadIsLeftOutAndTheOthersAreBuilt)
{
    Column f;
    drawertest::ScopedFloatLimit limit(2 * 4 * kF + 1);
    auto series =
        f.h.addSeries<GrafonColumnSeries>({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, drawertest::solidBrush(0, 0, 255));
    auto drawer = f.h.drawerFor<drawertest::SecondModelRefusingColumnDrawer>(series);
    f.run();
    std::vector<GrafonModel*> models = Column::models(drawer);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_FLOAT_EQ(bodyBox(models[0], 0).top, 1.0f);
    EXPECT_FLOAT_EQ(bodyBox(models[1], 0).top, 5.0f);
    // Every point still has its picking colour.
    EXPECT_EQ(drawer->pickingIds().count(), 5u);
}

TEST(ColumnDrawer, AUniformGradientSpansTheSeriesInsteadOfEachColumn)
{
    for (bool uniform : {false, true}) {
        Column f;
        NSmartPtr<NWBrush> gradient = NWLinearGradientBrush::linearGradientBrush(
            NColor::colorWithRGBA(0, 0, 0, 255), NColor::colorWithRGBA(255, 255, 255, 255));
        auto series = f.h.addSeries<GrafonColumnSeries>({{0, 2}, {1, 5}, {2, 8}}, gradient);
        series->m_uniformGradient = uniform;
        auto drawer = f.h.drawerFor<GrafonColumnDrawer>(series);
        f.run();
        GrafonModel* model = Column::models(drawer).at(0);
        // Bottom corners take the first colour; the tops the second, or
        // with the uniform gradient the share of the way from the series'
        // smallest value (2) to its largest (8).
        const float tops[3] = {0, 0.5f, 1};
        for (uint32_t p = 0; p < 3; ++p) {
            EXPECT_NEAR(Column::vertex(model, 4 * p).newFill()[0], 0.0f, 1e-6) << p;
            EXPECT_NEAR(Column::vertex(model, 4 * p + 2).newFill()[0], uniform ? tops[p] : 1.0f, 1e-6) << p;
            EXPECT_NEAR(Column::vertex(model, 4 * p + 2).newFill()[3], 1.0f, 1e-6) << p;
        }
    }
}

} // namespace columndrawertests
