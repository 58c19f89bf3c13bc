// Every public header of the GPU layer, which callers may include: none of
// them may bring in (or need) Vulkan's headers.
#include <gtest/gtest.h>

#include "VmtlBlitCommandEncoder.h"
#include "VmtlBuffer.h"
#include "VmtlCommandBuffer.h"
#include "VmtlCommandQueue.h"
#include "VmtlDepthStencilState.h"
#include "VmtlDevice.h"
#include "VmtlDrawable.h"
#include "VmtlError.h"
#include "VmtlLayer.h"
#include "VmtlLibrary.h"
#include "VmtlObject.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlRenderPipelineState.h"
#include "VmtlSamplerState.h"
#include "VmtlTexture.h"
#include "VmtlTypes.h"
#include "VmtlVertexDescriptor.h"

#ifdef VULKAN_H_
#error "a public header of the GPU layer includes vulkan.h"
#endif
#ifdef VULKAN_CORE_H_
#error "a public header of the GPU layer includes Vulkan's core header"
#endif

TEST(PublicHeaders, GpuLayerHeadersStandAlone)
{
    // A layer is made and set up through the public interface alone; it
    // starts offscreen, with no window surface.
    vmtl::Ref<vmtl::Layer> layer = vmtl::Layer::layer();
    layer->setDrawableSize(vmtl::Size{4, 2, 1});
    EXPECT_TRUE(layer->isOffscreen());
    EXPECT_EQ(layer->drawableSize().width, 4u);
    EXPECT_FALSE(layer->nextDrawable()); // no device yet
}
