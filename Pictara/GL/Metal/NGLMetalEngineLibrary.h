// The engine's effect functions (shaders/), compiled at build time into a
// shader library that the program carries.
#pragma once

#include <cstdint>

const void* NGLMetalEngineLibraryBytes();
uint64_t NGLMetalEngineLibraryLength();
