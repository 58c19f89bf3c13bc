// Frames in flight on the Metal back end: the processor runs ahead of the
// graphics processor by as many frames as the drawables allow, and what a
// frame still to complete reads stays as it was given.
//
// A gate holds completions back: a command buffer committed first whose
// completed handler waits until the test opens it (or five seconds pass).
// The device completes command buffers in submission order, so every frame
// committed after it stays in flight until then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "MetalBackEndSupport.h"

namespace framesinflighttests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

class CompletionGate {
public:
    explicit CompletionGate(vmtl::Device* device)
    {
        vmtl::Ref<vmtl::CommandQueue> queue = device->newCommandQueue();
        vmtl::Ref<vmtl::CommandBuffer> gate = queue->commandBuffer();
        gate->addCompletedHandler([this](vmtl::CommandBuffer*) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_opened.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; }))
                m_expired = true;
        });
        gate->commit();
    }
    ~CompletionGate() { open(); }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    // The gate let go by itself: something waited for a frame behind it.
    bool expired()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_expired = false;
};

class MetalFramesInFlight : public metalgl::MetalBackEndTest {
protected:
    // Draws the quad of the buffer with the fill functions in the colour.
    void drawQuad(NGLMetalVertexBuffer* quad, const float color[4])
    {
        if (!m_program)
            m_program = engineProgram("filling_vertex", "filling_pixel", {{"u_mvpMatrix", 0, 0}, {"u_color", 0, 1}});
        m_program->activate();
        std::array<float, 16> projection = metalgl::pixelProjection(kWidth, kHeight);
        m_program->setUniformMatrix4fv(m_program->uniformLocation("u_mvpMatrix"), projection.data());
        m_program->setUniform4fv(m_program->uniformLocation("u_color"), color);
        quad->bind();
        quad->connectToEffect(nullptr, 0);
        quad->draw(NGLPolygonTypeTriangles);
    }
    static std::vector<float> square(float left, float bottom, float side)
    {
        float right = left + side, top = bottom + side;
        return {left, bottom, 0, right, bottom, 0, right, top, 0, left, bottom, 0, right, top, 0, left, top, 0};
    }
    // One pixel of a BGRA texture read back (origin bottom left), as RGBA.
    static Rgba texturePixel(vmtl::Texture* texture, int32_t x, int32_t y)
    {
        std::vector<uint8_t> bytes = readBack(texture);
        size_t at = (size_t(kHeight - 1 - y) * size_t(kWidth) + size_t(x)) * 4;
        return Rgba({bytes[at + 2], bytes[at + 1], bytes[at], bytes[at + 3]});
    }

    NSmartPtr<NGLMetalProgram> m_program;
};

TEST_F(MetalFramesInFlight, FramesCommitWithoutWaitingWhileTheDrawablesLastAndThenNoMoreMayBegin)
{
    const size_t limit = manager()->maximumFramesInFlight();
    ASSERT_EQ(limit, layer()->maximumDrawableCount() - 1) << "one drawable free for the frame being encoded";
    ASSERT_GE(limit, 2u);
    const float white[4] = {1, 1, 1, 1};
    CompletionGate gate(device());
    for (size_t frame = 0; frame < limit; ++frame) {
        ASSERT_TRUE(manager()->canBeginFrame()) << "frame " << frame;
        beginFrame(0, 0, 0);
        fillRect(0, 0, 8, 8, white);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
    }
    EXPECT_FALSE(gate.expired()) << "a frame waited for the one before it";
    EXPECT_EQ(manager()->framesInFlightCount(), limit);
    EXPECT_FALSE(manager()->canBeginFrame()) << "as many frames in flight as may be";
    gate.open();
    manager()->waitIdle();
    EXPECT_EQ(manager()->framesInFlightCount(), 0u);
    EXPECT_TRUE(manager()->canBeginFrame());
}

// The square moves between two draws of one frame, before the frame is
// committed: each draw shows the square where it was when it was drawn.
TEST_F(MetalFramesInFlight, EachDrawOfAFrameReadsTheVerticesAsTheyWereWhenItWasDrawn)
{
    NSmartPtr<NGLMetalVertexBuffer> quad = vertexBuffer(m_positionLayout, square(0, 0, 8));
    beginFrame(0, 0, 0);
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    drawQuad(quad, red);
    std::vector<float> moved = square(32, 16, 8);
    ASSERT_EQ(quad->updateVertices(moved.data(), 0, uint32_t(moved.size())), NResultOK);
    drawQuad(quad, green);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    EXPECT_EQ(pixelAt(4, 4), Rgba({255, 0, 0, 255})) << "the first draw lost its square";
    EXPECT_EQ(pixelAt(36, 20), Rgba({0, 255, 0, 255}));
}

// A frame in flight keeps the vertices it drew from, however the next
// frame changes them; once no frame reads the buffer, it is written in
// place again.
TEST_F(MetalFramesInFlight, AFrameInFlightKeepsItsVerticesWhileTheNextFrameChangesThem)
{
    NSmartPtr<NGLMetalVertexBuffer> quad = vertexBuffer(m_positionLayout, square(0, 0, 8));
    const float red[4] = {1, 0, 0, 1};
    CompletionGate gate(device());
    beginFrame(0, 0, 0);
    vmtl::Ref<vmtl::Texture> first(manager()->mainColorTexture());
    drawQuad(quad, red);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);

    vmtl::Ref<vmtl::Buffer> read(quad->vertexBuffer());
    const std::vector<float> before = square(0, 0, 8);
    std::vector<float> moved = square(32, 16, 8);
    ASSERT_EQ(quad->updateVertices(moved.data(), 0, uint32_t(moved.size())), NResultOK);
    EXPECT_NE(quad->vertexBuffer(), read.get());
    EXPECT_EQ(std::memcmp(read->contents(), before.data(), before.size() * 4), 0)
        << "the frame in flight saw its vertices change";

    beginFrame(0, 0, 0);
    vmtl::Ref<vmtl::Texture> second(manager()->mainColorTexture());
    drawQuad(quad, red);
    ASSERT_EQ(manager()->endRendering(false), NResultOK);
    gate.open();
    manager()->waitIdle();
    EXPECT_FALSE(gate.expired());
    EXPECT_EQ(texturePixel(first.get(), 4, 4), Rgba({255, 0, 0, 255}));
    EXPECT_EQ(texturePixel(first.get(), 36, 20), Rgba({0, 0, 0, 255}));
    EXPECT_EQ(texturePixel(second.get(), 4, 4), Rgba({0, 0, 0, 255}));
    EXPECT_EQ(texturePixel(second.get(), 36, 20), Rgba({255, 0, 0, 255}));

    vmtl::Buffer* settled = quad->vertexBuffer();
    ASSERT_EQ(quad->updateVertices(before.data(), 0, uint32_t(before.size())), NResultOK);
    EXPECT_EQ(quad->vertexBuffer(), settled) << "no frame reads it: written in place";
}

// A hundred streamed updates, each drawn while the frames before it are
// still in flight: every update takes buffers from the device's memory
// blocks, none has device memory allocated anew (which the renderer would
// fault in again), and once the frames are done the buffers the updates
// replaced are all gone.
TEST_F(MetalFramesInFlight, StreamedUpdatesAllocateNoNewDeviceMemory)
{
    // What the count sees: a buffer larger than a memory block has memory of its own.
    const uint64_t beforeLarge = device()->deviceMemoryAllocationsMade();
    vmtl::Ref<vmtl::Buffer> large = device()->newBufferWithLength(32 << 20);
    ASSERT_TRUE(large);
    EXPECT_EQ(device()->deviceMemoryAllocationsMade(), beforeLarge + 1);
    large = nullptr;

    NSmartPtr<NGLMetalVertexBuffer> quad = vertexBuffer(m_positionLayout, square(0, 0, 8));
    const float white[4] = {1, 1, 1, 1};
    auto streamFrame = [&](int update) {
        while (!manager()->canBeginFrame())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::vector<float> moved = square(float(update % 48), float(update % 32), 8);
        ASSERT_EQ(quad->updateVertices(moved.data(), 0, uint32_t(moved.size())), NResultOK);
        beginFrame(0, 0, 0);
        drawQuad(quad, white);
        ASSERT_EQ(manager()->endRendering(false), NResultOK);
    };
    for (int update = 0; update < 5; ++update)
        streamFrame(update);
    manager()->waitIdle();
    const uint64_t allocationsMade = device()->deviceMemoryAllocationsMade();
    const uint64_t liveAllocations = device()->allocationCount();
    constexpr int kUpdates = 100;
    for (int update = 5; update < 5 + kUpdates; ++update)
        streamFrame(update);
    manager()->waitIdle();
    EXPECT_EQ(device()->deviceMemoryAllocationsMade(), allocationsMade);
    EXPECT_LE(device()->allocationCount(), liveAllocations + vmtl::Device::kParameterPagesKept);
    const int last = 5 + kUpdates - 1;
    EXPECT_EQ(pixelAt(last % 48 + 4, last % 32 + 4), Rgba({255, 255, 255, 255})) << "the last update was not drawn";
}

} // namespace framesinflighttests
