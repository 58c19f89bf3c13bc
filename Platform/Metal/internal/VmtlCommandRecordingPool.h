// The command recording pool of a device: the Vulkan command pools and
// command buffers that command buffers record into.
//
// What it guarantees:
// - acquire() hands out a recording that no other command buffer holds: a
//   recycled one when there is one, otherwise a new pool with one primary
//   command buffer.
// - recycle() resets the pool (so the recording starts empty) before anyone
//   else can acquire it; callers recycle only what the graphics processor has
//   finished.
// - Every recording ever made is destroyed with the pool, and the pool is
//   safe to use from any thread.
// - A driver that cannot make a command pool or buffer aborts, with the
//   Vulkan result named: nothing of the layer can go on without them.
#pragma once

#include <mutex>
#include <vector>

#include "VmtlVulkan.h"

namespace vmtl {

class CommandRecordingPool {
public:
    struct Recording {
        VkCommandPool pool = VK_NULL_HANDLE;
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    };

    CommandRecordingPool(VkDevice device, uint32_t queueFamily);
    ~CommandRecordingPool();
    CommandRecordingPool(const CommandRecordingPool&) = delete;
    CommandRecordingPool& operator=(const CommandRecordingPool&) = delete;

    Recording acquire();
    void recycle(const Recording& recording);

private:
    VkDevice m_device;
    uint32_t m_queueFamily;
    std::mutex m_mutex;
    std::vector<Recording> m_all;
    std::vector<Recording> m_free;
};

} // namespace vmtl
