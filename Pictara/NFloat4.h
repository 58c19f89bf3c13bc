// Four floats in one register for the vector and matrix arithmetic; the
// compiler maps the operators onto the processor's vector instructions.
// Loads and stores go through memcpy, so no alignment beyond float is
// assumed.
#pragma once

#include <cstring>

typedef float NFloat4 __attribute__((vector_size(16)));

inline NFloat4 NFloat4Load(const float* source)
{
    NFloat4 value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

inline void NFloat4Store(float* target, NFloat4 value) { std::memcpy(target, &value, sizeof(value)); }

inline NFloat4 NFloat4Splat(float value) { return NFloat4{value, value, value, value}; }

// Lane i of the value in all four lanes.
template <int Lane> inline NFloat4 NFloat4Broadcast(NFloat4 value)
{
    return __builtin_shufflevector(value, value, Lane, Lane, Lane, Lane);
}
