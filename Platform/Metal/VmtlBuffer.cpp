/*
 * Creates the Vulkan buffer behind a Buffer and gives it memory that the processor can address.
 * The memory comes either from the device's allocator (initialize) or from the process's own
 * pages, imported into Vulkan (initializeOverHostMemory); both end by pointing m_contents at the
 * first byte. One of them is to be called once after construction. When it fails it reports an
 * error and returns false, and the destructor clears up whatever had been made by then.
 */
#include "VmtlBuffer.h"

#include <algorithm>
#include <string>

#include "VulkanDevice.h"
#include "VulkanObjects.h"

namespace vmtl {

Buffer::Buffer(Ref<Device> device, size_t length) : m_device(std::move(device)), m_length(length) {}

Buffer::~Buffer() = default;

VulkanBuffer::VulkanBuffer(Ref<Device> device, size_t length) : Buffer(std::move(device), length) {}

VulkanBuffer::~VulkanBuffer()
{
    // The buffer goes before the memory it is bound to. Each handle is tested because an
    // initialization may have stopped halfway, and the allocator's free also runs for an imported
    // buffer, whose m_memory was never filled.
    if (m_buffer)
        vkDestroyBuffer(vk(m_device)->vkDevice(), m_buffer, nullptr);
    if (m_importedMemory)
        vkFreeMemory(vk(m_device)->vkDevice(), m_importedMemory, nullptr);
    vk(m_device)->allocator().free(m_memory);
}

// Nothing is copied: the buffer's bytes are the ones at pointer, so they have to stay mapped for
// as long as the buffer lives. Freeing the imported memory ends the import but leaves the pages to
// their owner.
bool VulkanBuffer::initializeOverHostMemory(void* pointer, Ref<Error>* error)
{
    VulkanDevice* device = vk(m_device.get());
    auto fail = [&](const std::string& what, VkResult result) {
        Error::report(error, Error::Unsupported,
                      "cannot place a buffer of " + std::to_string(m_length) + " bytes in the process's memory (" + what
                          + "): " + resultName(result));
        return false;
    };
    VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
    external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.pNext = &external;
    info.size = m_length;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkResult result = vkCreateBuffer(device->vkDevice(), &info, nullptr, &m_buffer);
    if (result != VK_SUCCESS) {
        // A failed create leaves the handle undefined, and the destructor would destroy anything
        // that is not null.
        m_buffer = VK_NULL_HANDLE;
        return fail("the buffer", result);
    }
    VkMemoryHostPointerPropertiesEXT hostProperties{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
    result = device->hostPointerProperties(pointer, hostProperties);
    if (result != VK_SUCCESS)
        return fail("the memory's types", result);
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device->vkDevice(), m_buffer, &requirements);
    // The memory type has to suit both the buffer and the pointer. With masks of 1110 and 0110 in
    // binary, 0110 remains and the lowest set bit picks type 1. An empty mask must not get as far
    // as __builtin_ctz, whose result for 0 is undefined. A buffer that needs more than m_length
    // bytes is refused, since only that many are imported.
    uint32_t types = requirements.memoryTypeBits & hostProperties.memoryTypeBits;
    if (!types || requirements.size > m_length)
        return fail("no memory type takes it", VK_ERROR_FORMAT_NOT_SUPPORTED);
    VkImportMemoryHostPointerInfoEXT import{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
    import.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    import.pHostPointer = pointer;
    VkMemoryAllocateInfo allocation{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocation.pNext = &import;
    // Vulkan wants this size and the pointer to be multiples of the device's
    // minImportedHostPointerAlignment, which is up to the caller.
    allocation.allocationSize = m_length;
    allocation.memoryTypeIndex = uint32_t(__builtin_ctz(types));
    result = vkAllocateMemory(device->vkDevice(), &allocation, nullptr, &m_importedMemory);
    if (result != VK_SUCCESS) {
        m_importedMemory = VK_NULL_HANDLE;
        return fail("the import", result);
    }
    result = vkBindBufferMemory(device->vkDevice(), m_buffer, m_importedMemory, 0);
    if (result != VK_SUCCESS)
        return fail("the binding", result);
    m_contents = static_cast<uint8_t*>(pointer);
    return true;
}

bool VulkanBuffer::initialize(Ref<Error>* error)
{
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan allows no buffer of size 0, so an empty one gets 4 bytes while length() still says 0.
    info.size = std::max<size_t>(m_length, 4);
    info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT
        | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkDevice device = vk(m_device)->vkDevice();
    VkResult result = vkCreateBuffer(device, &info, nullptr, &m_buffer);
    if (result != VK_SUCCESS) {
        m_buffer = VK_NULL_HANDLE;
        Error::report(error,
                      result == VK_ERROR_OUT_OF_DEVICE_MEMORY || result == VK_ERROR_OUT_OF_HOST_MEMORY
                          ? Error::OutOfMemory
                          : Error::Internal,
                      "cannot create a buffer of " + std::to_string(m_length) + " bytes: " + resultName(result));
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(device, m_buffer, &requirements);
    // Host-visible memory can be mapped, and coherent memory needs no flush after a write through
    // contents().
    result =
        vk(m_device)->allocator().allocate(requirements, MemoryAllocator::Kind::Buffer,
                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                           VK_MEMORY_PROPERTY_HOST_CACHED_BIT, m_memory);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::OutOfMemory,
                      "no memory for a buffer of " + std::to_string(m_length) + " bytes: " + resultName(result));
        return false;
    }
    // The buffer is bound at m_memory.offset within the memory object, so mapped has to be the
    // address of that same byte, not of the object's start.
    m_contents = m_memory.mapped;
    result = vkBindBufferMemory(device, m_buffer, m_memory.memory, m_memory.offset);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::Internal,
                      std::string("cannot place a buffer in its memory: ") + resultName(result));
        return false;
    }
    return true;
}

} // namespace vmtl
