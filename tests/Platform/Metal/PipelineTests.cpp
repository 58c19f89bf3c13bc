// Libraries, pipelines, vertex descriptors, depth and blending, and draws,
// checked pixel by pixel on the read-back.
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "MetalTestSupport.h"
#include "VmtlDepthStencilState.h"
#include "VmtlLibrary.h"
#include "VmtlRenderPipelineState.h"
#include "VmtlSamplerState.h"
#include "vmtl_test_library.h"

using namespace vmtl;
using metaltest::bytesOf;

namespace {

// Loads the compiled test shaders anew for each test and supplies the usual steps: plainPipeline
// for the state, quad for the vertices, then a helper that runs the work and reads it back.
// drawInPass, expectEveryPixel and runAndReadCorner commit the command buffer themselves, so a
// test must not commit it before or after them.
class PipelineTest : public metaltest::MetalTest {
protected:
    void SetUp() override
    {
        metaltest::MetalTest::SetUp();
        Ref<Error> error;
        m_library = device()->newLibraryWithData(vmtl_test_library, vmtl_test_library_size, &error);
        ASSERT_TRUE(m_library) << error->localizedDescription();
    }

    Ref<Function> function(const char* name)
    {
        // A name the library lacks fails the test here, yet the empty reference is still returned,
        // so the pipeline made from it is likely to report a second failure.
        Ref<Function> made = m_library->newFunctionWithName(name);
        EXPECT_TRUE(made) << name;
        return made;
    }

    // Position (attribute 0) and colour (attribute 5) in one buffer.
    static VertexDescriptor plainLayout()
    {
        VertexDescriptor layout;
        // The three values are format, byte offset and buffer index. The position's three floats
        // take bytes 0 to 11, the colour's four floats bytes 12 to 27, which makes the stride 28.
        // quad() writes its records in this shape, so the two have to change together.
        layout.attributes[0] = {VertexFormat::Float3, 0, 0};
        layout.attributes[5] = {VertexFormat::Float4, 12, 0};
        layout.layouts[0].stride = 28;
        return layout;
    }

    // Makes a pipeline from plain_vertex and the named fragment function. A pipeline used in a
    // pass with a depth texture has to be given that texture's format; the default Invalid stands
    // for a pass without one. A failure is reported here and the empty state is returned.
    Ref<RenderPipelineState> plainPipeline(const char* fragment, PixelFormat depth = PixelFormat::Invalid,
                                           const RenderPipelineColorAttachmentDescriptor* blend = nullptr)
    {
        RenderPipelineDescriptor descriptor;
        // The death tests look for this label in the abort messages, so changing it breaks their
        // patterns.
        descriptor.label = "plain";
        descriptor.vertexFunction = function("plain_vertex");
        descriptor.fragmentFunction = function(fragment);
        descriptor.vertexDescriptor = plainLayout();
        if (blend)
            descriptor.colorAttachments[0] = *blend;
        // Set after the blend descriptor is copied in, since that copy replaces the whole
        // attachment, its pixel format included. Callers can therefore leave the format out of
        // what they pass.
        descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
        descriptor.depthAttachmentPixelFormat = depth;
        Ref<Error> error;
        Ref<RenderPipelineState> state = device()->newRenderPipelineStateWithDescriptor(descriptor, &error);
        EXPECT_TRUE(state) << (error ? error->localizedDescription() : "");
        return state;
    }

    // Two triangles covering the whole target at depth z, in one colour.
    Ref<Buffer> quad(float z, const float color[4])
    {
        // The first three corners form the lower left triangle, the last three the upper right
        // one. Six records of 28 bytes make 168 bytes, a length the death tests spell out in their
        // expected messages, and the index test relies on which triangle comes last.
        const float corners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {-1, 1}, {1, -1}, {1, 1}};
        std::vector<float> vertices;
        for (const auto& corner : corners) {
            vertices.insert(vertices.end(), {corner[0], corner[1], z});
            vertices.insert(vertices.end(), color, color + 4);
        }
        return device()->newBufferWithBytes(vertices.data(), vertices.size() * sizeof(float));
    }

    // Encodes `draw` in a pass over `target` with `state` set, and runs it.
    void drawInPass(Texture* target, RenderPipelineState* state, const std::function<void(RenderCommandEncoder*)>& draw)
    {
        // The pass clears to zero in all four channels, so a pixel the draw misses reads back as
        // 0, 0, 0, 0. There is no depth attachment, so the state must have been made without a
        // depth format. The pipeline is set before the callback runs, and the callback may replace
        // it.
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target, ClearColor{0, 0, 0, 0}));
        encoder->setRenderPipelineState(state);
        draw(encoder.get());
        encoder->endEncoding();
        commitAndWait(commandBuffer.get());
    }

    // Reads the colour target back after the command buffer's work, runs
    // it, and expects every pixel to be `rgba`.
    void expectEveryPixel(CommandBuffer* commandBuffer, Texture* target, const std::vector<uint8_t>& rgba)
    {
        // The copy is recorded behind the passes already in this command buffer and so sees their
        // result. The caller must have ended its encoder and must not have committed yet.
        Ref<Buffer> pixels = encodeReadBack(commandBuffer, target);
        commitAndWait(commandBuffer);
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        // Steps by four bytes, one RGBA8 pixel at a time; a target of another pixel size would be
        // cut up wrongly.
        for (size_t i = 0; i < bytes.size(); i += 4)
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(i), bytes.begin() + long(i) + 4), rgba)
                << "pixel " << i / 4;
    }

    // Runs the command buffer and reads back the top left pixel of a colour
    // target (RGBA) and the depth left there.
    struct Corner {
        // Four bytes in the order red, green, blue, alpha.
        std::vector<uint8_t> rgba;
        float depth = 0;
    };
    // Both copies go into the caller's command buffer before the single commit, so colour and
    // depth come from the same moment.
    Corner runAndReadCorner(CommandBuffer* commandBuffer, Texture* target, Texture* depth)
    {
        Ref<Buffer> pixels = encodeReadBack(commandBuffer, target);
        Ref<Buffer> depths = encodeReadBack(commandBuffer, depth);
        commitAndWait(commandBuffer);
        Corner corner;
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        corner.rgba.assign(bytes.begin(), bytes.begin() + 4);
        // The first four bytes are taken as a float as they stand, which fits a Depth32Float
        // texture and no packed or integer depth format.
        std::memcpy(&corner.depth, depths->contents(), 4);
        return corner;
    }

    // Filled by SetUp and used by function(), which means that plainPipeline works only after
    // SetUp has succeeded.
    Ref<Library> m_library;
};

TEST_F(PipelineTest, LibrariesFindTheirFunctionsByName)
{
    Ref<Function> vertex = m_library->newFunctionWithName("sequence_vertex");
    ASSERT_TRUE(vertex);
    EXPECT_EQ(vertex->name(), "sequence_vertex");
    EXPECT_EQ(vertex->functionType(), FunctionType::Vertex);
    Ref<Function> fragment = m_library->newFunctionWithName("color_fragment");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->functionType(), FunctionType::Fragment);
    EXPECT_FALSE(m_library->newFunctionWithName("no_such_function"));
    EXPECT_FALSE(m_library->newFunctionWithName(""));

    Ref<Library> defaults = device()->newDefaultLibrary();
    ASSERT_TRUE(defaults);
    // The comparison is with the complete list: adding another function to the default library
    // fails here.
    EXPECT_EQ(defaults->functionNames(), std::vector<std::string>{"dummy_vertex"});
    EXPECT_TRUE(defaults->newFunctionWithName("dummy_vertex"));
}

// Every damaged copy of a real container is refused with an error; none
// crashes (the sanitizer build reads past no end).
TEST_F(PipelineTest, MalformedLibraryBytesGiveAnError)
{
    // The offsets used below show the container's shape: four magic bytes, a version word at 4,
    // the function count at 8, then the functions one after another. The first has its name length
    // at 12, its name from 16, and after the padded name a code length word followed by the code.
    const std::vector<uint8_t> good(vmtl_test_library, vmtl_test_library + vmtl_test_library_size);
    // Writes the lowest byte first: the value 6 becomes the bytes 6, 0, 0, 0.
    auto put = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
    };
    uint32_t firstNameLength = uint32_t(good[12]) | uint32_t(good[13]) << 8;
    // The name is padded to a multiple of four. A name of 13 bytes takes (13 + 3) / 4 * 4 = 16,
    // which puts the code length word at 32; one of 12 bytes needs no padding and puts it at 28.
    size_t firstCodeAt = 16 + (firstNameLength + 3) / 4 * 4;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    damaged.emplace_back("empty", std::vector<uint8_t>());
    std::vector<uint8_t> bytes = good;
    bytes[0] = 'X';
    damaged.emplace_back("magic", bytes);
    bytes = good;
    put(bytes, 4, 2);
    damaged.emplace_back("version", bytes);
    bytes = good;
    // The count is taken from its lowest byte alone, which gives one more than the real count as
    // long as the library holds fewer than 255 functions.
    put(bytes, 8, uint32_t(good[8]) + 1);
    damaged.emplace_back("one function too many", bytes);
    bytes = good;
    put(bytes, 8, 0xFFFFFFFF);
    damaged.emplace_back("huge count", bytes);
    bytes = good;
    // Added to the name's start at 16 this comes to exactly 2^32, which is 0 in 32-bit arithmetic.
    // A bounds check done in 32 bits would let it pass.
    put(bytes, 12, 0xFFFFFFF0);
    damaged.emplace_back("huge name", bytes);
    bytes = good;
    // SPIR-V is a sequence of 32-bit words, so a module of 6 bytes cannot be one.
    put(bytes, firstCodeAt, 6);
    damaged.emplace_back("odd module length", bytes);
    bytes = good;
    // The first byte after the length word belongs to the SPIR-V magic number. Flipping it leaves
    // the container's own lengths intact, so only a look at the code itself can refuse it.
    bytes[firstCodeAt + 4] ^= 0xFF;
    damaged.emplace_back("not SPIR-V", bytes);
    bytes = good;
    bytes.push_back(0);
    damaged.emplace_back("trailing byte", bytes);
    bytes = good;
    put(bytes, 8, 2);
    // Cuts the copy right behind the first function: length word, four bytes, then the code. The
    // code length is read from two bytes, which holds for a first module below 64 KiB.
    bytes.resize(firstCodeAt + 4 + (uint32_t(good[firstCodeAt]) | uint32_t(good[firstCodeAt + 1]) << 8));
    std::vector<uint8_t> twice = bytes;
    // Appends the first function's record, which starts at byte 12, a second time. With the count
    // set to 2 above, the container is well formed apart from the repeated name, so the refusal
    // must come from the name check.
    twice.insert(twice.end(), bytes.begin() + 12, bytes.end());
    damaged.emplace_back("the same name twice", twice);
    // Cuts at each length up to 64 and then in growing steps: 64 is followed by 66, and from 640
    // the step is 11. Small headers are covered byte by byte while the number of copies stays low
    // for a big library. The full length is left out, as it is a valid container.
    for (size_t length = 0; length < good.size(); length += 1 + length / 64)
        damaged.emplace_back("cut at " + std::to_string(length),
                             std::vector<uint8_t>(good.begin(), good.begin() + long(length)));

    for (const auto& [what, data] : damaged) {
        Ref<Error> error;
        EXPECT_FALSE(device()->newLibraryWithData(data.data(), data.size(), &error)) << what;
        ASSERT_TRUE(error) << what;
        EXPECT_EQ(error->code(), Error::InvalidLibrary) << what;
        EXPECT_FALSE(error->localizedDescription().empty()) << what;
    }
    // The undamaged bytes must still load, or the refusals above would prove nothing. It also
    // covers the call without an error argument.
    EXPECT_TRUE(device()->newLibraryWithData(good.data(), good.size()));
}

TEST_F(PipelineTest, APipelineWhoseInputsAreNotCoveredFails)
{
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = function("normal_vertex");
    descriptor.fragmentFunction = function("passthrough_fragment");
    descriptor.vertexDescriptor = plainLayout(); // attributes 0 and 5, no normal
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<Error> error;
    EXPECT_FALSE(device()->newRenderPipelineStateWithDescriptor(descriptor, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Error::InvalidPipeline);
    // The message has to name the missing input, which is the normal at attribute 1, so that a
    // user can tell what the descriptor lacks.
    EXPECT_NE(error->localizedDescription().find("attribute 1"), std::string::npos) << error->localizedDescription();

    // Without any vertex descriptor, too.
    descriptor.vertexDescriptor.reset();
    EXPECT_FALSE(device()->newRenderPipelineStateWithDescriptor(descriptor, &error));

    // Supplying the normal mends it.
    VertexDescriptor layout = plainLayout();
    // The normal simply reads the position's bytes again, offset 0 of buffer 0. That is enough
    // because this pipeline is only created and never draws.
    layout.attributes[1] = {VertexFormat::Float3, 0, 0};
    descriptor.vertexDescriptor = layout;
    EXPECT_TRUE(device()->newRenderPipelineStateWithDescriptor(descriptor, &error));

    // A fragment function in the vertex place is refused as well.
    descriptor.vertexFunction = function("passthrough_fragment");
    EXPECT_FALSE(device()->newRenderPipelineStateWithDescriptor(descriptor, &error));
}

// The fall-back of the Metal state manager: the default library's dummy
// vertex function without fragment function or vertex descriptor, depth
// compare Never: draws run and leave the target alone.
TEST_F(PipelineTest, TheDummyPipelineDrawsNothing)
{
    Ref<Library> defaults = device()->newDefaultLibrary();
    RenderPipelineDescriptor descriptor;
    // The pass below has a colour and a depth attachment, and the pipeline names the formats of
    // both even though it writes to neither.
    descriptor.label = "(dummy)";
    descriptor.vertexFunction = defaults->newFunctionWithName("dummy_vertex");
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    descriptor.depthAttachmentPixelFormat = PixelFormat::Depth32Float;
    Ref<Error> error;
    Ref<RenderPipelineState> dummy = device()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_TRUE(dummy) << error->localizedDescription();
    DepthStencilDescriptor never;
    // Never fails the depth test for each fragment, whatever depth the pass was cleared to.
    never.depthCompareFunction = CompareFunction::Never;

    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
    Ref<Texture> depth = makeTexture(PixelFormat::Depth32Float, 4, 4);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    Ref<RenderCommandEncoder> encoder =
        commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 1, 1}, depth.get()));
    encoder->setRenderPipelineState(dummy.get());
    // The test keeps no reference to this state after the statement, so the draws that follow
    // depend on the encoder having taken what it needs.
    encoder->setDepthStencilState(device()->newDepthStencilStateWithDescriptor(never).get());
    // No vertex buffer is set. The pipeline has no vertex descriptor, so the check for missing
    // buffers, which the death tests below provoke, has nothing to object to.
    encoder->drawPrimitives(PrimitiveType::Triangle, 0, 3);
    encoder->drawPrimitives(PrimitiveType::Point, 0, 1);
    encoder->endEncoding();
    // Blue is the clear colour. A fragment that got through either draw would show as another
    // value.
    expectEveryPixel(commandBuffer.get(), target.get(), {0, 0, 255, 255});
}

// Pipeline states whose descriptors give Vulkan the same pipeline share it
// while one of them lives (the driver compiles each pipeline it is given);
// any difference Vulkan sees makes a pipeline of its own, and a state drawn
// after the one that made its pipeline went draws as before.
TEST_F(PipelineTest, StatesOfOneRecipeShareTheirVulkanPipelines)
{
    // Ordinary alpha blending, used only to make a recipe that differs from the plain one in its
    // blend state.
    RenderPipelineColorAttachmentDescriptor alpha;
    alpha.blendingEnabled = true;
    alpha.sourceRGBBlendFactor = alpha.sourceAlphaBlendFactor = BlendFactor::SourceAlpha;
    alpha.destinationRGBBlendFactor = alpha.destinationAlphaBlendFactor = BlendFactor::OneMinusSourceAlpha;
    uint64_t made = device()->pipelineCreationCount();
    // Returns how many pipelines were created since the previous call and moves the mark forward,
    // so each expectation below covers just the steps between it and the one before. Calling it an
    // extra time would swallow a count.
    auto madeSince = [&] {
        const uint64_t now = device()->pipelineCreationCount();
        const uint64_t count = now - made;
        made = now;
        return count;
    };
    Ref<RenderPipelineState> first = plainPipeline("passthrough_fragment");
    EXPECT_EQ(madeSince(), 1u);
    Ref<RenderPipelineState> same = plainPipeline("passthrough_fragment");
    EXPECT_EQ(madeSince(), 0u) << "the same recipe";
    struct Case {
        const char* name;
        Ref<RenderPipelineState> state;
    };
    // The three states are built while the array is initialised and stay alive to the end of the
    // test. Each differs from the plain recipe in one respect, and the count after the loop asks
    // for one new pipeline per entry, three in all.
    const Case differing[] = {
        {"another fragment function", plainPipeline("color_fragment")},
        {"blending", plainPipeline("passthrough_fragment", PixelFormat::Invalid, &alpha)},
        {"a depth attachment", plainPipeline("passthrough_fragment", PixelFormat::Depth32Float)},
    };
    for (const Case& c : differing) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.state);
    }
    EXPECT_EQ(madeSince(), std::size(differing));

    const float green[4] = {0, 1, 0, 1};
    Ref<Buffer> fullScreen = quad(0, green);
    // Drops the state that caused the pipeline to be made. The draw below goes through the second
    // state, which must have kept the shared pipeline alive.
    first = nullptr;
    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    Ref<RenderCommandEncoder> encoder =
        commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 1, 1}));
    encoder->setRenderPipelineState(same.get());
    encoder->setVertexBuffer(fullScreen.get(), 0, 0);
    encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
    encoder->endEncoding();
    expectEveryPixel(commandBuffer.get(), target.get(), {0, 255, 0, 255});
    // Drawing has to use the pipeline that exists already; one created late, at the first draw,
    // would show up here.
    EXPECT_EQ(madeSince(), 0u);

    // Once no state of the recipe is left, its pipelines are gone too.
    commandBuffer = nullptr;
    encoder = nullptr;
    same = nullptr;
    // The test has now let go of both states of this recipe and of the command buffer and encoder
    // that used them. A count of 1 shows that the pipeline was really given up and built again;
    // the states in `differing` still live but belong to other recipes.
    Ref<RenderPipelineState> again = plainPipeline("passthrough_fragment");
    EXPECT_EQ(madeSince(), 1u);
}

// A constant buffer's one record is what every vertex reads: a quad whose
// positions step per vertex and whose colour comes once from a buffer
// bound where only that record remains is one colour. A constant layout
// must step at the rate 0, as Metal asks.
TEST_F(PipelineTest, EveryVertexReadsTheOneRecordOfAConstantBuffer)
{
    VertexDescriptor layout;
    layout.attributes[0] = {VertexFormat::Float3, 0, 0};
    // The colour comes from buffer index 4 at offset 0, apart from the positions in buffer 0, so
    // the two can step in different ways.
    layout.attributes[5] = {VertexFormat::Float4, 0, 4};
    layout.layouts[0].stride = 12;
    layout.layouts[4].stepFunction = VertexStepFunction::Constant;
    layout.layouts[4].stepRate = 0;
    // No distance between records: vertex 5 reads the same 16 bytes as vertex 0.
    layout.layouts[4].stride = 0;
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = function("plain_vertex");
    descriptor.fragmentFunction = function("passthrough_fragment");
    descriptor.vertexDescriptor = layout;
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<Error> error;
    Ref<RenderPipelineState> state = device()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_TRUE(state) << error->localizedDescription();

    const float corners[6][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    Ref<Buffer> positions = device()->newBufferWithBytes(corners, sizeof corners);
    // Two records; the colour is the second, the last bytes of the buffer.
    const float colors[8] = {1, 0, 0, 1, 0.0f, 0.5f, 1.0f, 1.0f};
    Ref<Buffer> color = device()->newBufferWithBytes(colors, sizeof colors);
    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    Ref<RenderCommandEncoder> encoder =
        commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 0, 0}));
    encoder->setRenderPipelineState(state.get());
    encoder->setVertexBuffer(positions.get(), 0, 0);
    // Offset 16 skips the red record and leaves 16 bytes, a single colour, for six vertices. A
    // layout that stepped per vertex would run past the end, and one that ignored the offset would
    // paint red.
    encoder->setVertexBuffer(color.get(), 16, 4);
    encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
    encoder->endEncoding();
    // The record 0, 0.5, 1, 1 becomes 0, 128, 255, 255, since 0.5 * 255 = 127.5 is stored as 128.
    expectEveryPixel(commandBuffer.get(), target.get(), {0, 128, 255, 255});

    // Only the step rate changes from the descriptor that was accepted above, so the error must be
    // about the rate, and its text is checked for that.
    layout.layouts[4].stepRate = 1;
    descriptor.vertexDescriptor = layout;
    EXPECT_FALSE(device()->newRenderPipelineStateWithDescriptor(descriptor, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("rate other than 0"), std::string::npos)
        << error->localizedDescription();
}

// Three vertex sequences in one buffer, the layout the Metal vertex states
// make: sequence s reads attribute 11 s + kind at buffer index 0 (s = 0) or
// s + 1, bound at its own offset; parameters reach past byte 128.
TEST_F(PipelineTest, SequencedAttributesAndParameterBytesDrawTheExpectedTriangle)
{
    constexpr size_t kStride = 28; // vertex (3 floats) and diffuse (4 floats)
    VertexDescriptor layout;
    for (size_t sequence = 0; sequence < 3; ++sequence) {
        // Sequences 0, 1 and 2 map to buffer indices 0, 2 and 3; index 1 is left out of the vertex
        // layout.
        size_t buffer = sequence == 0 ? 0 : sequence + 1;
        // Supplies attributes 0 and 5, 11 and 16, 22 and 27, and finally 32. Kind 5 sits behind
        // the three position floats at byte 12; kinds 0 and 10 both start at byte 0 of the record.
        for (size_t kind = 0; kind < 11; ++kind)
            if (kind == 0 || kind == 5 || (sequence == 2 && kind == 10))
                layout.attributes[11 * sequence + kind] = {kind == 0 ? VertexFormat::Float3 : VertexFormat::Float4,
                                                           kind == 5 ? 12u : 0u, buffer};
        layout.layouts[buffer].stride = kStride;
    }
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = function("sequence_vertex");
    descriptor.fragmentFunction = function("color_fragment");
    descriptor.vertexDescriptor = layout; // supplies attribute 32 too, which no function may read
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<Error> error;
    Ref<RenderPipelineState> state = device()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_TRUE(state) << error->localizedDescription();

    // Sequence blocks of three records each. Only the attributes the function
    // reads carry the wanted values; the others would spoil the picture.
    const float positions[3][3] = {{-2.5f, -2.5f, 0}, {1.5f, -2.5f, 0}, {-2.5f, 1.5f, 0}};
    // Nine records of seven floats, grouped by sequence: 84 bytes per block, 252 in total. The
    // order of the loops matters, as the encoder later binds each block by its offset.
    std::vector<float> data;
    for (size_t sequence = 0; sequence < 3; ++sequence) {
        for (size_t vertex = 0; vertex < 3; ++vertex) {
            if (sequence == 0)
                data.insert(data.end(), {positions[vertex][0], positions[vertex][1], positions[vertex][2]});
            else if (sequence == 1)
                data.insert(data.end(), {100, 100, 100});
            else
                data.insert(data.end(), {1, 1, 50});
            if (sequence == 1)
                data.insert(data.end(), {1.0f, 0.5f, 0.25f, 1.0f});
            else
                data.insert(data.end(), {0, 1, 0, 0});
        }
    }
    Ref<Buffer> vertices = device()->newBufferWithBytes(data.data(), data.size() * sizeof(float));
    // The 99 in front points far outside the three records. The indexed draw passes a byte offset
    // of 4 to skip it, so an offset that is ignored or counted in indices does not give the
    // expected triangle.
    const uint32_t indexData[] = {99, 0, 1, 2};
    Ref<Buffer> indices = device()->newBufferWithBytes(indexData, sizeof indexData);

    // The matrix fills bytes 0 to 63, the time sits at 64 and the highlight at 208 to 223, the end
    // of the block. That is beyond the 128 bytes of push constants Vulkan guarantees, so a block
    // cut there would lose the highlight.
    uint8_t vertexBlock[224] = {};
    // Scales x and y by a half. The expected corners fit (-2.5 + 0.5 * 1) * 0.5 = -1 and (1.5 +
    // 0.5 * 1) * 0.5 = 1, with the time of 0.5 and the 1 stored in sequence 2.
    const float mvp[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float time = 0.5f;
    const float highlight[4] = {0.5f, 1, 1, 1};
    std::memcpy(vertexBlock, mvp, 64);
    std::memcpy(vertexBlock + 64, &time, 4);
    std::memcpy(vertexBlock + 208, highlight, 16);
    uint8_t fragmentBlock[32] = {};
    const float color[4] = {1, 1, 0.5f, 1};
    std::memcpy(fragmentBlock + 16, color, 16);

    // Both ways of drawing must give the same picture, so the expectations below are shared.
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "not indexed");
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 8, 8);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 0, 0}));
        encoder->setRenderPipelineState(state.get());
        // Binds the one buffer three times, at offsets 0, 84 and 168 for the indices 0, 2 and 3
        // that the layout uses.
        for (size_t sequence = 0; sequence < 3; ++sequence)
            encoder->setVertexBuffer(vertices.get(), sequence * 3 * kStride, sequence == 0 ? 0 : sequence + 1);
        encoder->setVertexBytes(vertexBlock, sizeof vertexBlock, kParameterBufferIndex);
        encoder->setFragmentBytes(fragmentBlock, sizeof fragmentBlock, kParameterBufferIndex);
        if (indexed)
            encoder->drawIndexedPrimitives(PrimitiveType::Triangle, 3, IndexType::UInt32, indices.get(), 4);
        else
            encoder->drawPrimitives(PrimitiveType::Triangle, 0, 3);
        encoder->endEncoding();
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        commitAndWait(commandBuffer.get());

        // The triangle (-1,-1), (1,-1), (-1,1) with y up covers the pixels
        // below the diagonal from the top-left to the bottom-right corner.
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        // The product of diffuse, highlight and fragment colour: red 1 * 0.5 * 1 and green 0.5 * 1
        // * 1 are 0.5 and become 128, blue 0.25 * 1 * 0.5 = 0.125 becomes 32.
        const std::vector<uint8_t> drawn = {128, 128, 32, 255}, empty = {0, 0, 0, 0};
        for (size_t y = 0; y < 8; ++y)
            for (size_t x = 0; x < 8; ++x) {
                // The slanted edge runs exactly through the centres of these pixels, where the
                // rasteriser's tie rule decides, so they are left unchecked.
                if (x == y)
                    continue; // on the edge
                std::vector<uint8_t> pixel(bytes.begin() + long(4 * (y * 8 + x)),
                                           bytes.begin() + long(4 * (y * 8 + x) + 4));
                // Row 0 of the read-back is the top, so x < y means below the diagonal: pixel 0, 7
                // at the bottom left is drawn and pixel 7, 0 at the top right stays clear.
                EXPECT_EQ(pixel, x < y ? drawn : empty) << "pixel " << x << ", " << y;
            }
    }
}

// Each draw's parameter bytes stay its own although many draws of one
// command buffer set them, in blocks that fill several of the ring's spans and
// pages. Draw i paints pixel i % 64, so the last 64 draws show.
TEST_F(PipelineTest, ParameterBytesBelongToTheirDraw)
{
    struct Case {
        size_t blockLength, draws;
    };
    // The number of draws must be a multiple of 64 and at least 64, or the last 64 draws would not
    // line up with pixels 0 to 63 in the check. A block needs at least 32 bytes, since the colour
    // is written to bytes 16 to 31.
    const Case cases[] = {{1024, 64}, {kMaxParameterBytes, 640}, {32, 2048}};
    Ref<RenderPipelineState> state = plainPipeline("color_fragment");
    const float white[4] = {1, 1, 1, 1};
    Ref<Buffer> fullScreen = quad(0, white);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.draws << " blocks of " << test.blockLength);
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 8, 8);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 0, 0}));
        encoder->setRenderPipelineState(state.get());
        encoder->setVertexBuffer(fullScreen.get(), 0, 0);
        // One block is reused for the whole case. It is overwritten on the next turn while earlier
        // draws have not run yet, so a draw comes out right only if the encoder took the bytes at
        // the time of the call.
        std::vector<uint8_t> block(test.blockLength);
        for (size_t i = 0; i < test.draws; ++i) {
            // Red and green are whole steps of 1/255 and so come back as exact bytes. For draw
            // 639, red is 639 % 256 = 127 and green is 4473 % 256 = 121.
            float color[4] = {float(i % 256) / 255.0f, float(i * 7 % 256) / 255.0f, 1, 1};
            std::memcpy(block.data() + 16, color, 16);
            encoder->setFragmentBytes(block.data(), block.size(), kParameterBufferIndex);
            // Limits the full-screen quad to one pixel: draw 10 paints column 2 of row 1, which is
            // pixel 10. Draw 74 comes back to the same pixel and replaces it.
            encoder->setScissorRect(ScissorRect{i % 8, i / 8 % 8, 1, 1});
            encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        }
        encoder->endEncoding();
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        commitAndWait(commandBuffer.get());
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        for (size_t pixel = 0; pixel < 64; ++pixel) {
            // Finds the draw that painted this pixel last. With 640 draws, pixel 5 shows draw 581,
            // since 581 % 64 = 5, and has to hold red 69 and green 227.
            size_t draw = test.draws - 64 + pixel;
            EXPECT_EQ(bytes[4 * pixel], draw % 256) << "pixel " << pixel;
            EXPECT_EQ(bytes[4 * pixel + 1], draw * 7 % 256) << "pixel " << pixel;
        }
    }
}

TEST_F(PipelineTest, BlendFactorsMixSourceAndDestination)
{
    using F = BlendFactor;
    struct Case {
        const char* name;
        bool enabled;
        // Colour and alpha have factors of their own, which lets the last case treat them in
        // opposite ways.
        F sourceRGB, destinationRGB, sourceAlpha, destinationAlpha;
    };
    const Case cases[] = {
        {"off", false, F::One, F::Zero, F::One, F::Zero},
        {"alpha", true, F::SourceAlpha, F::OneMinusSourceAlpha, F::SourceAlpha, F::OneMinusSourceAlpha},
        {"premultiplied", true, F::One, F::OneMinusSourceAlpha, F::One, F::OneMinusSourceAlpha},
        {"replace", true, F::One, F::Zero, F::One, F::Zero},
        {"destination alpha", true, F::DestinationAlpha, F::OneMinusDestinationAlpha, F::DestinationAlpha,
         F::OneMinusDestinationAlpha},
        {"colour kept, alpha replaced", true, F::Zero, F::One, F::One, F::Zero},
    };
    // The alphas 0.25 and 0.5 differ from each other and from their complements where it matters,
    // so taking a factor from the wrong side changes the result visibly.
    const float source[4] = {1, 0, 0, 0.25f};
    const float destination[4] = {0, 0, 1, 0.5f};
    // Computes on the processor what the GPU's blend unit should use. The factors in the table
    // depend on an alpha or are constant, so their value is the same for the four channels. A new
    // factor in the table needs a case here too.
    auto factor = [&](F f, int channel) -> float {
        switch (f) {
        case F::Zero:
            return 0;
        case F::One:
            return 1;
        case F::SourceAlpha:
            return source[3];
        case F::OneMinusSourceAlpha:
            return 1 - source[3];
        case F::DestinationAlpha:
            return destination[3];
        case F::OneMinusDestinationAlpha:
            return 1 - destination[3];
        }
        return float(channel) * 0;
    };
    Ref<Buffer> fullScreen = quad(0, source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderPipelineColorAttachmentDescriptor blend;
        blend.blendingEnabled = c.enabled;
        blend.sourceRGBBlendFactor = c.sourceRGB;
        blend.destinationRGBBlendFactor = c.destinationRGB;
        blend.sourceAlphaBlendFactor = c.sourceAlpha;
        blend.destinationAlphaBlendFactor = c.destinationAlpha;
        // The descriptor goes in without a pixel format, which plainPipeline fills in after
        // copying it.
        Ref<RenderPipelineState> state = plainPipeline("passthrough_fragment", PixelFormat::Invalid, &blend);
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 2, 2);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        // The destination colour gets into the target as the pass's clear colour, and the quad is
        // then blended over it.
        Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(
            clearPass(target.get(), ClearColor{destination[0], destination[1], destination[2], destination[3]}));
        encoder->setRenderPipelineState(state.get());
        encoder->setVertexBuffer(fullScreen.get(), 0, 0);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        encoder->endEncoding();
        std::vector<uint8_t> bytes;
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        commitAndWait(commandBuffer.get());
        bytes = bytesOf(pixels.get());
        for (int channel = 0; channel < 4; ++channel) {
            bool alpha = channel == 3;
            // Source times its factor plus destination times its factor. In the case "alpha", red
            // is 1 * 0.25 = 0.25, blue is 1 * 0.75 = 0.75, and alpha is 0.25 * 0.25 + 0.5 * 0.75 =
            // 0.4375. With blending off the source replaces the target unchanged, its alpha
            // included.
            float expected = c.enabled ? source[channel] * factor(alpha ? c.sourceAlpha : c.sourceRGB, channel)
                    + destination[channel] * factor(alpha ? c.destinationAlpha : c.destinationRGB, channel)
                                       : source[channel];
            // The tolerance of one step is needed because values such as the destination alpha of
            // 0.5 have no exact 8-bit form and are rounded before they enter the blend. The limit
            // of 1 mirrors how a normalised target clips its values.
            EXPECT_NEAR(bytes[size_t(channel)], std::min(expected, 1.0f) * 255.0f, 1.0) << "channel " << channel;
        }
    }
}

// Two full-screen quads, red first and green second; the depth test picks
// what stays. The viewport has the Metal back end's depth range -1 to 1.
TEST_F(PipelineTest, DepthCompareDecidesWhichQuadStays)
{
    struct Case {
        const char* name;
        CompareFunction compare;
        // Whether the red quad leaves its depth behind; the green one writes its depth in each
        // case.
        bool firstWrites;
        float greenDepth;
        char winner; // 'r', 'g' or the clear colour 'b'
        // The depth expected at the top left pixel once both quads have been drawn.
        float depthAfter;
    };
    // The depth starts at 1 and red is drawn at 0.5. In "less without writes" red passes but
    // leaves 1 in place, so green at 0.75 passes as well and wins; with writes on, the same green
    // fails against 0.5. In "never" neither quad gets through, which leaves the blue clear colour
    // and the depth 1.
    const Case cases[] = {
        {"less, farther second", CompareFunction::Less, true, 0.75f, 'r', 0.5f},
        {"less, nearer second", CompareFunction::Less, true, 0.25f, 'g', 0.25f},
        {"less without writes", CompareFunction::Less, false, 0.75f, 'g', 0.75f},
        {"always", CompareFunction::Always, true, 0.75f, 'g', 0.75f},
        {"never", CompareFunction::Never, true, 0.25f, 'b', 1.0f},
    };
    Ref<RenderPipelineState> state = plainPipeline("passthrough_fragment", PixelFormat::Depth32Float);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Buffer> first = quad(0.5f, red);
        Ref<Buffer> second = quad(c.greenDepth, green);
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 2, 2);
        Ref<Texture> depth = makeTexture(PixelFormat::Depth32Float, 2, 2);
        DepthStencilDescriptor firstDepth;
        firstDepth.depthCompareFunction = c.compare;
        firstDepth.depthWriteEnabled = c.firstWrites;
        DepthStencilDescriptor secondDepth;
        secondDepth.depthCompareFunction = c.compare;
        // Writing stays on for the second quad, so the depth read back tells whether it passed,
        // independently of its colour.
        secondDepth.depthWriteEnabled = true;

        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(
            clearPass(target.get(), ClearColor{0, 0, 1, 1}, depth.get()));
        // The expected depths equal the quads' own z values, so a z of 0.5 must be stored as 0.5.
        // A range taken literally from -1 to 1 would turn it into 0; limits clamped to 0 and 1
        // leave it alone.
        encoder->setViewport(Viewport{0, 0, 2, 2, -1, 1});
        encoder->setRenderPipelineState(state.get());
        encoder->setDepthStencilState(device()->newDepthStencilStateWithDescriptor(firstDepth).get());
        encoder->setVertexBuffer(first.get(), 0, 0);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        encoder->setDepthStencilState(device()->newDepthStencilStateWithDescriptor(secondDepth).get());
        encoder->setVertexBuffer(second.get(), 0, 0);
        encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 0); // a draw of nothing changes nothing
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        encoder->endEncoding();
        const Corner corner = runAndReadCorner(commandBuffer.get(), target.get(), depth.get());

        std::vector<uint8_t> expected = c.winner == 'r' ? std::vector<uint8_t>{255, 0, 0, 255}
            : c.winner == 'g'                           ? std::vector<uint8_t>{0, 255, 0, 255}
                                                        : std::vector<uint8_t>{0, 0, 255, 255};
        EXPECT_EQ(corner.rgba, expected);
        // The depths in the table are sums of powers of two, which a 32-bit float holds exactly.
        EXPECT_FLOAT_EQ(corner.depth, c.depthAfter);
    }
}

// A triangle that runs counter-clockwise with y up faces the viewer when the
// front winding is counter-clockwise; culling back faces then keeps it.
TEST_F(PipelineTest, WindingAndCullingFollowTheUpwardY)
{
    Ref<RenderPipelineState> state = plainPipeline("passthrough_fragment");
    const float green[4] = {0, 1, 0, 1};
    // One triangle twice as wide and high as the target: its long edge passes through the upper
    // right corner at 1, 1, so it covers the whole target. A culled triangle therefore leaves no
    // pixel drawn and a kept one leaves none clear.
    const float counterClockwise[3][3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
    std::vector<float> data;
    for (const auto& corner : counterClockwise) {
        data.insert(data.end(), corner, corner + 3);
        data.insert(data.end(), green, green + 4);
    }
    Ref<Buffer> triangle = device()->newBufferWithBytes(data.data(), data.size() * sizeof(float));
    struct Case {
        Winding winding;
        CullMode cull;
        bool drawn;
    };
    // The triangle itself stays the same, and only what counts as its front changes. Declared
    // clockwise it shows its back, so culling the back removes it and culling the front keeps it.
    // With y pointing down, the first three results would be reversed.
    const Case cases[] = {
        {Winding::CounterClockwise, CullMode::Back, true},
        {Winding::Clockwise, CullMode::Back, false},
        {Winding::Clockwise, CullMode::Front, true},
        {Winding::Clockwise, CullMode::None, true},
    };
    for (const Case& c : cases) {
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 2, 2);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 0, 0}));
        encoder->setRenderPipelineState(state.get());
        encoder->setFrontFacingWinding(c.winding);
        encoder->setCullMode(c.cull);
        encoder->setVertexBuffer(triangle.get(), 0, 0);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 3);
        encoder->endEncoding();
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        commitAndWait(commandBuffer.get());
        // Looks at the green byte of the top left pixel. The clear colour has 0 there, and one
        // pixel is enough because the triangle covers the whole target.
        EXPECT_EQ(bytesOf(pixels.get())[1], c.drawn ? 255 : 0)
            << "winding " << int(c.winding) << ", cull " << int(c.cull);
    }
}

// Encoders that follow each other on one colour and depth target: a clear
// asked before anything was drawn joins the clears asked before it, one
// asked after a draw replaces only what it clears, and a quad drawn last
// behind the depth left over shows which depth that was.
TEST_F(PipelineTest, ClearsBeforeAndAfterDrawsOnOneTarget)
{
    // One encoder's worth of work. An attachment that is not cleared is loaded, so its earlier
    // contents carry on, and the colour or depth given for it is then not used as a clear value.
    struct Step {
        bool clearColor;
        ClearColor color;
        bool clearDepth;
        double depth;
        float quadZ; // a quad drawn at this depth with the step's colour; none when negative
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<uint8_t> expected; // RGBA
        float depthAfter;
    };
    const ClearColor red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, none{0, 0, 0, 0};
    // In the first case red and depth 0.25 are cleared, then green alone, then a blue quad is
    // drawn at 0.5. It fails against 0.25, so green stays; had the second clear lost the depth,
    // blue could have shown. In the third case the later depth of 0.75 counts, so blue passes and
    // leaves 0.5. The last two put a draw at 0.125 before the clear, which must then touch only
    // its own attachment.
    const Case cases[] = {
        {"a colour clear before any draw keeps the depth cleared before it",
         {{true, red, true, 0.25, -1}, {true, green, false, 0, -1}, {false, blue, false, 0, 0.5f}},
         {0, 255, 0, 255},
         0.25f},
        {"a depth clear before any draw keeps the colour cleared before it",
         {{true, red, true, 1.0, -1}, {false, none, true, 0.25, -1}, {false, blue, false, 0, 0.5f}},
         {255, 0, 0, 255},
         0.25f},
        {"a later clear of the same attachment wins",
         {{true, red, true, 0.25, -1}, {true, green, true, 0.75, -1}, {false, blue, false, 0, 0.5f}},
         {0, 0, 255, 255},
         0.5f},
        {"a colour clear after a draw keeps the depth the draw wrote",
         {{true, red, true, 1.0, 0.125f}, {true, green, false, 0, -1}, {false, blue, false, 0, 0.25f}},
         {0, 255, 0, 255},
         0.125f},
        {"a depth clear after a draw keeps the colour the draw wrote",
         {{true, red, true, 1.0, 0.125f}, {false, none, true, 0.75, -1}, {false, green, false, 0, 0.875f}},
         {255, 0, 0, 255},
         0.75f},
    };
    Ref<RenderPipelineState> state = plainPipeline("passthrough_fragment", PixelFormat::Depth32Float);
    DepthStencilDescriptor less;
    // Less with writes on: a quad shows only if it is nearer than the depth left over, and then
    // replaces that depth.
    less.depthCompareFunction = CompareFunction::Less;
    less.depthWriteEnabled = true;
    Ref<DepthStencilState> depthState = device()->newDepthStencilStateWithDescriptor(less);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 2, 2);
        Ref<Texture> depth = makeTexture(PixelFormat::Depth32Float, 2, 2);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        // Holds the steps' vertex buffers until the command buffer has finished, since they are
        // read only when the work runs.
        std::vector<Ref<Buffer>> quads;
        for (const Step& step : c.steps) {
            RenderPassDescriptor pass = clearPass(target.get(), step.color, depth.get());
            // clearPass asks for a clear of both attachments, so the load actions are set anew for
            // each step.
            pass.colorAttachments[0].loadAction = step.clearColor ? LoadAction::Clear : LoadAction::Load;
            pass.depthAttachment.loadAction = step.clearDepth ? LoadAction::Clear : LoadAction::Load;
            pass.depthAttachment.clearDepth = step.depth;
            // The next step's encoder may load this depth and the test reads it back at the end,
            // so it has to be stored after each pass. clearPass leaves this action untouched.
            pass.depthAttachment.storeAction = StoreAction::Store;
            Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
            // A step without a quad still opens and ends its encoder: the clear has to take effect
            // although nothing is drawn in the pass.
            if (step.quadZ >= 0) {
                const float rgba[4] = {float(step.color.red), float(step.color.green), float(step.color.blue), 1};
                quads.push_back(quad(step.quadZ, rgba));
                encoder->setViewport(Viewport{0, 0, 2, 2, -1, 1});
                encoder->setRenderPipelineState(state.get());
                encoder->setDepthStencilState(depthState.get());
                encoder->setVertexBuffer(quads.back().get(), 0, 0);
                encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
            }
            encoder->endEncoding();
        }
        const Corner corner = runAndReadCorner(commandBuffer.get(), target.get(), depth.get());
        EXPECT_EQ(corner.rgba, c.expected);
        EXPECT_FLOAT_EQ(corner.depth, c.depthAfter);
    }
}

// Its aborts, each a process of its own: ./dev test runs them in the
// normal build, where their messages show.
using PipelineDeathTest = PipelineTest;

// Each draw is checked against what its pipeline reads before anything
// reaches Vulkan, which reads unchecked (robust buffer access is off).
TEST_F(PipelineDeathTest, DrawsReadingVertexDataThatIsNotThereAbort)
{
    Ref<RenderPipelineState> fromBuffer0 = plainPipeline("passthrough_fragment");
    // The same function reading its vertices from buffer index 2.
    RenderPipelineDescriptor descriptor;
    // The label tells this pipeline apart from "plain" in the abort messages, which name the
    // pipeline that was set at the draw.
    descriptor.label = "from buffer 2";
    descriptor.vertexFunction = function("plain_vertex");
    descriptor.fragmentFunction = function("passthrough_fragment");
    VertexDescriptor layout;
    layout.attributes[0] = {VertexFormat::Float3, 0, 2};
    layout.attributes[5] = {VertexFormat::Float4, 12, 2};
    layout.layouts[2].stride = 28;
    descriptor.vertexDescriptor = layout;
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<RenderPipelineState> fromBuffer2 = device()->newRenderPipelineStateWithDescriptor(descriptor);
    ASSERT_TRUE(fromBuffer0 && fromBuffer2);
    const float white[4] = {1, 1, 1, 1};
    Ref<Buffer> vertices = quad(0, white);
    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);

    struct Case {
        const char* name;
        // Called by drawInPass with the pipeline "plain" already set, inside the process that is
        // expected to die.
        std::function<void(RenderCommandEncoder*)> draw;
        // Searched for in the dying process's error output as a regular expression, so a message
        // with special characters would need escapes.
        const char* message;
    };
    // The quad holds 6 * 28 = 168 bytes. Six vertices from vertex 3 reach to (3 + 6) * 28 = 252;
    // six vertices from offset 28 need 168 bytes where 140 are left. The case with the offset of
    // 168 contains no draw, as setting the buffer has to abort by itself.
    const Case cases[] = {
        {"first draw without vertex buffer",
         [&](RenderCommandEncoder* encoder) { encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6); },
         "\"plain\" reads vertex buffer 0, which is not set"},
        {"pipeline switched to another buffer index",
         [&](RenderCommandEncoder* encoder) {
             encoder->setVertexBuffer(vertices.get(), 0, 0);
             encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
             // The buffer at index 0 stays set, but the new pipeline reads index 2. The check must
             // therefore follow the current pipeline and not remember that an earlier draw was
             // fine.
             encoder->setRenderPipelineState(fromBuffer2.get());
             encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
         },
         "\"from buffer 2\" reads vertex buffer 2, which is not set"},
        {"offset beyond the buffer",
         [&](RenderCommandEncoder* encoder) { encoder->setVertexBuffer(vertices.get(), vertices->length(), 0); },
         "offset 168 lies beyond the 168 bytes of the buffer at index 0"},
        {"vertices past the end",
         [&](RenderCommandEncoder* encoder) {
             encoder->setVertexBuffer(vertices.get(), 0, 0);
             encoder->drawPrimitives(PrimitiveType::Triangle, 3, 6);
         },
         "\"plain\" reads 252 bytes of vertex buffer 0 from offset 0, past its 168 bytes"},
        {"vertices from an offset past the end",
         [&](RenderCommandEncoder* encoder) {
             encoder->setVertexBuffer(vertices.get(), 28, 0);
             encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
         },
         "\"plain\" reads 168 bytes of vertex buffer 0 from offset 28, past its 168 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The draw runs in a child process, so the abort leaves this process, its device and the
        // objects made above as they were, and the next case can use them again.
        EXPECT_DEATH(drawInPass(target.get(), fromBuffer0.get(), c.draw), c.message);
    }

    // What lies just within reach draws.
    drawInPass(target.get(), fromBuffer0.get(), [&](RenderCommandEncoder* encoder) {
        // Offset 168 - 84 = 84 leaves exactly three vertices, so the first draw ends on the
        // buffer's last byte. The second ends there too, with six vertices from offset 0, this
        // time through index 2. Checks that are off by one would refuse them.
        encoder->setVertexBuffer(vertices.get(), vertices->length() - 3 * 28, 0);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 3);
        encoder->setRenderPipelineState(fromBuffer2.get());
        encoder->setVertexBuffer(vertices.get(), 0, 2);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
    });
    std::vector<uint8_t> bytes = readBack(target.get());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

// The counts and offsets here are checked against the length of the index or vertex buffer. Its
// cases include a count that would look harmless once cut to 32 bits.
TEST_F(PipelineDeathTest, DrawsOfMoreIndicesOrVerticesThanThereAreAbort)
{
    Ref<RenderPipelineState> state = plainPipeline("passthrough_fragment");
    const float white[4] = {1, 1, 1, 1};
    Ref<Buffer> vertices = quad(0, white);
    // Six indices of two bytes each: 12 bytes, the length that the first expected message names.
    const uint16_t indexData[6] = {0, 1, 2, 3, 4, 5};
    Ref<Buffer> indices = device()->newBufferWithBytes(indexData, sizeof indexData);
    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
    ASSERT_TRUE(state && vertices && indices && target);

    struct Case {
        const char* name;
        size_t count;
        // A byte offset into the index buffer for indexed draws, and the first vertex for the
        // others.
        size_t offset;
        bool indexed;
        const char* message;
    };
    // Three indices at offset 8 end at 8 + 3 * 2 = 14, past the 12 bytes, though the offset itself
    // lies inside. 2^32 + 3 cut to 32 bits is 3, which would fit both buffers, so the check has to
    // be done on the full count before it is narrowed for Vulkan.
    const Case cases[] = {
        {"600,000 indices from a buffer of 6", 600000, 0, true,
         "600000 indices at offset 0 reach past the 12 bytes of the index buffer"},
        {"index offset of 1 MiB", 3, 1 << 20, true, "3 indices at offset 1048576 reach past"},
        {"index offset one index too far", 3, 8, true, "3 indices at offset 8 reach past"},
        {"2^32 + 3 indices", (size_t(1) << 32) + 3, 0, true, "4294967299 indices at offset 0 reach past"},
        {"2^32 + 3 vertices", (size_t(1) << 32) + 3, 0, false, "4294967299 vertices from vertex 0 reach past"},
    };
    // Returns the callback for drawInPass. Count, offset and kind are copied into it because this
    // function's parameters are gone by the time it runs; the buffers are taken by reference and
    // live as long as the test.
    auto draw = [&](size_t count, size_t offset, bool indexed) {
        return [=, &vertices, &indices](RenderCommandEncoder* encoder) {
            encoder->setVertexBuffer(vertices.get(), 0, 0);
            if (indexed)
                encoder->drawIndexedPrimitives(PrimitiveType::Triangle, count, IndexType::UInt16, indices.get(),
                                               offset);
            else
                encoder->drawPrimitives(PrimitiveType::Triangle, offset, count);
        };
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(drawInPass(target.get(), state.get(), draw(c.count, c.offset, c.indexed)), c.message);
    }

    // The last three indices draw the second triangle of the quad.
    drawInPass(target.get(), state.get(), draw(3, 6, true));
    std::vector<uint8_t> bytes = readBack(target.get());
    const std::vector<uint8_t> white8 = {255, 255, 255, 255}, clear = {0, 0, 0, 0};
    // Three indices at offset 6 end exactly at byte 12 and pick vertices 3, 4 and 5, the upper
    // right triangle. In the 4 x 4 target pixel 3 is the top right one and must be white, while
    // pixel 12 at the bottom left keeps the clear colour.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4 * 3, bytes.begin() + 4 * 4), white8) << "top right";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4 * 12, bytes.begin() + 4 * 13), clear) << "bottom left";
}

// Viewports beyond what the device can show are clamped to its limits; one
// that is not finite draws nothing, and the next finite one draws again.
TEST_F(PipelineTest, ExtremeViewportsAreClampedAndNonFiniteOnesDrawNothing)
{
    const double inf = INFINITY, nan = NAN;
    struct Case {
        const char* name;
        Viewport viewport;
        // Whether the red quad is expected to reach the target through this viewport.
        bool drawn;
    };
    // A huge viewport that starts at 0, 0 still covers the target after clamping. One that starts
    // a billion to the left and above and is a billion wide and high ends right at the target's
    // corner, so it shows nothing, and clamping must not push it into view. The remaining rows put
    // a NaN or an infinity into one field at a time.
    const Case cases[] = {
        {"a billion pixels wide and high", Viewport{0, 0, 1e9, 1e9, 0, 1}, true},
        {"a billion pixels to the left", Viewport{-1e9, 0, 4, 4, 0, 1}, false},
        {"a billion pixels down", Viewport{0, 1e9, 4, 4, 0, 1}, false},
        {"a billion wide from a billion to the left", Viewport{-1e9, -1e9, 1e9, 1e9, 0, 1}, false},
        {"depth far beyond 0 to 1", Viewport{0, 0, 4, 4, -1e30, 1e30}, true},
        {"width NaN", Viewport{0, 0, nan, 4, 0, 1}, false},
        {"x infinite", Viewport{inf, 0, 4, 4, 0, 1}, false},
        {"y minus infinity", Viewport{0, -inf, 4, 4, 0, 1}, false},
        {"height infinite", Viewport{0, 0, 4, inf, 0, 1}, false},
        {"near NaN", Viewport{0, 0, 4, 4, nan, 1}, false},
        {"far infinite", Viewport{0, 0, 4, 4, 0, inf}, false},
    };
    Ref<RenderPipelineState> state = plainPipeline("passthrough_fragment");
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    Ref<Buffer> redQuad = quad(0.5f, red);
    Ref<Buffer> greenQuad = quad(0.5f, green);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{0, 0, 1, 1}));
        encoder->setRenderPipelineState(state.get());
        encoder->setVertexBuffer(redQuad.get(), 0, 0);
        // Applies to the red draw alone; the green one below gets an ordinary viewport.
        encoder->setViewport(c.viewport);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        // Then the whole target again, over the left half only.
        encoder->setViewport(Viewport{0, 0, 4, 4, 0, 1});
        // Keeps columns 2 and 3 as the red draw left them, so one read-back shows both results:
        // the left half tells whether drawing recovered, the right half what the viewport under
        // test did.
        encoder->setScissorRect(ScissorRect{0, 0, 2, 4});
        encoder->setVertexBuffer(greenQuad.get(), 0, 0);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        encoder->endEncoding();
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        commitAndWait(commandBuffer.get());
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        const std::vector<uint8_t> left = {0, 255, 0, 255};
        // Red if the first draw was shown, and otherwise the blue the pass was cleared to.
        const std::vector<uint8_t> right =
            c.drawn ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 0, 255, 255};
        for (size_t y = 0; y < 4; ++y)
            for (size_t x = 0; x < 4; ++x) {
                size_t at = 4 * (y * 4 + x);
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at) + 4),
                          x < 2 ? left : right)
                    << "pixel " << x << ", " << y;
            }
    }
}

// A 2 x 1 texture, black and white, stretched over 8 pixels: nearest
// filtering keeps the halves, linear filtering ramps between them.
TEST_F(PipelineTest, SamplersFilterNearestOrLinear)
{
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = function("textured_vertex");
    descriptor.fragmentFunction = function("textured_fragment");
    VertexDescriptor layout;
    layout.attributes[0] = {VertexFormat::Float3, 0, 0};
    // Two texture coordinates follow the three position floats at byte 12, which makes the stride
    // 12 + 8 = 20.
    layout.attributes[2] = {VertexFormat::Float2, 12, 0};
    layout.layouts[0].stride = 20;
    descriptor.vertexDescriptor = layout;
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<Error> error;
    Ref<RenderPipelineState> state = device()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_TRUE(state) << error->localizedDescription();

    // Each row is x, y, z, u, v. u runs from 0 at the left edge to 1 at the right, and v is 0 at
    // the top, since the texture's first row is its upper one.
    const float corners[6][5] = {{-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}, {-1, 1, 0, 0, 0},
                                 {-1, 1, 0, 0, 0},  {1, -1, 0, 1, 1}, {1, 1, 0, 1, 0}};
    Ref<Buffer> quadWithCoordinates = device()->newBufferWithBytes(corners, sizeof corners);
    Ref<Texture> texture = makeTexture(PixelFormat::RGBA8Unorm, 2, 1, TextureUsageShaderRead);
    // One black and one white texel, both opaque; the 8 passed to replaceRegion is the length of
    // this single row.
    const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    texture->replaceRegion(Region::make2D(0, 0, 2, 1), 0, texels, 8);

    for (SamplerMinMagFilter filter : {SamplerMinMagFilter::Nearest, SamplerMinMagFilter::Linear}) {
        SamplerDescriptor samplerDescriptor;
        // Two texels spread over eight pixels are a magnification, so magFilter decides here;
        // minFilter is set alike to keep the sampler uniform.
        samplerDescriptor.minFilter = samplerDescriptor.magFilter = filter;
        Ref<SamplerState> sampler = device()->newSamplerStateWithDescriptor(samplerDescriptor);
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 8, 1);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{1, 0, 0, 1}));
        encoder->setRenderPipelineState(state.get());
        encoder->setVertexBuffer(quadWithCoordinates.get(), 0, 0);
        encoder->setFragmentTexture(texture.get(), 0);
        encoder->setFragmentSamplerState(sampler.get(), 0);
        encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6);
        encoder->endEncoding();
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        commitAndWait(commandBuffer.get());
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        for (size_t x = 0; x < 8; ++x) {
            // Texel centres sit at u = 0.25 and 0.75; pixel x samples u = (x + 0.5) / 8.
            double u = (double(x) + 0.5) / 8.0;
            // Nearest switches between pixel 3 at u = 0.4375 and pixel 4 at 0.5625. Linear gives
            // pixel 2, at u = 0.3125, the value 0.125 * 255 = 31.9; pixels 0 and 1 lie left of the
            // first centre and stay black, 6 and 7 stay white.
            double expected = filter == SamplerMinMagFilter::Nearest ? (u < 0.5 ? 0 : 255)
                                                                     : std::clamp((u - 0.25) / 0.5, 0.0, 1.0) * 255;
            // Two steps of tolerance leave room for the limited precision of the filter's weights
            // and for rounding to a byte.
            EXPECT_NEAR(bytes[4 * x], expected, 2.0) << "pixel " << x;
            EXPECT_EQ(bytes[4 * x + 3], 255);
        }
    }
}

// A cube texture of six faces, each with an upper row and a lower row of
// its own colour, sampled by direction: the direction of each face's axis
// tilted towards the face's top or bottom edge finds that face's row.
// Slices run +X, -X, +Y, -Y, +Z, -Z; a face's rows lie as the graphics APIs
// lay out a cube map (for +X the top row is towards +Y, for +Y towards -Z).
TEST_F(PipelineTest, ACubeTextureIsSampledFaceByFaceByDirection)
{
    RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = function("direction_vertex");
    descriptor.fragmentFunction = function("cube_fragment");
    VertexDescriptor layout;
    layout.attributes[0] = {VertexFormat::Float3, 0, 0};
    // The second attribute is a direction with three parts, not a pair of coordinates, so a record
    // is 24 bytes long.
    layout.attributes[2] = {VertexFormat::Float3, 12, 0};
    layout.layouts[0].stride = 24;
    descriptor.vertexDescriptor = layout;
    descriptor.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<Error> error;
    Ref<RenderPipelineState> state = device()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_TRUE(state) << error->localizedDescription();

    // Face f's upper row is (40 f, 200, 0), its lower row (40 f, 0, 200).
    Ref<Texture> cube =
        device()->newTextureWithDescriptor(TextureDescriptor::textureCubeDescriptor(PixelFormat::RGBA8Unorm, 2));
    ASSERT_TRUE(cube);
    for (size_t face = 0; face < 6; ++face) {
        // The red value names the face: 0, 40, 80 and so on up to 200 for face 5, which still fits
        // a byte.
        const uint8_t red = uint8_t(40 * face);
        // Four texels of a 2 x 2 face: the first two form the upper row with green 200, the last
        // two the lower row with blue 200.
        const uint8_t texels[16] = {red, 200, 0, 255, red, 200, 0, 255, red, 0, 200, 255, red, 0, 200, 255};
        // The arguments after the region are mip level 0 and the slice, which picks the face; then
        // come 8 bytes per row and 16 per face.
        cube->replaceRegion(Region::make2D(0, 0, 2, 2), 0, face, texels, 8, 16);
    }
    // Each face's axis and the way its rows go down.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The two faces on the y axis differ from the others: their rows run along z, in opposite
    // directions.
    const float down[6][3] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
    // Pixel 2 f + r of a 12 x 1 target samples face f, row r.
    constexpr size_t kPixels = 12;
    std::vector<float> vertices;
    for (size_t pixel = 0; pixel < kPixels; ++pixel) {
        // Pixel 5 belongs to face 2 and its lower row. Its direction is (0, 1, 0) + 0.5 * (0, 0,
        // 1) = (0, 1, 0.5). The tilt stays below 1 so that y remains the largest part and the
        // sampler stays on this face.
        const size_t face = pixel / 2;
        const float towards = pixel % 2 ? 0.5f : -0.5f;
        // The edges of the pixel's column in clip space, where the target's 12 pixels span -1 to
        // 1: pixel 5 runs from about -0.167 to 0.
        const float left = -1 + 2.0f * float(pixel) / kPixels, right = -1 + 2.0f * float(pixel + 1) / kPixels;
        // Two triangles fill the column, and their six vertices carry the same direction, so
        // interpolation across the pixel does not change it.
        for (auto [x, y] :
             {std::pair{left, -1.0f}, {right, -1.0f}, {left, 1.0f}, {left, 1.0f}, {right, -1.0f}, {right, 1.0f}})
            vertices.insert(vertices.end(),
                            {x, y, 0, axes[face][0] + towards * down[face][0], axes[face][1] + towards * down[face][1],
                             axes[face][2] + towards * down[face][2]});
    }
    Ref<Buffer> quads = device()->newBufferWithBytes(vertices.data(), vertices.size() * sizeof(float));
    SamplerDescriptor samplerDescriptor;
    // Nearest takes a single texel. Linear filtering could mix the two rows of a face and spoil
    // the exact comparison.
    samplerDescriptor.minFilter = samplerDescriptor.magFilter = SamplerMinMagFilter::Nearest;
    Ref<SamplerState> sampler = device()->newSamplerStateWithDescriptor(samplerDescriptor);
    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, kPixels, 1);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    // Cleared to white, which no expected colour equals, since each has a 0 in green or blue. A
    // column that was not drawn is therefore noticed.
    Ref<RenderCommandEncoder> encoder =
        commandBuffer->renderCommandEncoderWithDescriptor(clearPass(target.get(), ClearColor{1, 1, 1, 1}));
    encoder->setRenderPipelineState(state.get());
    encoder->setVertexBuffer(quads.get(), 0, 0);
    encoder->setFragmentTexture(cube.get(), 0);
    encoder->setFragmentSamplerState(sampler.get(), 0);
    // Six vertices for each of the 12 columns, 72 in one draw.
    encoder->drawPrimitives(PrimitiveType::Triangle, 0, 6 * kPixels);
    encoder->endEncoding();
    Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
    commitAndWait(commandBuffer.get());
    std::vector<uint8_t> bytes = bytesOf(pixels.get());
    for (size_t pixel = 0; pixel < kPixels; ++pixel) {
        const bool lower = pixel % 2;
        // Pixel 5 gives 40 * 2 = 80 for red, and as a lower row 0 for green and 200 for blue. A
        // swapped face shows in red, a flipped row in green and blue.
        const std::vector<uint8_t> expected = {uint8_t(40 * (pixel / 2)), uint8_t(lower ? 0 : 200),
                                               uint8_t(lower ? 200 : 0), 255};
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(4 * pixel), bytes.begin() + long(4 * pixel + 4)), expected)
            << "face " << pixel / 2 << (lower ? ", lower row" : ", upper row");
    }
}

} // namespace
