// A command buffer: encoders record into it, commit hands it to the graphics
// processor, and its completed handlers run once it has finished.
//
// A command buffer keeps every object its encoders used (textures, buffers,
// samplers, pipeline states, drawables) until it has completed, so callers may
// drop their references once they have encoded. Completed handlers run on the
// device's waiter thread, never on the thread that encoded, and before
// waitUntilCompleted returns; by then the layer has also let go of the command
// buffer and of everything it kept.
#pragma once

#include <functional>
#include <string>

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class BlitCommandEncoder;
class CommandQueue;
class Device;
class Drawable;
class Layer;
class RenderCommandEncoder;
struct RenderPassDescriptor;
class Texture;

class CommandBuffer : public Object {
public:
    using CompletedHandler = std::function<void(CommandBuffer*)>;

    void setLabel(std::string label) { m_label = std::move(label); }
    const std::string& label() const { return m_label; }
    Device* device() const { return m_device.get(); }
    CommandQueue* commandQueue() const { return m_queue.get(); }

    // A render encoder over the descriptor's attachments. A descriptor with
    // no attachment, or attachments that cannot go together (sizes that
    // differ, a colour attachment of a depth or stencil format, a depth and a
    // separate stencil texture) is a contract violation and aborts; a
    // drawable whose swapchain went away gives null (with *error, logged).
    // Only one encoder of a command buffer is open at a time.
    Ref<RenderCommandEncoder> renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor,
                                                                 Ref<Error>* error = nullptr);
    Ref<BlitCommandEncoder> blitCommandEncoder();

    // Shows the drawable once the command buffer has completed its work.
    void presentDrawable(Drawable* drawable);
    void addCompletedHandler(CompletedHandler handler);
    void commit();
    void waitUntilCompleted();
    CommandBufferStatus status() const;

    ~CommandBuffer() override;

protected:
    CommandBuffer(Ref<Device> device, Ref<CommandQueue> queue);

    Ref<Device> m_device;
    Ref<CommandQueue> m_queue;
    std::string m_label;
};

} // namespace vmtl
