"""Reads a shader library container (path on the first line of standard
input, spirv-cross on the second) and prints what each function's SPIR-V
declares, as spirv-cross reflects it:

  function NAME STAGE
  input LOCATION COMPONENTS
  member SET NAME OFFSET
  texture SET BINDING
  sampler SET BINDING

The container: b"VSLB", version, count, then per function a name and a
module, each a little-endian 32-bit length and bytes padded to four."""
import json
import pathlib
import struct
import subprocess
import sys
import tempfile

path, spirv_cross = sys.stdin.read().split("\n")[:2]
data = pathlib.Path(path).read_bytes()
assert data[:4] == b"VSLB", data[:4]
version, count = struct.unpack_from("<II", data, 4)
assert version == 1
at = 12
components = {"float": 1, "vec2": 2, "vec3": 3, "vec4": 4}


def chunk():
    global at
    (length,) = struct.unpack_from("<I", data, at)
    body = data[at + 4:at + 4 + length]
    at += 4 + (length + 3) // 4 * 4
    return body


with tempfile.TemporaryDirectory() as directory:
    for _ in range(count):
        name = chunk().decode()
        module = pathlib.Path(directory) / (name + ".spv")
        module.write_bytes(chunk())
        reflection = json.loads(subprocess.run([spirv_cross, str(module), "--reflect"], check=True,
                                               capture_output=True, text=True).stdout)
        print("function", name, reflection["entryPoints"][0]["mode"])
        for variable in reflection.get("inputs", []):
            print("input", variable["location"], components[variable["type"]])
        for block in reflection.get("ubos", []):
            for member in reflection["types"][block["type"]]["members"]:
                print("member", block["set"], member["name"], member["offset"])
        for image in reflection.get("separate_images", []):
            print("texture", image["set"], image["binding"])
        for sampler in reflection.get("separate_samplers", []):
            print("sampler", sampler["set"], sampler["binding"])
    assert at == len(data), (at, len(data))
