// The 3DS reader of NGLModelLoader (see NGLModelLoader.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "NGLModelBytes.h"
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

// The lists of one triangle-mesh chunk (or of the lists found outside
// any), each null until its chunk is met.
struct Mesh {
    const uint8_t* positions = nullptr; // the vertex list's floats
    uint16_t vertexCount = 0;
    const uint8_t* mapping = nullptr; // the mapping coordinates' floats
    uint16_t mappingCount = 0;
    const uint8_t* faces = nullptr; // the face list's records
    uint16_t faceCount = 0;
};

constexpr uint32_t kStride = 8;

// Appends the mesh's vertex records and its faces, whose indices are
// shifted past the vertices already there. A mesh without faces adds
// nothing: no face uses its vertices. Null when the mesh is accepted,
// else the refusal's text.
const char* appendMesh(const Mesh& mesh, std::vector<float>& vertices, std::vector<uint32_t>& indices)
{
    if (!mesh.faces)
        return nullptr;
    if (mesh.vertexCount == 0)
        return "NGLModelLoader fatal error: malformed 3DS, no triangle mesh";
    if (mesh.mappingCount != mesh.vertexCount)
        return "NGLModelLoader fatal error: number of coordinates is not equal to number of texture coordinates";
    const size_t base = vertices.size() / kStride;
    vertices.resize(vertices.size() + size_t(mesh.vertexCount) * kStride);
    float* records = vertices.data() + base * kStride;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        float* record = records + v * kStride;
        for (int axis = 0; axis < 3; ++axis)
            record[axis] = NGLModelReadFloat(mesh.positions + 12 * v + 4 * axis);
        record[3] = record[4] = record[5] = 0;
        record[6] = NGLModelReadFloat(mesh.mapping + 8 * v);
        record[7] = NGLModelReadFloat(mesh.mapping + 8 * v + 4);
    }
    if (!NGLModelFiles::allFinite(records, uint64_t(mesh.vertexCount) * kStride))
        return NGLModelFiles::kNotFinite;
    std::vector<double> normals(size_t(mesh.vertexCount) * 3, 0.0);
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            corner[k] = NGLModelReadUInt16(mesh.faces + 8 * f + 2 * k);
            if (corner[k] >= mesh.vertexCount)
                return "NGLModelLoader fatal error: malformed 3DS, face index out of range";
            indices.push_back(uint32_t(base) + corner[k]);
        }
        const float* p0 = records + corner[0] * kStride;
        const float* p1 = records + corner[1] * kStride;
        const float* p2 = records + corner[2] * kStride;
        const double a[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
        const double b[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
        const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        for (uint32_t k : corner)
            for (int axis = 0; axis < 3; ++axis)
                normals[k * 3 + axis] += cross[axis];
    }
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
        const double* n = normals.data() + v * 3;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0 && std::isfinite(length)) {
            for (int axis = 0; axis < 3; ++axis)
                records[v * kStride + 3 + axis] = float(n[axis] / length);
        }
    }
    return nullptr;
}

// A list chunk's count and records: the uint16 count, then count records
// of `recordSize` bytes, all inside the chunk's body [begin, end).
bool listInside(const uint8_t* begin, const uint8_t* end, uint64_t recordSize, uint16_t& count)
{
    if (end - begin < 2)
        return false;
    count = NGLModelReadUInt16(begin);
    return uint64_t(count) * recordSize <= uint64_t(end - begin - 2);
}

} // namespace

NSmartPtr<NGLModel> NGLModelLoader::load3DS(NData* data)
{
    if (!data || data->length() == 0)
        return refuse("NGLModelLoader fatal error: no data");
    const uint8_t* const begin = static_cast<const uint8_t*>(data->bytes());
    const uint8_t* const end = begin + data->length();

    // Each object's mesh keeps its own vertices: the meshes are appended
    // one after the other as their chunks end.
    std::vector<float> vertices;
    std::vector<uint32_t> indices;

    // The chunks are walked without recursion: `open` holds every chunk
    // entered, innermost last, with its end and, for a triangle-mesh chunk,
    // its lists; each chunk must end inside the innermost one. The lists
    // go to the innermost mesh; the data as a whole stands for a mesh too,
    // holding the lists found outside any mesh chunk.
    struct Open {
        const uint8_t* end;
        bool mesh;
        Mesh lists;
    };
    std::vector<Open> open{{end, true, Mesh()}};
    std::vector<size_t> meshes{0}; // the entries of `open` that are meshes
    const uint8_t* at = begin;
    while (!open.empty()) {
        if (at == open.back().end) {
            if (open.back().mesh) {
                if (const char* refusal = appendMesh(open.back().lists, vertices, indices))
                    return refuse(refusal);
                meshes.pop_back();
            }
            open.pop_back();
            continue;
        }
        const uint64_t room = uint64_t(open.back().end - at);
        if (room < kChunkHeader)
            return refuse("NGLModelLoader fatal error: malformed 3DS, chunk header cut short");
        const uint16_t id = NGLModelReadUInt16(at);
        const uint64_t length = NGLModelReadUInt32(at + 2);
        if (length < kChunkHeader)
            return refuse("NGLModelLoader fatal error: malformed 3DS, chunk shorter than its header");
        if (length > room)
            return refuse("NGLModelLoader fatal error: malformed 3DS, chunk beyond its parent");
        const uint8_t* body = at + kChunkHeader;
        const uint8_t* chunkEnd = at + length;
        Mesh& mesh = open[meshes.back()].lists; // not kept across a push onto `open`
        switch (id) {
        case kMainChunk:
        case kEditorChunk:
            open.push_back({chunkEnd, false, Mesh()});
            at = body;
            break;
        case kMeshChunk:
            meshes.push_back(open.size());
            open.push_back({chunkEnd, true, Mesh()});
            at = body;
            break;
        case kObjectChunk: {
            const void* nul = std::memchr(body, 0, size_t(chunkEnd - body));
            if (!nul)
                return refuse("NGLModelLoader fatal error: malformed 3DS, object name without end");
            open.push_back({chunkEnd, false, Mesh()});
            at = static_cast<const uint8_t*>(nul) + 1;
            break;
        }
        case kVertexListChunk:
            // A second list would silently replace the first, which the
            // faces read so far may already index.
            if (mesh.positions)
                return refuse("NGLModelLoader fatal error: malformed 3DS, multiple vertex chunks");
            if (!listInside(body, chunkEnd, 12, mesh.vertexCount))
                return refuse("NGLModelLoader fatal error: malformed 3DS, vertex list beyond its chunk");
            mesh.positions = body + 2;
            at = chunkEnd;
            break;
        case kFaceListChunk:
            if (mesh.faces)
                return refuse("NGLModelLoader fatal error: malformed 3DS, multiple face chunks");
            if (!listInside(body, chunkEnd, 8, mesh.faceCount))
                return refuse("NGLModelLoader fatal error: malformed 3DS, face list beyond its chunk");
            if (mesh.faceCount == 0)
                return refuse("NGLModelLoader fatal error: malformed 3DS, zero size of face chunk");
            mesh.faces = body + 2;
            at = chunkEnd; // the face list's sub-chunks (materials, smoothing) are not read
            break;
        case kMappingChunk:
            if (mesh.mapping)
                return refuse("NGLModelLoader fatal error: malformed 3DS, multiple mapping chunks");
            if (!listInside(body, chunkEnd, 8, mesh.mappingCount))
                return refuse("NGLModelLoader fatal error: malformed 3DS, mapping list beyond its chunk");
            mesh.mapping = body + 2;
            at = chunkEnd;
            break;
        default:
            at = chunkEnd;
            break;
        }
    }
    if (indices.empty())
        return refuse("NGLModelLoader fatal error: malformed 3DS, no triangle mesh");
    // Each vertex and each face took at least 8 bytes of the data.
    if (vertices.size() > std::numeric_limits<uint32_t>::max() || indices.size() > std::numeric_limits<uint32_t>::max())
        return refuse("NGLModelLoader fatal error: malformed 3DS, too many vertices");

    std::unique_ptr<float[]> vertexArray(new float[vertices.size()]);
    std::copy(vertices.begin(), vertices.end(), vertexArray.get());
    std::unique_ptr<uint32_t[]> indexArray(new uint32_t[indices.size()]);
    std::copy(indices.begin(), indices.end(), indexArray.get());
    NGLModelSettings settings;
    settings.vertexComponents = kStride;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.texCoordSize = 2;
    return NGLModel::modelSettingVerticesAndIndices(settings, std::move(vertexArray), uint32_t(vertices.size()),
                                                    std::move(indexArray), uint32_t(indices.size()), true);
}
