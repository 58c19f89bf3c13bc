/*
 * Hands out the address and byte length of the embedded shader library.
 */
#include "NGLMetalEngineLibrary.h"

#include "ngl_engine_metal_library.h"

const void* NGLMetalEngineLibraryBytes() { return ngl_engine_metal_library; }

uint64_t NGLMetalEngineLibraryLength() { return uint64_t(ngl_engine_metal_library_size); }
