# Model-file fixtures for the model loader's tests, made with struct alone
# so that the expected numbers come from code that shares nothing with the
# readers (PLY numbers are parsed by Python's float and rounded to single
# precision by struct).
#
# Usage: python3 ModelFixtures.py fixtures      -> one fixture a line
#        python3 ModelFixtures.py seeds DIR     -> every fixture as a file in
#                                                  DIR (the fuzz seeds)
# A fixture line is: name, file bytes (hex), stride, the expected vertex
# floats (hex, little-endian float32; "-" for a file to refuse) and the
# expected indices (comma-separated; "-" when there are none).
import os
import random
import struct
import sys


def f32(value):
    return struct.pack("<f", value)


# ---------------------------------------------------------------------- PLY


def ply(header_lines, rows, end="\n", blank=" "):
    lines = ["ply", "format ascii 1.0"] + header_lines + ["end_header"] + [blank.join(row) for row in rows]
    return "".join(line + end for line in lines).encode("ascii")


def ply_colours():
    """x, y, z as float and red, green, blue as uchar: stride 6."""
    header = ["comment made by the tests", "element vertex 4", "property float x", "property float y",
              "property float z", "property uchar red", "property uchar green", "property uchar blue",
              "element face 2", "property list uchar int vertex_indices"]
    points = [(0, 0, 0, 255, 0, 0), (1, 0, 0, 0, 255, 0), (0, 1, 0, 0, 0, 255), (1, 1, 0.5, 255, 128, 1)]
    rows = [[str(v) for v in p] for p in points] + [["3", "0", "1", "2"], ["3", "1", "3", "2"]]
    floats = b"".join(f32(p[0]) + f32(p[1]) + f32(p[2]) + b"".join(f32(c / 255) for c in p[3:]) for p in points)
    return ply(header, rows), 6, floats, [0, 1, 2, 1, 3, 2]


def ply_everything():
    """Every recognised property, in an order other than the record's, with
    unsupported ones between them (their values are skipped), numbers in
    several spellings, and a face property after the index list."""
    rng = random.Random(20261214)
    header = ["element vertex 9", "property float red", "property float x", "property int flags",
              "property float y", "property float confidence", "property float z", "property float nx",
              "property float ny", "property float nz", "property list uchar float extra", "property float s",
              "property float t", "property uchar green", "property uchar blue",
              "element face 5", "property uchar before", "property list uchar int vertex_indices",
              "property float after"]
    spellings = [lambda v: repr(v), lambda v: "%.3f" % v, lambda v: "%.6e" % v, lambda v: "%g" % v]
    rows, floats = [], b""
    for i in range(9):
        values = {name: rng.uniform(-1000, 1000) for name in ("x", "y", "z", "nx", "ny", "nz", "s", "t", "red")}
        text = {name: spellings[(i + k) % 4](v) for k, (name, v) in enumerate(sorted(values.items()))}
        green, blue = rng.randrange(256), rng.randrange(256)
        extra = [str(rng.uniform(0, 1)) for _ in range(i % 3)]
        rows.append([text["red"], text["x"], str(rng.randrange(-5, 5)), text["y"], "0.5", text["z"], text["nx"],
                     text["ny"], text["nz"], str(len(extra))] + extra + [text["s"], text["t"], str(green), str(blue)])
        parsed = {name: float(t) for name, t in text.items()}
        floats += b"".join(f32(parsed[n]) for n in ("x", "y", "z", "nx", "ny", "nz", "s", "t", "red"))
        floats += f32(green / 255) + f32(blue / 255)
    indices = []
    for face in range(5):
        corner = [rng.randrange(9) for _ in range(3)]
        indices += corner
        rows.append([str(face), "3"] + [str(c) for c in corner] + ["%g" % rng.uniform(-1, 1)])
    return ply(header, rows), 11, floats, indices


def ply_quad():
    header = ["element vertex 4", "property float x", "property float y", "property float z", "element face 1",
              "property list uchar int vertex_indices"]
    rows = [["0", "0", "0"], ["1", "0", "0"], ["1", "1", "0"], ["0", "1", "0"], ["4", "0", "1", "2", "3"]]
    return ply(header, rows), 3, None, None


def ply_crlf():
    """Line ends of a carriage return and a line feed, as written on
    Windows, in the header and the data."""
    data, stride, floats, indices = ply_colours()
    return data.replace(b"\n", b"\r\n"), stride, floats, indices


def ply_tabs():
    """Tabs and runs of blanks between the fields of the header and the
    data, blanks before a header line's end."""
    header = ["element\tvertex  3", "property float\tx", "property\tfloat y", "property float z  ",
              "element face\t1", "property  list uchar int vertex_indices"]
    points = [(0.25, -1, 2), (3, 4.5, -6), (7, 8, 9.125)]
    rows = [[str(v) for v in p] for p in points] + [["3", "0", "1", "2"]]
    floats = b"".join(f32(v) for p in points for v in p)
    return ply(header, rows, blank="\t \t"), 3, floats, [0, 1, 2]


def ply_doubles():
    """Double properties, with more digits than a float holds: each value
    becomes the nearest float."""
    header = ["element vertex 3", "property double x", "property double y", "property double z",
              "property double nx", "element face 1", "property list uchar uint vertex_indices"]
    points = [(0.1, 0.2, 0.3, 1e-30), (1.0000000001, -2.718281828459045, 3.141592653589793, -1),
              (123456789.123, 1e38, -1e-45, 0.5)]
    rows = [[repr(v) for v in p] for p in points] + [["3", "2", "1", "0"]]
    floats = b"".join(f32(v) for p in points for v in p)
    return ply(header, rows), 4, floats, [2, 1, 0]


def ply_not_finite(value):
    """A position that is not a finite float: refused."""
    def make():
        header = ["element vertex 3", "property float x", "property float y", "property double z",
                  "element face 1", "property list uchar int vertex_indices"]
        rows = [["0", "0", "0"], ["1", "0", value], ["0", "1", "0"], ["3", "0", "1", "2"]]
        return ply(header, rows), 3, None, None
    return make


# ---------------------------------------------------------------------- 3DS


def chunk(ident, body):
    return struct.pack("<HI", ident, 6 + len(body)) + body


def object_3ds(name, points, faces, mapping=True, extra=b""):
    """An object chunk holding a triangle mesh; no face list when faces is
    None."""
    vertices = chunk(0x4110, struct.pack("<H", len(points)) + b"".join(struct.pack("<3f", *p) for p in points))
    face_list = b""
    if faces is not None:
        face_list = chunk(0x4120, struct.pack("<H", len(faces))
                          + b"".join(struct.pack("<4H", *f, 7) for f in faces)
                          + chunk(0x4150, b"\0\0\0\0" * len(faces)))
    uv = chunk(0x4140, struct.pack("<H", len(points)) + b"".join(struct.pack("<2f", p[0], p[1]) for p in points))
    mesh = chunk(0x4100, vertices + extra + face_list + (uv if mapping else b""))
    return chunk(0x4000, name.encode("ascii") + b"\0" + mesh)


def file_3ds(*objects):
    editor = chunk(0x3D3D, chunk(0x3D3E, struct.pack("<I", 3)) + b"".join(objects))
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + editor)


def mesh_3ds(name, points, faces, mapping=True, extra=b""):
    return file_3ds(object_3ds(name, points, faces, mapping, extra))


def expected_3ds(points, faces):
    normals = [[0.0, 0.0, 0.0] for _ in points]
    for f in faces:
        p0, p1, p2 = (points[i] for i in f)
        a = [p1[k] - p0[k] for k in range(3)]
        b = [p2[k] - p0[k] for k in range(3)]
        cross = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        for i in f:
            normals[i] = [normals[i][k] + cross[k] for k in range(3)]
    floats = b""
    for p, n in zip(points, normals):
        length = sum(c * c for c in n) ** 0.5
        unit = [c / length for c in n] if length > 0 else [0.0, 0.0, 0.0]
        floats += b"".join(f32(v) for v in list(p) + unit + [p[0], p[1]])
    return floats, [i for f in faces for i in f]


def triangle_3ds():
    """One triangle in the x-y plane, counter-clockwise seen from +z."""
    points, faces = [(0, 0, 0), (2, 0, 0), (0, 3, 0)], [(0, 1, 2)]
    floats, indices = expected_3ds(points, faces)
    return mesh_3ds("tri", points, faces), 8, floats, indices


def pyramid_3ds():
    """Four faces sharing vertices, a vertex in no face, a name longer than
    19 characters and a chunk the reader skips."""
    points = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (5, 5, 5)]
    faces = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
    floats, indices = expected_3ds(points, faces)
    extra = chunk(0x4160, b"\0" * 48)  # the local axes, not read
    return mesh_3ds("a pyramid with a long object name", points, faces, extra=extra), 8, floats, indices


def unmapped_3ds():
    points, faces = [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 1, 2)]
    return mesh_3ds("bare", points, faces, mapping=False), 8, None, None


def two_objects_3ds():
    """Two objects, each with its own vertices, faces and mapping, and a
    light object between them: the model holds both meshes, the second
    one's faces pointing at the second one's vertices."""
    first_points, first_faces = [(0, 0, 0), (2, 0, 0), (0, 3, 0), (9, 9, 9)], [(0, 1, 2)]
    second_points = [(10, 0, 0), (11, 0, 0), (10, 1, 0), (10, 0, 1)]
    second_faces = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
    light = chunk(0x4000, b"lamp\0" + chunk(0x4600, struct.pack("<3f", 1, 2, 3)))
    data = file_3ds(object_3ds("first", first_points, first_faces), light,
                    object_3ds("second", second_points, second_faces))
    first_floats, first_indices = expected_3ds(first_points, first_faces)
    second_floats, second_indices = expected_3ds(second_points, second_faces)
    return (data, 8, first_floats + second_floats,
            first_indices + [i + len(first_points) for i in second_indices])


def points_after_mesh_3ds():
    """A mesh, then an object of vertices without faces: the faces keep the
    first object's vertices, and the second object's, which no face uses,
    are left out."""
    points, faces = [(0, 0, 0), (2, 0, 0), (0, 3, 0)], [(0, 1, 2)]
    cloud = [(5, 5, 5), (6, 5, 5), (5, 6, 5), (5, 5, 6), (7, 7, 7)]
    floats, indices = expected_3ds(points, faces)
    return file_3ds(object_3ds("mesh", points, faces), object_3ds("cloud", cloud, None)), 8, floats, indices


def not_finite_3ds(value, mapping=False):
    """A vertex (or, with mapping, a texture coordinate) that is not a
    finite float: refused."""
    def make():
        points, faces = [(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 1, 2)]
        data = bytearray(mesh_3ds("odd", points, faces))
        # The second vertex's y, or the second mapping's u.
        ident = 0x4140 if mapping else 0x4110
        at = data.find(struct.pack("<H", ident)) + 6 + 2 + (8 if mapping else 12 + 4)
        data[at:at + 4] = struct.pack("<f", value)
        return bytes(data), 8, None, None
    return make


# ---------------------------------------------------------------------- QMF


def qmf(index_size, settings, floats, indices):
    """settings: the 14 32-bit fields before the flag bytes (model key,
    stride, the eleven counts, the reserved field), the four bytes, and the
    gap."""
    head, flags, gap = settings
    record = struct.pack("<i13I", *head) + bytes(flags) + struct.pack("<I", gap)
    assert len(record) == 64
    stride = head[1]
    body = struct.pack("<3sI", b"QMF", index_size) + record
    body += struct.pack("<II", len(floats) // stride, len(indices))
    body += b"".join(f32(v) for v in floats)
    body += b"".join(struct.pack("<H" if index_size == 2 else "<I", i) for i in indices)
    return body


def short_indices_qmf():
    """16-bit indices, the reserved field, flag and pad bytes set, a model
    key of its own (beyond the keys of the shared models)."""
    floats = [0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1]
    settings = ([70, 3, 3] + [0] * 10 + [0x55], (1, 0, 1, 9), 0)
    return qmf(2, settings, floats, [0, 1, 2, 2, 3, 0]), 3, b"".join(f32(v) for v in floats), [0, 1, 2, 2, 3, 0]


def qmf_settings(key=1, stride=3, sizes=(3,), sequences=1, gap=0):
    return ([key, stride] + list(sizes) + [0] * (11 - len(sizes)) + [0], (0, 0, sequences, 0), gap)


SQUARE = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]


def qmf_refused(settings=None, floats=SQUARE, indices=(0, 1, 2, 2, 3, 0)):
    """A QMF file the reader refuses."""
    def make():
        return qmf(4, settings or qmf_settings(), floats, list(indices)), 3, None, None
    return make


def sequences_qmf():
    """Two sequences (each vertex also sees the next one, as the line
    models draw): the indices stop one vertex short of the end."""
    settings = qmf_settings(stride=3, sizes=(3,), sequences=2)
    return qmf(4, settings, SQUARE, [0, 1, 2]), 3, b"".join(f32(v) for v in SQUARE), [0, 1, 2]


FIXTURES = {
    "colours.ply": ply_colours,
    "everything.ply": ply_everything,
    "quad.ply": ply_quad,
    "triangle.3ds": triangle_3ds,
    "pyramid.3ds": pyramid_3ds,
    "unmapped.3ds": unmapped_3ds,
    "short-indices.qmf": short_indices_qmf,
    "crlf.ply": ply_crlf,
    "tabs.ply": ply_tabs,
    "doubles.ply": ply_doubles,
    "nan.ply": ply_not_finite("nan"),
    "infinite.ply": ply_not_finite("-inf"),
    "beyond-float.ply": ply_not_finite("1e39"),
    "two-objects.3ds": two_objects_3ds,
    "points-after-mesh.3ds": points_after_mesh_3ds,
    "nan.3ds": not_finite_3ds(float("nan")),
    "infinite-mapping.3ds": not_finite_3ds(float("inf"), mapping=True),
    "sequences.qmf": sequences_qmf,
    "components-past-the-stride.qmf": qmf_refused(qmf_settings(stride=3, sizes=(3, 3))),
    "sequences-past-the-vertices.qmf": qmf_refused(qmf_settings(stride=3, sizes=(3,), sequences=2)),
    "no-sequences.qmf": qmf_refused(qmf_settings(sequences=0)),
    "partial-triangle.qmf": qmf_refused(indices=(0, 1, 2, 3)),
    "billboard-key.qmf": qmf_refused(qmf_settings(key=8)),
    "nan.qmf": qmf_refused(floats=SQUARE[:4] + [float("nan")] + SQUARE[5:]),
    "infinite.qmf": qmf_refused(floats=SQUARE[:10] + [float("-inf")] + SQUARE[11:]),
}

if __name__ == "__main__":
    if sys.argv[1] == "fixtures":
        for name, make in FIXTURES.items():
            data, stride, floats, indices = make()
            print(name, data.hex(), stride, floats.hex() if floats is not None else "-",
                  ",".join(map(str, indices)) if indices else "-")
    elif sys.argv[1] == "seeds":
        for name, make in FIXTURES.items():
            with open(os.path.join(sys.argv[2], name), "wb") as out:
                out.write(make()[0])
