#!/usr/bin/env python3
"""Writes both dialects of the chart's effects (chart_effects.py).

  --list-functions           prints the Metal function files, one a line
  --glsl450 DIR              writes one GLSL 450 source per Metal function
  --texts FILE --table FILE  writes the C++ of the GLSL ES texts and of the
                             Metal registration rows, and the header of the
                             effect list both creators walk

GLSL ES texts are one line each: declarations and statements follow each
other without line breaks, which come only after preprocessor directives.
"""
import argparse
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import chart_effects as fx  # noqa: E402

COMPONENT_TYPES = {1: "float", 2: "vec2", 3: "vec3", 4: "vec4"}
VARYING_TYPES = dict(fx.VARYINGS)
VARYING_LOCATIONS = {name: index for index, (name, _) in enumerate(fx.VARYINGS)}


def words(text):
    return set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))


def helpers_for(body, projection):
    """The helper functions the body needs, callees first."""
    definitions = {name: text.strip() for name, text in fx.HELPERS}
    needed = set()
    pending = [body]
    while pending:
        used = words(pending.pop()) & set(definitions) - needed
        needed |= used
        pending.extend(definitions[name] for name in used)
    texts = [definitions[name] for name, _ in fx.HELPERS if name in needed]
    projected = "\n".join(texts)
    if "{projection}" in projected:
        if projection is None:
            sys.exit("generate_chart_effects: a line helper in an effect without a projection")
        projected = projected.replace("{projection}", fx.PROJECTIONS[projection])
    return projected


def attribute_name(kind, sequence):
    return f"a_{kind}" if sequence is None else f"a_{kind}_{sequence}"


def attribute_number(kind, sequence):
    return 11 * (sequence or 0) + fx.KINDS.index(kind)


def used_varyings(text):
    return [name for name, _ in fx.VARYINGS if name in words(text)]


def one_line(text):
    return "".join(line.strip() for line in text.strip().splitlines())


def polygon_offset(effect, dialect):
    if effect.polygon_offset is None:
        return None
    for entry in effect.uniforms:
        if entry[0] == "u_polygonOffset" and len(entry) > 2 and dialect == "metal":
            return "vec4(u_polygonOffset,0.0,0.0,0.0)"
    return "u_polygonOffset"


def with_polygon_offset(text, offset):
    return text.replace("+POLYGON_OFFSET", "") if offset is None else text.replace("POLYGON_OFFSET", offset)


def vertex_code(effect, dialect):
    body = effect.body_for(dialect)
    helpers = with_polygon_offset(helpers_for(body, effect.projection), polygon_offset(effect, dialect))
    return helpers, body


# ----------------------------------------------------------------- GLSL ES


def essl_vertex(effect):
    helpers, body = vertex_code(effect, "essl")
    parts = [effect.precision]
    for kind, sequence, components, dialects in effect.attributes:
        if "essl" in dialects:
            parts.append(f"attribute {COMPONENT_TYPES[components]} {attribute_name(kind, sequence)};")
    for entry in effect.uniforms:
        if entry[0] not in effect.metal_only:
            parts.append(f"uniform {fx.UNIFORM_TYPES[entry[0]]} {entry[0]};")
    for name in used_varyings(body):
        parts.append(f"varying {VARYING_TYPES[name]} {name};")
    parts.append(one_line(helpers))
    parts.append("void main(){" + one_line(body) + "}")
    return "".join(parts)


def essl_fragment(fragment):
    helpers = helpers_for(fragment.body, None)
    parts = [line + "\n" for line in fragment.directives] + [fragment.precision]
    for name, _ in fragment.uniforms:
        parts.append(f"uniform {fx.UNIFORM_TYPES[name]} {name};")
    if fragment.texture:
        parts.append("uniform sampler2D u_map_0;")
    for name in used_varyings(helpers + fragment.body):
        parts.append(f"varying {VARYING_TYPES[name]} {name};")
    parts.append(one_line(helpers))
    parts.append("void main(){" + one_line(fragment.body) + "}")
    return "".join(parts)


# ----------------------------------------------------------------- GLSL 450


def indented(text):
    lines, depth = [], 0
    for line in text.strip().splitlines():
        line = line.strip()
        depth -= line.startswith("}")
        lines.append("    " * max(depth, 0) + line)
        depth += line.endswith("{")
    return "\n".join(lines)


def to_450(text):
    text = text.replace("gl_FragColor", "o_color")
    return text.replace("texture2D(u_map_0,", "texture(sampler2D(u_map_0,SampleState0),")


def parameter_block(name, set_index, entries):
    members, defines = [], []
    for entry in sorted(entries, key=lambda e: e[1]):
        type_name = entry[2] if len(entry) > 2 else fx.UNIFORM_TYPES[entry[0]]
        if type_name == "mat3":
            # Three columns of three floats, 16 bytes apart, the next value
            # right after the last column's third float: as three vectors,
            # since a matrix would take the whole 16 bytes of its last column.
            columns = [f"{entry[0]}Column{i}" for i in range(3)]
            members += [f"    layout(offset = {entry[1] + 16 * i}) vec3 {column};" for i, column in enumerate(columns)]
            defines.append(f"#define {entry[0]} mat3({','.join(columns)})")
        else:
            members.append(f"    layout(offset = {entry[1]}) {type_name} {entry[0]};")
    return [f"layout(std140, set = {set_index}, binding = 0) uniform {name} {{"] + members + ["};"] + defines


def metal_vertex(effect):
    helpers, body = vertex_code(effect, "metal")
    lines = ["#version 450", f"// {effect.factory} (key {effect.key}), written by generate_chart_effects.py."]
    for kind, sequence, components, dialects in effect.attributes:
        if "metal" in dialects:
            lines.append(f"layout(location = {attribute_number(kind, sequence)}) in "
                         f"{COMPONENT_TYPES[components]} {attribute_name(kind, sequence)};")
    lines += parameter_block("VertexParameters", 0, effect.uniforms)
    for name in used_varyings(body):
        lines.append(f"layout(location = {VARYING_LOCATIONS[name]}) out {VARYING_TYPES[name]} {name};")
    if helpers:
        lines.append(indented(to_450(helpers)))
    lines += ["void main()", "{", indented(to_450(body)).replace("\n", "\n    ").join(["    ", ""]), "}"]
    return "\n".join(lines) + "\n"


def metal_fragment(fragment):
    helpers = helpers_for(fragment.body, None)
    lines = ["#version 450", "// Written by generate_chart_effects.py."]
    lines += fragment.directives
    for name in used_varyings(helpers + fragment.body):
        lines.append(f"layout(location = {VARYING_LOCATIONS[name]}) in {VARYING_TYPES[name]} {name};")
    if fragment.uniforms:
        lines += parameter_block("FragmentParameters", 1, fragment.uniforms)
    if fragment.texture:
        lines.append("layout(set = 2, binding = 0) uniform texture2D u_map_0;")
        lines.append("layout(set = 2, binding = 4) uniform sampler SampleState0;")
    lines.append("layout(location = 0) out vec4 o_color;")
    if helpers:
        lines.append(indented(to_450(helpers)))
    lines += ["void main()", "{", indented(to_450(fragment.body)).replace("\n", "\n    ").join(["    ", ""]), "}"]
    return "\n".join(lines) + "\n"


def metal_functions():
    """File name to text of every Metal function, each once."""
    functions = {}
    for effect in fx.EFFECTS:
        functions[effect.metal_vertex + ".vert"] = metal_vertex(effect)
    for fragment in fx.FRAGMENTS.values():
        if fragment.metal:
            functions[fragment.metal + ".frag"] = metal_fragment(fragment)
    return functions


# ----------------------------------------------------------------- C++


def cxx_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return f'"{escaped}"'


def write_texts(path):
    lines = ["// Written by generate_chart_effects.py from chart_effects.py; do not edit.",
             '#include "GrafonOpenGLShaderCreator.h"', ""]
    for effect in fx.EFFECTS:
        lines.append(f"const char* GrafonOpenGLShaderCreator::{effect.vertex_accessor}()")
        lines.append(f"{{\n    return {cxx_string(essl_vertex(effect))};\n}}\n")
    for fragment in fx.FRAGMENTS.values():
        text = cxx_string(essl_fragment(fragment))
        for accessor in fragment.accessors:
            lines.append(f"const char* GrafonOpenGLShaderCreator::{accessor}()\n{{\n    return {text};\n}}\n")
    lines.append(f"const char* GrafonOpenGLShaderCreator::fxaaCopyESSLVCode()\n{{\n    return "
                 f"{cxx_string(fx.COPY_VERTEX)};\n}}\n")
    lines.append(f"const char* GrafonOpenGLShaderCreator::fxaaCopyESSLFCode()\n{{\n    return "
                 f"{cxx_string(fx.COPY_FRAGMENT)};\n}}\n")
    pathlib.Path(path).write_text("\n".join(lines))


def write_table(path, header):
    lines = ["// Written by generate_chart_effects.py from chart_effects.py; do not edit.",
             '#include "NGLMetalShaderCreatorGenerated.h"', "", "namespace {", ""]
    rows = []
    for effect in sorted(fx.EFFECTS, key=lambda e: e.factory):
        fragment = fx.FRAGMENTS[effect.metal_fragment]
        uniforms = [(entry[0], entry[1], 0) for entry in effect.uniforms]
        uniforms += [(name, offset, 1) for name, offset in fragment.uniforms]
        if fragment.texture:
            uniforms += [("u_map_0", 0, 1), ("SampleState0", 0, 1)]
        lines.append(f"const NGLMetalUniformRow k{effect.name[0].upper() + effect.name[1:]}Uniforms[] = {{")
        lines += [f'    {{"{name}", {offset}, {stage}}},' for name, offset, stage in uniforms]
        lines.append("};")
        rows.append(f'    {{{effect.key}, "{effect.metal_vertex}", "{fragment.metal}", '
                    f"k{effect.name[0].upper() + effect.name[1:]}Uniforms, {len(uniforms)}}},")
    lines += ["", "} // namespace", "",
              f"const NGLMetalEffectRow kNGLMetalChartEffects[{len(rows)}] = {{"] + rows + ["};", ""]
    pathlib.Path(path).write_text("\n".join(lines))

    entries = ["// Written by generate_chart_effects.py from chart_effects.py; do not edit.", "#pragma once", "",
               "// X(key, factory, vertex accessor, fragment accessor, made as GrafonEffectCode)",
               "#define GRAFON_CHART_EFFECTS(X) \\"]
    for effect in fx.EFFECTS:
        entries.append(f"    X({effect.key}, {effect.factory}, {effect.vertex_accessor}, "
                       f"{effect.fragment_accessor}, {'true' if effect.effect_code else 'false'}) \\")
    entries += ["", "// X(fragment accessor)", "#define GRAFON_CHART_FRAGMENT_ACCESSORS(X) \\"]
    for fragment in fx.FRAGMENTS.values():
        entries += [f"    X({accessor}) \\" for accessor in fragment.accessors]
    entries += ["", ""]
    pathlib.Path(header).write_text("\n".join(entries))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list-functions", action="store_true")
    parser.add_argument("--glsl450")
    parser.add_argument("--texts")
    parser.add_argument("--table")
    parser.add_argument("--header")
    args = parser.parse_args()
    if args.list_functions:
        print("\n".join(sorted(metal_functions())))
    if args.glsl450:
        directory = pathlib.Path(args.glsl450)
        directory.mkdir(parents=True, exist_ok=True)
        functions = metal_functions()
        for stale in directory.iterdir():
            if stale.name not in functions:
                stale.unlink()
        for name, text in functions.items():
            target = directory / name
            # Unchanged files keep their time, so their modules are not rebuilt.
            if not target.exists() or target.read_text() != text:
                target.write_text(text)
    if args.texts:
        write_texts(args.texts)
    if args.table:
        write_table(args.table, args.header)


if __name__ == "__main__":
    main()
