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


def ply(header_lines, rows):
    text = "ply\nformat ascii 1.0\n" + "".join(line + "\n" for line in header_lines) + "end_header\n"
    text += "".join(" ".join(row) + "\n" for row in rows)
    return text.encode("ascii")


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


# ---------------------------------------------------------------------- 3DS


def chunk(ident, body):
    return struct.pack("<HI", ident, 6 + len(body)) + body


def mesh_3ds(name, points, faces, mapping=True, extra=b""):
    vertices = chunk(0x4110, struct.pack("<H", len(points)) + b"".join(struct.pack("<3f", *p) for p in points))
    face_list = chunk(0x4120, struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", *f, 7) for f in faces)
                      + chunk(0x4150, b"\0\0\0\0" * len(faces)))
    uv = chunk(0x4140, struct.pack("<H", len(points)) + b"".join(struct.pack("<2f", p[0], p[1]) for p in points))
    mesh = chunk(0x4100, vertices + extra + face_list + (uv if mapping else b""))
    obj = chunk(0x4000, name.encode("ascii") + b"\0" + mesh)
    editor = chunk(0x3D3D, chunk(0x3D3E, struct.pack("<I", 3)) + obj)
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + editor)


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
    key of its own."""
    floats = [0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1]
    settings = ([7, 3, 3] + [0] * 10 + [0x55], (1, 0, 1, 9), 0)
    return qmf(2, settings, floats, [0, 1, 2, 2, 3, 0]), 3, b"".join(f32(v) for v in floats), [0, 1, 2, 2, 3, 0]


FIXTURES = {
    "colours.ply": ply_colours,
    "everything.ply": ply_everything,
    "quad.ply": ply_quad,
    "triangle.3ds": triangle_3ds,
    "pyramid.3ds": pyramid_3ds,
    "unmapped.3ds": unmapped_3ds,
    "short-indices.qmf": short_indices_qmf,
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
