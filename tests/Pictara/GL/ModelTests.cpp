// Models and model keys: arrays, bounding boxes, line models and the strip
// writer, and the GPU side driven through the recording back end.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "NGLLineStripWriter.h"
#include "NGLModel.h"
#include "NGLModelKey.h"
#include "NGLRecordingStateManager.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace {

// Builds settings from the three sizes the tests vary and leaves the other fields at their
// defaults. The vertexComponents field is the stride in floats and vertexSize is how many of those
// floats are position, so layout(6, 3, 3) describes three position floats followed by three normal
// floats.
NGLModelSettings layout(uint32_t components, uint32_t vertexSize, uint32_t normalSize = 0)
{
    NGLModelSettings settings;
    settings.vertexComponents = components;
    settings.vertexSize = vertexSize;
    settings.normalSize = normalSize;
    return settings;
}

// Compares a box given as minimum corner plus extents, not as two corners. The expected list must
// hold six values, because the loop indexes it without checking its size. The index in the failure
// text runs 0 to 2 for the corner and 3 to 5 for the extents.
void expectBox(const NGLBoundingBox& box, const std::vector<double>& expected, const char* name)
{
    const double actual[6] = {box.x, box.y, box.z, box.width, box.height, box.depth};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(actual[i], expected[i]) << name << " value " << i;
}

// Gives each GPU test a fresh context and state manager on the recording back end, so a test can
// check which calls a model caused without a graphics device.
class ModelGPU : public ::testing::Test {
protected:
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        context = NGLContext::context(params);
        manager = NGLStateManager::stateManager(context);
        recording = NGLRecording(manager);
        // Setup may already have recorded calls; dropping them lets the tests compare counts with
        // absolute numbers.
        recording->clearCalls();
    }
    // Runs after the test body's local models have been destroyed. A test may already have called
    // cleanup itself, so the manager has to accept a second one.
    void TearDown() override { manager->cleanup(); }

    // A model of three 3-float vertices and one triangle.
    static NSmartPtr<NGLModel> triangle()
    {
        const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const uint32_t indices[] = {0, 1, 2};
        // Nine floats at stride 3 are what the back end later reports as init(9,3).
        return NGLModel::modelCopyingVerticesAndIndices(layout(3, 3), vertices, 9, indices, 3, true);
    }

    NSmartPtr<NGLContext> context;
    NSmartPtr<NGLStateManager> manager;
    // A plain pointer obtained from manager; it owns nothing and must not be used once manager is
    // gone.
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace

TEST(Model, BoundingBoxSpansThePositionComponentsOnlyWhenAsked)
{
    // Three vertices of stride 6: position first, then three other floats
    // that must never reach the box; the middle vertex holds the largest y
    // and the smallest z.
    const float vertices[] = {1, -2, 3, 100, 100, 100, 0.5f, 9, -1, 50, 50, 50, -4, 5, 0.5f, -100, -100, -100};
    // The expected box comes from the per-axis extremes. The x values 1, 0.5 and -4 give a minimum
    // of -4 and a width of 1 - (-4) = 5; the y values -2, 9 and 5 give -2 and 11; the z values 3,
    // -1 and 0.5 give -1 and 4. An axis that is not part of the position stays at 0 in both corner
    // and extent.
    struct Case {
        const char* name;
        NGLModelSettings settings;
        bool compute;
        std::vector<double> expected;
    } cases[] = {
        {"x, y and z", layout(6, 3, 3), true, {-4, -2, -1, 5, 11, 4}},
        {"four position components use three", layout(6, 4), true, {-4, -2, -1, 5, 11, 4}},
        {"two position components leave z at 0", layout(6, 2), true, {-4, -2, 0, 5, 11, 0}},
        {"one position component", layout(6, 1), true, {-4, 0, 0, 5, 0, 0}},
        {"not asked", layout(6, 3, 3), false, {0, 0, 0, 0, 0, 0}},
        {"no position", layout(6, 0, 3), true, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLModel> model =
            NGLModel::modelCopyingVerticesAndIndices(c.settings, vertices, 18, nullptr, 0, c.compute);
        // Counts do not depend on whether a box was computed: 18 floats at a stride of 6 are 3
        // vertices in every case.
        EXPECT_EQ(model->vertexFloatCount(), 18u) << c.name;
        EXPECT_EQ(model->vertexCount(), 3u) << c.name;
        expectBox(model->boundingBox(), c.expected, c.name);
    }

    // A stride below 3 never computes a box, whatever the position says.
    const float flat[] = {1, 2, 5, 7};
    NSmartPtr<NGLModel> narrow = NGLModel::modelCopyingVerticesAndIndices(layout(2, 2), flat, 4, nullptr, 0, true);
    expectBox(narrow->boundingBox(), {0, 0, 0, 0, 0, 0}, "stride 2");
}

TEST(Model, CopiesTheCallersArraysAndKeepsSettingsAndCounts)
{
    float vertices[] = {0, 0, 0, 1, 1, 1};
    uint32_t indices[] = {0, 1, 1};
    NGLModelSettings settings = layout(3, 3);
    settings.modelKey = 42;
    NSmartPtr<NGLModel> model = NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 6, indices, 3, false);
    // Changing the caller's arrays after construction tells a real copy from a kept pointer: the
    // model must still answer 1 at both places.
    vertices[3] = 9;
    indices[1] = 7;
    EXPECT_NE(model->vertices(), vertices);
    EXPECT_EQ(model->vertices()[3], 1.0f);
    EXPECT_EQ(model->indices()[1], 1u);
    EXPECT_EQ(model->indexCount(), 3u);
    EXPECT_EQ(model->modelKey(), 42);
    EXPECT_EQ(model->vertexComponents(), 3u);
    EXPECT_EQ(model->lodThreshold(), 0.0f);
    // Construction makes no GPU buffer; that waits for link.
    EXPECT_EQ(model->vertexBuffer(), nullptr);

    // Empty arrays stay absent.
    NSmartPtr<NGLModel> empty = NGLModel::modelCopyingVerticesAndIndices(settings, nullptr, 0, nullptr, 0, true);
    EXPECT_EQ(empty->vertices(), nullptr);
    EXPECT_EQ(empty->indices(), nullptr);
    EXPECT_EQ(empty->vertexCount(), 0u);
    // A box was asked for here, but with no vertices there is no minimum or maximum to take, so it
    // must stay at zero instead of showing the starting values of a search.
    expectBox(empty->boundingBox(), {0, 0, 0, 0, 0, 0}, "empty");
}

TEST(Model, SettingVerticesWithoutAStrideIsAContractViolation)
{
    // A death test matches its pattern against the stderr of the dying child process, so the
    // library's message has to be sent there first.
    testsupport::routeDebugOutputToStderr();
    const float vertices[] = {1, 2, 3};
    // Default settings have a stride of 0, by which the float count cannot be divided into
    // vertices. The pattern is a regular expression, hence the escaped full stop and question
    // mark.
    EXPECT_DEATH(NGLModel::modelCopyingVerticesAndIndices(NGLModelSettings(), vertices, 3, nullptr, 0, false),
                 "NGLModel: vertexComponents field of settings equals to 0\\. Probably you forgot to assign "
                 "settings\\?");
}

TEST(Model, PlainCopyWithModifierKeepsArraysAndRecomputesADefinedBox)
{
    const float vertices[] = {1, 2, 3, 4, 6, 8};
    const uint32_t indices[] = {0, 1, 0};
    // Both variants are needed: a copy must compute a box when its source has one, and must not
    // invent one when the source was built without.
    for (bool withBox : {true, false}) {
        NSmartPtr<NGLModel> model =
            NGLModel::modelCopyingVerticesAndIndices(layout(3, 3), vertices, 6, indices, 3, withBox);
        model->setLodThreshold(12);
        // The base model takes a modifier but leaves the geometry unchanged, so the value 8 must
        // have no effect on the arrays compared below.
        NSmartPtr<NGLModel> copy = model->copyWithModifier(NNumber::numberWithInt(8));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), model.get());
        // Separate storage matters because the copy and its source can be destroyed in either
        // order.
        EXPECT_NE(copy->vertices(), model->vertices());
        EXPECT_EQ(std::vector<float>(copy->vertices(), copy->vertices() + 6),
                  std::vector<float>(vertices, vertices + 6));
        EXPECT_EQ(std::vector<uint32_t>(copy->indices(), copy->indices() + 3),
                  std::vector<uint32_t>(indices, indices + 3));
        // Comparing raw bytes covers every field of the settings, including ones added later, but
        // it also compares padding, so the settings have to be copied as a whole.
        EXPECT_EQ(std::memcmp(&copy->settings(), &model->settings(), sizeof(NGLModelSettings)), 0);
        // The corners (1, 2, 3) and (4, 6, 8) give extents of 3, 4 and 5.
        if (withBox)
            expectBox(copy->boundingBox(), {1, 2, 3, 3, 4, 5}, "defined box");
        else
            expectBox(copy->boundingBox(), {0, 0, 0, 0, 0, 0}, "undefined box");
    }
}

TEST(Model, LinesModelWritesFiveSidedCopiesAndTwoTrianglesPerSegment)
{
    // Stride 8: position x, y, z, side, then a colour that must travel with
    // its vertex. Four vertices P0..P3, vertex k holding k in every float.
    NGLModelSettings settings = layout(8, 4);
    settings.diffuseSize = 4;
    // Filling a vertex with its own number lets any float of an output vertex reveal its source.
    // Float 3 is the exception, since the builder overwrites it with the side.
    std::vector<float> vertices;
    for (int k = 0; k < 4; ++k)
        vertices.insert(vertices.end(), 8, float(k));

    // Each pair of points becomes five vertices: first, second, first, second, first. With two
    // sequences and no gap, a drawn vertex reads itself and the vertex after it, so it sees its
    // own end and the opposite one. The fifth copy is not indexed; it is there so that the fourth
    // has a successor. The indexed case also shows that a segment from a point to itself, 2 to 2,
    // is kept.
    struct Case {
        const char* name;
        std::vector<uint32_t> indices;
        std::vector<int> ends; // the source vertex of each output vertex
    } cases[] = {
        {"without indices", {}, {0, 1, 0, 1, 0, 2, 3, 2, 3, 2}},
        {"through indices", {3, 0, 2, 2}, {3, 0, 3, 0, 3, 2, 2, 2, 2, 2}},
    };
    // Side values repeat for every group of five vertices and do not depend on the input.
    const float sides[5] = {1, 1, -1, -1, 1};
    for (const Case& c : cases) {
        // An empty vector's data() need not be null, so the case without indices passes null
        // explicitly.
        NSmartPtr<NGLModel> model =
            NGLModel::linesModel(settings, vertices.data(), uint32_t(vertices.size()),
                                 c.indices.empty() ? nullptr : c.indices.data(), uint32_t(c.indices.size()));
        // Four points are two segments, so 2 x 5 = 10 vertices of 8 floats, 80 in all. This is an
        // assertion that stops the test because the loop below reads all ten vertices.
        ASSERT_EQ(model->vertexCount(), 10u) << c.name;
        EXPECT_EQ(model->vertexFloatCount(), 80u) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount()),
                  (std::vector<uint32_t>{0, 2, 1, 2, 3, 1, 5, 7, 6, 7, 8, 6}))
            << c.name;
        for (int v = 0; v < 10; ++v) {
            const float* vertex = model->vertices() + v * 8;
            for (int f = 0; f < 8; ++f) {
                float expected = f == 3 ? sides[v % 5] : float(c.ends[v]);
                EXPECT_EQ(vertex[f], expected) << c.name << " vertex " << v << " float " << f;
            }
        }
        EXPECT_EQ(model->settings().sequenceCount, 2);
        EXPECT_EQ(model->settings().sequenceGap, 0u);
        EXPECT_EQ(model->settings().diffuseSize, 4u);
        // Line models carry no box, even though their vertices have positions.
        expectBox(model->boundingBox(), {0, 0, 0, 0, 0, 0}, c.name);
    }
}

TEST(Model, LinesModelRejectsOtherPositionsAndOddCounts)
{
    testsupport::routeDebugOutputToStderr();
    // Twelve floats serve both checks. At stride 3 they are four vertices, an even number, so only
    // the position size can be refused; at stride 4 they are three, which leaves one without a
    // partner.
    const float vertices[12] = {};
    EXPECT_DEATH(NGLModel::linesModel(layout(3, 3), vertices, 12, nullptr, 0),
                 "NGLModel: unable to create line model with given settings");
    EXPECT_DEATH(NGLModel::linesModel(layout(4, 4), vertices, 12, nullptr, 0),
                 "NGLModel: unable to create separated line model, odd number of vertices given");
}

TEST(Model, LineStripModelRepeatsItsEndsAndSeesEachPointsNeighbours)
{
    // Stride 5: position x, y, z, side, then a value that must travel with
    // its point. Points P0..P2, point k holding k in every float.
    NGLModelSettings settings = layout(5, 4);
    settings.diffuseSize = 1;
    std::vector<float> vertices;
    for (int k = 0; k < 3; ++k)
        vertices.insert(vertices.end(), 5, float(k));

    // Every point is written twice, once per side. An open strip adds a further pair at each end,
    // so three points give 2 x 3 + 4 = 10 vertices and the end points act as their own neighbours.
    // A closed strip puts the last point in front and the first two points behind, giving 2 x 3 +
    // 6 = 12.
    struct Case {
        const char* name;
        std::vector<uint32_t> indices;
        bool closed;
        std::vector<int> copies; // the point of each output vertex
    } cases[] = {
        {"open", {}, false, {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}},
        {"closed", {}, true, {2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1}},
        {"open through indices", {2, 0, 1}, false, {2, 2, 2, 2, 0, 0, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLModel> model = NGLModel::lineStripModel(settings, vertices.data(), uint32_t(vertices.size()),
                                                             c.indices.empty() ? nullptr : c.indices.data(),
                                                             uint32_t(c.indices.size()), c.closed);
        const uint32_t count = uint32_t(c.copies.size());
        ASSERT_EQ(model->vertexCount(), count) << c.name;
        EXPECT_EQ(model->vertexFloatCount(), count * 5) << c.name;
        // Vertex i is read together with vertices i + 2 and i + 4, so the last four vertices serve
        // as neighbours only and get no index. For the open strip of 10 that leaves indices 0 to
        // 5.
        std::vector<uint32_t> expectedIndices(count - 4);
        for (uint32_t i = 0; i < count - 4; ++i)
            expectedIndices[i] = i;
        EXPECT_EQ(std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount()), expectedIndices)
            << c.name;
        for (uint32_t v = 0; v < count; ++v) {
            const float* vertex = model->vertices() + v * 5;
            for (int f = 0; f < 5; ++f) {
                // Even vertices take side 1 and odd ones -1, so the two copies of a point differ
                // in this float alone.
                float expected = f == 3 ? (v % 2 == 0 ? 1.0f : -1.0f) : float(c.copies[v]);
                EXPECT_EQ(vertex[f], expected) << c.name << " vertex " << v << " float " << f;
            }
        }
        EXPECT_EQ(model->settings().sequenceCount, 3) << c.name;
        // The gap equals one stride, which makes a sequence step 5 + 5 = 10 floats, or two
        // vertices: exactly one point, skipping its second copy.
        EXPECT_EQ(model->settings().sequenceGap, 5u) << c.name;
        EXPECT_EQ(model->settings().diffuseSize, 1u) << c.name;
        expectBox(model->boundingBox(), {0, 0, 0, 0, 0, 0}, c.name);
    }

    // What the effect reads for each drawn vertex of the closed strip:
    // sequences 0, 1, 2 lie 0, 2 and 4 vertices on (stride + gap floats
    // apart), giving the previous, current and next point around the loop.
    NSmartPtr<NGLModel> loop = NGLModel::lineStripModel(settings, vertices.data(), 15, nullptr, 0, true);
    // Rows come in pairs because both copies of a point see the same neighbours. The last pair
    // repeats the first, which is what draws the segment from point 2 back to point 0. For k = 6
    // the reads land on vertices 6, 8 and 10, holding points 2, 0 and 1.
    const int expected[8][3] = {{2, 0, 1}, {2, 0, 1}, {0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    const uint32_t sequenceFloats = 5 + loop->settings().sequenceGap;
    for (uint32_t k = 0; k < loop->indexCount(); ++k)
        for (uint32_t sequence = 0; sequence < 3; ++sequence)
            EXPECT_EQ(loop->vertices()[loop->indices()[k] * 5 + sequence * sequenceFloats],
                      float(expected[k][sequence]))
                << "vertex " << k << " sequence " << sequence;
}

TEST(Model, LineStripWriterMakesTheModelTheStripBuilderMakesFromTheSamePoints)
{
    // Points of 7 floats whose values tell point and float apart; the
    // writer grows past its first room, and past a room reserved too small,
    // or fills one reserved too large.
    const NGLModelSettings settings = layout(7, 4);
    struct Case {
        uint64_t points;
        uint64_t reserved;
    };
    const Case cases[] = {{2, 0}, {3, 0}, {64, 0}, {65, 0}, {300, 0}, {300, 100}, {300, 300}, {5, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.reserved << " reserved");
        std::vector<float> points(c.points * 7);
        // No two floats are alike, so a point copied to the wrong place shows. The largest,
        // 2099.25, is still exact in a float, and the quarter keeps data from looking like a side
        // value.
        for (size_t f = 0; f < points.size(); ++f)
            points[f] = float(f) + 0.25f;
        NGLLineStripWriter writer(7);
        // Called even when nothing is reserved, so a request for 0 must be harmless. The amount is
        // a hint about room and must not affect the resulting model.
        writer.reserve(c.reserved);
        for (uint64_t p = 0; p < c.points; ++p) {
            writer.addPoint(points.data() + p * 7);
            ASSERT_EQ(writer.pointCount(), p + 1);
            // Checked after every point, so the last point must be found correctly right after the
            // storage has grown as well.
            EXPECT_EQ(writer.lastPoint()[0], points[p * 7]);
        }
        NSmartPtr<NGLModel> written = writer.takeModel(settings);
        EXPECT_EQ(writer.pointCount(), 0u);
        // The strip builder is the reference here. It must be called as an open strip, since the
        // writer is given no sign of a closed one.
        NSmartPtr<NGLModel> built =
            NGLModel::lineStripModel(settings, points.data(), uint32_t(points.size()), nullptr, 0, false);
        // Equal sizes are required before the contents are compared, and a mismatch in count is
        // easier to read than two differing arrays.
        ASSERT_EQ(written->vertexFloatCount(), built->vertexFloatCount());
        EXPECT_EQ(std::vector<float>(written->vertices(), written->vertices() + written->vertexFloatCount()),
                  std::vector<float>(built->vertices(), built->vertices() + built->vertexFloatCount()));
        EXPECT_EQ(std::vector<uint32_t>(written->indices(), written->indices() + written->indexCount()),
                  std::vector<uint32_t>(built->indices(), built->indices() + built->indexCount()));
        EXPECT_EQ(written->settings().sequenceCount, built->settings().sequenceCount);
        EXPECT_EQ(written->settings().sequenceGap, built->settings().sequenceGap);
        EXPECT_EQ(written->settings().vertexComponents, 7u);
    }
    // A writer that gave its model away starts a new strip.
    NGLLineStripWriter writer(4);
    // The points differ in x, 1 against 4, which is enough to tell their order in the second
    // strip.
    const float a[4] = {1, 2, 3, 0}, b[4] = {4, 5, 6, 0};
    writer.addPoint(a);
    writer.addPoint(b);
    // The returned model is dropped; what matters is the state the writer is left in.
    writer.takeModel(layout(4, 4));
    writer.addPoint(b);
    writer.addPoint(a);
    NSmartPtr<NGLModel> again = writer.takeModel(layout(4, 4));
    // Two points give 2 x 2 + 4 = 8 vertices. Had the first strip's points stayed behind, four
    // points would give 12. Vertex 0 comes from b and vertex 7 from a, the reverse of the first
    // strip.
    ASSERT_EQ(again->vertexCount(), 8u);
    EXPECT_EQ(again->vertices()[0], 4.0f);
    EXPECT_EQ(again->vertices()[7 * 4], 1.0f);
}

TEST(Model, LineStripModelRejectsOtherPositionsAndSinglePoints)
{
    testsupport::routeDebugOutputToStderr();
    // Seven floats at stride 4 hold one whole vertex, and closing the strip does not make a single
    // point enough.
    const float vertices[8] = {};
    EXPECT_DEATH(NGLModel::lineStripModel(layout(3, 3), vertices, 6, nullptr, 0, false),
                 "NGLModel: unable to create line model with given settings");
    EXPECT_DEATH(NGLModel::lineStripModel(layout(4, 4), vertices, 7, nullptr, 0, true),
                 "NGLModel: unable to create strip line model, too few vertices given");
}

TEST(Model, LinesModelRefusesMoreVerticesThanThirtyTwoBitsCount)
{
    testsupport::routeDebugOutputToStderr();
    // The count is checked before any index is read: the array is short.
    const float vertices[8] = {};
    const uint32_t indices[2] = {0, 1};
    // Here 2^30 indices are 2^29 segments and 5 x 2^29 vertices, which still fit in 32 bits; times
    // 4 floats they do not. The count is even, so the odd-count check cannot be what stops it.
    EXPECT_DEATH(NGLModel::linesModel(layout(4, 4), vertices, 8, indices, 1u << 30),
                 "NGLModel: too many vertices in line model");
    // A wider stride reaches the limit with fewer indices: 2^26 segments x 5 vertices x 16 floats
    // is 5,368,709,120, above 2^32.
    EXPECT_DEATH(NGLModel::linesModel(layout(16, 4), vertices, 8, indices, 1u << 27),
                 "NGLModel: too many vertices in line model");
}

TEST(Model, LineStripModelRefusesMoreVerticesThanThirtyTwoBitsCount)
{
    testsupport::routeDebugOutputToStderr();
    // The count is checked before any index is read: the array is short.
    const float vertices[16] = {};
    const uint32_t indices[2] = {0, 0};
    // An open strip needs 2 x 2^31 + 4 vertices, which would wrap to just 4 in 32-bit arithmetic
    // and pass for a tiny model.
    EXPECT_DEATH(NGLModel::lineStripModel(layout(4, 4), vertices, 16, indices, 1u << 31, false),
                 "NGLModel: too many vertices in line model");
    // 2 x (2^27 - 3) + 6 copies of 16 floats reach 2^32 floats only with
    // the closing copies.
    EXPECT_DEATH(NGLModel::lineStripModel(layout(16, 4), vertices, 16, indices, (1u << 27) - 3, true),
                 "NGLModel: too many vertices in line model");
}

TEST_F(ModelGPU, LinkCreatesTheBufferOnceAndEntersThePool)
{
    NSmartPtr<NGLModel> model = triangle();
    // Without a manager there is nothing to create a buffer with, so link must fail before
    // reaching the back end.
    EXPECT_FALSE(model->link(nullptr));
    EXPECT_EQ(recording->count("createVertexBuffer"), 0);

    EXPECT_TRUE(model->link(manager));
    // A repeated link succeeds but reuses the existing buffer and does not enter the pool again.
    EXPECT_TRUE(model->link(manager));
    EXPECT_EQ(recording->count("createVertexBuffer"), 1);
    EXPECT_EQ(recording->count("vertexBuffer#1.init(9,3)"), 1);
    ASSERT_NE(model->vertexBuffer(), nullptr);
    EXPECT_EQ(model->vertexBuffer()->vertexCount(), 3u);
    // This compares addresses: the buffer refers to the model's own settings object, not to a
    // copy.
    EXPECT_EQ(model->vertexBuffer()->settings(), &model->settings());
    EXPECT_EQ(manager->modelCount(), 1u);

    // The pool reaches the model: a reload arrives at its buffer (whose
    // base answers that it cannot), a cleanup too.
    EXPECT_EQ(manager->reloadAssets(NGLReloadModels), NResultNotImplemented);
    manager->cleanup();
    EXPECT_EQ(recording->count("vertexBuffer#1.cleanup"), 1);

    // Letting go of this reference is enough to destroy the model, so the pool must not own its
    // models, and the model has to take itself out.
    model = nullptr;
    EXPECT_EQ(manager->modelCount(), 0u) << "a model leaves the pool when it goes";
}

TEST_F(ModelGPU, ABufferTheBackEndRefusesLeavesTheModelUnlinked)
{
    NSmartPtr<NGLModel> model = triangle();
    // Makes the buffer's init report failure although the buffer object itself can be created.
    recording->failWith("init", NResultFail);
    EXPECT_FALSE(model->link(manager));
    EXPECT_EQ(model->vertexBuffer(), nullptr);
    EXPECT_EQ(manager->modelCount(), 0u);
    // With no buffer to pass the request to, these three calls answer with a failure.
    EXPECT_EQ(model->reload(), NResultFail);
    EXPECT_EQ(model->onLostContext(), NResultFail);
    EXPECT_EQ(model->onResetContext(), NResultFail);

    recording->failWith("init", NResultOK);
    EXPECT_TRUE(model->link(manager)) << "a later link tries again";
    EXPECT_EQ(manager->modelCount(), 1u);
}

TEST_F(ModelGPU, ContextLossAndResetFollowTheGraphicsInterface)
{
    // The calls field is the joint trace of the loss and the reset that follows it, in order.
    // Where it is empty, the model keeps its buffer through both.
    struct Case {
        NGLAPI api;
        NResult lost;
        NResult reset;
        std::vector<std::string> calls; // after the link
        bool newBuffer;
    } cases[] = {
        {NGLAPIOpenGL,
         NResultOK,
         NResultOK,
         {"vertexBuffer#1.cleanup", "createVertexBuffer", "vertexBuffer#2.init(9,3)"},
         true},
        {NGLAPIMetal,
         NResultOK,
         NResultOK,
         {"vertexBuffer#1.cleanup", "createVertexBuffer", "vertexBuffer#2.init(9,3)"},
         true},
        // The buffer's own answers (its base does not handle the context).
        {NGLAPIDirectX9, NResultNotImplemented, NResultNotImplemented, {}, false},
        {NGLAPIDirectX11, NResultNotImplemented, NResultNotImplemented, {}, false},
        {NGLAPIRealityKit, NResultOK, NResultOK, {}, false},
        {NGLAPIRecording, NResultFail, NResultFail, {}, false},
    };
    // Every case gets its own manager so that buffer numbering starts at 1 again, as the expected
    // traces require, and so that no models are left in the pool from the case before.
    for (const Case& c : cases) {
        NSmartPtr<NGLContext> caseContext = NGLContext::context(context->params());
        NSmartPtr<NGLStateManager> caseManager = NGLStateManager::stateManager(caseContext);
        NGLRecordingStateManager* caseRecording = NGLRecording(caseManager);
        // Changes only the interface the manager claims to have; calls still go to the recorder.
        // It has to come before the model is linked and asked.
        caseRecording->reportAPI(c.api);
        {
            // The inner block destroys the model before the manager is cleaned up below.
            NSmartPtr<NGLModel> model = triangle();
            ASSERT_TRUE(model->link(caseManager));
            NGLVertexBuffer* first = model->vertexBuffer();
            // Drops the calls made by link, so the trace starts with the context loss.
            caseRecording->clearCalls();
            EXPECT_EQ(model->onLostContext(), c.lost) << c.api;
            EXPECT_EQ(model->onResetContext(), c.reset) << c.api;
            EXPECT_EQ(caseRecording->calls(), c.calls) << c.api;
            EXPECT_EQ(model->vertexBuffer() != first, c.newBuffer) << c.api;
            // Replacing a buffer must neither remove the model from the pool nor enter it twice.
            EXPECT_EQ(caseManager->modelCount(), 1u) << c.api;
        }
        caseManager->cleanup();
    }
}

TEST(ModelKey, EqualityAndHash)
{
    NSmartPtr<NNumber> eight = NNumber::numberWithInt(8);
    // Made by a separate call, so the two keys do not rely on sharing one parameter variable;
    // equality is expected to follow the value.
    NSmartPtr<NNumber> otherEight = NNumber::numberWithInt(8);
    NSmartPtr<NNumber> nine = NNumber::numberWithInt(9);
    struct Case {
        const char* name;
        NSmartPtr<NGLModelKey> a;
        // Held as the general object type so that a number and null can be compared with a key
        // too.
        NSmartPtr<NObject> b;
        bool equal;
    } cases[] = {
        {"same kind, no parameters", NGLModelKey::modelKey(5, nullptr), NGLModelKey::modelKey(5, nullptr), true},
        {"other kind", NGLModelKey::modelKey(5, nullptr), NGLModelKey::modelKey(6, nullptr), false},
        {"equal parameters", NGLModelKey::modelKey(5, eight), NGLModelKey::modelKey(5, otherEight), true},
        {"other parameter", NGLModelKey::modelKey(5, eight), NGLModelKey::modelKey(5, nine), false},
        {"parameter against none", NGLModelKey::modelKey(5, eight), NGLModelKey::modelKey(5, nullptr), false},
        {"none against parameter", NGLModelKey::modelKey(5, nullptr), NGLModelKey::modelKey(5, eight), false},
        {"a number of the kind", NGLModelKey::modelKey(5, nullptr), NNumber::numberWithInt(5), false},
        {"null", NGLModelKey::modelKey(5, nullptr), nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b.get()), c.equal) << c.name;
        // Unequal keys are allowed to share a hash, so only equal pairs are checked. The condition
        // also keeps the null case from being dereferenced.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash()) << c.name;
        }
    }
    // Without a parameter the hash is the kind itself.
    EXPECT_EQ(NGLModelKey::modelKey(5, nullptr)->hash(), 5u);
    // A negative kind is sign-extended to 64 bits, so -2 becomes 2^64 - 2.
    EXPECT_EQ(NGLModelKey::modelKey(-2, nullptr)->hash(), uint64_t(-2));
    // With a parameter the kind is multiplied and a constant added, here 155 + 22103 plus the
    // parameter's hash. A parameter that hashes to 0 therefore still gives 22258 and not the bare
    // 5 of a key without one.
    EXPECT_EQ(NGLModelKey::modelKey(5, eight)->hash(), 5u * 31 + eight->hash() + 22103);
    NSmartPtr<NString> text = NSTR("x");
    // The key hands back the very object it was given, not an equal copy.
    EXPECT_EQ(NGLModelKey::modelKey(5, text)->parameter(), text.get());
    EXPECT_EQ(NGLModelKey::modelKey(7, text)->kind(), 7);
}
