// The OHLC drawer on the recording back end: the 2D glyphs' lines and
// slots, the 3D boxes with their normals and winding, rising and falling
// colours, picking, probes, the models cut at the float limit, the time
// index, and glyphs that appear or vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonModel.h"
#include "GrafonOHLCDrawer.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace ohlcdrawertests {

constexpr uint32_t k2D = 15;
constexpr uint32_t k3D = 20;
// The bar's half thickness in 3D with both cells 1: 0.7 x 1 x 0.5 / 5.
constexpr float kT = 0.07f;

struct Prices {
    double x;
    double low, open, close, high;
    double z = 0;
};

// A segment of a 2D lines model: its two ends, new and old, and colours.
struct Line {
    float x0, y0, x1, y1;
    float oldX0, oldY0, oldX1, oldY1;
    std::array<float, 4> color, oldColor;
};

// The thicknesses the drawer posted with its lines models (the solid
// drawer keeps them to itself).
struct ThicknessReader : GrafonOHLCDrawer {
    static NArray* of(GrafonSolidDrawer* drawer)
    {
        NSmartPtr<NArray> GrafonSolidDrawer::*member = &ThicknessReader::m_borderThicknesses;
        return drawer->*member;
    }
};

struct Glyphs {
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonOHLCDrawer> drawer;

    Glyphs()
    {
        h.setCellLength(0, 1);
        h.setCellLength(4, 1);
    }
    NSmartPtr<GrafonOHLCSeriesSettings> settings() { return h.chart->seriesSettings<GrafonOHLCSeriesSettings>(); }
    NSmartPtr<GrafonOHLCSeries> add(std::initializer_list<Prices> glyphs)
    {
        NSmartPtr<GrafonOHLCSeries> series = h.addSeries<GrafonOHLCSeries>({});
        series->setBorderThickness(2);
        for (const Prices& p : glyphs) {
            NSmartPtr<GrafonExtendedPointState> state =
                GrafonExtendedPointState::pointStateAlignedToXZ(0, 0, p.low, p.open, p.close, p.high);
            state->setX(p.x);
            state->setZ(p.z);
            series->addPoint(GrafonPoint::pointWithState(state));
        }
        if (!drawer)
            drawer = h.drawerFor<GrafonOHLCDrawer>(series);
        else
            drawer->addSeries(series);
        return series;
    }
    void run()
    {
        h.update();
        h.frame();
    }
    std::vector<GrafonModel*> models() const { return drawertest::postedModels(drawer); }
    // The border (lines) models, each as its segments.
    std::vector<std::vector<Line>> lines() const
    {
        std::vector<std::vector<Line>> out;
        NArray* list = drawer->borderModelsNonatomic();
        for (uint64_t i = 0, n = list ? list->count() : 0; i < n; ++i) {
            NGLModel* model = NQueryClass<NGLModel>(list->objectAtIndexNR(i));
            const float* v = model->vertices();
            std::vector<Line> segments;
            // Each segment A-B became the five vertices A, B, A, B, A.
            for (uint32_t s = 0; s < model->vertexFloatCount() / k2D / 5; ++s) {
                const float* a = v + (5 * s) * k2D;
                const float* b = v + (5 * s + 1) * k2D;
                segments.push_back({a[0],
                                    a[1],
                                    b[0],
                                    b[1],
                                    a[4],
                                    a[5],
                                    b[4],
                                    b[5],
                                    {a[7], a[8], a[9], a[10]},
                                    {a[11], a[12], a[13], a[14]}});
            }
            out.push_back(segments);
        }
        return out;
    }
    std::vector<float> thicknesses() const
    {
        std::vector<float> out;
        NArray* list = ThicknessReader::of(drawer);
        for (uint64_t i = 0, n = list ? list->count() : 0; i < n; ++i)
            out.push_back(NQueryClass<NNumber>(list->objectAtIndexNR(i))->floatValue());
        return out;
    }
};

std::array<float, 4> premul(NColor* color)
{
    float rgba[4];
    color->floatComponentsRGBAPremul(rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Expects the glyph's three segments at slot centre x with half width b.
void expectGlyph(const std::vector<Line>& lines, size_t glyph, float x, float b, const Prices& p)
{
    const Line& bar = lines.at(3 * glyph);
    const Line& open = lines.at(3 * glyph + 1);
    const Line& close = lines.at(3 * glyph + 2);
    EXPECT_NEAR(bar.x0, x, 1e-5);
    EXPECT_NEAR(bar.x1, x, 1e-5);
    EXPECT_FLOAT_EQ(bar.y0, float(p.low));
    EXPECT_FLOAT_EQ(bar.y1, float(p.high));
    EXPECT_NEAR(open.x0, x, 1e-5);
    EXPECT_NEAR(open.x1, x - b, 1e-5);
    EXPECT_FLOAT_EQ(open.y0, float(p.open));
    EXPECT_FLOAT_EQ(open.y1, float(p.open));
    EXPECT_NEAR(close.x0, x, 1e-5);
    EXPECT_NEAR(close.x1, x + b, 1e-5);
    EXPECT_FLOAT_EQ(close.y0, float(p.close));
    EXPECT_FLOAT_EQ(close.y1, float(p.close));
}

TEST(OHLCDrawer, TwoSeriesStandSideBySideInTheirSlots)
{
    Glyphs f;
    const Prices a{3, 1, 2, 4, 6}, b{3, 2, 5, 3, 7};
    f.add({a});
    f.add({b});
    f.run();
    EXPECT_TRUE(f.models().empty());
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 3u);
    ASSERT_EQ(lines[1].size(), 3u);
    // 0.7 x 1 x 0.5 / 2 x 0.7; slots (0.1225 / 0.7) x (k - 0.5) x 2 apart.
    const float h = 0.1225f;
    expectGlyph(lines[0], 0, 3 - 0.175f, h, a);
    expectGlyph(lines[1], 0, 3 + 0.175f, h, b);
    EXPECT_EQ(f.thicknesses(), (std::vector<float>{2, 2}));
    EXPECT_EQ(f.drawer->borderRudimentIndexNonatomic(), 2);
    int32_t orientation = 0;
    EXPECT_FALSE(f.drawer->labelsAllowed(orientation));
}

// The x of a state is truncated to its cell: 2.7 stands at 2.
TEST(OHLCDrawer, AStateXIsTruncatedToAnInteger)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        Glyphs f;
        f.h.chart->setDrawIn3D(in3D);
        f.add({{2.7, 1, 2, 4, 6, 1.9}});
        f.run();
        if (in3D) {
            auto models = f.models();
            ASSERT_EQ(models.size(), 1u);
            float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
            for (uint32_t k = 0; k < 24; ++k) { // the bar
                const float* v = models[0]->vertices() + k * k3D;
                minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
                minZ = std::min(minZ, v[2]), maxZ = std::max(maxZ, v[2]);
            }
            EXPECT_NEAR((minX + maxX) / 2, 2, 1e-5);
            EXPECT_NEAR((minZ + maxZ) / 2, 1, 1e-5);
        } else {
            auto lines = f.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_FLOAT_EQ(lines[0][0].x0, 2);
        }
    }
}

TEST(OHLCDrawer, RisingGlyphsTakeThePositiveColourAndOthersTheNegative)
{
    NSmartPtr<NColor> positive = NColor::colorWithRGBAFloat(0, 1, 0, 0.5f);
    NSmartPtr<NColor> negative = NColor::colorWithRGBAFloat(1, 0, 0, 1);
    const std::array<float, 4> black = {0, 0, 0, 1};
    struct Case {
        const char* name;
        double open, close;
        bool colours;
        std::array<float, 4> want;
    } cases[] = {
        {"rising", 2, 4, true, premul(positive)},
        {"falling", 4, 2, true, premul(negative)},
        {"close equals open", 3, 3, true, premul(negative)},
        {"rising without colours", 2, 4, false, black},
        {"falling without colours", 4, 2, false, black},
    };
    for (bool in3D : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (in3D ? ", 3D" : ", 2D"));
            Glyphs f;
            f.h.chart->setDrawIn3D(in3D);
            auto series = f.add({{1, 1, c.open, c.close, 6}});
            if (c.colours) {
                series->setPositiveColor(positive);
                series->setNegativeColor(negative);
            }
            f.run();
            if (in3D) {
                auto models = f.models();
                ASSERT_EQ(models.size(), 1u);
                for (uint32_t k = 0; k < 64; ++k) {
                    const float* v = models[0]->vertices() + k * k3D;
                    ASSERT_EQ((std::array<float, 4>{v[9], v[10], v[11], v[12]}), c.want) << k;
                    ASSERT_EQ((std::array<float, 4>{v[13], v[14], v[15], v[16]}), c.want) << k;
                }
            } else {
                auto lines = f.lines();
                ASSERT_EQ(lines.size(), 1u);
                for (const Line& line : lines[0]) {
                    EXPECT_EQ(line.color, c.want);
                    EXPECT_EQ(line.oldColor, c.want);
                }
            }
        }
    }
}

// The 3D glyph: 16 flat quads wound outward, the bar t = halfWidth / 5
// thick around low..high, the close tick right and the open tick left.
TEST(OHLCDrawer, ThreeDimensionalBoxesAreClosedAndWoundOutward)
{
    Glyphs f;
    f.h.chart->setDrawIn3D(true);
    f.h.setCellLength(4, 0.5);
    const Prices p{1, 1, 2, 4, 6, 3};
    f.add({p});
    f.run();
    auto models = f.models();
    ASSERT_EQ(models.size(), 1u);
    GrafonModel* model = models[0];
    ASSERT_EQ(model->vertexFloatCount(), 64 * k3D);
    ASSERT_EQ(model->indexCount(), 96u);
    EXPECT_EQ(model->vertexComponents(), k3D);
    EXPECT_EQ(model->preferredEffectKey(), 40);
    // Half width 0.7 x min(1, 0.5) x 0.5 = 0.175; t = 0.035.
    const float b = 0.175f, t = 0.035f;
    struct Part {
        uint32_t first, count;
        float x0, x1, y0, y1;
    } parts[3] = {
        {0, 24, 1 - t, 1 + t, 1 - t, 6 + t},
        {24, 20, 1 + t, 1 + b + t, 4 - t, 4 + t},
        {44, 20, 1 - b - t, 1 - t, 2 - t, 2 + t},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.first);
        const float cx = (part.x0 + part.x1) / 2, cy = (part.y0 + part.y1) / 2, cz = 3;
        for (uint32_t k = part.first; k < part.first + part.count; ++k) {
            const float* v = model->vertices() + k * k3D;
            EXPECT_TRUE(std::fabs(v[0] - part.x0) < 1e-5f || std::fabs(v[0] - part.x1) < 1e-5f) << k;
            EXPECT_TRUE(std::fabs(v[1] - part.y0) < 1e-5f || std::fabs(v[1] - part.y1) < 1e-5f) << k;
            EXPECT_TRUE(std::fabs(v[2] - (cz - t)) < 1e-5f || std::fabs(v[2] - (cz + t)) < 1e-5f) << k;
            // The normal points away from the box's centre.
            const float out = v[3] * (v[0] - cx) + v[4] * (v[1] - cy) + v[5] * (v[2] - cz);
            EXPECT_GT(out, 0) << k;
            EXPECT_FLOAT_EQ(v[3] * v[3] + v[4] * v[4] + v[5] * v[5], 1) << k;
        }
    }
    // Every triangle turns counter-clockwise around its face's normal, and
    // its vertices share it.
    const uint32_t* idx = model->indices();
    for (uint32_t i = 0; i < 96; i += 3) {
        const float* a = model->vertices() + idx[i] * k3D;
        const float* c1 = model->vertices() + idx[i + 1] * k3D;
        const float* c2 = model->vertices() + idx[i + 2] * k3D;
        const float u[3] = {c1[0] - a[0], c1[1] - a[1], c1[2] - a[2]};
        const float w[3] = {c2[0] - a[0], c2[1] - a[1], c2[2] - a[2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        EXPECT_GT(n[0] * a[3] + n[1] * a[4] + n[2] * a[5], 0) << "triangle " << i / 3;
        for (int c = 3; c < 6; ++c) {
            EXPECT_EQ(c1[c], a[c]);
            EXPECT_EQ(c2[c], a[c]);
        }
    }
    // Flat shading takes the flat effect.
    f.h.chart->setShadingModel(0);
    f.run();
    ASSERT_EQ(f.models().size(), 1u);
    EXPECT_EQ(f.models()[0]->preferredEffectKey(), 31);
}

// A new glyph grows from y 0 at its own x; one that vanished collapses to
// y 0 at its old x and z, after the rudiment index.
TEST(OHLCDrawer, NewGlyphsGrowFromZeroAndVanishedOnesCollapseToIt)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        Glyphs f;
        f.h.chart->setDrawIn3D(in3D);
        auto series = f.add({{1, 1, 2, 4, 6, 2}, {3, 2, 3, 5, 7, 4}});
        f.run();
        if (in3D) {
            auto models = f.models();
            ASSERT_EQ(models.size(), 1u);
            for (uint32_t k = 0; k < 128; ++k) {
                const float* v = models[0]->vertices() + k * k3D;
                EXPECT_FLOAT_EQ(v[6], v[0]) << k;
                EXPECT_FLOAT_EQ(v[8], v[2]) << k;
                EXPECT_NEAR(std::fabs(v[7]), kT, 1e-6) << k; // 0 +- t
            }
        } else {
            auto lines = f.lines();
            ASSERT_EQ(lines.size(), 1u);
            for (const Line& line : lines[0]) {
                EXPECT_FLOAT_EQ(line.oldX0, line.x0);
                EXPECT_FLOAT_EQ(line.oldX1, line.x1);
                EXPECT_EQ(line.oldY0, 0);
                EXPECT_EQ(line.oldY1, 0);
            }
        }
        series->points()->removeObjectAtIndex(1);
        f.run();
        if (in3D) {
            auto models = f.models();
            ASSERT_EQ(models.size(), 2u);
            EXPECT_EQ(f.drawer->modelRudimentIndexNonatomic(), 1);
            float oldMinY = 1e9f, oldMaxY = -1e9f, minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
            for (uint32_t k = 0; k < 64; ++k) {
                const float* v = models[1]->vertices() + k * k3D;
                EXPECT_FLOAT_EQ(v[0], v[6]) << k;
                EXPECT_FLOAT_EQ(v[2], v[8]) << k;
                EXPECT_NEAR(std::fabs(v[1]), kT, 1e-6) << k;
                oldMinY = std::min(oldMinY, v[7]), oldMaxY = std::max(oldMaxY, v[7]);
                minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
                minZ = std::min(minZ, v[2]), maxZ = std::max(maxZ, v[2]);
            }
            // The second glyph: x 3, z 4, low 2, high 7.
            EXPECT_NEAR(oldMinY, 2 - kT, 1e-5);
            EXPECT_NEAR(oldMaxY, 7 + kT, 1e-5);
            EXPECT_NEAR((minX + maxX) / 2, 3, 1e-5);
            EXPECT_NEAR((minZ + maxZ) / 2, 4, 1e-5);
            // The glyph that stayed moves from where it was.
            EXPECT_FLOAT_EQ(models[0]->vertices()[7], models[0]->vertices()[1]);
        } else {
            auto lines = f.lines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(f.drawer->borderRudimentIndexNonatomic(), 1);
            EXPECT_EQ(f.thicknesses(), (std::vector<float>{2, 2}));
            const Line& bar = lines[1][0];
            EXPECT_FLOAT_EQ(bar.x0, 3);
            EXPECT_FLOAT_EQ(bar.oldX0, 3);
            EXPECT_EQ(bar.y0, 0);
            EXPECT_EQ(bar.y1, 0);
            EXPECT_FLOAT_EQ(bar.oldY0, 2);
            EXPECT_FLOAT_EQ(bar.oldY1, 7);
            EXPECT_FLOAT_EQ(lines[0][0].oldY1, 6);
        }
    }
}

// The sized probes among the drawer's sub-objects, those of probe batches
// and probe displayers of their own alike: each one's point, position and
// scale.
struct SizedProbe {
    GrafonPoint* point;
    std::array<float, 3> position;
    std::array<float, 3> scale;
};
std::vector<SizedProbe> sizedProbesOf(GrafonDrawer* drawer)
{
    std::vector<SizedProbe> probes;
    NArray* subObjects = drawer->subObjects();
    for (uint64_t i = 0, n = subObjects ? subObjects->count() : 0; i < n; ++i) {
        NObject* child = subObjects->objectAtIndexNR(i);
        if (auto* own = NQueryClass<GrafonSizedProbeDisplayer>(child)) {
            probes.push_back({own->point().get(),
                              {0, 0, 0},
                              {own->scaleNonatomic().x, own->scaleNonatomic().y, own->scaleNonatomic().z}});
            continue;
        }
        auto* batch = NQueryClass<GrafonProbeBatchDisplayer>(child);
        GrafonProbeBatch* batched = batch ? batch->probesNonatomic() : nullptr;
        if (!batched || !batched->sized())
            continue;
        for (uint64_t k = 0; k < batched->count(); ++k) {
            const float* p = batched->positionAt(k);
            const float* s = batched->scaleAt(k);
            probes.push_back({batched->pointAt(k), {p[0], p[1], p[2]}, {s[0], s[1], s[2]}});
        }
    }
    return probes;
}

// With the chart's point selection on, every glyph takes a picking colour
// (3D vertices carry it); a series without selection uses its colours up
// but names no point. In 2D the selectable control points get probes,
// gathered into batches, each over its glyph's reach.
TEST(OHLCDrawer, PickingColoursAndProbes)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        Glyphs f;
        f.h.chart->setDrawIn3D(in3D);
        auto quiet = f.add({{1, 1, 2, 4, 6}});
        quiet->pointSelectionEnabled = false;
        auto picked = f.add({{2, 1, 2, 4, 6}, {3, 1, 2, 4, 6}});
        f.run();
        ASSERT_EQ(f.drawer->pickingIds().count(), 3u);
        EXPECT_EQ(drawertest::pointOf(quiet, 0)->key(), 0u);
        for (uint32_t p = 0; p < 2; ++p) {
            GrafonPoint* point = drawertest::pointOf(picked, p);
            EXPECT_EQ(point->key(), f.drawer->pickingIds()[1 + p]);
            EXPECT_EQ(f.drawer->findPointForLookupColorKey(point->key()), point);
        }
        EXPECT_EQ(f.drawer->findPointForLookupColorKey(f.drawer->pickingIds()[0]), nullptr);
        const std::vector<SizedProbe> probes = sizedProbesOf(f.drawer);
        ASSERT_EQ(probes.size(), in3D ? 0u : 2u);
        for (uint32_t p = 0; p < probes.size(); ++p) {
            EXPECT_EQ(probes[p].point, drawertest::pointOf(picked, p));
            EXPECT_FLOAT_EQ(probes[p].position[1], 3.5f) << p;
            EXPECT_FLOAT_EQ(probes[p].scale[1], 2.5f) << p;
            EXPECT_GT(probes[p].scale[0], 0) << p;
            EXPECT_EQ(probes[p].scale[0], probes[p].scale[2]) << p;
        }
        if (probes.size() == 2) {
            EXPECT_FLOAT_EQ(probes[1].position[0] - probes[0].position[0], 1);
        }
        // Drawing made no highlighter: the point makes it on first need,
        // and it takes the place the drawing gave the point.
        EXPECT_EQ(drawertest::pointOf(picked, 1)->highlighter(), nullptr);
        ASSERT_TRUE(drawertest::pointOf(picked, 1)->testControlPoint());
        if (!in3D) {
            // A 2D glyph is a range of its series' lines model.
            const GrafonModelAddress address = drawertest::pointOf(picked, 1)->highlighter()->address();
            EXPECT_EQ(address.modelIndex, -1);
            EXPECT_EQ(address.borderModelIndex, 1);
            EXPECT_EQ(address.borderFirstIndex, 6);
            EXPECT_EQ(address.borderCount, 6);
            continue;
        }
        // One model per series: the quiet glyph, then the two picked ones.
        auto models = f.models();
        ASSERT_EQ(models.size(), 2u);
        ASSERT_EQ(models[1]->vertexFloatCount(), 2 * 64 * k3D);
        for (uint32_t g = 0; g < 3; ++g) {
            float want[4] = {0, 0, 0, 0};
            if (g > 0)
                NGLRenderManager::decodeLookupColor(drawertest::pointOf(picked, g - 1)->key(), want);
            GrafonModel* model = models[g == 0 ? 0 : 1];
            const uint32_t first = g == 2 ? 64 : 0;
            for (uint32_t k = first; k < first + 64; ++k) {
                const float* v = model->vertices() + k * k3D;
                ASSERT_EQ((std::array<float, 3>{v[17], v[18], v[19]}),
                          (std::array<float, 3>{want[0], want[1], want[2]}))
                    << k;
            }
        }
        // The highlighter of the third glyph names its indices.
        const GrafonModelAddress address = drawertest::pointOf(picked, 1)->highlighter()->address();
        EXPECT_EQ(address.modelIndex, 1);
        EXPECT_EQ(address.firstIndex, 96);
        EXPECT_EQ(address.count, 96);
        EXPECT_EQ(address.borderModelIndex, -1);
    }
}

// Models are cut at whole glyphs before the float limit, in 2D on the
// lines models (fifteen vertices a glyph) and each piece keeps the series'
// thickness.
TEST(OHLCDrawer, ModelsAreCutAtWholeGlyphsBelowTheFloatLimit)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        Glyphs f;
        f.h.chart->setDrawIn3D(in3D);
        drawertest::ScopedFloatLimit limit(in3D ? 2 * 64 * k3D + 1 : 2 * 15 * k2D + 1); // two glyphs a model
        f.add({{0, 1, 2, 4, 6}, {1, 1, 2, 4, 7}, {2, 1, 2, 4, 8}, {3, 1, 2, 4, 9}, {4, 1, 2, 4, 10}});
        f.run();
        const uint32_t glyphs[3] = {2, 2, 1};
        float high = 5;
        if (in3D) {
            auto models = f.models();
            ASSERT_EQ(models.size(), 3u);
            for (size_t m = 0; m < 3; ++m) {
                ASSERT_EQ(models[m]->vertexFloatCount(), glyphs[m] * 64 * k3D);
                ASSERT_EQ(models[m]->indexCount(), glyphs[m] * 96);
                for (uint32_t i = 0; i < models[m]->indexCount(); ++i)
                    ASSERT_LT(models[m]->indices()[i], glyphs[m] * 64);
                for (uint32_t g = 0; g < glyphs[m]; ++g) {
                    float top = -1e9f;
                    for (uint32_t k = 0; k < 24; ++k)
                        top = std::max(top, models[m]->vertices()[(64 * g + k) * k3D + 1]);
                    EXPECT_NEAR(top, ++high + kT, 1e-5);
                }
            }
        } else {
            auto lines = f.lines();
            ASSERT_EQ(lines.size(), 3u);
            for (size_t m = 0; m < 3; ++m) {
                ASSERT_EQ(lines[m].size(), glyphs[m] * 3);
                for (uint32_t g = 0; g < glyphs[m]; ++g)
                    EXPECT_FLOAT_EQ(lines[m][3 * g].y1, ++high);
            }
            EXPECT_EQ(f.thicknesses(), (std::vector<float>{2, 2, 2}));
        }
    }
}

// A negative time index reads the first state, as 0 does.
TEST(OHLCDrawer, ANegativeTimeIndexReadsTheFirstState)
{
    for (float time : {0.0f, -0.5f, -3.0f, -1e12f}) {
        SCOPED_TRACE(time);
        Glyphs f;
        auto series = f.add({});
        NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
        states->addObject(GrafonExtendedPointState::pointStateAlignedToX(1, 1, 2, 4, 6));
        states->addObject(GrafonExtendedPointState::pointStateAlignedToX(5, 3, 4, 6, 8));
        series->addPoint(GrafonPoint::pointWithStates(states));
        f.h.chart->setTimeIndex(time);
        f.run();
        auto lines = f.lines();
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].size(), 3u);
        EXPECT_FLOAT_EQ(lines[0][0].x0, 1);
        EXPECT_FLOAT_EQ(lines[0][0].y1, 6);
    }
}

// A fill ratio of 0 gives glyphs of no width in the middle of the cell,
// never NaN positions.
TEST(OHLCDrawer, AZeroFillRatioKeepsPositionsFinite)
{
    Glyphs f;
    f.settings()->fillRatio = 0;
    f.add({{2, 1, 2, 4, 6}});
    f.add({{2, 1, 2, 4, 6}});
    f.run();
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& model : lines)
        for (const Line& line : model) {
            EXPECT_FLOAT_EQ(line.x0, 2);
            EXPECT_FLOAT_EQ(line.x1, 2);
            EXPECT_FLOAT_EQ(line.oldX0, 2);
        }
}

// Once no glyph is left the drawer draws nothing, lines included.
TEST(OHLCDrawer, NoGlyphsLeaveNoLines)
{
    Glyphs f;
    auto series = f.add({{2, 1, 2, 4, 6}});
    f.run();
    ASSERT_EQ(f.lines().size(), 1u);
    series->points()->removeAllObjects();
    f.run();
    EXPECT_TRUE(f.lines().empty());
    EXPECT_TRUE(f.models().empty());
}

// Streaming keeps no cache: every glyph grows from y 0 at every update,
// and nothing vanished is drawn.
TEST(OHLCDrawer, StreamingGlyphsGrowFromZeroEveryTime)
{
    Glyphs f;
    f.h.chart->setStreamingMode(true);
    auto series = f.add({{1, 1, 2, 4, 6}, {3, 2, 3, 5, 7}});
    f.run();
    series->points()->removeObjectAtIndex(1);
    f.run();
    auto lines = f.lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(f.drawer->borderRudimentIndexNonatomic(), 1);
    for (const Line& line : lines[0]) {
        EXPECT_EQ(line.oldY0, 0);
        EXPECT_EQ(line.oldY1, 0);
        EXPECT_FLOAT_EQ(line.oldX0, line.x0);
        EXPECT_FLOAT_EQ(line.oldX1, line.x1);
    }
    EXPECT_FLOAT_EQ(lines[0][0].y1, 6);
}

// The 2D segments are written straight in the layout of their lines model:
// every posted model, rudiments' included, is exactly what the engine's
// lines model makes of the segments' ends.
TEST(OHLCDrawer, LinesModelsAreTheEnginesOwnOfTheSegmentEnds)
{
    Glyphs f;
    auto first = f.add({{1, 1, 2, 4, 6}, {2, 5, 4, 3, 2}, {4, 2, 3, 5, 7}});
    f.add({{1, 3, 3.5, 2, 8}, {3, 1, 1, 1, 1}});
    f.run();
    first->points()->removeObjectAtIndex(1);
    f.run();
    NArray* list = f.drawer->borderModelsNonatomic();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3u);
    for (uint64_t i = 0; i < list->count(); ++i) {
        NGLModel* model = NQueryClass<NGLModel>(list->objectAtIndexNR(i));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->vertices(), nullptr);
        const uint32_t vertices = model->vertexFloatCount() / k2D;
        ASSERT_EQ(vertices % 15, 0u) << i;
        std::vector<float> ends;
        for (uint32_t s = 0; s < vertices / 5; ++s)
            for (uint32_t end = 0; end < 2; ++end)
                ends.insert(ends.end(), model->vertices() + (5 * s + end) * k2D,
                            model->vertices() + (5 * s + end + 1) * k2D);
        NSmartPtr<NGLModel> expected =
            NGLModel::linesModel(model->settings(), ends.data(), uint32_t(ends.size()), nullptr, 0);
        ASSERT_EQ(model->vertexFloatCount(), expected->vertexFloatCount()) << i;
        ASSERT_EQ(model->indexCount(), expected->indexCount()) << i;
        EXPECT_TRUE(std::equal(model->vertices(), model->vertices() + model->vertexFloatCount(), expected->vertices()))
            << i;
        EXPECT_TRUE(std::equal(model->indices(), model->indices() + model->indexCount(), expected->indices())) << i;
        EXPECT_EQ(model->settings().vertexComponents, expected->settings().vertexComponents);
        EXPECT_EQ(model->settings().vertexSize, expected->settings().vertexSize);
        EXPECT_EQ(model->settings().sequenceCount, expected->settings().sequenceCount);
        EXPECT_EQ(model->settings().sequenceGap, expected->settings().sequenceGap);
    }
    // The rudiment, the first series' last place that its data no longer
    // reaches, collapses to y 0 from the glyph that stood there.
    const auto lines = f.lines();
    ASSERT_EQ(lines.at(2).size(), 3u);
    EXPECT_EQ(lines[2][0].y0, 0);
    EXPECT_FLOAT_EQ(lines[2][0].oldY0, 2);
    EXPECT_FLOAT_EQ(lines[2][0].oldY1, 7);
}

// A 2D series of no border thickness draws nothing and says so.
TEST(OHLCDrawer, A2DSeriesWithoutBorderSaysItNeedsOne)
{
    Glyphs f;
    auto series = f.add({{1, 1, 2, 4, 6}});
    series->setBorderThickness(0);
    const std::string log = testsupport::captureDebugOutput([&] { f.run(); });
    EXPECT_NE(log.find("an OHLC series is drawn with nothing to be seen; it needs a border thickness above 0"),
              std::string::npos)
        << log;
}

} // namespace ohlcdrawertests
