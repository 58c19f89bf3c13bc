// The model displayer on the recording back end: what one draw asks of the
// effect, the vertex buffer and the state manager, by polygon type, line
// width and polygon offset; its properties.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLModelDisplayer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NMutableDictionary.h"
#include "TestSupport.h"

using namespace gltest;

namespace displayertests {

// An effect with the model-view, normal and MVP matrices and sampler 0.
NSmartPtr<NGLEffect> matrixEffect()
{
    NSmartPtr<NMutableDictionary> uniforms = NMutableDictionary::mutableDictionary();
    // The second member is the uniform's location, which comes back as the number in the recorded
    // calls: setUniformMatrix3fv(3) is the normal matrix and setTexture(4,...) the sampler.
    const std::pair<const char*, int32_t> locations[] = {
        {"u_mvpMatrix", 1}, {"u_mvMatrix", 2}, {"u_nMatrix", 3}, {"u_map_0", 4}};
    for (const auto& [name, location] : locations)
        uniforms->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{location, 0, 0}), testsupport::str(name));
    return NGLEffect::effectWithKeyAndCode(6, NGLEffectTypedNames::typedNames(NSTR("v"), NSTR("p"), uniforms));
}

NSmartPtr<NGLModel> triangleModel()
{
    NGLModelSettings settings;
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    // Three vertices of 3 floats make 9, with 3 indices, which the back end records as init(9,3)
    // and each draw as a count of 3.
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint32_t indices[] = {0, 1, 2};
    return NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 9, indices, 3, true);
}

// The recorded calls with each resource's name ("program#2.") dropped.
std::vector<std::string> unnamedCalls(NGLRecordingStateManager* recording)
{
    std::vector<std::string> calls;
    for (const std::string& call : recording->calls()) {
        // The name is cut only where a '#' comes before the first dot: "program#2.activate"
        // becomes "activate". A call without both marks in that order is kept whole, such as one
        // with a resource's name among its arguments and no dot.
        const size_t hash = call.find('#');
        const size_t dot = call.find('.');
        calls.push_back(hash != std::string::npos && dot != std::string::npos && hash < dot ? call.substr(dot + 1)
                                                                                            : call);
    }
    return calls;
}

// Each test gets its own render manager on the recording back end and one displayer made by it. A
// drawing test sets properties, runs a frame() so that they take effect, then calls draw() and
// compares the calls it returns.
class Displayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        // A content scale of 2 doubles the line widths on their way to the back end, as the
        // expected setLineWidth values show.
        params.contentScale = 2.0f;
        params.float1 = 1.0f;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
        displayer = manager->createDefaultGLObject<NGLModelDisplayer>();
    }
    // The displayer goes before its manager is cleaned up; the dispatcher is then drained, so that
    // work queued on the main thread does not run into the next test.
    void TearDown() override
    {
        displayer = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // One render pass of the displayer alone, with that sample scale.
    std::vector<std::string> draw(float sampleScale = 1)
    {
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(), NRect{{0, 0}, {8, 8}},
            NRect{{0, 0}, {8, 8}}, 0, false, false, sampleScale, NPoint{0, 0});
        displayer->prepare(prepare);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, NRect{{0, 0}, {8, 8}}, NRect{{0, 0}, {8, 8}},
                                                                  sampleScale, NTransform::makeIdentity());
        // The calls of prepare() are dropped here, so what is returned belongs to render() alone,
        // including the linking of an effect or model that is not linked yet.
        recording->clearCalls();
        displayer->render(info);
        return unnamedCalls(recording);
    }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<NGLModelDisplayer> displayer;
};

} // namespace displayertests

using namespace displayertests;

TEST_F(Displayer, DrawsTheModelWithTheEffectAndItsTexture)
{
    EXPECT_TRUE(draw().empty()) << "neither model nor effect";
    displayer->setModel(triangleModel());
    frame(manager);
    EXPECT_TRUE(draw().empty()) << "no effect";

    displayer->setEffect(matrixEffect());
    frame(manager);
    // The program is active before the matrices are sent, and the buffer is connected before the
    // draw. In draw(4,3) the 4 is how triangles are recorded and the 3 the index count.
    const std::vector<std::string> plain = {"activate",
                                            "begin",
                                            "setUniformMatrix4fv(2)",
                                            "setUniformMatrix3fv(3)",
                                            "setUniformMatrix4fv(1)",
                                            "bind",
                                            "connectToEffect(0)",
                                            "draw(4,3)",
                                            "deactivate",
                                            "end"};
    EXPECT_EQ(draw(), plain);

    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{4, 4});
    displayer->setBitmap(bitmap);
    frame(manager);
    std::vector<std::string> textured = plain;
    // The texture's name is an argument here, so unnamedCalls() leaves it in, and it has to be
    // asked of the texture.
    const std::string texture = NQueryClass<NGLRecordingTexture>(displayer->textureNonatomic())->name();
    textured.insert(textured.begin() + 2, "setTexture(4," + texture + ",0)");
    EXPECT_EQ(draw(), textured);
}

TEST_F(Displayer, LineWidthScalesByContentAndSampleScaleAndOffsetBracketsTheDraw)
{
    displayer->setModel(triangleModel());
    displayer->setEffect(matrixEffect());
    // The width sent is the line width times the content scale of 2 times the sample scale: 2 * 2
    // * 1 = 4, with a sample scale of 1.5 it is 6, and 0.5 * 2 * 1 = 1. Triangles and points send
    // no width.
    struct Case {
        NGLPolygonType type;
        float width;
        float sampleScale;
        // The offset is switched on right before the draw and off right after, so that it does not
        // stay on for whatever is drawn next.
        bool offset;
        std::vector<std::string> state; // the calls between connecting and deactivating
    } cases[] = {
        {NGLPolygonTypeLines, 2, 1, false, {"setLineWidth(4)", "draw(1,3)"}},
        {NGLPolygonTypeLines, 2, 1.5f, false, {"setLineWidth(6)", "draw(1,3)"}},
        {NGLPolygonTypeLineStrip, 0.5f, 1, false, {"setLineWidth(1)", "draw(2,3)"}},
        {NGLPolygonTypeTriangles, 2, 1, false, {"draw(4,3)"}},
        {NGLPolygonTypePoints, 2, 1, false, {"draw(0,3)"}},
        {NGLPolygonTypeTriangles, 2, 1, true, {"setPolygonOffset(1)", "draw(4,3)", "setPolygonOffset(0)"}},
        {NGLPolygonTypeLines,
         3,
         1,
         true,
         {"setLineWidth(6)", "setPolygonOffset(1)", "draw(1,3)", "setPolygonOffset(0)"}},
    };
    for (const Case& c : cases) {
        displayer->setPolygonType(c.type);
        displayer->setLineWidth(c.width);
        displayer->setShouldOffsetPolygons(c.offset);
        frame(manager);
        std::vector<std::string> calls = draw(c.sampleScale);
        auto from = std::find(calls.begin(), calls.end(), "connectToEffect(0)");
        auto to = std::find(calls.begin(), calls.end(), "deactivate");
        ASSERT_TRUE(from != calls.end() && to != calls.end()) << testing::PrintToString(calls);
        EXPECT_EQ(std::vector<std::string>(from + 1, to), c.state) << "type " << c.type << " width " << c.width;
    }
}

TEST_F(Displayer, PropertiesStartAtTheirDefaultsAndNullRestoresThem)
{
    EXPECT_EQ(displayer->polygonType(), NGLPolygonTypeTriangles);
    EXPECT_EQ(displayer->lineWidth(), 0.0f);
    EXPECT_FALSE(displayer->shouldOffsetPolygons());
    displayer->setPolygonType(NGLPolygonTypeLineStrip);
    displayer->setLineWidth(3);
    displayer->setShouldOffsetPolygons(true);
    EXPECT_EQ(displayer->polygonType(), NGLPolygonTypeLineStrip) << "read through the pending entry";
    // The setters leave pending entries that the plain getters already see; the nonatomic ones are
    // read after a frame has applied them.
    frame(manager);
    EXPECT_EQ(displayer->polygonTypeNonatomic(), NGLPolygonTypeLineStrip);
    EXPECT_EQ(displayer->lineWidthNonatomic(), 3.0f);
    EXPECT_TRUE(displayer->shouldOffsetPolygonsNonatomic());
    // Null given through setValueForProp() is in force at once: the nonatomic getters show the
    // defaults with no frame in between.
    for (int key : {NGLModelDisplayerPolygonTypePropKey, NGLModelDisplayerLineWidthPropKey,
                    NGLModelDisplayerOffsetPolygonsPropKey})
        EXPECT_TRUE(displayer->setValueForProp(nullptr, key));
    EXPECT_EQ(displayer->polygonTypeNonatomic(), NGLPolygonTypeTriangles);
    EXPECT_EQ(displayer->lineWidthNonatomic(), 0.0f);
    EXPECT_FALSE(displayer->shouldOffsetPolygonsNonatomic());
}

TEST_F(Displayer, LinksEffectAndModelBeforeDrawingAndSkipsTheDrawWhileEitherFails)
{
    // A refusal stays until it is set to NResultOK, so it meets the linking in frame() and again
    // in the draws below. "init" is the buffer's call and "initWithCode" the program's.
    recording->failWith("init", NResultFail);
    recording->failWith("initWithCode", NResultFail);
    displayer->setModel(triangleModel());
    displayer->setEffect(matrixEffect());
    frame(manager);
    ASSERT_EQ(displayer->modelNonatomic()->vertexBuffer(), nullptr) << "the back end refused the buffer";
    ASSERT_EQ(displayer->effectNonatomic()->program(), nullptr) << "and the program";

    const std::vector<std::string> refused = {"createProgram", "initWithCode"};
    EXPECT_EQ(draw(), refused) << "the effect is tried first; nothing is drawn";

    // With the program accepted, the next draw links the effect, goes on to the model and stops
    // there, before anything is activated.
    recording->failWith("initWithCode", NResultOK);
    const std::vector<std::string> unlinkedModel = {"createProgram", "initWithCode", "createVertexBuffer", "init(9,3)"};
    EXPECT_EQ(draw(), unlinkedModel) << "the model cannot be linked yet: nothing is drawn";

    recording->failWith("init", NResultOK);
    // The effect keeps the program it linked in the draw before, so the first two calls are the
    // buffer's, and drawing follows in the same pass.
    std::vector<std::string> calls = draw();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
              (std::vector<std::string>{"createVertexBuffer", "init(9,3)"}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "draw(4,3)"), 1) << testing::PrintToString(calls);
    // The refused attempts left nothing behind: after several tries one effect and one model are
    // counted.
    EXPECT_EQ(recording->effectCount(), 1u);
    EXPECT_EQ(recording->modelCount(), 1u);
}
