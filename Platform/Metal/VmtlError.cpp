#include "VmtlError.h"

namespace vmtl {

Error::Error(Code code, std::string description)
    : m_code(code), m_description(std::move(description))
{
}

void Error::report(Ref<Error>* out, Code code, std::string description)
{
    if (out)
        *out = make<Error>(code, std::move(description));
}

} // namespace vmtl
