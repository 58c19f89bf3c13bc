// Model files: the bytes of a file made into an NGLModel, and a model made
// into the engine's own format. The readers take files from outside, so
// each checks every count, offset and length against the data (sizes in
// 64-bit arithmetic, bounded by the bytes present before anything is
// allocated), never reads past the end, and answers null with one logged
// line ("NGLModelLoader fatal error: ...", module "GLModelLoader") for
// anything it cannot take; no input makes it assert. The data stays the
// caller's: the model's arrays are copied out of it. Every reader refuses
// a vertex value that is not finite (NaN or infinite, a PLY double beyond
// a float's range too) with "NGLModelLoader fatal error: vertex value not
// finite".
//
// Formats (load picks by the first bytes):
//
// - "QMF", the engine's own, little-endian, no padding: the magic "QMF";
//   the index size (int32: 2 for 16-bit indices, widened on load; any
//   other value means 32-bit); the 64 bytes of NGLModelSettings as they
//   are; the vertex count V and the index count I (uint32 each); then
//   V x stride floats and I indices. The reader wants the 79-byte header,
//   a model key that names no shared model (not 2 to
//   NGLVertexRepo::kLastSharedModelKey), a stride above 0, component counts
//   of at most 4 that add up to at most the stride, 1 to 3 sequences, I a
//   multiple of 3 (the indices are triangles) unless the layout is a line
//   strip's (3 sequences, the gap equal to the stride), the announced
//   vertex and index bytes present (anything after them is ignored) and
//   every index below V. Drawing vertex k reads the floats from k x
//   stride on, up to (sum of the counts + gap) x (sequence count - 1) +
//   sum of the counts past it: that reach must stay within the vertex
//   floats for vertex 0 and for every vertex an index names.
//
// - ASCII PLY 1.0 ("ply", then "format ascii 1.0"), triangles only. Lines
//   end in a line feed or a carriage return and a line feed; the fields of
//   a line are separated by runs of blanks and tabs. The vertex element's
//   float, double and uchar properties x, y, z (position), nx, ny, nz
//   (normal), s, t (texture coordinates) and red, green, blue (diffuse; a
//   uchar is divided by 255) become the vertex record (floats), laid out
//   kind by kind in that order (header order within a kind); the values of
//   every other vertex property are read and dropped, so vertices never
//   misalign. Of the face element, the first list property holds the three
//   vertex indices of each face (a face of another size is refused, an
//   index must be below the vertex count); the values of its other
//   properties are skipped. Numbers are tokens ended by a blank, a tab or a
//   line end (a carriage return only before a line feed). Counts are
//   bounded by the bytes left (each value takes at least two), and at most
//   4 components of a kind are taken.
//
// - 3DS: chunks of a 16-bit id and a 32-bit length that counts the 6-byte
//   header, little-endian, each inside its parent. The reader enters the
//   main (0x4D4D), editor (0x3D3D), object (0x4000, after its name: the
//   bytes up to a zero inside the chunk) and triangle-mesh (0x4100) chunks
//   and reads each mesh's vertex list (0x4110: uint16 count, count x 3
//   floats), its one face list (0x4120: uint16 count, count x (3 uint16
//   indices + uint16 flags), followed by sub-chunks) and its mapping
//   coordinates (0x4140: uint16 count, count x 2 floats), one per vertex;
//   other chunks are skipped by their length. Every mesh with a face list
//   adds its vertices and its faces (shifted past the vertices of the
//   meshes before it) to the model, in file order; a mesh without faces
//   adds nothing. A chunk shorter than its header or longer than its parent
//   is refused, as is a face index beyond its mesh's vertex list, a mesh
//   with faces but without as many mapping coordinates as vertices, and a
//   file without faces. The model's records are x, y, z, the normal and u,
//   v (stride 8): each vertex normal is the sum of the (unnormalised) cross
//   products of its faces, normalised; a vertex in no face, or whose faces
//   cancel out, keeps the normal (0, 0, 0).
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
    // otherwise "QMF" selects loadQMF, "ply\n" or "ply\r\n" loadPLY,
    // anything else load3DS.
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
    // indices. What is written reads back as it was: settings, floats and
    // indices (the bounding box is computed anew from the vertices). Line
    // lists and line strips, open or closed, of any number of points are
    // written; a strip is known by its layout (three sequences a vertex
    // apart), not by its index count. A model the QMF reader would refuse
    // (indices that are no whole triangles in any other layout, the key of
    // a shared model, a float count that is not a multiple of the stride, a
    // value that is not finite, a layout past its vertices) is not written;
    // null then, with one logged line ("NGLModelSaver error: the model
    // cannot be written: ...", module "GLModelLoader").
    static NSmartPtr<NMutableData> saveQMF(NGLModel* model);
};

namespace NGLModelFiles {
// Logs one refusal line and answers null, for the readers.
NSmartPtr<NGLModel> refuse(const char* message);
// Whether every value is finite (neither NaN nor infinite).
bool allFinite(const float* values, uint64_t count);
// The refusal of every reader for a vertex value that is not finite.
inline constexpr char kNotFinite[] = "NGLModelLoader fatal error: vertex value not finite";
} // namespace NGLModelFiles
