// The descriptor pools that command buffers take their texture and sampler
// sets from.
//
// What it guarantees:
// - acquire() hands out a pool that no other command buffer holds, with
//   room for a fixed number of sets (kSetsPerPool) of the texture layout;
//   pools come back reset, so every pool handed out is empty.
// - recycle() resets the pools before anyone else can acquire them; callers
//   recycle only pools whose sets no unfinished work reads.
// - Every pool ever made is destroyed with this object, and it is safe to
//   use from any thread.
// - A driver that cannot make a pool aborts, with the Vulkan result named.
#pragma once

#include <mutex>
#include <vector>

#include "VmtlVulkan.h"

namespace vmtl {

class DescriptorPools {
public:
    static constexpr uint32_t kSetsPerPool = 128;

    explicit DescriptorPools(VkDevice device);
    ~DescriptorPools();
    DescriptorPools(const DescriptorPools&) = delete;
    DescriptorPools& operator=(const DescriptorPools&) = delete;

    VkDescriptorPool acquire();
    void recycle(const std::vector<VkDescriptorPool>& pools);

private:
    VkDevice m_device;
    std::mutex m_mutex;
    std::vector<VkDescriptorPool> m_all;
    std::vector<VkDescriptorPool> m_free;
};

} // namespace vmtl
