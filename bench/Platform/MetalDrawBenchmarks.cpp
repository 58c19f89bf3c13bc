// A chart-like frame: 2,000 small indexed draws that cycle through 10
// pipeline states, each draw with its own parameter blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "MetalBenchSupport.h"
#include "VmtlBuffer.h"
#include "VmtlCommandBuffer.h"
#include "VmtlDepthStencilState.h"
#include "VmtlLibrary.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlRenderPipelineState.h"
#include "vmtl_bench_library.h"

namespace metaldrawbenchmarks {

using namespace vmtl;

namespace {

// Everything a frame needs is made once up front; the timed part only encodes, commits and waits.
// One untimed frame runs first, and the pipeline counter is read after it, so the reported figure
// covers the timed frames alone.
void BM_FrameOfDrawsOverTenPipelines(benchmark::State& state)
{
    metalbench::Context& context = metalbench::context();
    Device* device = context.device.get();
    Ref<Library> library = device->newLibraryWithData(vmtl_bench_library, vmtl_bench_library_size);
    Ref<Texture> target = context.renderTarget(256, 256);
    TextureDescriptor depthDescriptor = TextureDescriptor::texture2DDescriptor(PixelFormat::Depth32Float, 256, 256);
    depthDescriptor.usage = TextureUsageRenderTarget;
    depthDescriptor.storageMode = StorageMode::Private;
    Ref<Texture> depth = device->newTextureWithDescriptor(depthDescriptor);

    VertexDescriptor layout;
    layout.attributes[0] = {VertexFormat::Float3, 0, 0};
    // The colour starts at byte 12, behind the three position floats, and its four floats end at
    // byte 28, the stride. This must match the seven floats per row of the quad below.
    layout.attributes[5] = {VertexFormat::Float4, 12, 0};
    layout.layouts[0].stride = 28;
    using F = BlendFactor;
    const F factors[][2] = {{F::One, F::Zero},
                            {F::SourceAlpha, F::OneMinusSourceAlpha},
                            {F::One, F::OneMinusSourceAlpha},
                            {F::DestinationAlpha, F::OneMinusDestinationAlpha},
                            {F::Zero, F::One}};
    std::vector<Ref<RenderPipelineState>> pipelines;
    for (int i = 0; i < 10; ++i) {
        RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = library->newFunctionWithName("bench_vertex");
        descriptor.fragmentFunction = library->newFunctionWithName("bench_fragment");
        descriptor.vertexDescriptor = layout;
        descriptor.colorAttachments[0].pixelFormat = PixelFormat::BGRA8Unorm;
        // Five factor pairs, each without and with blending, make the ten states differ: pipelines
        // 2 and 7 share their factors but not this flag.
        descriptor.colorAttachments[0].blendingEnabled = i >= 5;
        descriptor.colorAttachments[0].sourceRGBBlendFactor = factors[i % 5][0];
        descriptor.colorAttachments[0].destinationRGBBlendFactor = factors[i % 5][1];
        descriptor.depthAttachmentPixelFormat = PixelFormat::Depth32Float;
        pipelines.push_back(device->newRenderPipelineStateWithDescriptor(descriptor));
    }
    DepthStencilDescriptor less;
    less.depthCompareFunction = CompareFunction::Less;
    less.depthWriteEnabled = true;
    Ref<DepthStencilState> depthState = device->newDepthStencilStateWithDescriptor(less);

    // A small quad per draw, spread over the target.
    const float quad[4][7] = {{-0.02f, -0.02f, 0.5f, 1, 0, 0, 1},
                              {0.02f, -0.02f, 0.5f, 0, 1, 0, 1},
                              {-0.02f, 0.02f, 0.5f, 0, 0, 1, 1},
                              {0.02f, 0.02f, 0.5f, 1, 1, 1, 1}};
    // The two triangles share the edge between vertices 1 and 2 and wind the same way round.
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    Ref<Buffer> vertices = device->newBufferWithBytes(quad, sizeof quad);
    Ref<Buffer> indexBuffer = device->newBufferWithBytes(indices, sizeof indices);

    RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    pass.colorAttachments[0].loadAction = LoadAction::Clear;
    pass.depthAttachment.texture = depth;
    pass.depthAttachment.loadAction = LoadAction::Clear;
    // Each draw rewrites only the first 64 bytes here and the first 16 of the fragment block, yet
    // passes both blocks whole. That makes 2 KiB of parameters per draw, about 4 MB in a frame of
    // 2,000 draws.
    uint8_t vertexBlock[1024] = {};
    uint8_t fragmentBlock[1024] = {};
    const int draws = int(state.range(0));

    auto frame = [&] {
        Ref<CommandBuffer> commandBuffer = context.queue->commandBuffer();
        Ref<RenderCommandEncoder> encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
        encoder->setViewport(Viewport{0, 0, 256, 256, -1, 1});
        // Depth state and vertex buffer are set once per encoder and stay in force while the
        // pipelines change below.
        encoder->setDepthStencilState(depthState.get());
        encoder->setVertexBuffer(vertices.get(), 0, 0);
        for (int i = 0; i < draws; ++i) {
            float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            // Elements 12 and 13 move the quad to its cell in a grid of 50 columns and 40 rows,
            // which 2,000 draws fill exactly once. Draw 75 is in column 25 and row 1: x = 1.0 -
            // 0.98 = 0.02 and y = 0.05 - 0.98 = -0.93.
            mvp[12] = float(i % 50) / 25.0f - 0.98f;
            mvp[13] = float(i / 50 % 40) / 20.0f - 0.98f;
            std::memcpy(vertexBlock, mvp, sizeof mvp);
            float color[4] = {1, float(i % 7) / 7.0f, 1, 0.5f};
            std::memcpy(fragmentBlock, color, sizeof color);
            // Neighbouring draws never share a pipeline, so each draw pays for a state change.
            encoder->setRenderPipelineState(pipelines[size_t(i % 10)].get());
            // The next draw overwrites the same array before anything is committed, so the encoder
            // has to take the bytes during this call.
            encoder->setVertexBytes(vertexBlock, sizeof vertexBlock, kParameterBufferIndex);
            encoder->setFragmentBytes(fragmentBlock, sizeof fragmentBlock, kParameterBufferIndex);
            encoder->drawIndexedPrimitives(PrimitiveType::Triangle, 6, IndexType::UInt32, indexBuffer.get(), 0);
        }
        encoder->endEncoding();
        commandBuffer->commit();
        // Waiting puts the GPU's work into the frame time and keeps a single frame in flight.
        commandBuffer->waitUntilCompleted();
    };
    frame(); // steady state from here on
    uint64_t creations = device->pipelineCreationCount();
    for (auto _ : state)
        frame();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Pipelines made after the warm-up frame, averaged over the timed frames; 0 means that the
    // frames only reused what already existed.
    state.counters["pipelines made/frame"] =
        double(device->pipelineCreationCount() - creations) / double(state.iterations());
}
// Real time, because the thread sleeps while the GPU works and processor time would leave that
// out.
BENCHMARK(BM_FrameOfDrawsOverTenPipelines)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace metaldrawbenchmarks
