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

#include <string>
#include <vector>

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class Device;

class Function : public Object {
public:
    const std::string& name() const { return m_name; }
    FunctionType functionType() const { return m_functionType; }
    Device* device() const { return m_device.get(); }

    ~Function() override;

protected:
    Function(Ref<Device> device, std::string name, FunctionType type);

    Ref<Device> m_device;
    std::string m_name;
    FunctionType m_functionType;
};

class Library : public Object {
public:
    // The function of that name, or null when the library has none.
    Ref<Function> newFunctionWithName(const std::string& name);
    std::vector<std::string> functionNames() const;
    Device* device() const { return m_device.get(); }

    ~Library() override;

protected:
    explicit Library(Ref<Device> device);

    Ref<Device> m_device;
};

} // namespace vmtl
