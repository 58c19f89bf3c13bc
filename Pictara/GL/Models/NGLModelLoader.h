// Model files: the bytes of a file made into an NGLModel, and a model made
// into the engine's own format. The readers take files from outside, so
// each checks every count, offset and length against the data (sizes in
// 64-bit arithmetic, bounded by the bytes present before anything is
// allocated), never reads past the end, and answers null with one logged
// line ("NGLModelLoader fatal error: ...", module "GLModelLoader") for
// anything it cannot take; no input makes it assert. The data stays the
// caller's: the model's arrays are copied out of it.
//
// Formats (load picks by the first bytes):
//
// - "QMF", the engine's own, little-endian, no padding: the magic "QMF";
//   the index size (int32: 2 for 16-bit indices, widened on load; any
//   other value means 32-bit); the 64 bytes of NGLModelSettings as they
//   are; the vertex count V and the index count I (uint32 each); then
//   V x stride floats and I indices. The reader wants the 79-byte header,
//   a stride above 0, component counts of at most 4, a sequence count of
//   at most 3, (sum of the counts + gap) x sequence count floats within
//   the vertex floats, the announced vertex and index bytes present
//   (anything after them is ignored) and every index below V.
//
// - ASCII PLY 1.0 ("ply\n", then "format ascii 1.0\n"), triangles only.
//   The vertex element's float and uchar properties x, y, z (position),
//   nx, ny, nz (normal), s, t (texture coordinates) and red, green, blue
//   (diffuse; a uchar is divided by 255) become the vertex record, laid out
//   kind by kind in that order (header order within a kind); the values of
//   every other vertex property are read and dropped, so vertices never
//   misalign. Of the face element, the first list property holds the three
//   vertex indices of each face (a face of another size is refused, an
//   index must be below the vertex count); the values of its other
//   properties are skipped. Numbers are tokens ended by a blank or a line
//   feed. Counts are bounded by the bytes left (each value takes at least
//   two), and at most 4 components of a kind are taken.
//
// - 3DS: chunks of a 16-bit id and a 32-bit length that counts the 6-byte
//   header, little-endian, each inside its parent. The reader enters the
//   main (0x4D4D), editor (0x3D3D), object (0x4000, after its name: the
//   bytes up to a zero inside the chunk) and triangle-mesh (0x4100) chunks
//   and reads the vertex list (0x4110: uint16 count, count x 3 floats), the
//   one face list (0x4120: uint16 count, count x (3 uint16 indices + uint16
//   flags), followed by sub-chunks) and the mapping coordinates (0x4140:
//   uint16 count, count x 2 floats), one per vertex; other chunks are
//   skipped by their length. A chunk shorter than its header or longer than
//   its parent is refused, as is a face index beyond the vertex list. The
//   model's records are x, y, z, the normal and u, v (stride 8): each
//   vertex normal is the sum of the (unnormalised) cross products of its
//   faces, normalised; a vertex in no face, or whose faces cancel out,
//   keeps the normal (0, 0, 0).
//
// Stateless: every operation is static and may run on any thread.
#pragma once

#include <cstdint>

#include "NData.h"
#include "NGLModel.h"
#include "NMutableData.h"

class NGLModelLoader {
public:
    // Null for no or empty data ("NGLModelLoader fatal error: no data");
    // otherwise "QMF" selects loadQMF, "ply\n" loadPLY, anything else
    // load3DS.
    static NSmartPtr<NGLModel> load(NData* data);
    static NSmartPtr<NGLModel> loadQMF(NData* data);
    static NSmartPtr<NGLModel> loadPLY(NData* data);
    static NSmartPtr<NGLModel> load3DS(NData* data);

    // The bytes of a QMF file before its vertices.
    static constexpr uint64_t kQMFHeaderSize = 79;
};

class NGLModelSaver {
public:
    // The model in the engine's own format: index size 4, the settings, V =
    // float count / stride, the index count, the floats and the 32-bit
    // indices. Only models whose float count is a multiple of their stride
    // read back as they were.
    static NSmartPtr<NMutableData> saveQMF(NGLModel* model);
};

namespace NGLModelFiles {
// Logs one refusal line and answers null, for the readers.
NSmartPtr<NGLModel> refuse(const char* message);
} // namespace NGLModelFiles
