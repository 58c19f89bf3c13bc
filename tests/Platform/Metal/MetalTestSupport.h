// Shared set-up of the GPU layer's tests: one device per test program, on the
// processor's Vulkan renderer (lavapipe) with the validation layer, and helpers
// that encode the common steps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "VmtlBlitCommandEncoder.h"
#include "VmtlBuffer.h"
#include "VmtlCommandBuffer.h"
#include "VmtlCommandQueue.h"
#include "VmtlDevice.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlTexture.h"

namespace metaltest {

// Points the Vulkan loader at lavapipe alone and asks for validation. Runs
// before the first device is made; the developer's shell plays no part.
void selectSoftwareRenderer();

class MetalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    // Fails the test on any message of the validation layer.
    void TearDown() override;

    static vmtl::Device* device() { return s_device.get(); }
    static vmtl::CommandQueue* queue() { return s_queue.get(); }

    // A pass that clears its colour (and depth, to 1) attachment and stores it.
    static vmtl::RenderPassDescriptor clearPass(vmtl::Texture* color, vmtl::ClearColor clear,
                                                vmtl::Texture* depth = nullptr);
    static void encodeEmptyPass(vmtl::CommandBuffer* commandBuffer, const vmtl::RenderPassDescriptor& pass);

    // A private texture of the suite's device, or of `on` when given.
    static vmtl::Ref<vmtl::Texture> makeTexture(vmtl::PixelFormat format, size_t width, size_t height,
                                                uint32_t usage = vmtl::TextureUsageShaderRead
                                                    | vmtl::TextureUsageRenderTarget,
                                                vmtl::Device* on = nullptr);
    // Encodes a copy of the whole texture into `buffer` (tightly packed rows)
    // and returns the buffer, made when null.
    static vmtl::Ref<vmtl::Buffer> encodeReadBack(vmtl::CommandBuffer* commandBuffer, vmtl::Texture* texture);
    // Copies the texture's pixels out, top row first, rows tightly packed.
    static std::vector<uint8_t> readBack(vmtl::Texture* texture);
    static void commitAndWait(vmtl::CommandBuffer* commandBuffer);

private:
    static vmtl::Ref<vmtl::Device> s_device;
    static vmtl::Ref<vmtl::CommandQueue> s_queue;
};

// Bytes of a buffer.
std::vector<uint8_t> bytesOf(vmtl::Buffer* buffer);

} // namespace metaltest
