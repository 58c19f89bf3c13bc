// Libraries of compiled functions.
//
// A library is made from the bytes of a shader library container, which the
// build produces from one GLSL source per function and carries inside the
// program: the magic "VSLB", a version (1) and a function count, then for each
// function its name and its SPIR-V module, each length a little-endian 32-bit
// number and each part padded to four bytes. The device's default library
// holds "dummy_vertex", a vertex function that reads nothing and draws
// nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlShaderReflection.h"
#include "VmtlTypes.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Device;

class Function : public Object {
public:
    // A compiled module and what it reads.
    struct Module {
        std::string name;
        std::vector<uint32_t> code;
        ShaderReflection reflection;
    };

    const std::string& name() const { return m_module->name; }
    FunctionType functionType() const { return m_module->reflection.stage(); }
    Device* device() const { return m_device.get(); }

    Function(Ref<Device> device, std::shared_ptr<const Module> module);
    ~Function() override;

    // Used by the layer's own classes.
    bool initialize();
    VkShaderModule shaderModule() const { return m_shaderModule; }
    const ShaderReflection& reflection() const { return m_module->reflection; }

private:
    Ref<Device> m_device;
    std::shared_ptr<const Module> m_module;
    VkShaderModule m_shaderModule = VK_NULL_HANDLE;
};

class Library : public Object {
public:
    // The function of that name, or null when the library has none.
    Ref<Function> newFunctionWithName(const std::string& name);
    std::vector<std::string> functionNames() const;
    Device* device() const { return m_device.get(); }

    explicit Library(Ref<Device> device);
    ~Library() override;

    // Used by the device: reads a container; false (with *error) when the
    // bytes are not one.
    bool load(const void* bytes, size_t length, Ref<Error>* error);

private:
    Ref<Device> m_device;
    std::vector<std::shared_ptr<const Function::Module>> m_modules;
};

} // namespace vmtl
