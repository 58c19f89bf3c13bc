/*
 * Records the draws of one render pass into a Vulkan command buffer. Viewport, scissor, culling,
 * winding and depth state are recorded by their setters, while vertex buffers, parameter bytes,
 * textures, samplers and the pipeline are only remembered and marked as changed. Both kinds of
 * draw then call prepareDraw, which checks that the pipeline has what it reads and binds what
 * changed since the last draw. The public methods belong to RenderCommandEncoder and reach their
 * state by casting to VulkanRenderCommandEncoder. A pass has to be closed with endEncoding, once,
 * before the encoder is released.
 */
#include "VulkanCommandBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VulkanObjects.h"

namespace vmtl {

namespace {

// None leaves the switch instead of returning, so that a value outside the enumeration also ends
// in no culling.
VkCullModeFlags vulkanCullMode(CullMode mode)
{
    switch (mode) {
    case CullMode::Front:
        return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back:
        return VK_CULL_MODE_BACK_BIT;
    case CullMode::None:
        break;
    }
    return VK_CULL_MODE_NONE;
}

// Normalised device coordinates have y up here and y down in Vulkan: a
// viewport of negative height turns them over. Vulkan also keeps depth
// ranges within 0 to 1, so the range is clamped there, which keeps the order
// of depth values and the far value 1 that depth attachments clear to.
// Sizes are clamped to the device's largest viewport, and the origin so that
// the viewport lies within the device's viewport bounds. The viewport must be
// finite.
VkViewport vulkanViewport(const Viewport& viewport, const VkPhysicalDeviceLimits& limits)
{
    double lowest = limits.viewportBoundsRange[0];
    double highest = limits.viewportBoundsRange[1];
    // Vulkan refuses a viewport without width, so anything below one pixel, a negative size
    // included, becomes 1.
    double width = std::clamp(viewport.width, 1.0, double(limits.maxViewportDimensions[0]));
    double height = std::clamp(viewport.height, 1.0, double(limits.maxViewportDimensions[1]));
    VkViewport result;
    result.width = float(width);
    result.height = float(height);
    // The origin gives way, not the size: with an upper bound of 32767 and a width of 16384, x
    // ends at 16383 at most. Vulkan guarantees bounds wider than the largest viewport, so the
    // upper limit here is not below the lower one.
    result.x = float(std::clamp(viewport.originX, lowest, highest - width));
    result.y = float(std::clamp(viewport.originY, lowest, highest - height));
    // Rounding to float may leave the far edge a little beyond the bounds.
    while (result.x + result.width > float(highest))
        result.x = std::nextafter(result.x, float(lowest));
    // Each turn moves the edge by one float step towards the lower bound. This has to come before
    // the turnover below, while y is still the smaller edge and the height is positive.
    while (result.y + result.height > float(highest))
        result.y = std::nextafter(result.y, float(lowest));
    // A viewport at y 0 with height 600 becomes y 600 with height -600: the same rows, counted
    // from the other edge.
    result.y += result.height;
    result.height = -result.height;
    // Near and far are clamped each by itself, so a reversed range such as 1 to 0 stays reversed.
    result.minDepth = float(std::clamp(viewport.znear, 0.0, 1.0));
    result.maxDepth = float(std::clamp(viewport.zfar, 0.0, 1.0));
    return result;
}

// setViewport asks this before converting, because std::clamp hands a NaN through: it compares
// false with both limits.
bool isFinite(const Viewport& viewport)
{
    return std::isfinite(viewport.originX) && std::isfinite(viewport.originY) && std::isfinite(viewport.width)
        && std::isfinite(viewport.height) && std::isfinite(viewport.znear) && std::isfinite(viewport.zfar);
}

// The exact topology is set as dynamic state at draw time; the class picks the pipeline variant,
// since Vulkan wants the dynamic topology to be of the class the pipeline was made for.
struct Topology {
    VkPrimitiveTopology topology;
    VulkanRenderPipelineState::PrimitiveClass primitiveClass;
};

// Vulkan numbers vertices and indices of a draw in 32 bits.
constexpr size_t kDrawableVertices = size_t(1) << 32;

// Lists and strips of one kind share a class, so going from one to the other changes the dynamic
// topology but not the pipeline.
Topology vulkanTopology(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Point:
        return {VK_PRIMITIVE_TOPOLOGY_POINT_LIST, VulkanRenderPipelineState::Points};
    case PrimitiveType::Line:
        return {VK_PRIMITIVE_TOPOLOGY_LINE_LIST, VulkanRenderPipelineState::Lines};
    case PrimitiveType::LineStrip:
        return {VK_PRIMITIVE_TOPOLOGY_LINE_STRIP, VulkanRenderPipelineState::Lines};
    case PrimitiveType::Triangle:
        return {VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VulkanRenderPipelineState::Triangles};
    case PrimitiveType::TriangleStrip:
        break;
    }
    return {VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP, VulkanRenderPipelineState::Triangles};
}

} // namespace

// The encoder holds a reference to its command buffer for as long as it lives. The two setters
// called in the body already use m_commands and m_target, which the initialiser list has to fill
// first.
VulkanRenderCommandEncoder::VulkanRenderCommandEncoder(Ref<VulkanCommandBuffer> commandBuffer, VkCommandBuffer commands,
                                                       const Target& target)
    : m_commandBuffer(std::move(commandBuffer)), m_commands(commands), m_target(target)
{
    // Every pass starts with the whole target as viewport and scissor, no
    // culling and clockwise front faces.
    setViewport(Viewport{0.0, 0.0, double(target.width), double(target.height), 0.0, 1.0});
    setScissorRect(ScissorRect{0, 0, target.width, target.height});
    // These four are recorded directly because the setters skip a value equal to the remembered
    // one. The initial values of m_cullMode, m_winding, m_depthCompare and m_depthWrite must agree
    // with what is recorded here, or a first call could be dropped wrongly.
    vkCmdSetCullMode(m_commands, VK_CULL_MODE_NONE);
    vkCmdSetFrontFace(m_commands, VK_FRONT_FACE_CLOCKWISE);
    vkCmdSetDepthCompareOp(m_commands, VK_COMPARE_OP_ALWAYS);
    vkCmdSetDepthWriteEnable(m_commands, VK_FALSE);
}

RenderCommandEncoder::~RenderCommandEncoder() = default;

VulkanRenderCommandEncoder::~VulkanRenderCommandEncoder()
{
    VMTL_REQUIRE(m_ended, "a render command encoder was released without endEncoding");
}

void RenderCommandEncoder::setViewport(const Viewport& viewport)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    // A viewport that is not finite maps nothing anywhere: draws leave the
    // target alone until a finite viewport comes.
    self.m_viewportDrawsNothing = !isFinite(viewport);
    if (self.m_viewportDrawsNothing)
        return;
    // Only a finite viewport gets this far; otherwise the one recorded before stays in place and
    // the draws are held back by the flag.
    VkViewport vulkan = vulkanViewport(viewport, vk(self.m_commandBuffer->device())->properties().limits);
    vkCmdSetViewport(self.m_commands, 0, 1, &vulkan);
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    // The origin is clamped first so that the subtractions below cannot wrap. On a target 100
    // wide, x 90 with width 50 gives an extent of 10, and x 150 gives x 100 with an extent of 0,
    // which lets nothing through.
    size_t x = std::min<size_t>(rect.x, self.m_target.width);
    size_t y = std::min<size_t>(rect.y, self.m_target.height);
    VkRect2D scissor;
    scissor.offset = {int32_t(x), int32_t(y)};
    scissor.extent = {uint32_t(std::min(rect.width, self.m_target.width - x)),
                      uint32_t(std::min(rect.height, self.m_target.height - y))};
    vkCmdSetScissor(self.m_commands, 0, 1, &scissor);
}

void RenderCommandEncoder::setCullMode(CullMode mode)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    // The state is dynamic and stays in force until changed, so repeating it would only add a
    // command.
    if (mode == self.m_cullMode)
        return;
    self.m_cullMode = mode;
    vkCmdSetCullMode(self.m_commands, vulkanCullMode(mode));
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    if (winding == self.m_winding)
        return;
    self.m_winding = winding;
    // With y turned over by the viewport, the winding seen on screen is the
    // one Vulkan judges.
    vkCmdSetFrontFace(self.m_commands,
                      winding == Winding::CounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE);
}

void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, size_t index)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(index < kMaxVertexBuffers && index != kParameterBufferIndex,
                 "vertex buffer index %zu is not free for vertex data", index);
    // Vulkan binds a buffer at an offset below its size; an empty buffer
    // still has bytes there.
    VMTL_REQUIRE(!buffer || offset == 0 || offset < buffer->length(),
                 "setVertexBuffer: offset %zu lies beyond the %zu bytes of the buffer at index %zu", offset,
                 buffer->length(), index);
    self.m_commandBuffer->use(buffer);
    // The length is kept beside the handle and offset so that prepareDraw can check how far a draw
    // reads. The binding itself waits until a draw whose pipeline reads this index.
    self.m_vertexBuffers[index] = VulkanRenderCommandEncoder::VertexBinding{
        buffer ? vk(buffer)->buffer() : VK_NULL_HANDLE, offset, buffer ? buffer->length() : 0};
    // Two masks with a bit per index: dirty means not bound since the last change, set means that
    // there is a buffer at all. Clearing an index marks it dirty too, but a pipeline that reads it
    // is then stopped in prepareDraw.
    self.m_dirtyVertexBuffers |= 1u << index;
    if (buffer)
        self.m_setVertexBuffers |= 1u << index;
    else
        self.m_setVertexBuffers &= ~(1u << index);
}

// Serves both stages; slice is the member of the stage that is being set. The bytes are copied
// during the call, so the caller may change or free them afterwards, and a slice is requested per
// call so that draws already recorded keep the bytes they were recorded with.
void VulkanRenderCommandEncoder::setParameters(VulkanCommandBuffer::ParameterSlice& slice, const void* bytes,
                                               size_t length, size_t index)
{
    VMTL_REQUIRE(index == kParameterBufferIndex, "parameter bytes go to buffer index %zu, not %zu",
                 kParameterBufferIndex, index);
    VMTL_REQUIRE(length <= kMaxParameterBytes, "%zu parameter bytes exceed the limit of %zu", length,
                 kMaxParameterBytes);
    VMTL_REQUIRE(bytes || length == 0, "null parameter bytes of length %zu", length);
    slice = m_commandBuffer->allocateParameters(length);
    // Null bytes are allowed with length 0, and memcpy must not be given a null pointer even then.
    if (length)
        std::memcpy(slice.data, bytes, length);
    // One flag covers both stages, as prepareDraw binds their two sets together.
    m_parametersDirty = true;
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, size_t index)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    self.setParameters(self.m_vertexParameters, bytes, length, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, size_t index)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    self.setParameters(self.m_fragmentParameters, bytes, length, index);
}

void RenderCommandEncoder::setFragmentTexture(Texture* texture, size_t index)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(index < kMaxFragmentTextures, "fragment texture index %zu out of range", index);
    VMTL_REQUIRE(!texture || (texture->usage() & TextureUsageShaderRead) || texture->usage() == TextureUsageUnknown,
                 "a texture without shader-read usage cannot be sampled");
    if (texture)
        self.m_commandBuffer->useTexture(texture);
    // Only remembered here: the descriptor is written by the next draw whose pipeline reads
    // textures or samplers. A null texture empties the slot, which then gets the placeholder.
    self.m_textures[index] = texture;
    self.m_texturesDirty = true;
}

void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, size_t index)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(index < kMaxFragmentSamplers, "fragment sampler index %zu out of range", index);
    self.m_commandBuffer->use(sampler);
    self.m_samplers[index] = sampler;
    self.m_texturesDirty = true;
}

void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(state, "setRenderPipelineState of no state");
    // Vulkan requires the pipeline's attachment formats to match those of the pass it draws in, so
    // all three are compared, before the shortcut for an unchanged state.
    VMTL_REQUIRE(
        vk(state)->colorFormat() == self.m_target.colorFormat && vk(state)->depthFormat() == self.m_target.depthFormat
            && vk(state)->stencilFormat() == self.m_target.stencilFormat,
        "pipeline state \"%s\" was made for other attachment formats than &self pass has", state->label().c_str());
    if (state == self.m_pipeline)
        return;
    self.m_commandBuffer->use(state);
    // The last texture set has placeholders in the slots its pipeline did not read. Going from
    // texture mask 01 to 11, slot 1 would still show the placeholder although a texture may be set
    // there, so other masks call for a new set.
    if (!self.m_pipeline || vk(self.m_pipeline)->textureMask() != vk(state)->textureMask()
        || vk(self.m_pipeline)->samplerMask() != vk(state)->samplerMask())
        self.m_texturesDirty = true;
    // No bind is recorded yet, because which VkPipeline is needed depends on the primitive type of
    // the draw.
    self.m_pipeline = vk(state);
}

void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(state, "setDepthStencilState of no state");
    // Two values are read out of the state and no reference to it is kept, so the object need not
    // outlive this call. Each is compared by itself, and a state that differs in one records one
    // command.
    if (vk(state)->compareOperation() != self.m_depthCompare) {
        self.m_depthCompare = vk(state)->compareOperation();
        vkCmdSetDepthCompareOp(self.m_commands, self.m_depthCompare);
    }
    if (vk(state)->writesDepth() != self.m_depthWrite) {
        self.m_depthWrite = vk(state)->writesDepth();
        vkCmdSetDepthWriteEnable(self.m_commands, self.m_depthWrite ? VK_TRUE : VK_FALSE);
    }
}

// Brings the command buffer up to date for a draw of the given type. vertexEnd is one past the
// last vertex the draw reads; with 0 the check of the buffer lengths is skipped, while the checks
// for a pipeline and for missing buffers still run.
void VulkanRenderCommandEncoder::prepareDraw(PrimitiveType type, size_t vertexEnd)
{
    VMTL_REQUIRE(m_pipeline, "a draw needs a render pipeline state");
    // With a pipeline that reads 0110 and buffers set at 0010, 0100 is left, and the message names
    // index 2, the lowest missing one.
    uint32_t unset = vk(m_pipeline)->vertexBufferMask() & ~m_setVertexBuffers;
    VMTL_REQUIRE(!unset, "pipeline state \"%s\" reads vertex buffer %d, which is not set", m_pipeline->label().c_str(),
                 __builtin_ctz(unset));
    // reads &= reads - 1 clears the lowest set bit, so the loop visits just the indices the
    // pipeline reads.
    for (uint32_t reads = vertexEnd ? vk(m_pipeline)->vertexBufferMask() : 0; reads; reads &= reads - 1) {
        uint32_t index = uint32_t(__builtin_ctz(reads));
        const VulkanRenderPipelineState::VertexReach& reach = vk(m_pipeline)->vertexReach(index);
        const VertexBinding& binding = m_vertexBuffers[index];
        // A draw reads the first instance's record of a buffer stepping per
        // instance, and the one record of a constant buffer. The vertex count
        // and the stride fit 32 bits each.
        size_t records = reach.firstRecordOnly ? 1 : vertexEnd;
        // The last record counts with its own bytes and not a full stride: 3 records of 12 bytes
        // at a stride of 16 need 2 * 16 + 12 = 44 bytes. records is at least 1 here, so the
        // subtraction cannot wrap.
        size_t bytes = (records - 1) * reach.stride + reach.recordBytes;
        VMTL_REQUIRE(rangeFits(binding.offset, bytes, binding.length),
                     "pipeline state \"%s\" reads %zu bytes of vertex buffer %u from offset %zu, past its %zu bytes",
                     m_pipeline->label().c_str(), bytes, index, size_t(binding.offset), binding.length);
    }
    Topology topology = vulkanTopology(type);
    // One pipeline state has a VkPipeline per primitive class, so the same state may need another
    // bind when a draw changes from lines to triangles.
    VkPipeline pipeline = vk(m_pipeline)->pipeline(topology.primitiveClass);
    if (pipeline != m_boundPipeline) {
        vkCmdBindPipeline(m_commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        m_boundPipeline = pipeline;
    }
    if (topology.topology != m_topology) {
        vkCmdSetPrimitiveTopology(m_commands, topology.topology);
        m_topology = topology.topology;
    }

    // Changed buffers that this pipeline does not read stay dirty and are bound once a pipeline
    // reads them.
    uint32_t needed = vk(m_pipeline)->vertexBufferMask() & m_dirtyVertexBuffers;
    while (needed) {
        uint32_t first = uint32_t(__builtin_ctz(needed));
        uint32_t count = 0;
        VkBuffer buffers[kMaxVertexBuffers];
        VkDeviceSize offsets[kMaxVertexBuffers];
        // Neighbouring indices go into one bind call: 10110 gives a run of two from index 1, then
        // a run of one from index 4.
        while (first + count < kMaxVertexBuffers && (needed & (1u << (first + count)))) {
            const VertexBinding& binding = m_vertexBuffers[first + count];
            buffers[count] = binding.buffer;
            offsets[count] = binding.offset;
            needed &= ~(1u << (first + count));
            ++count;
        }
        vkCmdBindVertexBuffers(m_commands, first, count, buffers, offsets);
        // Clears the bits of the run just bound: count 2 from first 1 gives (4 - 1) << 1 = 110. A
        // shift by 32 is undefined in C++, so a count of 32 takes 0 - 1, which is all ones.
        m_dirtyVertexBuffers &= ~(((count < 32 ? (1u << count) : 0u) - 1) << first);
    }

    if (m_parametersDirty) {
        // A stage that was given no bytes gets an empty slice, since the bind below always names
        // the sets of both stages.
        if (!m_vertexParameters.set)
            m_vertexParameters = m_commandBuffer->allocateParameters(0);
        if (!m_fragmentParameters.set)
            m_fragmentParameters = m_commandBuffer->allocateParameters(0);
        VkDescriptorSet sets[] = {m_vertexParameters.set, m_fragmentParameters.set};
        uint32_t offsets[] = {m_vertexParameters.offset, m_fragmentParameters.offset};
        // Binds sets 0 and 1 with one dynamic offset each, in the order of the sets. The layout is
        // the device's and not the pipeline's, and a change of pipeline does not mark the
        // parameters dirty.
        vkCmdBindDescriptorSets(m_commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                vk(m_commandBuffer->device())->pipelineLayout(), 0, 2, sets, 2, offsets);
        m_parametersDirty = false;
    }

    uint32_t textureMask = vk(m_pipeline)->textureMask();
    uint32_t samplerMask = vk(m_pipeline)->samplerMask();
    // When the pipeline reads neither textures nor samplers the flag stays up, so the change still
    // reaches the next pipeline that does.
    if (m_texturesDirty && (textureMask || samplerMask)) {
        Device* device = m_commandBuffer->device();
        // A set that recorded draws refer to must not be rewritten, so each change gets another
        // set, filled completely.
        VkDescriptorSet set = m_commandBuffer->allocateTextureSet();
        // The writes point into images until vkUpdateDescriptorSets has run, so the entries live
        // in an array outside the loop, where they do not move.
        VkDescriptorImageInfo images[kMaxFragmentTextures + kMaxFragmentSamplers];
        VkWriteDescriptorSet writes[kMaxFragmentTextures + kMaxFragmentSamplers];
        uint32_t writeCount = 0;
        for (uint32_t i = 0; i < kMaxFragmentTextures + kMaxFragmentSamplers; ++i) {
            // Every slot gets a descriptor (the placeholders where the
            // function reads nothing or nothing is set): some drivers walk
            // the whole set.
            bool isTexture = i < kMaxFragmentTextures;
            // Textures take the first bindings and samplers follow: binding kMaxFragmentTextures +
            // 1 is sampler slot 1. The shaders' binding numbers have to agree with this.
            uint32_t slot = isTexture ? i : i - uint32_t(kMaxFragmentTextures);
            bool read = (isTexture ? textureMask : samplerMask) & (1u << slot);
            VkDescriptorImageInfo& image = images[writeCount];
            // The layout named here must be the one the image is in when the draw runs, so
            // textures have to be in kRestingLayout by then.
            image = VkDescriptorImageInfo{VK_NULL_HANDLE, VK_NULL_HANDLE, kRestingLayout};
            if (isTexture)
                image.imageView =
                    read && m_textures[slot] ? vk(m_textures[slot])->view() : vk(device)->placeholderView();
            else
                image.sampler =
                    read && m_samplers[slot] ? vk(m_samplers[slot])->sampler() : vk(device)->placeholderSampler();
            VkWriteDescriptorSet& write = writes[writeCount++];
            write = VkWriteDescriptorSet{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            write.dstSet = set;
            write.dstBinding = i;
            write.descriptorCount = 1;
            write.descriptorType = isTexture ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLER;
            write.pImageInfo = &image;
        }
        vkUpdateDescriptorSets(vk(device)->vkDevice(), writeCount, writes, 0, nullptr);
        // Set 2 follows the parameter sets 0 and 1 and is bound apart from them, so new textures
        // leave the parameters bound as they are.
        vkCmdBindDescriptorSets(m_commands, VK_PIPELINE_BIND_POINT_GRAPHICS, vk(device)->pipelineLayout(), 2, 1, &set,
                                0, nullptr);
        m_texturesDirty = false;
    }
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(rangeFits(vertexStart, vertexCount, kDrawableVertices),
                 "drawPrimitives: %zu vertices from vertex %zu reach past the 2^32 a draw can number", vertexCount,
                 vertexStart);
    // The range check above keeps this sum from wrapping. Preparation also runs for an empty draw
    // or one that the viewport suppresses, so that a missing pipeline or buffer is reported there
    // too.
    self.prepareDraw(type, vertexCount ? vertexStart + vertexCount : 0);
    if (vertexCount && !self.m_viewportDrawsNothing)
        vkCmdDraw(self.m_commands, uint32_t(vertexCount), 1, uint32_t(vertexStart), 0);
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType,
                                                 Buffer* indexBuffer, size_t indexBufferOffset)
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(indexBuffer, "an indexed draw needs an index buffer");
    size_t indexSize = indexType == IndexType::UInt16 ? 2 : 4;
    // The offset is passed on as a number of indices, which only a whole multiple of the index
    // size allows.
    VMTL_REQUIRE(indexBufferOffset % indexSize == 0, "index buffer offset %zu is not a multiple of %zu",
                 indexBufferOffset, indexSize);
    size_t indexBytes = 0;
    // The product is checked for overflow first, as a wrapped byte count could seem to fit the
    // buffer.
    VMTL_REQUIRE(checkedMultiply(indexCount, indexSize, indexBytes)
                     && rangeFits(indexBufferOffset, indexBytes, indexBuffer->length()),
                 "drawIndexedPrimitives: %zu indices at offset %zu reach past the %zu bytes of the index buffer",
                 indexCount, indexBufferOffset, indexBuffer->length());
    // Byte offset 12 with 16-bit indices means that the draw starts at index 6.
    VMTL_REQUIRE(rangeFits(indexBufferOffset / indexSize, indexCount, kDrawableVertices),
                 "drawIndexedPrimitives: %zu indices from index %zu reach past the 2^32 a draw can number", indexCount,
                 indexBufferOffset / indexSize);
    self.prepareDraw(type);
    // The buffer is bound at offset 0 and the offset goes into the draw's first index, so draws
    // from different places in one buffer share a bind. The command buffer keeps the buffer once
    // it is used, so its handle cannot turn up again as that of another buffer during the pass.
    if (vk(indexBuffer)->buffer() != self.m_indexBuffer || indexType != self.m_indexType) {
        self.m_commandBuffer->use(indexBuffer);
        vkCmdBindIndexBuffer(self.m_commands, vk(indexBuffer)->buffer(), 0,
                             indexType == IndexType::UInt16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
        self.m_indexBuffer = vk(indexBuffer)->buffer();
        self.m_indexType = indexType;
    }
    // One instance, with nothing added to the index values: the last two arguments are the vertex
    // offset and the first instance.
    if (indexCount && !self.m_viewportDrawsNothing)
        vkCmdDrawIndexed(self.m_commands, uint32_t(indexCount), 1, uint32_t(indexBufferOffset / indexSize), 0, 0);
}

void RenderCommandEncoder::endEncoding()
{
    VulkanRenderCommandEncoder& self = static_cast<VulkanRenderCommandEncoder&>(*this);
    VMTL_REQUIRE(!self.m_ended, "endEncoding twice");
    // The destructor checks this flag, so it is set here, and the command buffer is then told that
    // the pass is over.
    self.m_ended = true;
    self.m_commandBuffer->encoderEnded();
}

} // namespace vmtl
