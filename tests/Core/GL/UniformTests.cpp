// Where the Metal effects keep their uniforms, and what an effect's setters
// write through a program made from that table.
#include "GrafonTestSupport.h"
#include "NGLRecordingStateManager.h"

using namespace grafontest;

TEST(ChartMetalUniforms, LookupsGiveTheRegisteredPlaces)
{
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIMetal);
    const struct {
        int32_t key;
        const char* name;
        int32_t location;
        int32_t stage;
    } cases[] = {
        {12, "u_time", 172, 0},
        {12, "u_nMatrix", 128, 0},
        {10, "u_index", 0, 1},
        {10, "u_time", 64, 0},
        {9, "u_map_0", 0, 1},
        {9, "SampleState0", 0, 1},
        {20, "u_polygonOffset", 76, 0},
        {20, "u_width", 80, 0},
        {28, "u_borderColor", 32, 1},
        {42, "u_alpha", 0, 1},
        {49, "u_highlightColor", 192, 0},
        {60, "u_color", 112, 0},
        {53, "u_shift", 0, 1},
        {42, "u_pixelSize", 72, 0},
        {27, "u_alpha", 112, 0},
        {12, "u_index", -1, 0},
        {10, "u_alpha", -1, 0},
        {22, "u_time", -1, 0},
        {9, "u_mvMatrix", -1, 0},
    };
    for (const auto& c : cases) {
        NGLUniform uniform = metalUniform(repository, c.key, c.name);
        EXPECT_EQ(uniform.location, c.location) << c.key << " " << c.name;
        EXPECT_EQ(uniform.stage, c.stage) << c.key << " " << c.name;
        EXPECT_EQ(uniform.reserved, 0) << c.key << " " << c.name;
    }
}

// Setters write only the uniforms the effect's table has: a program made
// from the table answers -1 for every other name.
TEST(ChartMetalUniforms, AMissingUniformsSetterWritesNothing)
{
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIMetal);
    NSmartPtr<NGLRecordingStateManager> stateManager = NNew<NGLRecordingStateManager>();
    stateManager->reportAPI(NGLAPIMetal);
    const float size[2] = {640, 480};
    const struct {
        int32_t key;
        int alphaWrites;
        int pixelSizeWrites;
    } cases[] = {{10, 0, 0}, {42, 1, 1}, {27, 1, 1}, {22, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The program factory of the recording back end takes the function
        // names with the same table: a copy of the library code.
        NSmartPtr<NObject> copy = libraryCode(repository, c.key)->copy();
        NSmartPtr<NGLEffect> effect = NGLEffect::effectWithCode(NQueryClass<NGLEffectCode>(copy.get()), c.key);
        ASSERT_TRUE(effect->link(stateManager));
        EXPECT_EQ(effect->program()->uniformLocation("u_index").location,
                  metalUniform(repository, c.key, "u_index").location);
        stateManager->clearCalls();
        effect->setAlpha(0.5f);
        effect->setPixelSize(size);
        EXPECT_EQ(stateManager->count("program"), c.alphaWrites + c.pixelSizeWrites);
        int alpha = 0, pixelSize = 0;
        for (const std::string& call : stateManager->calls()) {
            alpha += call.find(".setUniform1f(") != std::string::npos;
            pixelSize += call.find(".setUniform2fv(") != std::string::npos;
        }
        EXPECT_EQ(alpha, c.alphaWrites);
        EXPECT_EQ(pixelSize, c.pixelSizeWrites);
    }
}
