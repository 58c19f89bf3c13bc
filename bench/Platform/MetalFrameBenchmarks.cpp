// What a chart frame costs the GPU layer: many encoders with clears, the
// one-pixel read-back behind colour picking, and the many small vertex
// buffers of a chart of thousands of series.
#include <benchmark/benchmark.h>

#include <vector>

#include "MetalBenchSupport.h"
#include "VmtlBlitCommandEncoder.h"
#include "VmtlBuffer.h"
#include "VmtlCommandBuffer.h"
#include "VmtlCommandQueue.h"
#include "VmtlDevice.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlTexture.h"

namespace metalframebenchmarks {

using namespace vmtl;

namespace {

// The encoders hold no draws, so the cost measured is that of opening a pass, clearing, storing
// and closing it again.
void BM_FrameOfEmptyClearingEncoders(benchmark::State& state)
{
    metalbench::Context& context = metalbench::context();
    Ref<Texture> target = context.renderTarget(256, 256);
    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = LoadAction::Clear;
    pass.colorAttachments[0].storeAction = StoreAction::Store;
    const int encoders = int(state.range(0));
    for (auto _ : state) {
        Ref<CommandBuffer> commandBuffer = context.queue->commandBuffer();
        for (int i = 0; i < encoders; ++i) {
            // The one descriptor is changed between encoders, so each encoder has to take its
            // clear colour when it is made. Red steps through 0, 1/7 ... 6/7; dividing by 7.0
            // rather than 7 keeps the fractions.
            pass.colorAttachments[0].clearColor = ClearColor{(i % 7) / 7.0, 0, 0, 1};
            Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
            // A command buffer takes one open encoder at a time, so this one must end before the
            // next is made.
            encoder->endEncoding();
        }
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOfEmptyClearingEncoders)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnePixelReadBack(benchmark::State& state)
{
    metalbench::Context& context = metalbench::context();
    Ref<Texture> target = context.renderTarget(256, 256);
    // Four bytes hold exactly one BGRA8 pixel, which is also why the copy below gives 4 as its row
    // and image size.
    Ref<Buffer> pixel = context.device->newBufferWithLength(4);
    for (auto _ : state) {
        Ref<CommandBuffer> commandBuffer = context.queue->commandBuffer();
        Ref<BlitCommandEncoder> blit = commandBuffer->blitCommandEncoder();
        blit->copyFromTexture(target.get(), 0, 0, Origin{128, 77, 0}, Size{1, 1, 1}, pixel.get(), 0, 4, 4);
        blit->endEncoding();
        commandBuffer->commit();
        // The copy has surely reached the buffer only after this wait; a read before it could see
        // old contents.
        commandBuffer->waitUntilCompleted();
        // The volatile read forces a real load from the buffer. Nothing draws into the target, so
        // only the time of the round trip counts, not the value.
        benchmark::DoNotOptimize(*static_cast<volatile uint32_t*>(pixel->contents()));
    }
    state.counters["read-backs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OnePixelReadBack)->Unit(benchmark::kMicrosecond)->UseRealTime();

// N small buffers of sizes that leave alignment gaps behind them, as the
// models of N line series made in one frame, then all let go.
void BM_ManySmallBuffers(benchmark::State& state)
{
    metalbench::Context& context = metalbench::context();
    const int64_t count = state.range(0);
    std::vector<Ref<Buffer>> buffers;
    // Room for all the references is made ahead, so the loop does not time the vector's growth.
    buffers.reserve(size_t(count));
    for (auto _ : state) {
        // Sizes run from 100 to 244 bytes in steps of 24. Each leaves a remainder of 4 when
        // divided by 8, so none ends on an 8-byte boundary.
        for (int64_t i = 0; i < count; ++i)
            buffers.push_back(context.device->newBufferWithLength(size_t(100 + 24 * (i % 7))));
        benchmark::DoNotOptimize(buffers.data());
        // Drops the references inside the timed loop, so letting go is measured too. The vector
        // keeps its capacity for the next round.
        buffers.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
// Two counts, to show whether the cost per buffer stays level as their number grows. No GPU work
// is submitted, so processor time will do.
BENCHMARK(BM_ManySmallBuffers)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace metalframebenchmarks
