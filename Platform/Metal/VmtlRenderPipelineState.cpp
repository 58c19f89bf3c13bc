/*
 * Checks a pipeline descriptor against the shaders' reflection and the device's limits, turns it
 * into Vulkan vertex input tables, and builds the Vulkan pipelines from them. A state is
 * constructed first and then initialized; only a successful initialize gives it the set of
 * pipelines that pipeline() reads. That set is looked up by a key of bytes, so states with equal
 * keys share it along with the mutex and the atomic slots inside it. Slots are read without the
 * lock and filled under it, so several threads and several states may ask at once. State that
 * changes between draws, such as culling and depth comparison, is left dynamic and stays out of
 * the key.
 */
#include "VmtlRenderPipelineState.h"

#include <algorithm>
#include <type_traits>

#include "VulkanDevice.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {

// The switch has no default, which lets a compiler warn about an enumerator added later. The
// return after it catches only values that are no enumerator.
VkBlendFactor vulkanBlendFactor(BlendFactor factor)
{
    switch (factor) {
    case BlendFactor::Zero:
        return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One:
        return VK_BLEND_FACTOR_ONE;
    case BlendFactor::SourceAlpha:
        return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSourceAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestinationAlpha:
        return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDestinationAlpha:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    }
    return VK_BLEND_FACTOR_ZERO;
}

// Invalid has no Vulkan counterpart and gives VK_FORMAT_UNDEFINED. initialize turns down such
// attributes before it calls this.
VkFormat vulkanVertexFormat(VertexFormat format)
{
    switch (format) {
    case VertexFormat::Float:
        return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float2:
        return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float3:
        return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float4:
        return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Invalid:
        break;
    }
    return VK_FORMAT_UNDEFINED;
}

// Indexed by the primitive class, so the order must follow the enumerators. Since the topology is
// dynamic state, the list topology here fixes only the class of the pipeline; a strip of the same
// class can still be chosen when drawing.
constexpr VkPrimitiveTopology kClassTopology[] = {
    VK_PRIMITIVE_TOPOLOGY_POINT_LIST,
    VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
    VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,
};

// A primitive class added without a topology or a pipeline slot stops the build here instead of
// indexing past an array.
static_assert(std::size(kClassTopology) == VulkanRenderPipelineState::PrimitiveClassCount);
static_assert(std::extent_v<decltype(PipelineVariants::pipelines)> == VulkanRenderPipelineState::PrimitiveClassCount);

} // namespace

// Every component is a 32-bit float, so initialize multiplies the result by 4 to get bytes: Float3
// gives 3, or 12 bytes.
size_t vertexFormatComponents(VertexFormat format)
{
    switch (format) {
    case VertexFormat::Float:
        return 1;
    case VertexFormat::Float2:
        return 2;
    case VertexFormat::Float3:
        return 3;
    case VertexFormat::Float4:
        return 4;
    case VertexFormat::Invalid:
        break;
    }
    return 0;
}

RenderPipelineState::RenderPipelineState(Ref<Device> device, std::string label)
    : m_device(std::move(device)), m_label(std::move(label))
{
}

RenderPipelineState::~RenderPipelineState() = default;

// Copies what it needs from the descriptor and checks nothing, because a constructor cannot report
// an error; initialize does both the checks and the Vulkan work. There is one colour attachment at
// most, so element 0 is the whole array.
VulkanRenderPipelineState::VulkanRenderPipelineState(Ref<Device> device, const RenderPipelineDescriptor& descriptor)
    : RenderPipelineState(std::move(device), descriptor.label), m_vertexFunction(descriptor.vertexFunction),
      m_fragmentFunction(descriptor.fragmentFunction), m_color(descriptor.colorAttachments[0]),
      m_colorFormat(descriptor.colorAttachments[0].pixelFormat), m_depthFormat(descriptor.depthAttachmentPixelFormat),
      m_stencilFormat(descriptor.stencilAttachmentPixelFormat), m_vertexDescriptor(descriptor.vertexDescriptor)
{
}

// Destroys no Vulkan pipeline itself: the handles belong to the PipelineVariants, which other
// states may share.
VulkanRenderPipelineState::~VulkanRenderPipelineState() = default;

// Slots whose primitive class was never drawn hold null and are skipped. Vulkan requires that no
// pending command buffer still uses a pipeline when it is destroyed.
PipelineVariants::~PipelineVariants()
{
    for (auto& pipeline : pipelines)
        if (VkPipeline handle = pipeline.load())
            vkDestroyPipeline(device, handle, nullptr);
}

namespace {

// Appends the value's memory as it lies. Pass single scalars, not whole structs: padding bytes
// have no set value and would make equal states produce different keys.
template <typename Value> void appendBytes(std::string& recipe, const Value& value)
{
    recipe.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

// Works in order: check functions and formats, derive the vertex input from what the vertex
// function reads, build the key, fetch the shared set, and make the triangle pipeline. The first
// failed check reports its reason and returns false. Call it once per state, since the attribute
// and binding lists are appended to and not cleared.
bool VulkanRenderPipelineState::initialize(Ref<Error>* error)
{
    auto fail = [&](const std::string& reason) {
        Error::report(error, Error::InvalidPipeline, reason);
        return false;
    };
    if (!m_vertexFunction || vk(m_vertexFunction)->functionType() != FunctionType::Vertex)
        return fail("a render pipeline needs a vertex function");
    // The fragment function may be absent, for instance to draw depth only, but one that is given
    // must be of the right type.
    if (m_fragmentFunction && vk(m_fragmentFunction)->functionType() != FunctionType::Fragment)
        return fail(vk(m_fragmentFunction)->name() + " is not a fragment function");
    if ((m_colorFormat != PixelFormat::Invalid && (isDepthFormat(m_colorFormat) || isStencilFormat(m_colorFormat)))
        || (m_depthFormat != PixelFormat::Invalid && !isDepthFormat(m_depthFormat))
        || (m_stencilFormat != PixelFormat::Invalid && !isStencilFormat(m_stencilFormat)))
        return fail("an attachment of the pipeline has the wrong pixel format");
    if (m_depthFormat != PixelFormat::Invalid && m_stencilFormat != PixelFormat::Invalid)
        return fail("a pipeline cannot have a depth and a separate stencil attachment");

    const VkPhysicalDeviceLimits& limits = vk(m_device)->properties().limits;
    const std::string& name = vk(m_vertexFunction)->name();
    for (const ShaderReflection::Input& input : vk(m_vertexFunction)->reflection().inputs()) {
        std::string attribute = "attribute " + std::to_string(input.location);
        // The order of these tests matters: the descriptor must exist and the location must lie
        // within its array before the attribute is looked up.
        if (!m_vertexDescriptor || input.location >= kMaxVertexAttributes
            || m_vertexDescriptor->attributes[input.location].format == VertexFormat::Invalid)
            return fail("vertex function " + name + " reads " + attribute
                        + ", which the vertex descriptor does not supply");
        if (input.location >= limits.maxVertexInputAttributes)
            return fail(name + " reads " + attribute + ", beyond the device's "
                        + std::to_string(limits.maxVertexInputAttributes));
        const VertexAttributeDescriptor& source = m_vertexDescriptor->attributes[input.location];
        size_t buffer = source.bufferIndex;
        // The parameter index is set aside for parameter bytes. The bound against
        // kMaxVertexBuffers must come before the layout lookup and the mask shift below, which
        // both rely on it.
        if (buffer == kParameterBufferIndex || buffer >= kMaxVertexBuffers || buffer >= limits.maxVertexInputBindings)
            return fail(attribute + " reads buffer index " + std::to_string(buffer) + ", which cannot hold vertices");
        const VertexBufferLayoutDescriptor& layout = m_vertexDescriptor->layouts[buffer];
        // Every vertex reads a constant buffer's one record: Vulkan steps
        // through it with a stride of 0.
        const bool constant = layout.stepFunction == VertexStepFunction::Constant;
        const size_t stride = constant ? 0 : layout.stride;
        // A stride of 0 is accepted only for a constant buffer, as the other layouts have to move
        // on from record to record. A stride of 20 passes and one of 18 fails, because strides and
        // offsets in multiples of 4 keep each float aligned from one record to the next.
        if ((!constant && layout.stride == 0) || stride > limits.maxVertexInputBindingStride || stride % 4 != 0)
            return fail("the layout of buffer index " + std::to_string(buffer) + " has no usable stride");
        if (source.offset > limits.maxVertexInputAttributeOffset || source.offset % 4 != 0)
            return fail(attribute + " has an unusable offset");
        // Core Vulkan advances by one record per vertex or per instance and has no field for
        // another rate. A constant buffer does not advance, so its rate has to be 0.
        if (layout.stepRate != (constant ? 0 : 1))
            return fail("buffer index " + std::to_string(buffer) + " steps at a rate other than "
                        + (constant ? "0" : "1"));
        m_attributes.push_back(VkVertexInputAttributeDescription{
            input.location, uint32_t(buffer), vulkanVertexFormat(source.format), uint32_t(source.offset)});
        // Gathers how far the attributes read into one record, over all attributes that share the
        // buffer. With a Float3 at offset 0 and a Float2 at offset 12, recordBytes grows from 12
        // to 12 + 8 = 20, even if the stride is 32. Vertex 9 then ends at byte 9 * 32 + 20 = 308,
        // not 320.
        VertexReach& reach = m_vertexReach[buffer];
        reach.stride = stride;
        reach.recordBytes = std::max(reach.recordBytes, source.offset + 4 * vertexFormatComponents(source.format));
        // The encoder's draw calls take no instance count, so a per-instance buffer is read at its
        // first record only, like a constant one.
        reach.firstRecordOnly = constant || layout.stepFunction == VertexStepFunction::PerInstance;
        // Vulkan allows one description per binding number, so the mask lets only the first
        // attribute of a buffer add it. If attributes 0 and 1 both read buffer 2, the first sets
        // bit 2 and the second finds it set.
        if (!(m_vertexBufferMask & (1u << buffer))) {
            m_vertexBufferMask |= 1u << buffer;
            m_bindings.push_back(VkVertexInputBindingDescription{uint32_t(buffer), uint32_t(stride),
                                                                 layout.stepFunction == VertexStepFunction::PerInstance
                                                                     ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                     : VK_VERTEX_INPUT_RATE_VERTEX});
        }
    }
    if (m_fragmentFunction) {
        m_textureMask = vk(m_fragmentFunction)->reflection().textureMask();
        m_samplerMask = vk(m_fragmentFunction)->reflection().samplerMask();
    }

    // Everything createPipeline hands Vulkan that differs between pipeline
    // states: descriptors that differ in nothing else (the label, or
    // states of the engine that differ in what the depth-stencil state
    // carries) share their Vulkan pipelines, which the driver would
    // otherwise compile once for each.
    std::string recipe;
    appendBytes(recipe, vk(m_vertexFunction)->module());
    // Without a fragment function a null takes its place, so the fields after it keep their
    // positions in the key.
    appendBytes(recipe, m_fragmentFunction ? vk(m_fragmentFunction)->module() : nullptr);
    appendBytes(recipe, m_color.blendingEnabled);
    appendBytes(recipe, m_color.sourceRGBBlendFactor);
    appendBytes(recipe, m_color.destinationRGBBlendFactor);
    appendBytes(recipe, m_color.sourceAlphaBlendFactor);
    appendBytes(recipe, m_color.destinationAlphaBlendFactor);
    appendBytes(recipe, m_colorFormat);
    appendBytes(recipe, m_depthFormat);
    appendBytes(recipe, m_stencilFormat);
    for (const VkVertexInputBindingDescription& binding : m_bindings) {
        appendBytes(recipe, binding.binding);
        appendBytes(recipe, binding.stride);
        appendBytes(recipe, binding.inputRate);
    }
    // Marks where the bindings end, since both lists vary in length: four bindings of 12 bytes
    // take as many bytes as three attributes of 16.
    recipe.push_back('|');
    for (const VkVertexInputAttributeDescription& attribute : m_attributes) {
        appendBytes(recipe, attribute.location);
        appendBytes(recipe, attribute.binding);
        appendBytes(recipe, attribute.format);
        appendBytes(recipe, attribute.offset);
    }
    m_variants = vk(m_device)->sharedPipelines(recipe);

    // The triangles' pipeline is made at once (most draws are triangles),
    // so that a descriptor the driver refuses fails here.
    std::lock_guard<std::mutex> lock(m_variants->creationMutex);
    // Another state with the same key may have made the pipeline already; nothing is compiled
    // then.
    if (m_variants->pipelines[Triangles].load())
        return true;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkResult result = createPipeline(Triangles, pipeline);
    // The slot stays null after a failure, so a later state with the same key tries again.
    if (result != VK_SUCCESS)
        return fail(std::string("Vulkan made no pipeline: ") + resultName(result));
    // Release pairs with the acquire load in pipeline(): a thread that sees the handle without
    // taking the lock also sees the writes made before it was stored.
    m_variants->pipelines[Triangles].store(pipeline, std::memory_order_release);
    return true;
}

// Returns the pipeline for a class, making it at the first request. The usual case is one atomic
// load; the mutex is taken only while the slot is empty. Needs a successful initialize, which sets
// m_variants.
VkPipeline VulkanRenderPipelineState::pipeline(PrimitiveClass primitiveClass)
{
    if (VkPipeline pipeline = m_variants->pipelines[primitiveClass].load(std::memory_order_acquire))
        return pipeline;
    std::lock_guard<std::mutex> lock(m_variants->creationMutex);
    // Looks again under the lock, because another thread may have filled the slot while this one
    // waited. Without this a second pipeline would overwrite the first, which nobody would then
    // destroy.
    VkPipeline pipeline = m_variants->pipelines[primitiveClass].load();
    if (!pipeline) {
        VkResult result = createPipeline(primitiveClass, pipeline);
        // A draw has no error to hand back, so failure ends here instead of in a return value.
        VMTL_REQUIRE(result == VK_SUCCESS, "cannot make a pipeline: %s", resultName(result));
        m_variants->pipelines[primitiveClass].store(pipeline, std::memory_order_release);
    }
    return pipeline;
}

// Builds one pipeline and leaves storing it to the caller, which must hold the creation mutex.
// Whatever is set here from the descriptor and is not dynamic must also go into the key in
// initialize; otherwise states that differ in it would share a wrong pipeline.
VkResult VulkanRenderPipelineState::createPipeline(PrimitiveClass primitiveClass, VkPipeline& pipeline)
{
    VkPipelineShaderStageCreateInfo stages[2] = {};
    stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vk(m_vertexFunction)->shaderModule();
    // The entry point in the shader module must be called main, whatever name the function itself
    // reports.
    stages[0].pName = "main";
    uint32_t stageCount = 1;
    if (m_fragmentFunction) {
        stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = vk(m_fragmentFunction)->shaderModule();
        stages[1].pName = "main";
        stageCount = 2;
    }

    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // Both counts are 0 for a vertex function that reads no attributes, which Vulkan accepts.
    vertexInput.vertexBindingDescriptionCount = uint32_t(m_bindings.size());
    vertexInput.pVertexBindingDescriptions = m_bindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(m_attributes.size());
    vertexInput.pVertexAttributeDescriptions = m_attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = kClassTopology[primitiveClass];
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here; the rectangles are dynamic, so their pointers stay null.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Widths other than 1.0 need an optional device feature.
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Vulkan writes depth only while the depth test is enabled, so it stays on for every pipeline.
    // Passing all fragments or writing no depth is expressed through the dynamic compare operation
    // and write flag.
    depth.depthTestEnable = VK_TRUE;
    depth.depthCompareOp = VK_COMPARE_OP_ALWAYS;

    VkPipelineColorBlendAttachmentState blend{};
    blend.blendEnable = m_color.blendingEnabled ? VK_TRUE : VK_FALSE;
    blend.srcColorBlendFactor = vulkanBlendFactor(m_color.sourceRGBBlendFactor);
    blend.dstColorBlendFactor = vulkanBlendFactor(m_color.destinationRGBBlendFactor);
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = vulkanBlendFactor(m_color.sourceAlphaBlendFactor);
    blend.dstAlphaBlendFactor = vulkanBlendFactor(m_color.destinationAlphaBlendFactor);
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
    blend.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    bool hasColor = m_colorFormat != PixelFormat::Invalid;
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // With no colour format the count is 0 and Vulkan does not read the blend state behind the
    // pointer.
    colorBlend.attachmentCount = hasColor ? 1 : 0;
    colorBlend.pAttachments = &blend;

    // Each state listed here must be set in the command buffer before a draw, as the pipeline
    // supplies no value for it.
    const VkDynamicState dynamicStates[] = {
        VK_DYNAMIC_STATE_VIEWPORT,           VK_DYNAMIC_STATE_SCISSOR,
        VK_DYNAMIC_STATE_CULL_MODE,          VK_DYNAMIC_STATE_FRONT_FACE,
        VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY, VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE,
        VK_DYNAMIC_STATE_DEPTH_COMPARE_OP,
    };
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = uint32_t(std::size(dynamicStates));
    dynamic.pDynamicStates = dynamicStates;

    VkFormat colorFormat = vulkanFormat(m_colorFormat);
    // Takes the place of a render pass object: the pipeline is made for dynamic rendering and
    // knows its attachments by format alone, which is why the pass's formats must match.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = hasColor ? 1 : 0;
    rendering.pColorAttachmentFormats = &colorFormat;
    rendering.depthAttachmentFormat = vulkanFormat(m_depthFormat);
    rendering.stencilAttachmentFormat = vulkanFormat(m_stencilFormat);

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // The create info points at the local structs above, so they must all live until the call
    // below returns.
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    // The layout comes from the device and is not derived from the shaders, so the pipelines made
    // here have it in common.
    info.layout = vk(m_device)->pipelineLayout();
    vk(m_device)->notePipelineCreation();
    return vkCreateGraphicsPipelines(vk(m_device)->vkDevice(), vk(m_device)->pipelineCache(), 1, &info, nullptr,
                                     &pipeline);
}

} // namespace vmtl
