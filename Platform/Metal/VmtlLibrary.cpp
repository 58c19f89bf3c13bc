/*
 * Takes a shader library container apart and makes Vulkan functions from it. VulkanLibrary::load
 * walks the bytes with a Reader, checks and reflects each SPIR-V module and collects the results
 * in m_modules; a failure on the way empties that list again. The VkShaderModule is created only
 * when newFunctionWithName finds a name in the list. A function shares its Module with the library
 * through a shared_ptr, so it does not need the library to stay alive.
 */
#include "VmtlLibrary.h"

#include <cstring>

#include "VulkanDevice.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {

constexpr char kMagic[4] = {'V', 'S', 'L', 'B'};
constexpr uint32_t kVersion = 1;

// Reads the container front to back, never past its end.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    bool word(uint32_t& value)
    {
        // m_at never passes m_length, so this subtraction cannot wrap.
        if (m_length - m_at < 4)
            return false;
        value = uint32_t(m_bytes[m_at]) | uint32_t(m_bytes[m_at + 1]) << 8 | uint32_t(m_bytes[m_at + 2]) << 16
            | uint32_t(m_bytes[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    // `length` bytes, then padding to four.
    const uint8_t* bytes(size_t length)
    {
        // A length of 5 takes 8 bytes, a length of 8 stays 8. A length near the top of size_t
        // would wrap to a small padded value, which the first half of the next test catches.
        size_t padded = (length + 3) / 4 * 4;
        if (padded < length || m_length - m_at < padded)
            return nullptr;
        const uint8_t* start = m_bytes + m_at;
        m_at += padded;
        return start;
    }
    bool atEnd() const { return m_at == m_length; }

private:
    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_at = 0;
};

} // namespace

Function::Function(Ref<Device> device, std::string name, FunctionType type)
    : m_device(std::move(device)), m_name(std::move(name)), m_functionType(type)
{
}

Function::~Function() = default;

// The base class is initialised before m_module, so name and stage are read from the parameter
// before it is moved from.
VulkanFunction::VulkanFunction(Ref<Device> device, std::shared_ptr<const Module> module)
    : Function(std::move(device), module->name, module->reflection.stage()), m_module(std::move(module))
{
}

VulkanFunction::~VulkanFunction()
{
    if (m_shaderModule)
        vkDestroyShaderModule(vk(m_device)->vkDevice(), m_shaderModule, nullptr);
}

bool VulkanFunction::initialize()
{
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants the size in bytes, while the vector holds 32-bit words.
    info.codeSize = m_module->code.size() * 4;
    info.pCode = m_module->code.data();
    VkResult result = vkCreateShaderModule(vk(m_device)->vkDevice(), &info, nullptr, &m_shaderModule);
    if (result == VK_SUCCESS)
        return true;
    log("cannot create the module of " + name() + ": " + resultName(result));
    return false;
}

Library::Library(Ref<Device> device) : m_device(std::move(device)) {}

VulkanLibrary::VulkanLibrary(Ref<Device> device) : Library(std::move(device)) {}

Library::~Library() = default;

bool VulkanLibrary::load(const void* bytes, size_t length, Ref<Error>* error)
{
    // Every failure goes through here, so that a library that could not be read whole offers none
    // of its functions.
    auto fail = [&](const std::string& reason) {
        Error::report(error, Error::InvalidLibrary, "not a shader library: " + reason);
        m_modules.clear();
        return false;
    };
    // Twelve bytes hold the magic, the version and the count, so the two reads below cannot run
    // short and their results go untested.
    if (!bytes || length < 12 || std::memcmp(bytes, kMagic, 4) != 0)
        return fail("no library magic");
    Reader reader(static_cast<const uint8_t*>(bytes) + 4, length - 4);
    uint32_t version = 0, count = 0;
    reader.word(version);
    reader.word(count);
    if (version != kVersion)
        return fail("version " + std::to_string(version) + " is unknown");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0, codeLength = 0;
        const uint8_t* name = nullptr;
        const uint8_t* code = nullptr;
        if (!reader.word(nameLength) || nameLength == 0 || !(name = reader.bytes(nameLength)))
            return fail("function " + std::to_string(i) + " has no name");
        auto module = std::make_shared<VulkanFunction::Module>();
        module->name.assign(reinterpret_cast<const char*>(name), nameLength);
        if (!reader.word(codeLength) || codeLength % 4 != 0 || !(code = reader.bytes(codeLength)))
            return fail("the module of " + module->name + " is cut short");
        // The lookup by name stops at the first match, so a second function of the same name could
        // never be reached.
        for (const auto& other : m_modules)
            if (other->name == module->name)
                return fail("two functions are named " + module->name);
        // The code is copied into words of the module's own, which gives Vulkan an aligned pointer
        // and frees the caller to drop its bytes after the load.
        module->code.resize(codeLength / 4);
        std::memcpy(module->code.data(), code, codeLength);
        std::string reason;
        if (!module->reflection.reflect(module->code.data(), module->code.size(), reason))
            return fail(module->name + ": " + reason);
        m_modules.push_back(std::move(module));
    }
    if (!reader.atEnd())
        return fail("bytes follow the last function");
    return true;
}

Ref<Function> Library::newFunctionWithName(const std::string& name)
{
    for (const auto& module : vk(this)->m_modules) {
        if (module->name != name)
            continue;
        // Each call makes a new function with its own VkShaderModule; only the Module behind it is
        // shared.
        Ref<VulkanFunction> function = make<VulkanFunction>(m_device, module);
        if (!function->initialize())
            return nullptr;
        return function;
    }
    return nullptr;
}

std::vector<std::string> Library::functionNames() const
{
    std::vector<std::string> names;
    for (const auto& module : vk(const_cast<Library*>(this))->m_modules)
        names.push_back(module->name);
    return names;
}

} // namespace vmtl
