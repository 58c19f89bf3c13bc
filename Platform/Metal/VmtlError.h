// A failure reported by the GPU layer: a code and a readable description.
#pragma once

#include <string>

#include "VmtlObject.h"

namespace vmtl {

class Error : public Object {
public:
    enum Code : int {
        Internal = 1,        // the Vulkan implementation refused an operation
        NoDevice = 2,        // no usable graphics device
        InvalidLibrary = 3,  // bytes that are not a shader library
        InvalidPipeline = 4, // a pipeline descriptor that cannot be built
    };

    Error(Code code, std::string description);

    Code code() const { return m_code; }
    const std::string& localizedDescription() const { return m_description; }

    // Stores a new error in *out when out is not null.
    static void report(Ref<Error>* out, Code code, std::string description);

private:
    Code m_code;
    std::string m_description;
};

} // namespace vmtl
