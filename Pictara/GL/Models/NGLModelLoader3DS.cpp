// The 3DS reader of NGLModelLoader (see NGLModelLoader.h).
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "NGLModelLoader.h"

namespace {

using NGLModelFiles::refuse;

enum : uint16_t {
    kMainChunk = 0x4D4D,
    kEditorChunk = 0x3D3D,
    kObjectChunk = 0x4000,
    kMeshChunk = 0x4100,
    kVertexListChunk = 0x4110,
    kFaceListChunk = 0x4120,
    kMappingChunk = 0x4140,
};

constexpr uint64_t kChunkHeader = 6;

uint16_t readUInt16(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

uint32_t readUInt32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

float readFloat(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A list chunk's count and records: the uint16 count, then count records
// of `recordSize` bytes, all inside the chunk's body [begin, end).
bool listInside(const uint8_t* begin, const uint8_t* end, uint64_t recordSize, uint16_t& count)
{
    if (end - begin < 2)
        return false;
    count = readUInt16(begin);
    return uint64_t(count) * recordSize <= uint64_t(end - begin - 2);
}

} // namespace

NSmartPtr<NGLModel> NGLModelLoader::load3DS(NData* data)
{
    if (!data || data->length() == 0)
        return refuse("NGLModelLoader fatal error: no data");
    const uint8_t* const begin = static_cast<const uint8_t*>(data->bytes());
    const uint8_t* const end = begin + data->length();

    const uint8_t* positions = nullptr; // the vertex list's floats
    uint16_t vertexCount = 0;
    const uint8_t* mapping = nullptr; // the mapping coordinates' floats
    uint16_t mappingCount = 0;
    const uint8_t* faces = nullptr; // the face list's records
    uint16_t faceCount = 0;

    // The chunks are walked without recursion: `ends` holds the end of
    // every chunk entered, innermost last, and each chunk must end inside
    // the innermost one.
    std::vector<const uint8_t*> ends{end};
    const uint8_t* at = begin;
    while (!ends.empty()) {
        if (at == ends.back()) {
            ends.pop_back();
            continue;
        }
        const uint64_t room = uint64_t(ends.back() - at);
        if (room < kChunkHeader)
            return refuse("NGLModelLoader fatal error: malformed 3DS, chunk header cut short");
        const uint16_t id = readUInt16(at);
        const uint64_t length = readUInt32(at + 2);
        if (length < kChunkHeader)
            return refuse("NGLModelLoader fatal error: malformed 3DS, chunk shorter than its header");
        if (length > room)
            return refuse("NGLModelLoader fatal error: malformed 3DS, chunk beyond its parent");
        const uint8_t* body = at + kChunkHeader;
        const uint8_t* chunkEnd = at + length;
        switch (id) {
        case kMainChunk:
        case kEditorChunk:
        case kMeshChunk:
            ends.push_back(chunkEnd);
            at = body;
            break;
        case kObjectChunk: {
            const void* nul = std::memchr(body, 0, size_t(chunkEnd - body));
            if (!nul)
                return refuse("NGLModelLoader fatal error: malformed 3DS, object name without end");
            ends.push_back(chunkEnd);
            at = static_cast<const uint8_t*>(nul) + 1;
            break;
        }
        case kVertexListChunk:
            if (!listInside(body, chunkEnd, 12, vertexCount))
                return refuse("NGLModelLoader fatal error: malformed 3DS, vertex list beyond its chunk");
            positions = body + 2;
            at = chunkEnd;
            break;
        case kFaceListChunk:
            if (faces)
                return refuse("NGLModelLoader fatal error: malformed 3DS, multiple face chunks");
            if (!listInside(body, chunkEnd, 8, faceCount))
                return refuse("NGLModelLoader fatal error: malformed 3DS, face list beyond its chunk");
            if (faceCount == 0)
                return refuse("NGLModelLoader fatal error: malformed 3DS, zero size of face chunk");
            faces = body + 2;
            at = chunkEnd; // the face list's sub-chunks (materials, smoothing) are not read
            break;
        case kMappingChunk:
            if (!listInside(body, chunkEnd, 8, mappingCount))
                return refuse("NGLModelLoader fatal error: malformed 3DS, mapping list beyond its chunk");
            mapping = body + 2;
            at = chunkEnd;
            break;
        default:
            at = chunkEnd;
            break;
        }
    }
    if (!faces || vertexCount == 0)
        return refuse("NGLModelLoader fatal error: malformed 3DS, no triangle mesh");
    if (mappingCount != vertexCount)
        return refuse(
            "NGLModelLoader fatal error: number of coordinates is not equal to number of texture coordinates");

    constexpr uint32_t kStride = 8;
    std::unique_ptr<float[]> vertices(new float[size_t(vertexCount) * kStride]);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float* record = vertices.get() + v * kStride;
        for (int axis = 0; axis < 3; ++axis)
            record[axis] = readFloat(positions + 12 * v + 4 * axis);
        record[3] = record[4] = record[5] = 0;
        record[6] = readFloat(mapping + 8 * v);
        record[7] = readFloat(mapping + 8 * v + 4);
    }
    std::unique_ptr<uint32_t[]> indices(new uint32_t[size_t(faceCount) * 3]);
    std::vector<double> normals(size_t(vertexCount) * 3, 0.0);
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            corner[k] = readUInt16(faces + 8 * f + 2 * k);
            if (corner[k] >= vertexCount)
                return refuse("NGLModelLoader fatal error: malformed 3DS, face index out of range");
            indices[f * 3 + k] = corner[k];
        }
        const float* p0 = vertices.get() + corner[0] * kStride;
        const float* p1 = vertices.get() + corner[1] * kStride;
        const float* p2 = vertices.get() + corner[2] * kStride;
        const double a[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
        const double b[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
        const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (uint32_t k : corner)
            for (int axis = 0; axis < 3; ++axis)
                normals[k * 3 + axis] += cross[axis];
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const double* n = normals.data() + v * 3;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0 && std::isfinite(length)) {
            for (int axis = 0; axis < 3; ++axis)
                vertices[v * kStride + 3 + axis] = float(n[axis] / length);
        }
    }

    NGLModelSettings settings;
    settings.vertexComponents = kStride;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.texCoordSize = 2;
    return NGLModel::modelSettingVerticesAndIndices(settings, std::move(vertices), uint32_t(vertexCount) * kStride,
                                                    std::move(indices), uint32_t(faceCount) * 3, true);
}
