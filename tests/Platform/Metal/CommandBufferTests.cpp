// Render passes, blits and the life of a command buffer.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MetalTestSupport.h"
#include "SanitizerBuild.h"
#include "TestSupport.h"

using namespace vmtl;
using metaltest::bytesOf;

namespace {

class CommandBufferTest : public metaltest::MetalTest {};

TEST_F(CommandBufferTest, ClearedTargetReadsBackInBgraOrderTopRowFirst)
{
    Ref<Texture> target = makeTexture(PixelFormat::BGRA8Unorm, 4, 4);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    commandBuffer->setLabel("clear and read");
    encodeEmptyPass(commandBuffer.get(), clearPass(target.get(), ClearColor{1.0, 0.5, 0.25, 0.75}));
    Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
    // A one-pixel copy of the top-left corner lands in a buffer of its own.
    Ref<Buffer> corner = device()->newBufferWithLength(16);
    std::memset(corner->contents(), 0xEE, 16);
    Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
    blit->copyFromTexture(target.get(), 0, 0, Origin{3, 3, 0}, Size{1, 1, 1}, corner.get(), 8, 4, 4);
    blit->endEncoding();
    commitAndWait(commandBuffer.get());

    // Unorm conversion rounds to the nearest byte: 0.25 -> 64, 0.5 -> 128, 0.75 -> 191.
    const std::vector<uint8_t> pixel = {64, 128, 255, 191};
    std::vector<uint8_t> bytes = bytesOf(pixels.get());
    ASSERT_EQ(bytes.size(), 64u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4 * i, bytes.begin() + 4 * i + 4), pixel) << "pixel " << i;
    std::vector<uint8_t> cornerBytes = bytesOf(corner.get());
    EXPECT_EQ(std::vector<uint8_t>(cornerBytes.begin(), cornerBytes.begin() + 8), std::vector<uint8_t>(8, 0xEE));
    EXPECT_EQ(std::vector<uint8_t>(cornerBytes.begin() + 8, cornerBytes.begin() + 12), pixel);
}

TEST_F(CommandBufferTest, RegionCopiesAddressRowsFromTheTop)
{
    Ref<Texture> texture = makeTexture(PixelFormat::R8Unorm, 3, 4);
    const uint8_t rows[12] = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
    texture->replaceRegion(Region::make2D(0, 0, 3, 4), 0, rows, 3);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    Ref<Buffer> buffer = device()->newBufferWithLength(8);
    Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
    // Rows 1 and 2, columns 1 and 2, with four bytes per destination row.
    blit->copyFromTexture(texture.get(), 0, 0, Origin{1, 1, 0}, Size{2, 2, 1}, buffer.get(), 0, 4, 8);
    blit->endEncoding();
    commitAndWait(commandBuffer.get());
    std::vector<uint8_t> bytes = bytesOf(buffer.get());
    EXPECT_EQ(bytes[0], 21);
    EXPECT_EQ(bytes[1], 22);
    EXPECT_EQ(bytes[4], 31);
    EXPECT_EQ(bytes[5], 32);
}

// A second encoder on the same targets, in the same command buffer, either
// keeps (Load) or replaces (Clear) what the first one left.
TEST_F(CommandBufferTest, LoadKeepsWhatThePreviousEncoderLeft)
{
    struct Case {
        LoadAction second;
        uint8_t expectedRed;
        float expectedDepth;
        uint8_t expectedStencil;
    };
    const Case cases[] = {
        {LoadAction::Load, 255, 0.25f, 7},
        {LoadAction::Clear, 0, 0.75f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second == LoadAction::Load ? "load" : "clear");
        Ref<Texture> color = makeTexture(PixelFormat::RGBA8Unorm, 2, 2);
        Ref<Texture> depth = makeTexture(PixelFormat::Depth32Float, 2, 2);
        Ref<Texture> stencil = makeTexture(PixelFormat::Stencil8, 2, 2);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();

        RenderPassDescriptor first = clearPass(color.get(), ClearColor{1, 0, 0, 1});
        first.depthAttachment.texture = depth;
        first.depthAttachment.loadAction = LoadAction::Clear;
        first.depthAttachment.clearDepth = 0.25;
        encodeEmptyPass(commandBuffer.get(), first);
        RenderPassDescriptor firstStencil;
        firstStencil.stencilAttachment.texture = stencil;
        firstStencil.stencilAttachment.loadAction = LoadAction::Clear;
        firstStencil.stencilAttachment.clearStencil = 7;
        encodeEmptyPass(commandBuffer.get(), firstStencil);

        RenderPassDescriptor second = clearPass(color.get(), ClearColor{0, 1, 0, 1});
        second.colorAttachments[0].loadAction = c.second;
        second.depthAttachment.texture = depth;
        second.depthAttachment.loadAction = c.second;
        second.depthAttachment.clearDepth = 0.75;
        encodeEmptyPass(commandBuffer.get(), second);
        RenderPassDescriptor secondStencil;
        secondStencil.stencilAttachment.texture = stencil;
        secondStencil.stencilAttachment.loadAction = c.second;
        secondStencil.stencilAttachment.clearStencil = 3;
        encodeEmptyPass(commandBuffer.get(), secondStencil);

        Ref<Buffer> colorBytes = encodeReadBack(commandBuffer.get(), color.get());
        Ref<Buffer> depthBytes = encodeReadBack(commandBuffer.get(), depth.get());
        Ref<Buffer> stencilBytes = encodeReadBack(commandBuffer.get(), stencil.get());
        commitAndWait(commandBuffer.get());

        std::vector<uint8_t> rgba = bytesOf(colorBytes.get());
        EXPECT_EQ(rgba[0], c.expectedRed);
        EXPECT_EQ(rgba[1], 255 - c.expectedRed);
        float depthValue;
        std::memcpy(&depthValue, static_cast<uint8_t*>(depthBytes->contents()) + 12, 4);
        EXPECT_EQ(depthValue, c.expectedDepth);
        EXPECT_EQ(bytesOf(stencilBytes.get()), std::vector<uint8_t>(4, c.expectedStencil));
    }
}

// Encoders that follow each other on the same target share one pass: each
// still starts with its own load action.
TEST_F(CommandBufferTest, ConsecutiveEncodersOnOneTargetKeepTheirLoadActions)
{
    struct Step {
        LoadAction load;
        ClearColor color;
    };
    struct Case {
        std::vector<Step> steps;
        std::vector<uint8_t> expected; // RGBA
    };
    const ClearColor red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    const Case cases[] = {
        {{{LoadAction::Clear, red}, {LoadAction::Load, green}}, {255, 0, 0, 255}},
        {{{LoadAction::Clear, red}, {LoadAction::Clear, green}, {LoadAction::Load, blue}}, {0, 255, 0, 255}},
        {{{LoadAction::Clear, red}, {LoadAction::Load, green}, {LoadAction::Clear, blue}}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 3, 3);
        Ref<Texture> depth = makeTexture(PixelFormat::Depth32Float, 3, 3);
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        double clearDepth = 0.0;
        for (const Step& step : c.steps) {
            RenderPassDescriptor pass = clearPass(target.get(), step.color);
            pass.colorAttachments[0].loadAction = step.load;
            pass.depthAttachment.texture = depth;
            pass.depthAttachment.loadAction = step.load;
            pass.depthAttachment.storeAction = StoreAction::Store;
            pass.depthAttachment.clearDepth = clearDepth += 0.125;
            encodeEmptyPass(commandBuffer.get(), pass);
        }
        Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());
        Ref<Buffer> depths = encodeReadBack(commandBuffer.get(), depth.get());
        commitAndWait(commandBuffer.get());
        std::vector<uint8_t> bytes = bytesOf(pixels.get());
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), c.expected);
        float lastDepth;
        std::memcpy(&lastDepth, static_cast<uint8_t*>(depths->contents()) + 32, 4);
        size_t lastClear = 0;
        for (size_t i = 0; i < c.steps.size(); ++i)
            if (c.steps[i].load == LoadAction::Clear)
                lastClear = i;
        EXPECT_EQ(lastDepth, 0.125f * float(lastClear + 1));
    }
}

// Its aborts, each a process of its own: ./dev test runs them in the
// normal build, where their messages show.
using CommandBufferDeathTest = CommandBufferTest;

// Attachments that cannot go together are the caller's mistake: the pass
// aborts with a message that says which, rather than giving no encoder.
TEST_F(CommandBufferDeathTest, RenderPassesAbortOnAttachmentsTheyCannotCombine)
{
    Ref<Texture> color = makeTexture(PixelFormat::RGBA8Unorm, 4, 4);
    Ref<Texture> small = makeTexture(PixelFormat::Depth32Float, 2, 2);
    Ref<Texture> depth = makeTexture(PixelFormat::Depth32Float, 4, 4);
    Ref<Texture> stencil = makeTexture(PixelFormat::Stencil8, 4, 4);
    struct Case {
        const char* name;
        Texture* color;
        Texture* depth;
        Texture* stencil;
        const char* message;
    };
    const Case cases[] = {
        {"no attachment", nullptr, nullptr, nullptr, "needs at least one attachment"},
        {"sizes that differ", color.get(), small.get(), nullptr, "attachments of a render pass differ in size"},
        {"depth as colour", depth.get(), nullptr, nullptr, "colour attachment of a render pass has a depth"},
        {"colour as depth", nullptr, color.get(), nullptr, "depth attachment of a render pass has no depth format"},
        {"depth as stencil", nullptr, nullptr, depth.get(), "stencil attachment of a render pass has no stencil"},
        {"depth and separate stencil", nullptr, depth.get(), stencil.get(), "a depth and a separate stencil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderPassDescriptor descriptor;
        descriptor.colorAttachments[0].texture = c.color;
        descriptor.depthAttachment.texture = c.depth;
        descriptor.stencilAttachment.texture = c.stencil;
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        EXPECT_DEATH(commandBuffer->renderCommandEncoderWithDescriptor(descriptor), c.message);
    }
}

TEST_F(CommandBufferTest, CompletedHandlersRunOnceOffTheEncodingThreadAfterTheWork)
{
    Ref<Texture> target = makeTexture(PixelFormat::BGRA8Unorm, 4, 4);
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    encodeEmptyPass(commandBuffer.get(), clearPass(target.get(), ClearColor{0, 0, 1, 1}));
    Ref<Buffer> pixels = encodeReadBack(commandBuffer.get(), target.get());

    struct Call {
        std::thread::id thread;
        CommandBufferStatus status;
        uint32_t firstPixel;
        int order;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    std::atomic<int> order{0};
    for (int handler = 0; handler < 2; ++handler) {
        commandBuffer->addCompletedHandler([&, handler](CommandBuffer* completed) {
            uint32_t pixel;
            std::memcpy(&pixel, pixels->contents(), 4);
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(Call{std::this_thread::get_id(), completed->status(), pixel, handler * 10 + order++});
        });
    }
    std::memset(pixels->contents(), 0, pixels->length());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(calls.size(), 2u);
    for (const Call& call : calls) {
        EXPECT_NE(call.thread, std::this_thread::get_id());
        EXPECT_EQ(call.status, CommandBufferStatus::Completed);
        EXPECT_EQ(call.firstPixel, 0xFF0000FFu); // blue cleared: bytes B G R A = FF 00 00 FF
    }
    EXPECT_EQ(calls[0].order, 0);
    EXPECT_EQ(calls[1].order, 11);
}

// The frame pacing of the state manager: each frame is encoded, then the
// previous frame's command buffer is waited for, then the new one committed.
TEST_F(CommandBufferTest, WaitingForThePreviousFrameKeepsOneFrameInFlight)
{
    constexpr int kFrames = 6;
    Ref<Texture> target = makeTexture(PixelFormat::BGRA8Unorm, 64, 64);
    std::atomic<int> completedFrames{0};
    std::vector<int> completedAtCommit;
    std::vector<int> completionOrder;
    std::mutex mutex;
    Ref<CommandBuffer> previous;
    for (int frame = 0; frame < kFrames; ++frame) {
        Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
        for (int pass = 0; pass < 20; ++pass)
            encodeEmptyPass(commandBuffer.get(), clearPass(target.get(), ClearColor{0.1 * pass, 0, 0, 1}));
        commandBuffer->addCompletedHandler([&, frame](CommandBuffer*) {
            std::lock_guard<std::mutex> lock(mutex);
            completionOrder.push_back(frame);
            ++completedFrames;
        });
        if (previous) {
            previous->waitUntilCompleted();
            EXPECT_EQ(previous->status(), CommandBufferStatus::Completed);
        }
        completedAtCommit.push_back(completedFrames.load());
        commandBuffer->commit();
        previous = commandBuffer;
    }
    previous->waitUntilCompleted();
    for (int frame = 0; frame < kFrames; ++frame)
        EXPECT_EQ(completedAtCommit[frame], frame) << "frame " << frame;
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(completionOrder, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The processor's renderer borrows memory on its queue thread for each
// frame (its binning blocks, some hundred kilobytes for a draw's vertices)
// and gives it all back when the frame is done. Once a device is made, that
// memory stays mapped for the next frame instead of being handed back to
// the kernel and faulted in anew. A thread borrows here as a frame of a
// 1024 x 768 chart does (some 7 MB); the pages it faults in after its first
// frames are counted.
long heapPagesFaultedByFrames()
{
    constexpr int kFrames = 20, kWarmFrames = 2;
    constexpr size_t kBlocks = 96, kBlockBytes = 64 << 10, kVertexBytes = 692736;
    long faults = 0;
    std::thread queueThread([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            rusage before{};
            getrusage(RUSAGE_THREAD, &before);
            std::vector<void*> borrowed;
            for (size_t block = 0; block < kBlocks; ++block)
                borrowed.push_back(std::malloc(kBlockBytes));
            borrowed.push_back(std::malloc(kVertexBytes));
            for (size_t block = 0; block < borrowed.size(); ++block)
                std::memset(borrowed[block], frame, block < kBlocks ? kBlockBytes : kVertexBytes);
            // The vertices go first, the blocks with the frame's end.
            std::free(borrowed.back());
            borrowed.pop_back();
            for (void* block : borrowed)
                std::free(block);
            rusage after{};
            getrusage(RUSAGE_THREAD, &after);
            if (frame >= kWarmFrames)
                faults += after.ru_minflt - before.ru_minflt;
        }
    });
    queueThread.join();
    return faults;
}

constexpr char kHeapChildVariable[] = "VISTRANE_TEST_RENDERER_HEAP_CHILD";

// What the allocator keeps depends on what the process freed before (the
// validation layer frees enough to change it): the frames are borrowed in a
// process of their own, which makes its device as an application does.
TEST(RendererHeapChild, BorrowsLikeFramesAfterMakingADevice)
{
    if (!std::getenv(kHeapChildVariable))
        GTEST_SKIP() << "runs in the process that MemoryAFrameBorrowsStaysMappedForTheNextFrame starts";
    metaltest::selectSoftwareRenderer();
    unsetenv("VISTRANE_VULKAN_VALIDATION");
    Ref<Device> device = Device::systemDefaultDevice();
    ASSERT_TRUE(device);
    std::printf("faulted=%ld\n", heapPagesFaultedByFrames());
}

TEST_F(CommandBufferTest, MemoryAFrameBorrowsStaysMappedForTheNextFrame)
{
#if defined(VISTRANE_TEST_ADDRESS_SANITIZER) || defined(VISTRANE_TEST_THREAD_SANITIZER)
    GTEST_SKIP() << "the sanitizer's own allocator keeps freed memory apart";
#else
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    ASSERT_FALSE(error) << error.message();
    std::string command = std::string(kHeapChildVariable) + "=1 '" + program
        + "' --gtest_filter=RendererHeapChild.BorrowsLikeFramesAfterMakingADevice 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_TRUE(child);
    std::string output;
    char chunk[4096];
    while (size_t read = std::fread(chunk, 1, sizeof chunk, child))
        output.append(chunk, read);
    EXPECT_EQ(pclose(child), 0) << output;
    size_t at = output.find("faulted=");
    ASSERT_NE(at, std::string::npos) << output;
    // Mapped anew, each frame would fault some 600 pages.
    EXPECT_LT(std::atol(output.c_str() + at + 8), 100) << output;
#endif
}

// On the processor's renderer device memory is the process's own: a large
// buffer (a long line's vertices, written once from end to end) asks for
// huge pages before anything writes it, and holds what is written as any
// other (a long line drawn from such buffers is in the line drawer's
// pixel tests). Small buffers share blocks written a little at a time,
// which ask for none: a huge page there would raise the resident size by
// 2 MB for the first bytes written in it.
TEST_F(CommandBufferTest, LargeBuffersOfTheProcessorRendererAskForHugePages)
{
    // Enough small buffers to fill much of a shared block.
    std::vector<Ref<Buffer>> small;
    for (int i = 0; i < 96; ++i) {
        small.push_back(device()->newBufferWithLength(128u << 10));
        ASSERT_TRUE(small.back());
        EXPECT_FALSE(testsupport::mappingAsksForHugePages(small.back()->contents())) << "small buffer " << i;
    }

    const size_t length = 12u << 20;
    Ref<Buffer> large = device()->newBufferWithLength(length);
    ASSERT_TRUE(large);
    uint8_t* contents = static_cast<uint8_t*>(large->contents());
    ASSERT_NE(contents, nullptr);
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t firstWholePage = (uintptr_t(contents) + kHugePage - 1) & ~(kHugePage - 1);
    EXPECT_EQ(testsupport::mappingAsksForHugePages(reinterpret_cast<const void*>(firstWholePage)),
              testsupport::kernelHasHugePages());

    // Written from end to end, it keeps what was written.
    for (size_t i = 0; i < length; i += 4096)
        contents[i] = uint8_t(i >> 12);
    for (size_t i = 0; i < length; i += 4096)
        ASSERT_EQ(contents[i], uint8_t(i >> 12)) << "byte " << i;
}

// A large buffer starts on a 2 MB boundary, so that every whole 2 MB page
// of it, the first included, can be a huge page: one that began where its
// memory happened to begin would leave up to 2 MB of its front to small
// pages, each a fault of its own when the buffer is filled.
TEST_F(CommandBufferTest, LargeBuffersOfTheProcessorRendererStartOnAHugePage)
{
    if (!testsupport::kernelHasHugePages())
        GTEST_SKIP() << "the kernel gives no huge pages";
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // Sizes of a long line's strip models and a few others, each after a
    // small buffer that moves where the next memory begins.
    const size_t lengths[] = {(4u << 20) + 4096 * 17, 4460000, 12u << 20, (6u << 20) + 1, 3407872, (2u << 20) + 1};
    std::vector<Ref<Buffer>> kept;
    for (size_t length : lengths) {
        kept.push_back(device()->newBufferWithLength(4096 + length % 8192));
        Ref<Buffer> large = device()->newBufferWithLength(length);
        ASSERT_TRUE(large) << length;
        const uintptr_t contents = uintptr_t(large->contents());
        EXPECT_EQ(contents % kHugePage, 0u) << length;
        EXPECT_TRUE(testsupport::mappingAsksForHugePages(reinterpret_cast<const void*>(contents))) << length;
        const uintptr_t lastWholePage = (contents + length) / kHugePage * kHugePage - kHugePage;
        EXPECT_TRUE(testsupport::mappingAsksForHugePages(reinterpret_cast<const void*>(lastWholePage))) << length;
        if (length % kHugePage != 0) {
            EXPECT_FALSE(testsupport::mappingAsksForHugePages(reinterpret_cast<const void*>(contents + length - 1)))
                << "the last, partial page of " << length;
        }
        // It holds what is written from end to end, as any other.
        uint8_t* bytes = static_cast<uint8_t*>(large->contents());
        for (size_t i = 0; i < length; i += 4096)
            bytes[i] = uint8_t(1 + (i >> 12));
        bytes[length - 1] = 0xEE;
        for (size_t i = 0; i < length - 1; i += 4096)
            ASSERT_EQ(bytes[i], uint8_t(1 + (i >> 12))) << "byte " << i << " of " << length;
        EXPECT_EQ(bytes[length - 1], 0xEE);
        kept.push_back(large);
    }
}

TEST_F(CommandBufferTest, ObjectsLiveUntilTheCommandBufferCompleted)
{
    Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
    Ref<Buffer> pixels;
    {
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 8, 8);
        encodeEmptyPass(commandBuffer.get(), clearPass(target.get(), ClearColor{0, 1, 0, 1}));
        pixels = encodeReadBack(commandBuffer.get(), target.get());
        // The caller's references go before the work is even committed.
    }
    uint64_t allocations = device()->allocationCount();
    commitAndWait(commandBuffer.get());
    EXPECT_EQ(bytesOf(pixels.get())[1], 255);
    EXPECT_EQ(device()->allocationCount(), allocations - 1); // the texture went once the work was done
}

// Parameter memory follows the work in flight: a command buffer with one small
// block holds a sliver of a page, and what completed work held goes back to
// the driver but for the few pages the ring keeps. The waiter is held at the
// first command buffer's handler so that all of them are in flight at once.
TEST_F(CommandBufferTest, ParameterMemoryFollowsTheWorkInFlight)
{
    Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 1, 1);
    const RenderPassDescriptor pass = clearPass(target.get(), ClearColor{0, 0, 0, 1});
    auto encodeBlocks = [&](CommandBuffer* commandBuffer, size_t blocks, size_t length) {
        static const uint8_t bytes[kMaxParameterBytes] = {1, 2, 3};
        Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
        for (size_t i = 0; i < blocks; ++i)
            encoder->setFragmentBytes(bytes, length, kParameterBufferIndex);
        encoder->endEncoding();
    };
    Ref<CommandBuffer> warmUp = queue()->commandBuffer();
    encodeBlocks(warmUp.get(), 1, 32);
    commitAndWait(warmUp.get());
    const uint64_t allocations = device()->allocationCount();
    const uint64_t memoryObjects = device()->deviceMemoryCount();

    struct Case {
        const char* name;
        size_t commandBuffers, blocks, length;
        uint64_t mostInFlight; // extra allocations while all are in flight
    };
    const Case cases[] = {
        {"many small", 500, 1, 32, 1},
        // Two MiB each: some 32 pages at once.
        {"a few large", 16, 512, kMaxParameterBytes, 64},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::mutex mutex;
        std::condition_variable condition;
        bool open = false;
        auto openGate = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            condition.notify_all();
        };
        for (size_t i = 0; i < test.commandBuffers; ++i) {
            Ref<CommandBuffer> commandBuffer = queue()->commandBuffer();
            encodeBlocks(commandBuffer.get(), test.blocks, test.length);
            if (i == 0)
                commandBuffer->addCompletedHandler([&](CommandBuffer*) {
                    std::unique_lock<std::mutex> lock(mutex);
                    condition.wait(lock, [&] { return open; });
                });
            commandBuffer->commit();
        }
        uint64_t inFlight = device()->allocationCount() - allocations;
        openGate();
        device()->waitIdle();
        EXPECT_LE(inFlight, test.mostInFlight);
        EXPECT_LE(device()->allocationCount(), allocations + Device::kParameterPagesKept);
        EXPECT_LE(device()->deviceMemoryCount(), memoryObjects + 1);
    }
}

// Once a wait returns, the layer holds nothing of the finished work: not the
// command buffer, not what it kept, not its handlers' captures. Dropping the
// last reference then destroys the device on this thread, and its check for
// Vulkan objects left behind runs while the test still looks. The waiter is
// made to linger before it lets go, which a wait must not mistake for done.
TEST_F(CommandBufferTest, WaitsReturnOnceTheLayerHoldsNothingOfTheWork)
{
    struct Case {
        const char* name;
        std::function<void(Device*, CommandBuffer*)> wait;
    };
    const Case cases[] = {
        {"waitUntilCompleted", [](Device*, CommandBuffer* commandBuffer) { commandBuffer->waitUntilCompleted(); }},
        {"waitIdle", [](Device* device, CommandBuffer*) { device->waitIdle(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        setenv("VISTRANE_VULKAN_RELEASE_DELAY_US", "3000", 1);
        Ref<Device> device = Device::systemDefaultDevice();
        ASSERT_TRUE(device);
        Ref<CommandQueue> ownQueue = device->newCommandQueue();
        Ref<Texture> target = makeTexture(PixelFormat::RGBA8Unorm, 4, 4, TextureUsageRenderTarget, device.get());
        Ref<Buffer> captured = device->newBufferWithLength(16);
        std::atomic<int> handlerRuns{0};

        // Several in a row, so that the waits meet the waiter at every step.
        Ref<CommandBuffer> commandBuffer;
        for (int round = 0; round < 4; ++round) {
            commandBuffer = ownQueue->commandBuffer();
            encodeEmptyPass(commandBuffer.get(), clearPass(target.get(), ClearColor{0, 1, 0, 1}));
            commandBuffer->addCompletedHandler([captured, &handlerRuns](CommandBuffer*) { ++handlerRuns; });
            commandBuffer->commit();
            test.wait(device.get(), commandBuffer.get());
            EXPECT_EQ(handlerRuns.load(), round + 1);
            EXPECT_EQ(commandBuffer->status(), CommandBufferStatus::Completed);
            EXPECT_EQ(commandBuffer->retainCount(), 1u) << "round " << round;
            EXPECT_EQ(target->retainCount(), 1u) << "round " << round;
            EXPECT_EQ(captured->retainCount(), 1u) << "round " << round;
        }
        commandBuffer = nullptr;
        target = nullptr;
        captured = nullptr;
        ownQueue = nullptr;
        EXPECT_EQ(device->retainCount(), 1u);
        device = nullptr;
        unsetenv("VISTRANE_VULKAN_RELEASE_DELAY_US");
    }
}

} // namespace
