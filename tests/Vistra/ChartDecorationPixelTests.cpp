// A column chart made through the public interface alone (series from a
// data source, the axes and the legend as the public chart sets them up)
// and drawn the way an application draws it: one frame of the render
// manager through the chart's trees on the Metal back end, offscreen on the
// processor's Vulkan renderer, read back pixel by pixel. The axes' tick
// labels must show as ink beside the plot. Set VISTRA_PIXEL_TEST_SHOTS to a
// folder to keep each frame there (width and height on a first line, then
// RGBA rows from the top).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "NBitmap.h"
#include "Vistra.h"
#include "VistraAxisGrid.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraLabel.h"
#include "VistraValueAxis.h"
#include "internal/VistraAccess.h"

namespace chartdecorationpixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

// The chart with the blending the chart view sets.
class ChartDecorationPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    ChartDecorationPixels() : VistraChartPixelTest(kW, kH, true) {}
    // Two frames (the first gives the axes' steppers their placement), the
    // second read back with row 0 at the top.
    std::vector<uint8_t> render()
    {
        frame();
        frame();
        return readRGBA();
    }
    // The chart's camera and lens as GLM builds them: scene to clip space.
    // The engine turns the opposite way to GLM, so the view's angles are
    // negated.
    glm::mat4 sceneToClip() const
    {
        GrafonRotateRenderTree* viewport = grafon->viewport();
        const NPoint pivot = viewport->pivot();
        glm::mat4 camera = glm::lookAt(glm::vec3(float(pivot.x), 3, float(pivot.y)),
                                       glm::vec3(float(pivot.x), 0, float(pivot.y)), glm::vec3(0, 0, 1));
        camera = glm::scale(camera, glm::vec3(viewport->zoom()));
        camera = glm::rotate(camera, -viewport->angleX(), glm::vec3(1, 0, 0));
        camera = glm::rotate(camera, -viewport->angleY(), glm::vec3(0, 1, 0));
        camera = glm::translate(camera, glm::vec3(-0.5f, -0.5f, 0));
        const glm::mat4 lens = glm::perspective(glm::pi<float>() / 4, float(kW) / float(kH), 0.1f, 50.0f);
        return lens * camera;
    }
    // A column chart of one series drawn in 3D.
    void showColumnsIn3D()
    {
        frame();
        grafon->setDrawIn3D(true);
        auto source = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(source);
        chart->addSeries(series);
        chart->updateData();
        frame();
    }

    static bool isInk(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        return p[0] < 128 && p[1] < 128 && p[2] < 128;
    }
    // The centres of the runs of columns (byColumn) or rows that hold a dark
    // pixel inside the box [x0, x1) x [y0, y1); runs closer than `gap`
    // pixels merge.
    static std::vector<int32_t> darkRuns(const std::vector<uint8_t>& rgba, int32_t y0, int32_t y1, int32_t x0,
                                         int32_t x1, bool byColumn, int32_t gap = 2)
    {
        std::vector<int32_t> centres;
        const int32_t from = byColumn ? x0 : y0, to = byColumn ? x1 : y1;
        int32_t runStart = -1, runEnd = -1;
        for (int32_t i = from; i < to; ++i) {
            bool dark = false;
            for (int32_t j = byColumn ? y0 : x0; j < (byColumn ? y1 : x1) && !dark; ++j)
                dark = byColumn ? isInk(rgba, i, j) : isInk(rgba, j, i);
            if (!dark)
                continue;
            if (runStart >= 0 && i - runEnd > gap) {
                centres.push_back((runStart + runEnd) / 2);
                runStart = -1;
            }
            if (runStart < 0)
                runStart = i;
            runEnd = i;
        }
        if (runStart >= 0)
            centres.push_back((runStart + runEnd) / 2);
        return centres;
    }
};

// In 2D the X axis' labels stand below the plot and the Y axis' to its
// left, each centred on one of the grid lines the plot shows: the plot
// clips what it draws, the labels beside it are not clipped away.
TEST_F(ChartDecorationPixels, TickLabelsStandBesideThePlotAtItsGridLinesIn2D)
{
    frame();
    auto source = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
    std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
    series->setDataSource(source);
    chart->addSeries(series);
    chart->updateData();
    const std::vector<uint8_t> rgba = render();
    save(rgba, "labels-2d");

    // The plot in pixels, row 0 at the top.
    const NRect plot = grafon->plotRect();
    const int32_t left = int32_t(plot.origin.x), right = int32_t(plot.origin.x + plot.size.width);
    const int32_t bottom = kH - int32_t(plot.origin.y), top = kH - int32_t(plot.origin.y + plot.size.height);
    ASSERT_GT(right - left, kW / 2);
    ASSERT_GT(bottom - top, kH / 2);

    // The vertical grid lines and the border on a row above the columns,
    // the horizontal ones on a column between the second and third
    // category.
    const std::vector<int32_t> gridColumns = darkRuns(rgba, top + 4, top + 5, left - 3, right + 3, true);
    const std::vector<int32_t> gridRows =
        darkRuns(rgba, top - 3, bottom + 3, (left + right) / 2, (left + right) / 2 + 1, false);
    ASSERT_GE(gridColumns.size(), 4u);
    ASSERT_GE(gridRows.size(), 4u);

    struct Band {
        const char* axis;
        int32_t x0, x1, y0, y1;
        bool byColumn;
        const std::vector<int32_t>& grid;
    };
    // The labels stand beyond the axes' outer ticks.
    GrafonCartesianSystem* cartesian = grafon->cartesianSystem();
    ASSERT_NE(cartesian, nullptr);
    const int32_t xTicks = int32_t(std::ceil(cartesian->xAxis()->outerLengthOfTicks()));
    const int32_t yTicks = int32_t(std::ceil(cartesian->yAxis()->outerLengthOfTicks()));
    const Band bands[] = {
        {"x", left + 3, std::min(right + 30, kW), bottom + xTicks + 3, bottom + xTicks + 35, true, gridColumns},
        {"y", 0, left - yTicks - 3, std::max(top - 12, 0), bottom + 12, false, gridRows},
    };
    for (const Band& band : bands) {
        SCOPED_TRACE(band.axis);
        const std::vector<int32_t> labels = darkRuns(rgba, band.y0, band.y1, band.x0, band.x1, band.byColumn, 6);
        EXPECT_GE(labels.size(), 4u) << "separate labels";
        for (int32_t centre : labels) {
            int32_t nearest = kW;
            for (int32_t line : band.grid)
                nearest = std::min(nearest, std::abs(line - centre));
            EXPECT_LE(nearest, 4) << "a label centred at " << centre << " away from every grid line";
        }
    }
}

// In 3D the labels hang in the scene beside their ticks: the ink that
// shows only while the axes' labels are visible lies near the ticks of the
// X and Y axes as the chart's own camera (checked with GLM's maths)
// projects them.
TEST_F(ChartDecorationPixels, TickLabelsStandBesideTheirTicksIn3D)
{
    showColumnsIn3D();
    const std::vector<uint8_t> labelled = render();
    save(labelled, "labels-3d");
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    GrafonValueAxis* axes[] = {system->xAxis(), system->yAxis()};

    // Each tick's pixel, row 0 at the top, under the chart's camera.
    const glm::mat4 toClip = sceneToClip();
    std::vector<glm::vec2> ticks;
    for (GrafonValueAxis* axis : axes) {
        ASSERT_NE(axis, nullptr);
        for (int64_t i = 0; i < axis->m_tickCount; ++i) {
            const NVector at = axis->m_origin
                + axis->m_direction * float(axis->resolveCoordinate(axis->m_min + double(i) * axis->m_step));
            const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
            ticks.push_back({(clip.x / clip.w + 1) / 2 * kW, (1 - clip.y / clip.w) / 2 * kH});
        }
    }
    ASSERT_GE(ticks.size(), 6u);

    for (GrafonValueAxis* axis : axes)
        axis->setLabelsVisible(false);
    const std::vector<uint8_t> bare = render();
    save(bare, "labels-3d-bare");

    // Label ink: dark with the labels, not without them.
    int64_t ink = 0, far = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            if (!isInk(labelled, x, y) || isInk(bare, x, y))
                continue;
            ++ink;
            float nearest = float(kW);
            for (const glm::vec2& tick : ticks)
                nearest = std::min(nearest, glm::length(tick - glm::vec2(float(x), float(y))));
            if (nearest > 60)
                ++far;
        }
    EXPECT_GT(ink, 200) << "label ink in 3D";
    EXPECT_LE(far, ink / 10) << "label ink away from every tick";
}

// In 3D a label reads as it does flat, not mirrored: as GLM's camera
// projects the axis, the text runs along the axis' label width direction
// and stands up along its height direction. Each label's quad is taken as
// drawn, and its own bitmap taken through that quad lands on the frame's
// ink, so the quad is what shows.
TEST_F(ChartDecorationPixels, TickLabelsReadForwardsIn3D)
{
    showColumnsIn3D();
    const std::vector<uint8_t> rgba = render();
    save(rgba, "labels-3d-reading");
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    const glm::mat4 toClip = sceneToClip();
    // Pixels with row 0 at the bottom.
    auto toPixels = [&](const NVector& at) {
        const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
        return glm::vec2((clip.x / clip.w + 1) / 2 * kW, (clip.y / clip.w + 1) / 2 * kH);
    };
    auto quadPixel = [](const NTransform& transform, float u, float v) {
        NVector corner(u, v, 0, 1);
        transform.project(corner, NSize{double(kW), double(kH)});
        return glm::vec2(corner.x, corner.y);
    };
    auto inkNear = [&](const glm::vec2& at) {
        const int32_t x = int32_t(std::floor(at.x)), y = kH - 1 - int32_t(std::floor(at.y));
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < kW && y + dy >= 0 && y + dy < kH && isInk(rgba, x + dx, y + dy))
                    return true;
        return false;
    };

    for (GrafonValueAxis* axis : {system->xAxis(), system->yAxis()}) {
        ASSERT_NE(axis, nullptr);
        SCOPED_TRACE(axis == system->xAxis() ? "x" : "y");
        GrafonValueAxisLabelDisplayer* labels = axis->m_labelDisplayer;
        ASSERT_NE(labels, nullptr);
        NSmartPtr<NMutableDictionary> level =
            labels->m_textureCache->objectForKey<NMutableDictionary>(labels->zoomKey());
        ASSERT_NE(level, nullptr);

        const NVector middle = axis->m_origin + axis->m_direction * float(axis->m_length / 2);
        const glm::vec2 at = toPixels(middle);
        const glm::vec2 along = toPixels(middle + axis->m_labelsOffsetW * 0.05f) - at;
        const glm::vec2 up = toPixels(middle + axis->m_labelsOffsetH * 0.05f) - at;
        ASSERT_GT(glm::length(along), 1.0f);
        ASSERT_GT(glm::length(up), 1.0f);

        NSmartPtr<NArray> drawn = level->allValues();
        int32_t checked = 0;
        for (uint64_t i = 0; i < drawn->count(); ++i) {
            GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(drawn->objectAtIndexNR(i));
            if (!label || label->m_transform == NTransform())
                continue;
            SCOPED_TRACE(label->m_text->UTF8String());
            ++checked;
            const glm::vec2 origin = quadPixel(label->m_transform, 0, 0);
            const glm::vec2 width = quadPixel(label->m_transform, 1, 0) - origin;
            const glm::vec2 height = quadPixel(label->m_transform, 0, 1) - origin;
            EXPECT_GT(glm::dot(width, along), 0) << "the text runs against its axis";
            EXPECT_GT(glm::dot(height, up), 0) << "the text stands upside down";
            EXPECT_GT(width.x * height.y - width.y * height.x, 0) << "the text is mirrored";

            NIntSize size{0, 0};
            NSmartPtr<NBitmap> bitmap = labels->labelBitmap(label->m_text, size);
            ASSERT_NE(bitmap, nullptr);
            bitmap->lock();
            int64_t inked = 0, landed = 0;
            for (int64_t row = 0; row < size.height; ++row) {
                const uint8_t* texels = static_cast<const uint8_t*>(bitmap->row(row));
                for (int64_t column = 0; column < size.width; ++column) {
                    if (texels[column * 4 + 3] < 192)
                        continue;
                    ++inked;
                    // Row 0 of the bitmap is the top of the text.
                    const float u = (float(column) + 0.5f) / float(size.width);
                    const float v = 1 - (float(row) + 0.5f) / float(size.height);
                    if (inkNear(quadPixel(label->m_transform, u, v)))
                        ++landed;
                }
            }
            bitmap->unlock();
            ASSERT_GT(inked, 0);
            EXPECT_GE(landed, inked * 3 / 4) << "the label's ink is not where its quad shows";
        }
        EXPECT_GE(checked, 2) << "labels drawn";
    }
}

// In 3D the X axis in cells is crowded enough to be thinned: each label
// drawn names the cell it stands beside. As GLM's camera projects the
// axis, the middle of each drawn label's quad lies, along the axis, nearest
// the tick of the value the label shows.
TEST_F(ChartDecorationPixels, ThinnedLabelsNameTheTicksTheyStandBesideIn3D)
{
    showColumnsIn3D();
    const std::vector<uint8_t> rgba = render();
    save(rgba, "labels-3d-named");
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    GrafonValueAxis* axis = system->xAxis();
    ASSERT_NE(axis, nullptr);
    ASSERT_TRUE(axis->m_hasOffset);
    GrafonValueAxisLabelDisplayer* labels = axis->m_labelDisplayer;
    ASSERT_NE(labels, nullptr);
    ASSERT_NE(labels->m_stepper, nullptr);
    ASSERT_GT(labels->m_stepper->m_stride, 1) << "the labels are not thinned";

    const glm::mat4 toClip = sceneToClip();
    // Pixels with row 0 at the bottom, as the quads are projected.
    auto toPixels = [&](const NVector& at) {
        const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
        return glm::vec2((clip.x / clip.w + 1) / 2 * kW, (clip.y / clip.w + 1) / 2 * kH);
    };
    auto tickAt = [&](double value) {
        return toPixels(axis->m_origin + axis->m_direction * float(axis->resolveCoordinate(value)));
    };
    const glm::vec2 along = glm::normalize(tickAt(axis->m_max) - tickAt(axis->m_min));

    NSmartPtr<NMutableDictionary> level = labels->m_textureCache->objectForKey<NMutableDictionary>(labels->zoomKey());
    ASSERT_NE(level, nullptr);
    NSmartPtr<NArray> drawn = level->allValues();
    int32_t checked = 0;
    for (uint64_t i = 0; i < drawn->count(); ++i) {
        GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(drawn->objectAtIndexNR(i));
        if (!label || label->m_transform == NTransform())
            continue;
        SCOPED_TRACE(label->m_text->UTF8String());
        ++checked;
        NVector centre(0.5f, 0.5f, 0, 1);
        label->m_transform.project(centre, NSize{double(kW), double(kH)});
        const glm::vec2 middle(centre.x, centre.y);
        double nearest = axis->m_min;
        float distance = float(kW);
        for (int64_t k = 0; k < axis->m_tickCount; ++k) {
            const double value = axis->m_min + double(k) * axis->m_step;
            const float d = std::fabs(glm::dot(middle - tickAt(value), along));
            if (d < distance) {
                distance = d;
                nearest = value;
            }
        }
        EXPECT_DOUBLE_EQ(label->m_value, nearest) << "the label stands beside another tick";
    }
    EXPECT_GE(checked, 2) << "labels drawn";
}

// In 2D each axis' caption shows beyond its labels: the X axis' below them,
// centred under the plot; the Y axis' left of them, turned upright and
// centred beside the plot. It stays through a second layout.
TEST_F(ChartDecorationPixels, AxisCaptionsStandBeyondTheLabelsCentredOnThePlotIn2D)
{
    frame();
    auto source = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
    std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
    series->setDataSource(source);
    chart->addSeries(series);
    chart->updateData();
    std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
    const struct {
        std::shared_ptr<vistra::VistraValueAxis> axis;
        const char* text;
    } captions[] = {{system->xAxis(), "Months of the year"}, {system->yAxis(), "Tonnes harvested"}};
    for (const auto& c : captions) {
        std::shared_ptr<vistra::VistraLabel> caption = c.axis->caption();
        caption->setFont(vistra::Font{"DejaVu Sans", 14, true});
        caption->setTextColor(vistra::Color::rgb(0, 0, 0));
        caption->setText(std::string(c.text));
        caption->setVisible(true);
    }
    frame();
    grafon->layout();
    const std::vector<uint8_t> rgba = render();
    save(rgba, "captions-2d");

    const NRect plot = grafon->plotRect();
    const int32_t left = int32_t(plot.origin.x), right = int32_t(plot.origin.x + plot.size.width);
    const int32_t bottom = kH - int32_t(plot.origin.y), top = kH - int32_t(plot.origin.y + plot.size.height);
    const int32_t middleX = (left + right) / 2, middleY = (top + bottom) / 2;
    // The ink's bounding box inside a box, row 0 at the top.
    struct Box {
        int32_t x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    };
    auto inkIn = [&rgba](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        Box b;
        for (int32_t y = std::max(y0, 0); y < std::min(y1, kH); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, kW); ++x)
                if (isInk(rgba, x, y)) {
                    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
                }
        return b;
    };

    // Below the plot: rows of ink in two bands, the labels, then the caption.
    // (The legend's row may follow.)
    const std::vector<int32_t> rows = darkRuns(rgba, bottom + 3, kH, left, right, false, 3);
    ASSERT_GE(rows.size(), 2u) << "labels and caption below the plot";
    const Box x = inkIn(left - 40, right + 40, (rows[0] + rows[1]) / 2, rows.size() > 2 ? (rows[1] + rows[2]) / 2 : kH);
    EXPECT_NEAR((x.x0 + x.x1) / 2, middleX, 8) << "the X caption centred under the plot";
    EXPECT_GT(x.x1 - x.x0, 3 * (x.y1 - x.y0)) << "the X caption lies flat";

    // Left of the plot: columns of ink in two bands, the caption, then the
    // labels.
    const std::vector<int32_t> columns = darkRuns(rgba, top, bottom, 0, left - 3, true, 8);
    ASSERT_EQ(columns.size(), 2u) << "caption and labels left of the plot";
    // (The end labels stand at the plot's top and bottom edges.)
    const Box y = inkIn(0, (columns[0] + columns[1]) / 2, top + 15, bottom - 15);
    EXPECT_NEAR((y.y0 + y.y1) / 2, middleY, 8) << "the Y caption centred beside the plot";
    EXPECT_GT(y.y1 - y.y0, 3 * (y.x1 - y.x0)) << "the Y caption stands upright";
}

// In 3D the X axis' caption stands in the scene beyond the axis' labels,
// centred on the axis: as the chart's camera (checked with GLM's maths)
// projects the axis, the caption's ink lies farther out from the axis than
// the labels' ink, overlaps none of it, and stays within their stretch.
TEST_F(ChartDecorationPixels, AxisCaptionStandsBeyondTheLabelsIn3D)
{
    showColumnsIn3D();
    // The pictures with and without the caption are compared pixel by
    // pixel: no legend is docked, so that a caption reaching towards one
    // does not move the box between them.
    chart->legend()->setVisible(false);
    std::shared_ptr<vistra::VistraLabel> caption = chart->cartesianSystem()->xAxis()->caption();
    caption->setFont(vistra::Font{"DejaVu Sans", 14, true});
    caption->setTextColor(vistra::Color::rgb(0, 0, 0));
    caption->setText(std::string("Months of the year"));
    caption->setVisible(false);
    const std::vector<uint8_t> bare = render();
    caption->setVisible(true);
    const std::vector<uint8_t> captioned = render();
    save(captioned, "caption-3d");
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    GrafonValueAxis* axis = system->xAxis();
    ASSERT_NE(axis, nullptr);
    caption->setVisible(false);
    axis->setLabelsVisible(false);
    const std::vector<uint8_t> unlabelled = render();

    // Screen directions, row 0 at the top: along the axis and outward from
    // it (towards the labels), from the axis' middle.
    const glm::mat4 toClip = sceneToClip();
    auto toPixels = [&](const NVector& at) {
        const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
        return glm::vec2((clip.x / clip.w + 1) / 2 * kW, (1 - clip.y / clip.w) / 2 * kH);
    };
    const NVector middle = axis->m_origin + axis->m_direction * float(axis->m_length / 2);
    const glm::vec2 at = toPixels(middle);
    const glm::vec2 along = glm::normalize(toPixels(middle + axis->m_direction * 0.1f) - at);
    glm::vec2 out(-along.y, along.x);
    if (glm::dot(out, toPixels(middle + NVector(0, 0, 0.1f, 0)) - at) < 0)
        out = -out;

    // Caption ink: dark only with the caption; label ink: dark only with
    // the labels.
    int64_t captionInk = 0, labelInk = 0, overlap = 0;
    float captionOut = 0, labelsOut = -kW;
    // The extents along the axis.
    float captionFrom = kW, captionTo = -kW, labelsFrom = kW, labelsTo = -kW;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const glm::vec2 d = glm::vec2(float(x), float(y)) - at;
            const bool label = isInk(bare, x, y) && !isInk(unlabelled, x, y);
            if (label) {
                ++labelInk;
                labelsFrom = std::min(labelsFrom, glm::dot(d, along));
                labelsTo = std::max(labelsTo, glm::dot(d, along));
                labelsOut = std::max(labelsOut, glm::dot(d, out));
            }
            if (!isInk(captioned, x, y) || isInk(bare, x, y))
                continue;
            ++captionInk;
            overlap += label ? 1 : 0;
            captionOut += glm::dot(d, out);
            captionFrom = std::min(captionFrom, glm::dot(d, along));
            captionTo = std::max(captionTo, glm::dot(d, along));
        }
    ASSERT_GT(captionInk, 100) << "caption ink in 3D";
    ASSERT_GT(labelInk, 100) << "label ink in 3D";
    captionOut /= float(captionInk);
    // Its mean beyond the farthest label pixel.
    EXPECT_GT(captionOut, labelsOut) << "the caption is not beyond the labels";
    EXPECT_LE(overlap, captionInk / 50) << "the caption covers the labels";
    // It lies alongside the axis, within its stretch (crowded labels are
    // thinned, so the labels need not reach either end), give or take the
    // pixel its antialiased edge spreads into.
    const float axisFrom = glm::dot(toPixels(axis->m_origin) - at, along);
    const float axisTo = glm::dot(toPixels(axis->m_origin + axis->m_direction * float(axis->m_length)) - at, along);
    EXPECT_GT(captionFrom, std::min(axisFrom, labelsFrom) - 1) << "the caption runs off the axis' start";
    EXPECT_LT(captionTo, std::max(axisTo, labelsTo) + 1) << "the caption runs off the axis' end";
}

// In 3D each axis' caption turns so that it reads as the axis' labels do:
// the caption's own text directions (its local +x, the way it reads, and
// +y, its up), taken through its transform and the chart's camera (GLM's
// maths), show on screen unmirrored like the labels' and run left to right,
// or upward when the text stands along the screen.
TEST_F(ChartDecorationPixels, AxisCaptionsReadAsTheirLabelsIn3D)
{
    showColumnsIn3D();
    std::shared_ptr<vistra::VistraCartesianSystem> cartesian = chart->cartesianSystem();
    const struct {
        std::shared_ptr<vistra::VistraValueAxis> axis;
        const char* text;
    } captions[] = {{cartesian->xAxis(), "Months of the year"},
                    {cartesian->yAxis(), "Tonnes harvested"},
                    {cartesian->zAxis(), "Fields"}};
    for (const auto& c : captions) {
        std::shared_ptr<vistra::VistraLabel> caption = c.axis->caption();
        caption->setFont(vistra::Font{"DejaVu Sans", 14, true});
        caption->setTextColor(vistra::Color::rgb(0, 0, 0));
        caption->setText(std::string(c.text));
        caption->setVisible(true);
    }
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    // A column chart shows no Z axis of its own: this one is let show.
    system->zAxis()->setDisplayAllowed(true);
    save(render(), "caption-3d-all");

    const glm::mat4 toClip = sceneToClip();
    auto toPixels = [&](NVector at) {
        const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
        return glm::vec2((clip.x / clip.w + 1) / 2 * kW, (1 - clip.y / clip.w) / 2 * kH);
    };
    // The screen directions (row 0 at the top) of a turn's +x and +y at a
    // scene point, a few points long.
    struct Reading {
        glm::vec2 x, y;
    };
    auto reading = [&](const NTransform& turn) {
        NVector o(0, 0, 0, 1), x(10, 0, 0, 1), y(0, 10, 0, 1);
        turn.transform(o), turn.transform(x), turn.transform(y);
        const glm::vec2 at = toPixels(o);
        return Reading{toPixels(x) - at, toPixels(y) - at};
    };
    auto cross = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
    // Forwards: left to right when the text runs more across the screen
    // than along it, else upward.
    auto forwards = [](glm::vec2 x) { return std::abs(x.x) >= std::abs(x.y) ? x.x > 0 : x.y < 0; };

    for (GrafonValueAxis* axis : {system->xAxis(), system->yAxis(), system->zAxis()}) {
        SCOPED_TRACE(testing::Message() << "axis kind " << axis->kind());
        ASSERT_NE(axis->m_caption, nullptr);
        ASSERT_NE(axis->m_caption->parent(), nullptr) << "the caption is in the scene";
        const NTransform captionTurn = axis->m_caption->transformNonatomic();
        // The labels as the label displayer turns them, at the caption's
        // place and scale.
        NVector at(0, 0, 0, 1), unit(1, 0, 0, 0);
        captionTurn.transform(at), captionTurn.transform(unit);
        const float scale = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
        const NVector& r = axis->m_labelsRotation;
        const NTransform labelsTurn = NTransform::makeTranslation(at.x, at.y, at.z) * NTransform::makeRotationX(r.x)
            * NTransform::makeRotationY(r.y) * NTransform::makeRotationZ(r.z)
            * NTransform::makeScale(scale, scale, scale);
        const Reading labels = reading(labelsTurn), text = reading(captionTurn);
        ASSERT_TRUE(forwards(labels.x)) << "the labels read forwards";
        ASSERT_GT(std::abs(cross(labels.x, labels.y)), 1.0f) << "the labels face the camera";
        EXPECT_GT(cross(text.x, text.y) * cross(labels.x, labels.y), 0.0f)
            << "the caption is mirrored against the labels: reads (" << text.x.x << ", " << text.x.y << ") up ("
            << text.y.x << ", " << text.y.y << ")";
        EXPECT_TRUE(forwards(text.x)) << "the caption reads backwards: (" << text.x.x << ", " << text.x.y << ")";
        // The caption reads along its axis.
        NVector from = axis->m_origin, to = axis->m_origin + axis->m_direction * 0.1f;
        const glm::vec2 along = toPixels(to) - toPixels(from);
        EXPECT_GT(std::abs(glm::dot(glm::normalize(along), glm::normalize(text.x))), 0.9f)
            << "the caption does not run along its axis";
    }
}

// In 3D the X and the Y axis' captions lie beyond their labels as the
// chart's camera shows them: the caption's ink, on average, farther out from
// the axis than any of the labels' ink, and hardly over it.
TEST_F(ChartDecorationPixels, EachAxisCaptionLiesBeyondItsLabelsIn3D)
{
    showColumnsIn3D();
    // The pictures with and without the caption are compared pixel by
    // pixel: no legend is docked, so that a caption reaching towards one
    // does not move the box between them.
    chart->legend()->setVisible(false);
    std::shared_ptr<vistra::VistraCartesianSystem> cartesian = chart->cartesianSystem();
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    const struct {
        std::shared_ptr<vistra::VistraValueAxis> axis;
        GrafonValueAxis* engine;
        const char* text;
    } cases[] = {{cartesian->xAxis(), system->xAxis(), "Months of the year"},
                 {cartesian->yAxis(), system->yAxis(), "Tonnes harvested"}};
    const glm::mat4 toClip = sceneToClip();
    auto toPixels = [&](const NVector& at) {
        const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
        return glm::vec2((clip.x / clip.w + 1) / 2 * kW, (1 - clip.y / clip.w) / 2 * kH);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::shared_ptr<vistra::VistraLabel> caption = c.axis->caption();
        caption->setFont(vistra::Font{"DejaVu Sans", 14, true});
        caption->setTextColor(vistra::Color::rgb(0, 0, 0));
        caption->setText(std::string(c.text));
        caption->setVisible(false);
        const std::vector<uint8_t> bare = render();
        caption->setVisible(true);
        const std::vector<uint8_t> captioned = render();
        save(captioned, (std::string("caption-3d-beyond-") + std::to_string(int(c.engine->kind()))).c_str());
        caption->setVisible(false);
        c.engine->setLabelsVisible(false);
        const std::vector<uint8_t> unlabelled = render();
        c.engine->setLabelsVisible(true);

        GrafonValueAxis* axis = c.engine;
        const NVector middle = axis->m_origin + axis->m_direction * float(axis->m_length / 2);
        const glm::vec2 at = toPixels(middle);
        const glm::vec2 along = glm::normalize(toPixels(middle + axis->m_direction * 0.1f) - at);
        // Only ink beside the axis counts (hiding the labels moves other
        // axes' ink a little): within its stretch, and a label's width past
        // its ends.
        const float reach = glm::length(toPixels(axis->m_origin) - at) + 30;
        auto beside = [&](int32_t x, int32_t y) {
            return std::abs(glm::dot(glm::vec2(float(x), float(y)) - at, along)) <= reach;
        };
        // Outward: across the axis, away from the middle of the plot's box.
        NVector box(0, 0, 0, 1);
        for (GrafonValueAxis* a : {system->xAxis(), system->yAxis(), system->zAxis()})
            box = box + (a->m_origin + a->m_direction * float(a->m_length / 2)) * (1.0f / 3);
        box.w = 1;
        glm::vec2 out(-along.y, along.x);
        if (glm::dot(out, toPixels(box) - at) > 0)
            out = -out;
        int64_t captionInk = 0, overlap = 0, labelInk = 0;
        float captionOut = 0, labelsOut = -kW;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const glm::vec2 d = glm::vec2(float(x), float(y)) - at;
                const bool label = beside(x, y) && isInk(bare, x, y) && !isInk(unlabelled, x, y);
                if (label) {
                    labelsOut = std::max(labelsOut, glm::dot(d, out));
                    ++labelInk;
                }
                if (!isInk(captioned, x, y) || isInk(bare, x, y))
                    continue;
                ++captionInk;
                overlap += label ? 1 : 0;
                captionOut += glm::dot(d, out);
            }
        ASSERT_GT(labelInk, 15) << "label ink";
        ASSERT_GT(captionInk, 15) << "caption ink";
        captionOut /= float(captionInk);
        EXPECT_GT(captionOut, labelsOut) << "the caption is not beyond the labels";
        EXPECT_LE(overlap, captionInk / 50) << "the caption covers the labels";
    }
}

// In 3D a caption not laid in the scene stays flat on screen: it rides
// beyond the X axis' labels, on average farther out from the axis (as the
// chart's camera shows it, GLM's maths) than any label pixel, over none of
// them, and reads along the axis: its ink far longer along the axis' screen
// direction than across it, centred on the screen point its projection is
// pinned to.
TEST_F(ChartDecorationPixels, FlatAxisCaptionReadsAlongTheAxisBeyondTheLabelsIn3D)
{
    showColumnsIn3D();
    std::shared_ptr<vistra::VistraValueAxis> xAxis = chart->cartesianSystem()->xAxis();
    xAxis->setCaptionIn3D(false);
    std::shared_ptr<vistra::VistraLabel> caption = xAxis->caption();
    caption->setFont(vistra::Font{"DejaVu Sans", 14, true});
    caption->setTextColor(vistra::Color::rgb(0, 0, 0));
    caption->setText(std::string("Months of the year"));
    caption->setVisible(false);
    const std::vector<uint8_t> bare = render();
    caption->setVisible(true);
    const std::vector<uint8_t> captioned = render();
    save(captioned, "caption-3d-flat");
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    ASSERT_NE(system, nullptr);
    GrafonValueAxis* axis = system->xAxis();
    caption->setVisible(false);
    axis->setLabelsVisible(false);
    const std::vector<uint8_t> unlabelled = render();
    axis->setLabelsVisible(true);

    const glm::mat4 toClip = sceneToClip();
    auto toPixels = [&](const NVector& at) {
        const glm::vec4 clip = toClip * glm::vec4(at.x, at.y, at.z, 1);
        return glm::vec2((clip.x / clip.w + 1) / 2 * kW, (1 - clip.y / clip.w) / 2 * kH);
    };
    const NVector middle = axis->m_origin + axis->m_direction * float(axis->m_length / 2);
    const glm::vec2 at = toPixels(middle);
    const glm::vec2 along = glm::normalize(toPixels(middle + axis->m_direction * 0.1f) - at);
    glm::vec2 out(-along.y, along.x);
    if (glm::dot(out, toPixels(middle + NVector(0, 0, 0.1f, 0)) - at) < 0)
        out = -out;
    int64_t captionInk = 0, labelInk = 0, overlap = 0;
    float captionOut = 0, labelsOut = -kW;
    float alongFrom = kW, alongTo = -kW, outFrom = kW, outTo = -kW;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const glm::vec2 d = glm::vec2(float(x), float(y)) - at;
            const bool label = isInk(bare, x, y) && !isInk(unlabelled, x, y);
            if (label) {
                ++labelInk;
                labelsOut = std::max(labelsOut, glm::dot(d, out));
            }
            if (!isInk(captioned, x, y) || isInk(bare, x, y))
                continue;
            ++captionInk;
            overlap += label ? 1 : 0;
            captionOut += glm::dot(d, out);
            alongFrom = std::min(alongFrom, glm::dot(d, along)), alongTo = std::max(alongTo, glm::dot(d, along));
            outFrom = std::min(outFrom, glm::dot(d, out)), outTo = std::max(outTo, glm::dot(d, out));
        }
    ASSERT_GT(labelInk, 100) << "label ink";
    ASSERT_GT(captionInk, 100) << "caption ink with the caption off the scene";
    captionOut /= float(captionInk);
    EXPECT_GT(captionOut, labelsOut) << "the caption is not beyond the labels";
    EXPECT_LE(overlap, captionInk / 50) << "the caption covers the labels";
    EXPECT_GT(alongTo - alongFrom, 4 * (outTo - outFrom)) << "the caption does not read along the axis";
    ASSERT_NE(axis->m_captionProjection, nullptr);
    const NVector& pinned = axis->m_captionProjection->pointNonatomic(0);
    const float pinnedAlong = glm::dot(glm::vec2(pinned.x, float(kH) - pinned.y) - at, along);
    EXPECT_NEAR((alongFrom + alongTo) / 2, pinnedAlong, 6) << "the caption is not centred on its point";

    // Back to 2D the projection leaves the chart and the caption shows once,
    // in the layer of axis captions.
    grafon->setDrawIn3D(false);
    caption->setVisible(true);
    render();
    ASSERT_NE(axis->m_caption->parent(), nullptr);
    EXPECT_EQ(axis->m_caption->parent().get(), grafon->axisCaptionLayer());
}

} // namespace chartdecorationpixeltests
