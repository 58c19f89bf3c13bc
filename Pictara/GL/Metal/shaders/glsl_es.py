#!/usr/bin/env python3
"""Writes the GLSL ES 1.0 text of the engine's effect functions.

Each function of this folder starts with the three lines that give the
engine's words their Vulkan meaning (engine_stage.glsl). This script puts
their GLSL ES meaning in their place, after the precision statements, and
inlines engine_lines.glsl, so the OpenGL back end draws the same effects from
the same files. With --check it also compiles every text as GLSL ES 1.0 with
glslangValidator and fails on the first error.

    glsl_es.py [--check GLSLANG] [--output DIR] SOURCE...
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile

HEADER = [
    "#version 450",
    "#extension GL_GOOGLE_include_directive : require",
    '#include "engine_stage.glsl"',
]

WORDS = """#define ATTRIBUTE(n, type, name) attribute type name;
#define VARYING_OUT(n, type, name) varying type name;
#define VARYING_IN(n, type, name) varying type name;
#define BEGIN_VERTEX_UNIFORMS
#define BEGIN_FRAGMENT_UNIFORMS
#define END_UNIFORMS
#define UNIFORM(at, type, name) uniform type name;
#define TEXTURE2D(slot, name, samplerName) uniform sampler2D name;
#define SAMPLE(name, samplerName, uv) texture2D(name, uv)
#define FRAGMENT_OUTPUT
#define FRAG_COLOR gl_FragColor
"""

PRECISION = {
    ".vert": "precision highp float;\nprecision lowp int;\n",
    ".frag": "precision mediump float;\nprecision lowp int;\n",
}


def glsl_es(path):
    path = pathlib.Path(path)
    lines = path.read_text().splitlines()
    if lines[:3] != HEADER:
        raise SystemExit(f"{path}: does not start with the engine's three lines")
    body = []
    for line in lines[3:]:
        if line.strip() == '#include "engine_lines.glsl"':
            body.append((path.parent / "engine_lines.glsl").read_text())
        elif line.startswith("#include") or line.startswith("#extension"):
            raise SystemExit(f"{path}: {line} has no GLSL ES meaning")
        else:
            body.append(line)
    return PRECISION[path.suffix] + WORDS + "\n".join(body) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", metavar="GLSLANG")
    parser.add_argument("--output")
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    for source in args.sources:
        text = glsl_es(source)
        name = pathlib.Path(source).name
        if args.output:
            (pathlib.Path(args.output) / name).write_text(text)
        if args.check:
            with tempfile.TemporaryDirectory() as directory:
                checked = pathlib.Path(directory) / name
                checked.write_text("#version 100\n" + text)
                result = subprocess.run([args.check, str(checked)], capture_output=True, text=True)
                if result.returncode != 0:
                    sys.stdout.write(result.stdout + result.stderr)
                    raise SystemExit(f"{source}: not valid GLSL ES 1.0")
        print(f"{name}: GLSL ES 1.0, {len(text)} bytes")


if __name__ == "__main__":
    main()
