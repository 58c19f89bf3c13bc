// Little-endian fields of the model file formats, read from unaligned bytes.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t NGLModelReadUInt16(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline uint32_t NGLModelReadUInt32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline float NGLModelReadFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
