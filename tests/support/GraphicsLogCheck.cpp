// The GPU layer's log in a test program that links the layer: each line is
// written to standard error as the layer writes it by default, and handed
// to failOnGraphicsFault, so a message of the validation layer fails the
// test that provoked it. A test that sets a log handler of its own takes
// the lines for itself until it gives the handler back.
#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "VmtlError.h"

namespace {

void checkLine(const std::string& message)
{
    std::fprintf(stderr, "vmtl: %s\n", message.c_str());
    testsupport::failOnGraphicsFault("vmtl", message);
}

// Installed as the program starts, before main.
[[maybe_unused]] const bool g_installed = [] {
    vmtl::setLogHandler(checkLine);
    return true;
}();

} // namespace
