// Textures: uploads through replaceRegion, read-back through blits, and the
// memory they hold.
#include <cstring>
#include <random>

#include "MetalTestSupport.h"
#include "VmtlSamplerState.h"

using namespace vmtl;

namespace {

// Checks textures and buffers from outside: bytes go in through the device's calls, come back
// through a blit into a buffer, and are compared with a copy the test keeps. The fixture adds
// nothing to MetalTest, whose device, queue and helpers the tests share. The round-trip tests draw
// their bytes from patternFor, and the descriptor test catches log messages in g_logged. Tests
// named TextureDeathTest expect the call to end the process with a given message. The last test
// compares the device's allocation counts before and after many short-lived resources.
class TextureTest : public metaltest::MetalTest {};

// Bytes valid for the format: depth values must lie between 0 and 1.
std::vector<uint8_t> patternFor(PixelFormat format, size_t pixels, std::mt19937& random)
{
    std::vector<uint8_t> bytes(pixels * bytesPerPixel(format));
    // The remainder runs from 0 to 999, so dividing by 999 gives values from 0 to 1 with both ends
    // possible. The float is copied in with memcpy because the vector holds plain bytes.
    if (format == PixelFormat::Depth32Float) {
        for (size_t i = 0; i < pixels; ++i) {
            float value = float(random() % 1000) / 999.0f;
            std::memcpy(bytes.data() + 4 * i, &value, 4);
        }
    } else {
        // For the other formats any byte is a valid value, so the low eight bits of each random
        // number will do.
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
    }
    return bytes;
}

// For each format, expected holds the tightly packed bytes the texture should have. Each upload is
// mirrored in it, so the second read-back checks both the patch and the pixels around it.
TEST_F(TextureTest, ReplaceRegionRoundTripsEveryFormat)
{
    struct Case {
        PixelFormat format;
        const char* name;
    };
    const Case cases[] = {
        {PixelFormat::R8Unorm, "R8Unorm"},           {PixelFormat::RG8Unorm, "RG8Unorm"},
        {PixelFormat::RGBA8Unorm, "RGBA8Unorm"},     {PixelFormat::BGRA8Unorm, "BGRA8Unorm"},
        {PixelFormat::Depth32Float, "Depth32Float"}, {PixelFormat::Stencil8, "Stencil8"},
    };
    // The fixed seed, used without a standard distribution, gives the same bytes on every run, so
    // a failure can be repeated.
    std::mt19937 random(13);
    // Sides that differ and are odd show up a swapped width and height, and give R8 rows of 5
    // bytes, which are not a multiple of four.
    constexpr size_t kWidth = 5, kHeight = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t pixelBytes = bytesPerPixel(c.format);
        Ref<Texture> texture = makeTexture(c.format, kWidth, kHeight, TextureUsageShaderRead);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), kWidth);
        EXPECT_EQ(texture->pixelFormat(), c.format);

        // The whole texture, from rows with three bytes of padding each.
        std::vector<uint8_t> expected = patternFor(c.format, kWidth * kHeight, random);
        // For RGBA8 this is 5 x 4 + 3 = 23 bytes, a stride that is not a whole number of pixels.
        // An upload that took rows as tightly packed would bring the 0xCD filler into the texture.
        size_t paddedRow = kWidth * pixelBytes + 3;
        std::vector<uint8_t> padded(paddedRow * kHeight, 0xCD);
        for (size_t row = 0; row < kHeight; ++row)
            std::memcpy(padded.data() + row * paddedRow, expected.data() + row * kWidth * pixelBytes,
                        kWidth * pixelBytes);
        texture->replaceRegion(Region::make2D(0, 0, kWidth, kHeight), 0, padded.data(), paddedRow);
        EXPECT_EQ(readBack(texture.get()), expected);

        // Then a 2 x 2 region at (3, 1); the rest keeps its bytes.
        std::vector<uint8_t> patch = patternFor(c.format, 4, random);
        // The region ends exactly at the texture's right and bottom edges: 3 + 2 = 5 and 1 + 2 =
        // 3. It must still count as inside.
        texture->replaceRegion(Region::make2D(3, 1, 2, 2), 0, patch.data(), 2 * pixelBytes);
        // Makes the same change in expected. With four bytes per pixel the patch's rows land at
        // bytes (1 x 5 + 3) x 4 = 32 and (2 x 5 + 3) x 4 = 52.
        for (size_t row = 0; row < 2; ++row)
            std::memcpy(expected.data() + ((1 + row) * kWidth + 3) * pixelBytes, patch.data() + row * 2 * pixelBytes,
                        2 * pixelBytes);
        EXPECT_EQ(readBack(texture.get()), expected);
    }
}

// The layer's log, captured: what failures met in normal use write there.
static std::vector<std::string> g_logged;
// Appends to a list that outlives each test, so the list has to be cleared before this handler is
// installed.
static void captureLog(const std::string& message) { g_logged.push_back(message); }

TEST_F(TextureTest, DescriptorsTheDeviceCannotHonourGiveNoTextureAndAnErrorLoggedOnce)
{
    struct Case {
        const char* name;
        TextureDescriptor descriptor;
        // A part of the error's text, searched for within the whole description.
        const char* description;
    };
    const Case cases[] = {
        {"empty", TextureDescriptor::texture2DDescriptor(PixelFormat::RGBA8Unorm, 0, 10), "0 x 10 pixels"},
        {"invalid format", TextureDescriptor::texture2DDescriptor(PixelFormat::Invalid, 4, 4), "4 x 4 pixels"},
        {"huge", TextureDescriptor::texture2DDescriptor(PixelFormat::R8Unorm, 1u << 20, 1), "1048576 x 1 pixels"},
        {"cube of oblong faces",
         [] {
             // Starts from a valid cube and changes the height alone, so the 4 x 2 faces are the
             // one thing to refuse.
             TextureDescriptor oblong = TextureDescriptor::textureCubeDescriptor(PixelFormat::RGBA8Unorm, 4);
             oblong.height = 2;
             return oblong;
         }(),
         "faces are square"},
        {"cube to render into",
         [] {
             // The flag is added to the usage the descriptor already has, so only the render
             // target use sets this cube apart from a plain one.
             TextureDescriptor target = TextureDescriptor::textureCubeDescriptor(PixelFormat::RGBA8Unorm, 4);
             target.usage |= TextureUsageRenderTarget;
             return target;
         }(),
         "sampled only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_logged.clear();
        LogHandler previous = setLogHandler(captureLog);
        Ref<Error> error;
        Ref<Texture> texture = device()->newTextureWithDescriptor(c.descriptor, &error);
        // The earlier handler goes back before anything is checked, because a failing ASSERT
        // leaves the test at once and would otherwise leave captureLog installed for later tests.
        setLogHandler(previous);
        EXPECT_FALSE(texture);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), Error::Unsupported);
        EXPECT_NE(error->localizedDescription().find(c.description), std::string::npos)
            << error->localizedDescription();
        // Comparing with a one-element list checks two things: that a single message was logged,
        // and that it is the same text as the error's.
        EXPECT_EQ(g_logged, std::vector<std::string>{error->localizedDescription()});
    }
    // Without an out-parameter the failure is still logged, once.
    g_logged.clear();
    LogHandler previous = setLogHandler(captureLog);
    EXPECT_FALSE(device()->newTextureWithDescriptor(cases[0].descriptor));
    setLogHandler(previous);
    EXPECT_EQ(g_logged.size(), 1u);
}

// Each face of a cube texture keeps its own bytes: six faces filled slice
// by slice read back slice by slice, and refilling one face leaves the
// others as they were.
TEST_F(TextureTest, CubeFacesRoundTripSliceBySlice)
{
    constexpr size_t kSide = 3;
    Ref<Texture> cube =
        device()->newTextureWithDescriptor(TextureDescriptor::textureCubeDescriptor(PixelFormat::RGBA8Unorm, kSide));
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->textureType(), TextureType::TypeCube);
    EXPECT_EQ(cube->sliceCount(), 6u);
    std::mt19937 random(29);
    std::vector<std::vector<uint8_t>> faces;
    // Each face is 3 x 3 pixels of four bytes, so the row stride is 12 bytes and the image stride
    // 36. The faces are kept to compare with later.
    for (size_t slice = 0; slice < 6; ++slice) {
        faces.push_back(patternFor(PixelFormat::RGBA8Unorm, kSide * kSide, random));
        cube->replaceRegion(Region::make2D(0, 0, kSide, kSide), 0, slice, faces.back().data(), 4 * kSide,
                            4 * kSide * kSide);
    }
    // Copies one face into a fresh 36-byte buffer. Encoding must end before the commit, and the
    // wait must come before the bytes are read, or the copy might not have happened yet.
    auto readFace = [&](size_t slice) {
        Ref<Buffer> buffer = device()->newBufferWithLength(4 * kSide * kSide);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(cube.get(), slice, 0, Origin{0, 0, 0}, Size{kSide, kSide, 1}, buffer.get(), 0, 4 * kSide,
                              0);
        blit->endEncoding();
        commitAndWait(commandBuffer.get());
        return metaltest::bytesOf(buffer.get());
    };
    for (size_t slice = 0; slice < 6; ++slice)
        EXPECT_EQ(readFace(slice), faces[slice]) << "slice " << slice;
    // Changing the kept copy along with the cube lets the same loop check the new face 4 and the
    // five untouched ones. The image stride is 0 here, where the first uploads gave 36: a single
    // face is accepted with either.
    faces[4] = patternFor(PixelFormat::RGBA8Unorm, kSide * kSide, random);
    cube->replaceRegion(Region::make2D(0, 0, kSide, kSide), 0, 4, faces[4].data(), 4 * kSide, 0);
    for (size_t slice = 0; slice < 6; ++slice)
        EXPECT_EQ(readFace(slice), faces[slice]) << "slice " << slice;
}

// Its aborts, each a process of its own: ./dev test runs them in the
// normal build, where their messages show.
using TextureDeathTest = TextureTest;

// A 2D texture has slice 0 alone, a cube texture slices 0 to 5.
TEST_F(TextureDeathTest, SlicesPastTheTexturesAreRefused)
{
    Ref<Texture> flat = makeTexture(PixelFormat::RGBA8Unorm, 2, 2, TextureUsageShaderRead);
    Ref<Texture> cube =
        device()->newTextureWithDescriptor(TextureDescriptor::textureCubeDescriptor(PixelFormat::RGBA8Unorm, 2));
    Ref<Buffer> buffer = device()->newBufferWithLength(16);
    ASSERT_TRUE(flat && cube && buffer);
    const uint8_t texels[16] = {};
    // EXPECT_DEATH runs the call in a child process, so the textures here remain usable for the
    // checks that follow. Slices 1 and 6 are the first ones past the end of each texture.
    EXPECT_DEATH(flat->replaceRegion(Region::make2D(0, 0, 2, 2), 0, 1, texels, 8, 0), "no slice 1");
    EXPECT_DEATH(cube->replaceRegion(Region::make2D(0, 0, 2, 2), 0, 6, texels, 8, 0), "no slice 6");
    // Neither ends the encoding nor commits: the refusal has to come without the copy being
    // submitted.
    auto copy = [&](Texture* texture, size_t slice) {
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(texture, slice, 0, Origin{0, 0, 0}, Size{2, 2, 1}, buffer.get(), 0, 8, 0);
    };
    EXPECT_DEATH(copy(flat.get(), 1), "no slice 1");
    EXPECT_DEATH(copy(cube.get(), 6), "no slice 6");
}

// Regions are checked without wrapping around: an origin of SIZE_MAX (a
// negative coordinate) or an origin and a size that add up past 2^64 lie
// outside, as does a row stride that reaches past the end of memory.
TEST_F(TextureDeathTest, ReplaceRegionRefusesRegionsOutsideTheTexture)
{
    constexpr size_t kHalf = size_t(1) << 63;
    struct Case {
        const char* name;
        Region region;
        size_t bytesPerRow;
        const char* message;
    };
    // In 64 bits the second case adds up to 2^63 + 2^63 + 1 = 2^64 + 1, which wraps to 1 and would
    // pass a plain comparison with the height of 4. In the third the region itself fits, but the
    // last row starts at 2 x 2^63, which wraps to 0.
    const Case cases[] = {
        {"x of -1", Region::make2D(SIZE_MAX, 0, 1, 1), 4, "lies outside the 4 x 4 texture"},
        {"y and height adding up to 1", Region::make2D(0, kHalf, 1, kHalf + 1), 4, "lies outside the 4 x 4 texture"},
        {"rows past the end of memory", Region::make2D(0, 0, 1, 3), kHalf, "3 rows of 9223372036854775808 bytes"},
    };
    Ref<Texture> texture = makeTexture(PixelFormat::RGBA8Unorm, 4, 4, TextureUsageShaderRead);
    ASSERT_TRUE(texture);
    const uint8_t bytes[64] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(texture->replaceRegion(c.region, 0, bytes, c.bytesPerRow), c.message);
    }
}

TEST_F(TextureDeathTest, CopiesFromTextureRefuseRegionsAndBuffersThatDoNotFit)
{
    constexpr size_t kHalf = size_t(1) << 63;
    struct Case {
        const char* name;
        Origin origin;
        Size size;
        size_t offset;
        size_t bytesPerRow;
        const char* message;
    };
    // The first two cases break the texture's bounds and the last two the buffer's. In the last,
    // SIZE_MAX - 3 + 4 wraps to 0, which would seem to fit the 4 bytes.
    const Case cases[] = {
        {"x of -1", Origin{SIZE_MAX, 0, 0}, Size{1, 1, 1}, 0, 4, "lies outside the 4 x 4 texture"},
        {"y and height adding up to 1", Origin{0, kHalf, 0}, Size{1, kHalf + 1, 1}, 0, 4,
         "lies outside the 4 x 4 texture"},
        // 2^63 x 2 + 4 wraps around to the buffer's 4 bytes.
        {"rows wrapping around", Origin{0, 0, 0}, Size{1, 3, 1}, 0, kHalf, "do not fit a buffer of 4"},
        {"offset wrapping around", Origin{0, 0, 0}, Size{1, 1, 1}, SIZE_MAX - 3, 4, "do not fit a buffer of 4"},
    };
    Ref<Texture> texture = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
    // Holds exactly one RGBA8 pixel, so the single-pixel copy with a wrapping offset fails on its
    // offset alone.
    Ref<Buffer> buffer = device()->newBufferWithLength(4);
    ASSERT_TRUE(texture && buffer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = [&] {
            Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
            Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
            blit->copyFromTexture(texture.get(), 0, 0, c.origin, c.size, buffer.get(), c.offset, c.bytesPerRow, 0);
        };
        EXPECT_DEATH(copy(), c.message);
    }

    // One row has no stride to speak of: any that holds it copies it, even
    // one of more pixels than Vulkan's 32 bits count.
    Ref<Buffer> row = device()->newBufferWithLength(16);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    // The clear is encoded ahead of the copy in the same command buffer, so the copied row must
    // come out red.
    encodeEmptyPass(commandBuffer.get(), clearPass(texture.get(), ClearColor{1, 0, 0, 1}));
    Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
    // The stride is 2^32 + 1 pixels. Cut to 32 bits it would become 1 pixel, less than the 4 of
    // the row, so it cannot simply be passed on narrowed.
    blit->copyFromTexture(texture.get(), 0, 0, Origin{0, 2, 0}, Size{4, 1, 1}, row.get(), 0,
                          4 * ((size_t(1) << 32) + 1), 0);
    blit->endEncoding();
    commitAndWait(commandBuffer.get());
    std::vector<uint8_t> expected;
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {255, 0, 0, 255});
    EXPECT_EQ(metaltest::bytesOf(row.get()), expected);
}

// Null is refused only where there is something to read: the same calls with an empty region or a
// length of 0 must succeed.
TEST_F(TextureDeathTest, NullBytesAreRefusedWithAMessageThatSaysSo)
{
    Ref<Texture> texture = makeTexture(PixelFormat::RGBA8Unorm, 4, 4, TextureUsageShaderRead);
    ASSERT_TRUE(texture);
    EXPECT_DEATH(texture->replaceRegion(Region::make2D(0, 0, 1, 1), 0, nullptr, 16), "replaceRegion: no bytes");
    EXPECT_DEATH(device()->newBufferWithBytes(nullptr, 64), "newBufferWithBytes: null bytes");
    auto setNullParameters = [&] {
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        Ref<RenderCommandEncoder> encoder =
            commandBuffer->renderCommandEncoderWithDescriptor(clearPass(texture.get(), ClearColor{}));
        encoder->setFragmentBytes(nullptr, 64, kParameterBufferIndex);
        encoder->endEncoding();
    };
    EXPECT_DEATH(setNullParameters(), "null parameter bytes of length 64");
    // Nothing to copy needs no bytes.
    texture->replaceRegion(Region::make2D(4, 4, 0, 0), 0, nullptr, 0);
    // A length of 0 still gives a buffer object rather than a null reference.
    Ref<Buffer> empty = device()->newBufferWithBytes(nullptr, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);
}

TEST_F(TextureTest, SharedBuffersExposeTheirBytes)
{
    const char text[] = "vertex data";
    // sizeof counts the terminating zero, 12 bytes in all, which the string comparison below needs
    // to find the end of the text.
    Ref<Buffer> buffer = device()->newBufferWithBytes(text, sizeof text);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->length(), sizeof text);
    EXPECT_STREQ(static_cast<const char*>(buffer->contents()), text);
    // Writes through one call's pointer and reads through another's, which shows that contents()
    // gives the buffer's own storage and not a fresh copy.
    static_cast<char*>(buffer->contents())[0] = 'V';
    EXPECT_EQ(static_cast<const char*>(buffer->contents())[0], 'V');
}

TEST_F(TextureTest, MakingAndDroppingResourcesLeavesTheAllocationCountAlone)
{
    SamplerDescriptor samplerDescriptor;
    samplerDescriptor.minFilter = SamplerMinMagFilter::Linear;
    // Each round's resources are dropped at its end, before the next round starts. An ASSERT that
    // fails in here leaves only the lambda, so the count checks after it still run.
    auto churn = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            PixelFormat format = i % 3 == 0 ? PixelFormat::BGRA8Unorm
                : i % 3 == 1                ? PixelFormat::R8Unorm
                                            : PixelFormat::Depth32Float;
            // Widths run from 1 to 37 and heights from 1 to 23. A size first comes back after 37 x
            // 23 = 851 rounds, and then with another format, so no two of the 1000 rounds make the
            // same texture.
            Ref<Texture> texture = makeTexture(format, 1 + i % 37, 1 + i % 23);
            Ref<Buffer> buffer = device()->newBufferWithLength(64 + 16 * (i % 101));
            Ref<SamplerState> sampler = device()->newSamplerStateWithDescriptor(samplerDescriptor);
            ASSERT_TRUE(texture && buffer && sampler);
            // Every tenth round also uploads a pixel. As 10 is not a multiple of 3, these rounds
            // pass through all three formats too.
            if (i % 10 == 0) {
                uint8_t bytes[4] = {1, 2, 3, 4};
                texture->replaceRegion(Region::make2D(0, 0, 1, 1), 0, bytes, 4);
            }
        }
        // Uploads may still be in progress and hold memory, so the device must be idle before the
        // counts are read.
        device()->waitIdle();
    };
    // A first round, which includes an upload as i is 0, lets anything the device makes on first
    // use and keeps be counted in the baseline rather than as a leak.
    churn(1);
    uint64_t allocations = device()->allocationCount();
    uint64_t memoryObjects = device()->deviceMemoryCount();
    churn(1000);
    EXPECT_EQ(device()->allocationCount(), allocations);
    EXPECT_EQ(device()->deviceMemoryCount(), memoryObjects);
}

} // namespace
