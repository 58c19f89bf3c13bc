// Vertex states (one per distinct layout) and pipeline states built from
// the state manager's key, including the dummy pipeline that stands in for
// one that cannot be made.
#include <gtest/gtest.h>

#include "MetalBackEndSupport.h"
#include "NGLMetalPipelineState.h"
#include "TestSupport.h"

namespace pipelinestatetests {

using metalgl::Rgba;

// Gets vertex states through the fixture's manager, so that lookups within one test share its
// table of states.
class MetalPipelineStates : public metalgl::MetalBackEndTest {
protected:
    // Equal layouts return the same object, which lets tests compare the pointers.
    NSmartPtr<NGLMetalVertexState> stateOf(const NGLModelSettings& settings)
    {
        return NGLMetalVertexState::metalVertexState(manager(), NGLModelSettingsProxy::proxy(settings));
    }
};

// Only what changes the vertex descriptor or the place of a sequence may split states. A field
// wrongly added to the comparison would make a and b differ; one left out would merge a with gap
// or colour.
TEST_F(MetalPipelineStates, LayoutsWithTheSameCountsSequencesAndGapShareOneVertexState)
{
    NGLModelSettings a(1);
    a.vertexSize = 3;
    a.texCoordSize = 2;
    a.vertexComponents = 5;
    NGLModelSettings b = a;
    // The three fields changed in b take no part in the lookup, not even the total of components.
    b.modelKey = 7;
    b.vertexComponents = 9;
    b.dynamicVertices = 1;
    NGLModelSettings gap = a;
    gap.sequenceGap = 4;
    NGLModelSettings colour = a;
    colour.diffuseSize = 4;
    EXPECT_EQ(stateOf(a).get(), stateOf(b).get());
    EXPECT_NE(stateOf(a).get(), stateOf(gap).get());
    EXPECT_NE(stateOf(a).get(), stateOf(colour).get());
    // The six lookups above leave three states: one for a and b, one for gap and one for colour.
    EXPECT_EQ(manager()->vertexStates()->count(), 3u);
    // Without a manager there is no table to look in, and the result is null.
    EXPECT_EQ(NGLMetalVertexState::metalVertexState(nullptr, NGLModelSettingsProxy::proxy(a)).get(), nullptr);
}

// Both sequences have the same attributes inside a vertex; the second shifts the attribute numbers
// by 11 and reads from another buffer index.
TEST_F(MetalPipelineStates, SequenceOneReadsAttributesElevenToTwentyOneAtBufferIndexTwo)
{
    NGLModelSettings lines(1);
    lines.vertexSize = 4;
    lines.diffuseSize = 4;
    lines.sequenceCount = 2;
    // The gap is counted in floats, so 8 means 32 bytes.
    lines.sequenceGap = 8;
    NSmartPtr<NGLMetalVertexState> state = stateOf(lines);
    const vmtl::VertexDescriptor& descriptor = state->descriptor();
    struct Row {
        size_t attribute;
        vmtl::VertexFormat format;
        size_t offset;
        size_t buffer;
    };
    // Colour follows four position floats, hence offset 16. In the second sequence attributes 0
    // and 5 become 11 and 16, while the offsets start again from 0.
    const Row rows[] = {
        {0, vmtl::VertexFormat::Float4, 0, 0},
        {5, vmtl::VertexFormat::Float4, 16, 0},
        {11, vmtl::VertexFormat::Float4, 0, 2},
        {16, vmtl::VertexFormat::Float4, 16, 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(descriptor.attributes[row.attribute].format, row.format) << row.attribute;
        EXPECT_EQ(descriptor.attributes[row.attribute].offset, row.offset) << row.attribute;
        EXPECT_EQ(descriptor.attributes[row.attribute].bufferIndex, row.buffer) << row.attribute;
    }
    // Kinds the layout lacks stay invalid in both sequences, as does 22, the first number past the
    // second one.
    for (size_t attribute : {1, 2, 12, 21, 22})
        EXPECT_EQ(descriptor.attributes[attribute].format, vmtl::VertexFormat::Invalid) << attribute;
    // Four position and four colour floats of 4 bytes make 32; the gap is not part of the stride.
    EXPECT_EQ(descriptor.layouts[0].stride, 32u);
    EXPECT_EQ(descriptor.layouts[2].stride, 32u);
    EXPECT_EQ(descriptor.layouts[1].stride, 0u) << "index 1 carries the parameter blocks";
    EXPECT_EQ(state->sequenceCount(), 2u);
    // The gap of 32 bytes plus 32 more puts the second sequence at byte 64.
    EXPECT_EQ(state->sequenceOffset(1), 8u * 4 + 32);
}

// Metal vectors have at most four elements, so a position of five has no vertex format.
TEST_F(MetalPipelineStates, AKindOfFiveComponentsIsRefused)
{
    NGLModelSettings wide(1);
    wide.vertexSize = 5;
    // EXPECT_DEATH matches its pattern against the standard error of the child process, so the
    // message has to be sent there first.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(stateOf(wide), "Invalid metal vector element count\\.");
}

// The blending each mode gives the colour attachment; mode 4 takes the
// four factors of setBlendFunc, (2, 3, 2, 3) being mode 1's.
TEST_F(MetalPipelineStates, BlendModesGiveTheirFactorsAndCustomFactorsMatchTheNamedMode)
{
    NSmartPtr<NGLMetalProgram> program =
        engineProgram("filling_vertex", "filling_pixel", {{"u_mvpMatrix", 0, 0}, {"u_color", 0, 1}});
    // Builds a key by hand and returns the colour attachment of its pipeline. The factors come in
    // the order source colour, destination colour, source alpha, destination alpha.
    auto attachmentFor = [&](NGLBlendingMode mode, std::array<NGLBlendingScaleFactor, 4> factors) {
        NSmartPtr<NGLMetalPipelineState> key = NGLMetalPipelineState::key();
        key->vertexState = stateOf(m_positionLayout);
        key->program = program.get();
        key->colorFormat = NGLTextureFormatBGRA8888;
        key->blendMode = mode;
        key->sourceColorFactor = factors[0];
        key->destinationColorFactor = factors[1];
        key->sourceAlphaFactor = factors[2];
        key->destinationAlphaFactor = factors[3];
        // The fields are written directly, so the hash is brought up to date after the last of
        // them and before the lookup.
        key->rehash(NGLMetalPipelineDirtyAll);
        NSmartPtr<NGLMetalPipelineState> state = NGLMetalPipelineState::pipelineState(manager(), key);
        // A dummy pipeline would say nothing about the blending asked for.
        EXPECT_FALSE(state->isFallback());
        // The lambda returns a copy, which stays valid after the state is released.
        return state->colorAttachment();
    };
    using F = vmtl::BlendFactor;
    struct Row {
        NGLBlendingMode mode;
        bool enabled;
        F source;
        F destination;
    };
    // Each mode uses one pair of factors for both colour and alpha. Copy has the factors of Off
    // but leaves blending enabled, and 9, which is no known mode, behaves like Off.
    const Row rows[] = {
        {NGLBlendingModeOff, false, F::One, F::Zero},
        {NGLBlendingModeAlpha, true, F::SourceAlpha, F::OneMinusSourceAlpha},
        {NGLBlendingModePremultiplied, true, F::One, F::OneMinusSourceAlpha},
        {NGLBlendingModeCopy, true, F::One, F::Zero},
        {9, false, F::One, F::Zero},
    };
    for (const Row& row : rows) {
        // The zero factors must be ignored outside the custom mode: Alpha still yields
        // SourceAlpha.
        vmtl::RenderPipelineColorAttachmentDescriptor attachment = attachmentFor(row.mode, {0, 0, 0, 0});
        EXPECT_EQ(attachment.blendingEnabled, row.enabled) << row.mode;
        EXPECT_EQ(attachment.sourceRGBBlendFactor, row.source) << row.mode;
        EXPECT_EQ(attachment.sourceAlphaBlendFactor, row.source) << row.mode;
        EXPECT_EQ(attachment.destinationRGBBlendFactor, row.destination) << row.mode;
        EXPECT_EQ(attachment.destinationAlphaBlendFactor, row.destination) << row.mode;
    }
    // Here 2 becomes SourceAlpha and 3 OneMinusSourceAlpha, for colour and alpha alike.
    vmtl::RenderPipelineColorAttachmentDescriptor custom = attachmentFor(NGLBlendingModeCustom, {2, 3, 2, 3});
    vmtl::RenderPipelineColorAttachmentDescriptor alpha = attachmentFor(NGLBlendingModeAlpha, {0, 0, 0, 0});
    EXPECT_EQ(custom.blendingEnabled, alpha.blendingEnabled);
    EXPECT_EQ(custom.sourceRGBBlendFactor, alpha.sourceRGBBlendFactor);
    EXPECT_EQ(custom.sourceAlphaBlendFactor, alpha.sourceAlphaBlendFactor);
    EXPECT_EQ(custom.destinationRGBBlendFactor, alpha.destinationRGBBlendFactor);
    EXPECT_EQ(custom.destinationAlphaBlendFactor, alpha.destinationAlphaBlendFactor);
    // Each argument of setBlendFunc goes to its own field.
    vmtl::RenderPipelineColorAttachmentDescriptor mixed = attachmentFor(NGLBlendingModeCustom, {1, 4, 5, 9});
    // The four inputs give four different results, so two swapped fields would show up.
    EXPECT_EQ(mixed.sourceRGBBlendFactor, F::One);
    EXPECT_EQ(mixed.destinationRGBBlendFactor, F::DestinationAlpha);
    EXPECT_EQ(mixed.sourceAlphaBlendFactor, F::OneMinusDestinationAlpha);
    EXPECT_EQ(mixed.destinationAlphaBlendFactor, F::Zero) << "unknown factors are Zero";
}

// The hash has to follow the current values and not the history of changes, or a key that returns
// to an earlier state would miss its pipeline.
TEST_F(MetalPipelineStates, KeysEqualInEveryFieldHashAlikeAndFindEachOther)
{
    NSmartPtr<NGLMetalPipelineState> a = NGLMetalPipelineState::key();
    NSmartPtr<NGLMetalPipelineState> b = NGLMetalPipelineState::key();
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(), b->hash());
    b->depthTest = 1;
    // Only the depth and stencil group changed, so rehashing that group is enough.
    b->rehash(NGLMetalPipelineDirtyDepthStencil);
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_NE(a->hash(), b->hash());
    b->depthTest = 0;
    b->rehash(NGLMetalPipelineDirtyDepthStencil);
    EXPECT_EQ(a->hash(), b->hash());
    // The hash of values: a known value of the fold, computed by hand.
    const uint32_t one[1] = {1};
    uint32_t seed = 0x9E3779B1u;
    // The shifts on the right use the seed from before this step, and the unsigned arithmetic
    // wraps at 32 bits.
    seed ^= 1u * 0x9E3779B1u + 0x9E3779B9u + (seed << 6) + (seed >> 2);
    EXPECT_EQ(NGLMetalHashValues(one, 1), seed);
}

// A program whose vertex function reads an attribute the layout does not
// supply makes no pipeline: the dummy one takes its place and the draw
// leaves the target as it was.
TEST_F(MetalPipelineStates, FunctionsThatDoNotFitTheLayoutDrawNothingThroughTheDummyPipeline)
{
    NSmartPtr<NGLMetalProgram> textured =
        engineProgram("texturing_vertex", "texturing_pixel", {{"u_mvpMatrix", 0, 0}, {"u_alpha", 0, 1}});
    beginFrame(0.0f, 0.0f, 1.0f);
    // Everything up to the draw runs inside the capture, so the message is caught whenever the
    // pipeline is attempted.
    std::string log = testsupport::captureDebugOutput([&] {
        textured->activate();
        // One triangle with corners at -1 and 3 spans all of clip space, but it carries positions
        // only.
        NSmartPtr<NGLMetalVertexBuffer> quad = vertexBuffer(m_positionLayout, {-1, -1, 0, 3, -1, 0, -1, 3, 0});
        quad->bind();
        quad->connectToEffect(nullptr, 0);
        quad->draw(NGLPolygonTypeTriangles);
        // The quad is local to the lambda, so the frame has to keep it until rendering completes.
        manager()->retainTillFrameRenderingComplete(quad);
    });
    // Fatal, because the next line dereferences the state.
    ASSERT_TRUE(manager()->currentPipelineState());
    EXPECT_TRUE(manager()->currentPipelineState()->isFallback());
    EXPECT_NE(log.find("Failed to create pipeline state"), std::string::npos) << log;
    // A frame with a dummy pipeline still ends normally, and the pixel read back is the blue of
    // the clear.
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    EXPECT_EQ(pixelAt(10, 10), Rgba({0, 0, 255, 255}));
}

} // namespace pipelinestatetests
