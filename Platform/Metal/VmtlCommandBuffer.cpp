/*
 * Records, submits and cleans up after one command buffer. Encoders are opened one at a time and
 * share one Vulkan recording, which starts at its first use; a render pass may stay open between
 * encoders, so that the next one with the same attachments carries on in it. commit closes the
 * recording and hands the command buffer to the device, which collects the semaphores through
 * prepareSubmission. complete then sets the final status, runs the handlers and gives back the
 * resources. The status and the submission number are shared between threads under m_statusMutex.
 */
#include "VulkanCommandBuffer.h"

#include <algorithm>
#include <cstdio>

#include "VmtlCommandQueue.h"
#include "VmtlRenderPassDescriptor.h"
#include "VulkanLayer.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {

// Counts from 1 across all devices and queues; the atomic step gives command buffers made on
// different threads different serials.
std::atomic<uint64_t> g_nextSerial{1};

VkAttachmentLoadOp loadOperation(LoadAction action)
{
    switch (action) {
    case LoadAction::Load:
        return VK_ATTACHMENT_LOAD_OP_LOAD;
    case LoadAction::Clear:
        return VK_ATTACHMENT_LOAD_OP_CLEAR;
    // DontCare leaves the switch for the return below, which also gives the function a result for
    // a value outside the enumeration.
    case LoadAction::DontCare:
        break;
    }
    return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
}

VkAttachmentStoreOp storeOperation(StoreAction action)
{
    // Any action other than Store lets Vulkan drop the contents when the rendering ends.
    return action == StoreAction::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
}

// The texture must not be null, and its image must be in kRestingLayout when the rendering begins.
// The clear value is left zero for the caller to fill in, as its form differs between colour,
// depth and stencil.
VkRenderingAttachmentInfo attachmentInfo(const RenderPassAttachmentDescriptor& attachment)
{
    VkRenderingAttachmentInfo info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    info.imageView = vk(attachment.texture)->view();
    info.imageLayout = kRestingLayout;
    info.loadOp = loadOperation(attachment.loadAction);
    info.storeOp = storeOperation(attachment.storeAction);
    return info;
}

} // namespace

CommandBuffer::CommandBuffer(Ref<Device> device, Ref<CommandQueue> queue)
    : m_device(std::move(device)), m_queue(std::move(queue))
{
}

CommandBuffer::~CommandBuffer() = default;

VulkanCommandBuffer::VulkanCommandBuffer(Ref<Device> device, Ref<CommandQueue> queue)
    : CommandBuffer(std::move(device), std::move(queue)), m_serial(g_nextSerial.fetch_add(1))
{
}

// For a command buffer that was never committed this is where its resources go back; after
// complete() there is nothing left to release.
VulkanCommandBuffer::~VulkanCommandBuffer() { releaseResources(); }

// Starts the recording on the first call and returns the same one afterwards. A command buffer
// that encodes nothing therefore never takes one from the pool. The status is checked only at the
// start of the recording, so callers that may come later check it themselves.
VkCommandBuffer VulkanCommandBuffer::recording()
{
    if (!m_recordingStarted) {
        VMTL_REQUIRE(m_status == CommandBufferStatus::NotEnqueued, "encoding into a committed command buffer");
        m_recording = vk(m_device)->recordings().acquire();
        VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        VkResult result = vkBeginCommandBuffer(m_recording.commandBuffer, &info);
        VMTL_REQUIRE(result == VK_SUCCESS, "cannot record a command buffer: %s", resultName(result));
        m_recordingStarted = true;
    }
    return m_recording.commandBuffer;
}

// Holds a reference until releaseResources. An object kept twice is retained twice and released
// twice, so the list needs no search for duplicates.
void VulkanCommandBuffer::keep(const Object* object)
{
    object->retain();
    m_kept.push_back(object);
}

void VulkanCommandBuffer::useTexture(Texture* texture)
{
    use(texture);
    Drawable* drawable = vk(texture)->drawable();
    if (!drawable)
        return;
    // prepareSubmission asks each drawable in this list for the semaphore to wait for, so a
    // drawable is listed once however often its texture is used.
    if (std::none_of(m_drawables.begin(), m_drawables.end(), [&](const Ref<Drawable>& d) { return d == drawable; }))
        m_drawables.emplace_back(drawable);
    // A drawable's image starts with no defined layout or contents. Its first use moves it to
    // kRestingLayout, and setPrepared keeps a later use from doing so again, which would discard
    // what was drawn. Inside an open rendering no such layout change may be recorded, so callers
    // end the rendering first.
    if (!vk(drawable)->isPrepared() && !m_rendering.active) {
        recordLayoutTransition(recording(), vk(texture)->image(), vk(texture)->aspects(), VK_IMAGE_LAYOUT_UNDEFINED,
                               kRestingLayout);
        vk(drawable)->setPrepared();
    }
}

// Opens the way for one encoder. Since recording() is called here, the methods that make encoders
// can read m_recording.commandBuffer directly afterwards.
void VulkanCommandBuffer::beginEncoder()
{
    VMTL_REQUIRE(!m_encoderOpen, "a command buffer encodes with one encoder at a time: end the open one first");
    VMTL_REQUIRE(m_status == CommandBufferStatus::NotEnqueued, "encoding into a committed command buffer");
    recording();
    m_encoderOpen = true;
}

// Checks the attachments, then either continues the open rendering or ends it and begins another.
// The result is null only when an attachment's image is gone; misuse by the caller goes to
// VMTL_REQUIRE instead.
Ref<RenderCommandEncoder> CommandBuffer::renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor,
                                                                            Ref<Error>* error)
{
    VulkanCommandBuffer& self = static_cast<VulkanCommandBuffer&>(*this);
    Texture* color = descriptor.colorAttachments[0].texture.get();
    Texture* depth = descriptor.depthAttachment.texture.get();
    Texture* stencil = descriptor.stencilAttachment.texture.get();
    Texture* first = color ? color : depth ? depth : stencil;
    VMTL_REQUIRE(first, "a render pass needs at least one attachment");
    for (Texture* texture : {color, depth, stencil})
        VMTL_REQUIRE(!texture || (texture->width() == first->width() && texture->height() == first->height()),
                     "the attachments of a render pass differ in size");
    VMTL_REQUIRE(!color || !(isDepthFormat(color->pixelFormat()) || isStencilFormat(color->pixelFormat())),
                 "the colour attachment of a render pass has a depth or stencil format");
    VMTL_REQUIRE(!depth || isDepthFormat(depth->pixelFormat()),
                 "the depth attachment of a render pass has no depth format");
    VMTL_REQUIRE(!stencil || isStencilFormat(stencil->pixelFormat()),
                 "the stencil attachment of a render pass has no stencil format");
    VMTL_REQUIRE(!(depth && stencil), "a render pass cannot have a depth and a separate stencil texture");
    // A drawable's image goes with its swapchain, which a window resize
    // makes again: met in normal use.
    for (Texture* texture : {color, depth, stencil}) {
        // Tested before beginEncoder, so that a null result leaves no encoder marked as open and
        // the caller can go on with this command buffer.
        if (texture && !vk(texture)->image()) {
            Error::report(error, Error::NoDrawable, "an attachment's drawable is gone with its swapchain");
            return nullptr;
        }
    }

    self.beginEncoder();
    VkCommandBuffer commands = self.m_recording.commandBuffer;
    RenderCommandEncoder::Target target;
    target.width = uint32_t(first->width());
    target.height = uint32_t(first->height());
    target.colorFormat = color ? color->pixelFormat() : PixelFormat::Invalid;
    target.depthFormat = depth ? depth->pixelFormat() : PixelFormat::Invalid;
    target.stencilFormat = stencil ? stencil->pixelFormat() : PixelFormat::Invalid;

    // The attachments are compared by address, with null for an absent one. The open rendering
    // must also store all it has: its store operations were fixed when it began, so a later
    // encoder that wants its result stored could not get that from one begun with DontCare.
    if (self.m_rendering.active && self.m_rendering.stored && self.m_rendering.attachments[0] == color
        && self.m_rendering.attachments[1] == depth && self.m_rendering.attachments[2] == stencil) {
        VkClearAttachment clears[3];
        uint32_t clearCount = 0;
        // The open rendering's load operations have already run, so a Clear has to be recorded as
        // a command. Load and DontCare need nothing, since the contents are still there. With a
        // colour Clear and a depth Load, clearCount ends at 1 and only the colour is cleared.
        if (color && descriptor.colorAttachments[0].loadAction == LoadAction::Clear) {
            const ClearColor& c = descriptor.colorAttachments[0].clearColor;
            clears[clearCount] = VkClearAttachment{VK_IMAGE_ASPECT_COLOR_BIT, 0, {}};
            clears[clearCount++].clearValue.color = {{float(c.red), float(c.green), float(c.blue), float(c.alpha)}};
        }
        if (depth && descriptor.depthAttachment.loadAction == LoadAction::Clear) {
            clears[clearCount] = VkClearAttachment{VK_IMAGE_ASPECT_DEPTH_BIT, 0, {}};
            clears[clearCount++].clearValue.depthStencil.depth = float(descriptor.depthAttachment.clearDepth);
        }
        if (stencil && descriptor.stencilAttachment.loadAction == LoadAction::Clear) {
            clears[clearCount] = VkClearAttachment{VK_IMAGE_ASPECT_STENCIL_BIT, 0, {}};
            clears[clearCount++].clearValue.depthStencil.stencil = descriptor.stencilAttachment.clearStencil;
        }
        if (clearCount) {
            // Covers the whole target, as the load operation of a new rendering would.
            VkClearRect rect{{{0, 0}, {target.width, target.height}}, 0, 1};
            vkCmdClearAttachments(commands, clearCount, clears, 1, &rect);
        }
        return make<VulkanRenderCommandEncoder>(Ref<VulkanCommandBuffer>(&self), commands, target);
    }

    // The rendering has to end before useTexture, which skips the first layout change of a
    // drawable while one is active, and before the barrier below.
    self.endRendering();
    for (Texture* texture : {color, depth, stencil})
        if (texture)
            self.useTexture(texture);
    recordFullBarrier(commands);

    // info points at these three, so they have to live until vkCmdBeginRendering has read them. An
    // attachment that is absent leaves its pointer null.
    VkRenderingAttachmentInfo colorInfo{};
    VkRenderingAttachmentInfo depthInfo{};
    VkRenderingAttachmentInfo stencilInfo{};
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea.extent = {uint32_t(first->width()), uint32_t(first->height())};
    info.layerCount = 1;
    if (color) {
        const RenderPassColorAttachmentDescriptor& attachment = descriptor.colorAttachments[0];
        colorInfo = attachmentInfo(attachment);
        colorInfo.clearValue.color.float32[0] = float(attachment.clearColor.red);
        colorInfo.clearValue.color.float32[1] = float(attachment.clearColor.green);
        colorInfo.clearValue.color.float32[2] = float(attachment.clearColor.blue);
        colorInfo.clearValue.color.float32[3] = float(attachment.clearColor.alpha);
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &colorInfo;
    }
    if (depth) {
        depthInfo = attachmentInfo(descriptor.depthAttachment);
        depthInfo.clearValue.depthStencil.depth = float(descriptor.depthAttachment.clearDepth);
        info.pDepthAttachment = &depthInfo;
    }
    if (stencil) {
        stencilInfo = attachmentInfo(descriptor.stencilAttachment);
        stencilInfo.clearValue.depthStencil.stencil = descriptor.stencilAttachment.clearStencil;
        info.pStencilAttachment = &stencilInfo;
    }
    vkCmdBeginRendering(commands, &info);
    self.m_rendering.active = true;
    self.m_rendering.attachments[0] = color;
    self.m_rendering.attachments[1] = depth;
    self.m_rendering.attachments[2] = stencil;
    // An absent attachment counts as stored. With colour Store and depth DontCare the result is
    // false, and the next encoder begins a new rendering even with the same attachments.
    self.m_rendering.stored = (!color || descriptor.colorAttachments[0].storeAction == StoreAction::Store)
        && (!depth || descriptor.depthAttachment.storeAction == StoreAction::Store)
        && (!stencil || descriptor.stencilAttachment.storeAction == StoreAction::Store);
    return make<VulkanRenderCommandEncoder>(Ref<VulkanCommandBuffer>(&self), commands, target);
}

// Does nothing when no rendering is open, so callers need not ask. The reset also forgets the
// attachments, so that no later encoder takes the ended rendering for one to continue.
void VulkanCommandBuffer::endRendering()
{
    if (!m_rendering.active)
        return;
    vkCmdEndRendering(m_recording.commandBuffer);
    m_rendering = OpenRendering();
}

Ref<BlitCommandEncoder> CommandBuffer::blitCommandEncoder()
{
    VulkanCommandBuffer& self = static_cast<VulkanCommandBuffer&>(*this);
    self.beginEncoder();
    // Copies and the layout changes around them may not be recorded inside a rendering.
    self.endRendering();
    return make<VulkanBlitCommandEncoder>(Ref<VulkanCommandBuffer>(&self), self.m_recording.commandBuffer);
}

void CommandBuffer::presentDrawable(Drawable* drawable)
{
    VulkanCommandBuffer& self = static_cast<VulkanCommandBuffer&>(*this);
    VMTL_REQUIRE(drawable, "presentDrawable of no drawable");
    VMTL_REQUIRE(self.m_status == CommandBufferStatus::NotEnqueued, "presentDrawable after commit");
    self.m_presented.emplace_back(drawable);
    // A drawable that no encoder has used must be listed too, or prepareSubmission would not take
    // its acquire semaphore.
    if (std::none_of(self.m_drawables.begin(), self.m_drawables.end(),
                     [&](const Ref<Drawable>& d) { return d == drawable; }))
        self.m_drawables.emplace_back(drawable);
}

void CommandBuffer::addCompletedHandler(CompletedHandler handler)
{
    VulkanCommandBuffer& self = static_cast<VulkanCommandBuffer&>(*this);
    VMTL_REQUIRE(self.m_status == CommandBufferStatus::NotEnqueued, "addCompletedHandler after commit");
    // Handlers run in the order they were added, on the thread that calls complete().
    self.m_handlers.push_back(std::move(handler));
}

// Ends the rendering, prepares the presented images, closes the recording and submits. Nothing can
// be added afterwards, because the methods that encode, present or add handlers want the status
// NotEnqueued.
void CommandBuffer::commit()
{
    VulkanCommandBuffer& self = static_cast<VulkanCommandBuffer&>(*this);
    VMTL_REQUIRE(!self.m_encoderOpen, "commit while an encoder is still open");
    VMTL_REQUIRE(self.m_status == CommandBufferStatus::NotEnqueued, "a command buffer is committed once");
    self.endRendering();

    for (const Ref<Drawable>& drawable : self.m_presented) {
        Texture* texture = drawable->texture();
        if (Buffer* windowCopy = vk(drawable->layer())->windowCopyBuffer(drawable.get())) {
            // The layer shows the image in its X11 window once drawn: it
            // reads it from this copy.
            self.useTexture(texture);
            self.use(windowCopy);
            VkCommandBuffer commands = self.recording();
            recordLayoutTransition(commands, vk(texture)->image(), vk(texture)->aspects(), kRestingLayout,
                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            // The zero row length and image height mean rows packed without gaps: an image 100
            // pixels wide with 4 bytes each has a row every 400 bytes in windowCopy.
            VkBufferImageCopy copy{};
            copy.imageSubresource = {vk(texture)->aspects(), 0, 0, 1};
            copy.imageExtent = {uint32_t(texture->width()), uint32_t(texture->height()), 1};
            vkCmdCopyImageToBuffer(commands, vk(texture)->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                   vk(windowCopy)->buffer(), 1, &copy);
            recordLayoutTransition(commands, vk(texture)->image(), vk(texture)->aspects(),
                                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kRestingLayout);
            continue;
        }
        // Only a swapchain image that still exists has a present layout to go to.
        if (!vk(drawable)->isSwapchainImage() || !vk(texture)->image())
            continue;
        // If nothing was drawn to the drawable, this call records its first move into
        // kRestingLayout, from which the transition below starts.
        self.useTexture(texture);
        recordLayoutTransition(self.recording(), vk(texture)->image(), vk(texture)->aspects(), kRestingLayout,
                               VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    }
    // Without a recording there is nothing to close, and prepareSubmission passes on a null
    // command buffer; its waits and presents still take place.
    if (self.m_recordingStarted) {
        // Make what the graphics processor wrote visible to the processor.
        VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_HOST_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_HOST_READ_BIT;
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.memoryBarrierCount = 1;
        dependency.pMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(self.m_recording.commandBuffer, &dependency);
        VkResult result = vkEndCommandBuffer(self.m_recording.commandBuffer);
        VMTL_REQUIRE(result == VK_SUCCESS, "cannot finish a command buffer: %s", resultName(result));
    }
    {
        // Set before submit, because complete() may run on another thread as soon as the work is
        // handed over, and its final status must not be overwritten with Committed.
        std::lock_guard<std::mutex> lock(self.m_statusMutex);
        self.m_status = CommandBufferStatus::Committed;
    }
    vk(self.m_device)->submit(&self);
}

// Fills in what the device submits: the recording, the semaphores to wait for and, through each
// layer, what presenting needs.
void VulkanCommandBuffer::prepareSubmission(Submission& submission)
{
    submission.commandBuffer = m_recordingStarted ? m_recording.commandBuffer : VK_NULL_HANDLE;
    for (const Ref<Drawable>& drawable : m_drawables) {
        // Taking the semaphore hands it over to this command buffer. A null one means there is
        // nothing to wait for.
        VkSemaphore semaphore = vk(drawable)->takeAcquireSemaphore();
        if (!semaphore)
            continue;
        VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        wait.semaphore = semaphore;
        wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        submission.waits.push_back(wait);
        // The semaphore may be used again only after the wait on it is over, so it is kept with
        // its layer until releaseResources.
        m_acquireSemaphores.emplace_back(drawable->layer(), semaphore);
    }
    for (const Ref<Drawable>& drawable : m_presented)
        vk(drawable->layer())->preparePresent(drawable.get(), submission);
}

// Called once the submission has finished or failed. The status comes first so that a handler
// asking for it gets the final one, and the lock is dropped before the handlers run, since
// status() takes the same mutex. Drawables count as presented only on success.
void VulkanCommandBuffer::complete(bool failed)
{
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_status = failed ? CommandBufferStatus::Error : CommandBufferStatus::Completed;
    }
    if (!failed)
        for (const Ref<Drawable>& drawable : m_presented)
            vk(drawable->layer())->didPresent(drawable.get());
    // The handlers are moved out of the member and destroyed after their calls, so that whatever
    // they captured is let go here and not with the command buffer.
    std::vector<CompletedHandler> handlers;
    handlers.swap(m_handlers);
    for (CompletedHandler& handler : handlers)
        handler(this);
    handlers.clear();
    releaseResources();
}

// Wakes the threads in waitUntilCompleted. The value must not be 0, which stands there for not yet
// submitted.
void VulkanCommandBuffer::noteSubmitted(uint64_t value)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_submission = value;
    m_statusCondition.notify_all();
}

// Gives back pooled objects and drops the references. Each part is emptied as it goes, so a second
// call does nothing. After a commit it must wait until the graphics processor has finished, since
// the recording, the parameters and the descriptor sets are in use until then.
void VulkanCommandBuffer::releaseResources()
{
    if (m_recordingStarted) {
        vk(m_device)->recordings().recycle(m_recording);
        m_recordingStarted = false;
    }
    if (!m_spans.empty()) {
        vk(m_device)->parameterRing().release(m_spans);
        m_spans.clear();
    }
    if (!m_texturePools.empty()) {
        vk(m_device)->descriptorPools().recycle(m_texturePools);
        m_texturePools.clear();
    }
    for (const auto& [layer, semaphore] : m_acquireSemaphores)
        vk(layer)->recycleSemaphore(semaphore);
    m_acquireSemaphores.clear();
    m_presented.clear();
    m_drawables.clear();
    // The list is emptied before the first release, so m_kept no longer names these objects while
    // their destructors run.
    std::vector<const Object*> kept;
    kept.swap(m_kept);
    for (const Object* object : kept)
        object->release();
}

// Waits in two steps: first for the submission's number, then for the device to reach it. The
// mutex is let go in between, because complete() needs it to set the status.
void CommandBuffer::waitUntilCompleted()
{
    VulkanCommandBuffer& self = static_cast<VulkanCommandBuffer&>(*this);
    uint64_t submission;
    {
        std::unique_lock<std::mutex> lock(self.m_statusMutex);
        VMTL_REQUIRE(self.m_status != CommandBufferStatus::NotEnqueued, "waitUntilCompleted before commit");
        // Committed on another thread: its submission may still be under way.
        self.m_statusCondition.wait(lock, [&] { return self.m_submission != 0; });
        submission = self.m_submission;
    }
    // The device tells the completion only once its waiter has let go of
    // this command buffer and of what it kept.
    vk(self.m_device)->waitForSubmission(submission);
}

CommandBufferStatus CommandBuffer::status() const
{
    const VulkanCommandBuffer& self = static_cast<const VulkanCommandBuffer&>(*this);
    std::lock_guard<std::mutex> lock(self.m_statusMutex);
    return self.m_status;
}

// Hands out a piece of the current span, valid until releaseResources. Sizes are rounded up to the
// alignment: with one of 64, a length of 100 takes 128 bytes and a length of 0 takes 64.
VulkanCommandBuffer::ParameterSlice VulkanCommandBuffer::allocateParameters(size_t length)
{
    VkDeviceSize alignment = vk(m_device)->parameterAlignment();
    VkDeviceSize size = (std::max<VkDeviceSize>(length, 1) + alignment - 1) / alignment * alignment;
    // A piece has to lie within one span, so the rest of a span that is too short stays unused.
    // Spans double in size up to kMaxSpanGrains. If the next would have 2 grains and the piece
    // needs 5, the loop goes to 4 and then 8, and the one after gets 16 or the maximum. The
    // maximum does not limit a span made for one large piece.
    if (m_spans.empty() || m_spanUsed + size > m_spans.back().grains * ParameterRing::kGrain) {
        uint32_t grains = m_nextSpanGrains;
        while (grains * ParameterRing::kGrain < size)
            grains *= 2;
        m_spans.push_back(vk(m_device)->parameterRing().acquire(grains));
        m_nextSpanGrains = std::min(grains * 2, ParameterRing::kMaxSpanGrains);
        m_spanUsed = 0;
    }
    const ParameterRing::Span& span = m_spans.back();
    // Counted from the start of the page, not of the span, since both the descriptor set and the
    // mapped address belong to the page.
    VkDeviceSize offset = span.firstGrain * ParameterRing::kGrain + m_spanUsed;
    m_spanUsed += size;
    return ParameterSlice{span.page->set, uint32_t(offset), span.page->allocation.mapped + offset};
}

// Tries the newest pool and, if that is full, one fresh pool. Full pools stay in m_texturePools,
// as their sets are in use until the command buffer completes.
VkDescriptorSet VulkanCommandBuffer::allocateTextureSet()
{
    VkDescriptorSetLayout layout = vk(m_device)->textureSetLayout();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_texturePools.empty() || attempt == 1)
            m_texturePools.push_back(vk(m_device)->descriptorPools().acquire());
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = m_texturePools.back();
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        VkResult result = vkAllocateDescriptorSets(vk(m_device)->vkDevice(), &info, &set);
        if (result == VK_SUCCESS)
            return set;
        // Only a pool that has run out is worth a second attempt; any other result stops here.
        VMTL_REQUIRE(result == VK_ERROR_OUT_OF_POOL_MEMORY || result == VK_ERROR_FRAGMENTED_POOL,
                     "cannot allocate a descriptor set: %s", resultName(result));
    }
    fatal("cannot allocate a descriptor set from a fresh pool");
}

} // namespace vmtl
