"""The chart's effects, written once.

Every effect is described here a single time: its key, its attributes, its
uniforms with their places in the Metal parameter blocks, and the body of
its vertex and fragment stages in the part of GLSL that GLSL ES 1.00 and
GLSL 450 share. generate_chart_effects.py turns these descriptions into the
two dialects: the one-line GLSL ES texts that the OpenGL shader creator
registers, and one GLSL 450 function per Metal vertex or pixel function,
compiled to SPIR-V into the chart's function library.

Bodies name attributes, uniforms and varyings as the texts do ("a_vertex_1",
"u_time", "v_color"), write the fragment colour to gl_FragColor and sample
the pattern, gradient or image with texture2D(u_map_0, ...); the generator
declares what a body uses and rewrites those two words for GLSL 450. A body
that differs between the dialects is a dict {"essl": ..., "metal": ...}.
Within a body, POLYGON_OFFSET stands for what the line effects add to the
clip position, and the line helpers come in three projections.
"""

# ----------------------------------------------------------------- names

# The eleven attribute kinds in the order of the model settings; Metal reads
# kind k of sequence s as attribute number 11 * s + k.
KINDS = ["vertex", "normal", "texCoord", "globalCoord", "globalTexCoord", "diffuse", "specular", "ambient",
         "borderDiffuse", "borderSpecular", "borderAmbient"]

UNIFORM_TYPES = {
    "u_mvpMatrix": "mat4", "u_mvMatrix": "mat4", "u_nMatrix": "mat3", "u_time": "float", "u_index": "float",
    "u_colorTransition": "float", "u_alpha": "float", "u_pixelSize": "vec2", "u_polygonOffset": "vec4",
    "u_width": "vec4", "u_shift": "vec4", "u_highlightColor": "vec4", "u_color": "vec4", "u_borderColor": "vec4",
}

# Varyings and the location each has in every GLSL 450 function, so that any
# vertex function meets any pixel function it is paired with.
VARYINGS = [
    ("v_color", "vec4"), ("v_texCoord", "vec2"), ("v_vBC", "vec3"), ("v_borderColor", "vec3"),
    ("v_facet", "vec4"), ("v_radius", "float"), ("v_normal", "vec3"), ("v_eye", "vec3"), ("v_q", "vec3"),
    ("v_h", "float"), ("v_position", "vec3"), ("v_length", "float"), ("v_texM", "vec2"), ("v_texNW", "vec2"),
    ("v_texNE", "vec2"), ("v_texSW", "vec2"), ("v_texSE", "vec2"), ("v_pixelSize", "vec2"),
]

HIGH = "precision highp float;precision lowp int;"
MEDIUM = "precision mediump float;precision lowp int;"
MEDIUM_INT = "precision mediump float;precision mediump int;"
DERIVATIVES = "#extension GL_OES_standard_derivatives : enable"

# ----------------------------------------------------------------- helpers

# Shared functions, each included where a body (or another helper) calls it.
# "{projection}" in the line helpers is the projection variant's last step.
# None divides by a value a caller may pass as zero: without a stagger count
# (u_index 0) every element moves with u_time; a segment of no length, or a
# strip point whose neighbours coincide with it, is not pushed sideways (its
# direction is the zero vector); a dash period of 0 draws the line whole.
# A choice made on uniforms alone is written with step and mix, never as a
# branch: the processor's Vulkan renderer (lavapipe) specialises a function
# whose branch reads only uniforms again at every draw that binds new
# uniform values, and keeps every copy until the device goes (about 200 KB
# a frame of streamed columns once).
HELPERS = [
    ("unitOrZero", """
vec2 unitOrZero(vec2 v){
float l=length(v);
return l>0.0?v/l:vec2(0.0);
}"""),
    ("eyeDirection", """
vec3 eyeDirection(vec3 p){
return normalize(-(u_mvMatrix*vec4(p,1.0)).xyz);
}"""),
    ("threeLights", """
float threeLights(vec3 n,vec3 e){
return max(dot(n,e),0.1)+0.5*max(dot(n,vec3(0.0,1.0,0.0)),0.1)+0.4*max(dot(n,vec3(-1.0,0.0,0.0)),0.1);
}"""),
    ("surfaceLight", """
vec4 surfaceLight(vec4 c,vec3 normal,vec3 position){
vec3 n=normalize(normal);
float d=dot(n,normalize(-position));
float l=max(d,0.1)+0.25*max(dot(n,vec3(0.0,1.0,0.0)),0.1)+0.2*max(dot(n,vec3(-1.0,0.0,0.0)),0.1);
return vec4(c.rgb*l+0.1*pow(max(d,0.0),30.0),c.a);
}"""),
    ("piePoint", """
vec3 piePoint(vec2 coords,float height){
return vec3(coords.x*cos(coords.y),height,coords.x*sin(coords.y));
}"""),
    ("stagger", """
float stagger(float w){
float n=u_index;
float s=clamp((u_time*n-w)*step(w/max(n,1.0e-6),u_time),0.0,1.0);
return mix(s,u_time,step(0.0,-n));
}"""),
    ("projectToScreen", """
vec4 projectToScreen(vec3 p){
vec4 c=u_mvpMatrix*vec4(p,1.0);
vec2 s=u_pixelSize*0.5*(c.xy/c.w+1.0);
return vec4({projection},c.z,c.w);
}"""),
    ("toClip", """
vec4 toClip(vec4 s){
return vec4((s.xy/u_pixelSize*2.0-1.0)*s.w,s.z,s.w)+POLYGON_OFFSET;
}"""),
    ("emitColor", """
vec4 emitColor(vec4 color,float offset){
return color*(offset>0.0?u_width.y:u_width.w);
}"""),
    ("emitSeparatedVertex", """
vec4 emitSeparatedVertex(vec3 first,vec3 second,float o1,float o2){
vec4 f=projectToScreen(first);
vec4 s=projectToScreen(second);
vec2 v=(s.xy-f.xy)*o1*o2;
f.xy+=unitOrZero(vec2(-v.y,v.x))*o1*(o1>0.0?u_width.x:u_width.z);
return toClip(f);
}"""),
    ("emitStripVertex", """
vec4 emitStripVertex(vec3 previous,vec3 current,vec3 next,float o){
vec4 p=projectToScreen(previous);
vec4 c=projectToScreen(current);
vec4 x=projectToScreen(next);
vec2 a=c.xy-p.xy;
vec2 b=x.xy-c.xy;
vec2 na=unitOrZero(vec2(-a.y,a.x));
vec2 nb=unitOrZero(vec2(-b.y,b.x));
vec2 n=dot(na,na)>0.0?na:nb;
vec2 d=dot(na,nb)<-0.5?unitOrZero(na-nb):unitOrZero(na+nb);
float k=dot(d,n);
c.xy+=k>0.0?d*(o*(o>0.0?u_width.x:u_width.z)/k):vec2(0.0);
return toClip(c);
}"""),
    ("dashPattern", """
float dashPattern(float l){
float whole=step(abs(u_shift.y),0.0);
float t=texture2D(u_map_0,vec2(fract((l+u_shift.x)/(u_shift.y+whole)),0.5)).r;
return mix(t,1.0,whole);
}"""),
]

PROJECTIONS = {"plain": "s", "half": "s+0.5", "snapped": "floor(s+0.5)"}

# ----------------------------------------------------------------- fragments

# A fragment stage: the GLSL ES accessors that return its text (one text,
# several accessors), the Metal pixel function made from it (None: GLSL
# only), its uniforms with their offsets in the fragment block, whether it
# samples u_map_0, its prefix lines and its body.
class Fragment:
    def __init__(self, accessors, metal, body, uniforms=(), texture=False, precision=HIGH, directives=()):
        self.accessors = list(accessors)
        self.metal = metal
        self.body = body
        self.uniforms = list(uniforms)
        self.texture = texture
        self.precision = precision
        self.directives = list(directives)


# The column border: a pixel is border colour when its centre lies within
# the border width (u_alpha times the thickness, in pixels) of a side. The
# rasterizer gives a pixel whose centre lies on a side to one side only;
# where it leaves it out, the last pixel inside lies exactly one pixel in,
# at the very end of a one-pixel band, and rounding may leave it body
# colour. The band reaches a sixty-fourth of its width further, so that a
# border of one pixel or more always inks that pixel; where the side keeps
# the pixel on it, the one next to it is border colour as well. Elsewhere
# the band takes the pixels one of exactly the border width takes.
# The bordered plain effect draws its border along one side the same way:
# the rim of a disc marker, the outer side of each triangle of its fan,
# where v_vBC.x is 1. A disc of few segments has sides along the pixel
# grid (the top and bottom of a hexagon), and such a side on a pixel's
# centre lost its border as the column's did.
BORDER_REACH = "1.015625"

COLUMN_BORDER = f"""
vec3 d=fwidth(v_vBC);
vec3 b=abs(v_vBC);
vec3 s=1.0-u_alpha*d*v_vBC.z*{BORDER_REACH};
float inside=(b.x<=s.x&&b.y<=s.y)?1.0:0.0;
gl_FragColor=vec4(mix(v_borderColor,v_color.rgb,inside),v_color.a);"""

FRAGMENTS = {
    "standard": Fragment(["standardESSLFCode", "mapBorderESSLFCode"], "standart_pixel", """
gl_FragColor=v_color;"""),
    "alphaTest": Fragment(["texturingAlphaTestESSLFCode"], "texturing_alpha_test_pixel", """
vec4 c=texture2D(u_map_0,v_texCoord);
if(c.a==0.0)discard;
gl_FragColor=c;""", texture=True, precision=MEDIUM),
    "pie2D": Fragment(["pieSeries2DESSLFCode", "pieSeriesHighlight2DESSLFCode"], "pie2d_pixel", """
float f=smoothstep(u_index,1.0,v_radius);
vec3 facet=mix(v_color.rgb,v_facet.rgb,v_facet.a);
gl_FragColor=vec4(mix(v_color.rgb,facet,f),v_color.a);""", uniforms=[("u_index", 0)]),
    "bordered": Fragment(["borderedPlainESSLFCode"], "bordered_plain_pixel", f"""
vec3 d=fwidth(v_vBC);
gl_FragColor=v_vBC.x<=1.0-u_alpha*d.x*{BORDER_REACH}?u_color:u_borderColor;""",
                         uniforms=[("u_alpha", 0), ("u_color", 16), ("u_borderColor", 32)],
                         directives=[DERIVATIVES]),
    "colorMarker": Fragment(["colorMarkerPhongESSLFCode"], "color_marker_phong_pixel", """
float diffuse=0.5+0.5*max(dot(v_normal,v_eye),0.1);
vec3 r=normalize(reflect(v_q,v_normal));
gl_FragColor=vec4(diffuse*u_color.rgb+pow(max(dot(r,v_eye),0.0),50.0),1.0);""", uniforms=[("u_color", 0)]),
    "texturedMarker": Fragment(["texturedMarkerPhongESSLFCode"], "textured_marker_phong_pixel", """
vec4 c=texture2D(u_map_0,v_texCoord);
gl_FragColor=vec4(max(dot(v_eye,v_normal),0.1)*c.rgb,1.0);""", texture=True),
    "gradient": Fragment(["area2DScaleESSLFCode"], "area2d_scale_pixel", """
gl_FragColor=texture2D(u_map_0,vec2(v_h,0.0));""", texture=True),
    # Metal lights the two plain surfaces per vertex (their vertex functions
    # pair with the standard pixel function).
    "surface": Fragment(["surfaceESSLFCode", "surfaceLiteESSLFCode"], None, """
gl_FragColor=surfaceLight(v_color,v_normal,v_position);"""),
    "surfaceGradient": Fragment(["surfaceScaleESSLFCode", "surfaceLiteScaleESSLFCode"], "surface_scale_pixel", """
gl_FragColor=surfaceLight(texture2D(u_map_0,vec2(v_h,0.0)),v_normal,v_position);""", texture=True),
    "column2D": Fragment(["column2DESSLFCode", "columnHighlight2DESSLFCode"], "column2d_pixel", COLUMN_BORDER,
                         uniforms=[("u_alpha", 0)], directives=[DERIVATIVES]),
    "column3D": Fragment(["column3DESSLFCode", "columnHighlight3DESSLFCode"], "column3d_pixel", COLUMN_BORDER,
                         uniforms=[("u_alpha", 0)], directives=[DERIVATIVES]),
    "fxaa": Fragment(["fxaaESSLFCode"], "fxaa_pixel", """
vec4 luma=vec4(0.299,0.587,0.114,0.0);
vec4 cNW=texture2D(u_map_0,v_texNW);
vec4 cNE=texture2D(u_map_0,v_texNE);
vec4 cSW=texture2D(u_map_0,v_texSW);
vec4 cSE=texture2D(u_map_0,v_texSE);
vec4 cM=texture2D(u_map_0,v_texM);
float lNW=dot(cNW,luma);
float lNE=dot(cNE,luma);
float lSW=dot(cSW,luma);
float lSE=dot(cSE,luma);
float lM=dot(cM,luma);
float lumaMin=min(lM,min(min(lNW,lNE),min(lSW,lSE)));
float lumaMax=max(lM,max(max(lNW,lNE),max(lSW,lSE)));
float a=lSW-lNE;
float b=lSE-lNW;
vec2 dir=vec2(a+b,a-b);
dir=clamp(dir/(min(abs(dir.x),abs(dir.y))+FXAA_REDUCE_MIN),-FXAA_SPAN_MAX,FXAA_SPAN_MAX)*v_pixelSize;
vec4 colorA=0.5*(texture2D(u_map_0,v_texM-0.16667*dir)+texture2D(u_map_0,v_texM+0.16667*dir));
vec4 colorB=0.5*colorA+0.25*(texture2D(u_map_0,v_texM-0.5*dir)+texture2D(u_map_0,v_texM+0.5*dir));
float lB=dot(colorB,luma);
gl_FragColor=0.5*(((lB<lumaMin)||(lB>lumaMax)?colorA:colorB)+cM);""", texture=True, precision=MEDIUM_INT,
                     directives=["#define FXAA_REDUCE_MIN 0.0078125", "#define FXAA_SPAN_MAX 8.0"]),
    "screenDash": Fragment(["screenSpaceDashedLineESSLFCode", "screenSpaceDashedGridESSLFCode",
                            "screenSpaceDashedCrosshairESSLFCode"], "dashed_lines_pixel", """
gl_FragColor=v_color*dashPattern(v_length);""", uniforms=[("u_shift", 0)], texture=True),
    "sceneDash": Fragment(["sceneSpaceDashedLineESSLFCode", "sceneSpaceDashedGridESSLFCode",
                           "sceneSpaceDashedCrosshairESSLFCode", "dashedLineStripESSLFCode"],
                          "dashed_lines_strip_pixel", """
if(dashPattern(v_length)<0.5)discard;
gl_FragColor=v_color;""", uniforms=[("u_shift", 0)], texture=True),
}

# The pass that stands for the anti-aliasing pass where fragments have no
# derivatives: it copies its input.
COPY_VERTEX = MEDIUM + ("attribute vec3 a_vertex;attribute vec2 a_texCoord;uniform mat4 u_mvpMatrix;"
                        "varying vec2 v_texM;void main(){v_texM=a_texCoord;gl_Position=u_mvpMatrix*vec4(a_vertex,1.0);}")
COPY_FRAGMENT = MEDIUM_INT + ("uniform sampler2D u_map_0;varying vec2 v_texM;"
                              "void main(){gl_FragColor=texture2D(u_map_0,v_texM);}")

# ----------------------------------------------------------------- effects

# An attribute a body reads: kind, sequence (None: the name has no suffix),
# components, and in which dialects it is declared.
def attr(kind, components, sequence=None, dialects=("essl", "metal")):
    return (kind, sequence, components, tuple(dialects))


class Effect:
    """One chart effect. `name` is the stem of the GLSL factory and
    accessors; `uniforms` are the vertex-stage uniforms with their offsets in
    the Metal vertex block (typed per UNIFORM_TYPES unless given a type);
    `metal_only` names uniforms that only the Metal registration has."""

    def __init__(self, key, name, metal_vertex, fragment, attributes, uniforms, body, projection=None,
                 polygon_offset="u_polygonOffset", metal_fragment=None, effect_code=False, precision=HIGH,
                 metal_only=()):
        self.key = key
        self.name = name
        self.metal_vertex = metal_vertex
        self.fragment = fragment
        self.metal_fragment = metal_fragment or fragment
        self.attributes = attributes
        self.uniforms = uniforms
        self.body = body
        self.projection = projection
        self.polygon_offset = polygon_offset
        self.effect_code = effect_code
        self.precision = precision
        self.metal_only = set(metal_only)

    @property
    def factory(self):
        return self.name + "Effect"

    @property
    def vertex_accessor(self):
        return self.name + "ESSLVCode"

    @property
    def fragment_accessor(self):
        # The accessor of this effect's own name when its fragment has one,
        # else the fragment's first (the shared standard text).
        own = self.name + "ESSLFCode"
        accessors = FRAGMENTS[self.fragment].accessors
        return own if own in accessors else accessors[0]

    def body_for(self, dialect):
        return self.body[dialect] if isinstance(self.body, dict) else self.body


MVP = [("u_mvpMatrix", 0)]
LIT = [("u_mvpMatrix", 0), ("u_mvMatrix", 64), ("u_nMatrix", 128)]
LIT_TIME = LIT + [("u_time", 172)]
LINES = [("u_mvpMatrix", 0), ("u_pixelSize", 64), ("u_polygonOffset", 80), ("u_width", 96)]
TIMED_LINES = [("u_mvpMatrix", 0), ("u_pixelSize", 64), ("u_time", 72), ("u_polygonOffset", 80), ("u_width", 96)]

PIE_2D_ATTRIBUTES = [attr("vertex", 4), attr("diffuse", 4), attr("specular", 4), attr("borderAmbient", 4)]
PIE_3D_ATTRIBUTES = [attr("vertex", 4), attr("normal", 3), attr("texCoord", 3), attr("diffuse", 4),
                     attr("specular", 4)]
# The plain 3D pies take no normal on Metal; the GLSL texts declare one.
PIE_3D_PLAIN_ATTRIBUTES = [attr("vertex", 4), attr("normal", 3, dialects=("essl",)), attr("texCoord", 3),
                           attr("diffuse", 4), attr("specular", 4)]
PIE_SELECTION_ATTRIBUTES = [attr("vertex", 4), attr("ambient", 4)]
PIE_3D_SELECTION_ATTRIBUTES = [attr("vertex", 4), attr("texCoord", 3), attr("ambient", 4)]
PIE_BORDER_ATTRIBUTES = [attr("vertex", 4, 0), attr("normal", 2, 0), attr("texCoord", 3, 0), attr("diffuse", 4, 0),
                         attr("specular", 4, 0), attr("vertex", 4, 1), attr("normal", 2, 1), attr("texCoord", 3, 1)]
LINE_ATTRIBUTES = [attr("vertex", 4, 0), attr("globalCoord", 3, 0), attr("diffuse", 4, 0), attr("specular", 4, 0),
                   attr("vertex", 4, 1), attr("globalCoord", 3, 1)]
STRIP_ATTRIBUTES = [attr("vertex", 4, 0), attr("globalCoord", 3, 0), attr("vertex", 4, 1), attr("globalCoord", 3, 1),
                    attr("diffuse", 4, 1), attr("specular", 4, 1), attr("vertex", 4, 2), attr("globalCoord", 3, 2)]
AREA_ATTRIBUTES = [attr("vertex", 3), attr("globalCoord", 3), attr("diffuse", 4), attr("specular", 4)]
AREA_3D_ATTRIBUTES = [attr("vertex", 3), attr("normal", 3), attr("texCoord", 3), attr("globalCoord", 3),
                      attr("diffuse", 4), attr("specular", 4)]
CANDLE_ATTRIBUTES = [attr("vertex", 3), attr("normal", 3), attr("globalCoord", 3), attr("diffuse", 4),
                     attr("specular", 4)]
COLUMN_2D_ATTRIBUTES = [attr("vertex", 4), attr("globalCoord", 3), attr("globalTexCoord", 3), attr("diffuse", 4),
                        attr("specular", 4), attr("borderDiffuse", 3), attr("borderSpecular", 3),
                        attr("borderAmbient", 4)]
COLUMN_3D_ATTRIBUTES = [attr("vertex", 4), attr("normal", 3), attr("globalCoord", 3), attr("globalTexCoord", 3),
                        attr("diffuse", 4), attr("specular", 4), attr("borderDiffuse", 3), attr("borderSpecular", 3)]
CROSSHAIR_ATTRIBUTES = [attr("vertex", 4, 0), attr("globalCoord", 3, 0), attr("diffuse", 4, 0), attr("specular", 4, 0),
                        attr("borderDiffuse", 3, 0), attr("borderSpecular", 3, 0), attr("vertex", 4, 1),
                        attr("globalCoord", 3, 1)]

# The scene-space crosshair reads its start point from sequence 1 in GLSL and
# from sequence 0 on Metal; both vertices of a segment carry it.
SCENE_CROSSHAIR_ATTRIBUTES = [
    attr("vertex", 4, 0), attr("globalCoord", 3, 0), attr("diffuse", 4, 0), attr("specular", 4, 0),
    attr("borderDiffuse", 3, 0, dialects=("metal",)), attr("borderSpecular", 3, 0, dialects=("metal",)),
    attr("vertex", 4, 1), attr("globalCoord", 3, 1),
    attr("borderDiffuse", 3, 1, dialects=("essl",)), attr("borderSpecular", 3, 1, dialects=("essl",))]

PIE_COORDS = "vec2 coords=mix(a_vertex.xy,a_vertex.zw,u_time);\n"
PIE_HEIGHT = "vec3 p=piePoint(coords,mix(a_texCoord.y,a_texCoord.z,u_time));\n"
PIE_NORMAL = "vec3 n=normalize(u_nMatrix*(a_texCoord.x*vec3(cos(coords.y),0.0,sin(coords.y))+a_normal));\n"
TRANSITION_COLOR = "vec4 c=mix(a_specular,a_diffuse,u_time);\n"
HIGHLIGHT = "c=mix(c,u_highlightColor,u_colorTransition);\n"
TRANSITION_POINT = "vec3 p=mix(a_globalCoord,a_vertex.xyz,u_time);\n"
POSITION = "gl_Position=u_mvpMatrix*vec4(p,1.0);\n"
LIT_COLOR = "v_color=vec4(c.rgb*threeLights(n,eyeDirection(p)),1.0);\n"


def pie_2d(highlight):
    shift = "+u_shift.xyz" if highlight else ""
    return (PIE_COORDS + TRANSITION_COLOR + (HIGHLIGHT if highlight else "")
            + f"gl_Position=u_mvpMatrix*vec4(piePoint(coords,0.0){shift},1.0);\n"
            + "v_color=c;\nv_facet=a_borderAmbient;\nv_radius=coords.x;")


def pie_3d(highlight, lit):
    shift = "+u_shift.xyz" if highlight else ""
    color = LIT_COLOR if lit else "v_color=c;\n"
    return (PIE_COORDS + PIE_HEIGHT + (PIE_NORMAL if lit else "") + TRANSITION_COLOR
            + (HIGHLIGHT if highlight else "") + color + f"gl_Position=u_mvpMatrix*vec4(p{shift},1.0);")


def pie_selection(height, shifted):
    point = "piePoint(coords,mix(a_texCoord.y,a_texCoord.z,u_time))" if height else "piePoint(coords,0.0)"
    shift = "+vec3(u_shift.x,0.0,u_shift.z)" if shifted else ""
    return PIE_COORDS + f"gl_Position=u_mvpMatrix*vec4({point}{shift},1.0);\nv_color=a_ambient;"


def pie_border(shifted):
    shift = "+u_shift.xyz" if shifted else ""
    return (f"vec2 c0=mix(a_normal_0,a_vertex_0.xy,u_time);\n"
            f"vec2 c1=mix(a_normal_1,a_vertex_1.xy,u_time);\n"
            f"vec3 p0=piePoint(c0,mix(a_texCoord_0.y,a_texCoord_0.z,u_time)){shift};\n"
            f"vec3 p1=piePoint(c1,mix(a_texCoord_1.y,a_texCoord_1.z,u_time)){shift};\n"
            "v_color=emitColor(mix(a_specular_0,a_diffuse_0,u_time),a_vertex_0.w);\n"
            "gl_Position=emitSeparatedVertex(p0,p1,a_vertex_0.w,a_vertex_1.w);")


def segment(color="mix(a_specular_0,a_diffuse_0,u_time)", transition=True):
    points = ("vec3 p0=mix(a_globalCoord_0,a_vertex_0.xyz,u_time);\nvec3 p1=mix(a_globalCoord_1,a_vertex_1.xyz,u_time);\n"
              if transition else "vec3 p0=a_vertex_0.xyz;\nvec3 p1=a_vertex_1.xyz;\n")
    return (points + f"vec4 c={color};\n",
            "v_color=emitColor(c,a_vertex_0.w);\ngl_Position=emitSeparatedVertex(p0,p1,a_vertex_0.w,a_vertex_1.w);")


def strip(color="mix(a_specular_1,a_diffuse_1,u_time)", transition=True):
    points = ("vec3 p0=mix(a_globalCoord_0,a_vertex_0.xyz,u_time);\nvec3 p1=mix(a_globalCoord_1,a_vertex_1.xyz,u_time);\n"
              "vec3 p2=mix(a_globalCoord_2,a_vertex_2.xyz,u_time);\n"
              if transition else "vec3 p0=a_vertex_0.xyz;\nvec3 p1=a_vertex_1.xyz;\nvec3 p2=a_vertex_2.xyz;\n")
    return (points + f"vec4 c={color};\n",
            "v_color=emitColor(c,a_vertex_1.w);\ngl_Position=emitStripVertex(p0,p1,p2,a_vertex_1.w);")


def joined(parts, middle=""):
    return parts[0] + middle + parts[1]


def area(lit, highlight, normal):
    return (TRANSITION_POINT + TRANSITION_COLOR + (HIGHLIGHT if highlight else "")
            + (f"vec3 n=normalize(u_nMatrix*{normal});\n" + LIT_COLOR if lit else "v_color=c;\n") + POSITION)


# The surfaces pass their eye-space position and normal; GLSL lights each
# pixel, Metal's plain surfaces light each vertex.
def surface(point, normal, color, gradient):
    shared = (point + f"vec3 n=u_nMatrix*{normal};\nvec3 e=(u_mvMatrix*vec4(p,1.0)).xyz;\n" + POSITION)
    if gradient:
        return shared + f"v_h={color};\nv_normal=n;\nv_position=e;"
    return {"essl": shared + f"v_color={color};\nv_normal=n;\nv_position=e;",
            "metal": shared + f"v_color=surfaceLight({color},n,e);"}


def column_2d(highlight, lite):
    body = ("float t=stagger(a_vertex.w);\n"
            "vec3 p=mix(a_globalCoord+vec3(a_borderAmbient.zw*u_pixelSize,0.0),"
            "a_vertex.xyz+vec3(a_borderAmbient.xy*u_pixelSize,0.0),t);\n"
            + POSITION + TRANSITION_COLOR + (HIGHLIGHT if highlight else "") + "v_color=c;")
    if not lite:
        body += ("\nv_borderColor=mix(a_borderSpecular,a_borderDiffuse,u_time);"
                 "\nv_vBC=step(0.0,a_globalTexCoord.z)*a_globalTexCoord;")
    return body


def column_3d(highlight):
    return ("float t=stagger(a_vertex.w);\nvec3 p=mix(a_globalCoord,a_vertex.xyz,t);\n" + POSITION
            + "vec3 n=normalize(u_nMatrix*a_normal);\nfloat l=threeLights(n,eyeDirection(p));\n"
            + TRANSITION_COLOR + (HIGHLIGHT if highlight else "")
            + "v_color=vec4(c.rgb*l,1.0);\nv_borderColor=mix(a_borderSpecular,a_borderDiffuse,u_time)*l;\n"
            + "v_vBC=step(0.0,a_globalTexCoord.z)*a_globalTexCoord;")


# A colour without opacity has no colour to bring to u_alpha: it stays as
# it is.
SANKEY_COLOR = ("mix(a_specular_1,a_diffuse_1,u_time);\nc=mix(c,u_highlightColor,u_colorTransition);\n"
                "c=c.a>0.0?vec4(c.rgb*(u_alpha/c.a),u_alpha):c")

CROSSHAIR_START = "vec3 start=mix(a_borderSpecular_{0},a_borderDiffuse_{0},u_time);\n"

EFFECTS = [
    Effect(9, "texturingAlphaTest", "texturing_alpha_test_vertex", "alphaTest",
           [attr("vertex", 3), attr("texCoord", 2)], MVP,
           "v_texCoord=a_texCoord;\ngl_Position=u_mvpMatrix*vec4(a_vertex,1.0);"),
    Effect(10, "pieSeries2D", "pie2d_vertex", "pie2D", PIE_2D_ATTRIBUTES, MVP + [("u_time", 64)], pie_2d(False)),
    Effect(11, "pieSeries2DSelection", "pie2d_selection_vertex", "standard", PIE_SELECTION_ATTRIBUTES,
           MVP + [("u_time", 64)], pie_selection(False, False)),
    Effect(12, "pieSeries3D", "pie3d_vertex", "standard", PIE_3D_ATTRIBUTES, LIT_TIME, pie_3d(False, True)),
    Effect(13, "pieSeries3DPlain", "pie3d_plain_vertex", "standard", PIE_3D_PLAIN_ATTRIBUTES, LIT_TIME,
           pie_3d(False, False)),
    Effect(14, "pieSeries3DSelection", "pie3d_selection_vertex", "standard", PIE_3D_SELECTION_ATTRIBUTES,
           MVP + [("u_time", 64)], pie_selection(True, False)),
    Effect(15, "pieSeriesHighlight2D", "pie2d_highlight_vertex", "pie2D", PIE_2D_ATTRIBUTES,
           MVP + [("u_time", 64), ("u_colorTransition", 68), ("u_shift", 80), ("u_highlightColor", 96)],
           pie_2d(True)),
    Effect(16, "pieSeriesHighlight2DSelection", "pie2d_highlight_selection_vertex", "standard",
           PIE_SELECTION_ATTRIBUTES, MVP + [("u_time", 64), ("u_shift", 80)], pie_selection(False, True)),
    Effect(17, "pieSeriesHighlight3D", "pie3d_highlight_vertex", "standard", PIE_3D_ATTRIBUTES,
           LIT_TIME + [("u_colorTransition", 176), ("u_shift", 192), ("u_highlightColor", 208)], pie_3d(True, True)),
    Effect(18, "pieSeriesHighlight3DPlain", "pie3d_highlight_plain_vertex", "standard", PIE_3D_PLAIN_ATTRIBUTES,
           LIT_TIME + [("u_colorTransition", 176), ("u_shift", 192), ("u_highlightColor", 208)],
           pie_3d(True, False)),
    Effect(19, "pieSeriesHighlight3DSelection", "pie3d_highlight_selection_vertex", "standard",
           PIE_3D_SELECTION_ATTRIBUTES, MVP + [("u_time", 64), ("u_shift", 80)], pie_selection(True, True)),
    # The pie borders' Metal block has room for one float of polygon offset.
    Effect(20, "pieBorder", "pie_border_vertex", "standard", PIE_BORDER_ATTRIBUTES,
           MVP + [("u_pixelSize", 64), ("u_time", 72), ("u_polygonOffset", 76, "float"), ("u_width", 80)],
           pie_border(False), projection="plain"),
    Effect(21, "pieBorderHighlight", "pie_border_highlight_vertex", "standard", PIE_BORDER_ATTRIBUTES,
           MVP + [("u_pixelSize", 64), ("u_time", 72), ("u_polygonOffset", 76, "float"), ("u_width", 80),
                  ("u_shift", 96)], pie_border(True), projection="plain"),
    Effect(22, "plane2D", "plane2d_vertex", "standard", [attr("vertex", 3), attr("diffuse", 4)], MVP,
           "v_color=a_diffuse;\ngl_Position=u_mvpMatrix*vec4(a_vertex,1.0);"),
    Effect(23, "plane3D", "plane3d_vertex", "standard", [attr("vertex", 3), attr("normal", 3), attr("diffuse", 4)],
           LIT, "vec3 n=normalize(u_nMatrix*a_normal);\n"
           "v_color=vec4(a_diffuse.rgb*max(dot(n,eyeDirection(a_vertex)),0.1),1.0);\n"
           "gl_Position=u_mvpMatrix*vec4(a_vertex,1.0);"),
    Effect(24, "line", "lines_vertex", "standard", LINE_ATTRIBUTES, TIMED_LINES, joined(segment()),
           projection="plain"),
    Effect(25, "lineStrip", "lines_strip_vertex", "standard", STRIP_ATTRIBUTES, TIMED_LINES, joined(strip()),
           projection="plain"),
    Effect(26, "lineHighlight", "lines_highlight_vertex", "standard", LINE_ATTRIBUTES,
           MVP + [("u_pixelSize", 64), ("u_time", 72), ("u_colorTransition", 76), ("u_polygonOffset", 80),
                  ("u_width", 96), ("u_highlightColor", 112)],
           joined(segment(), "c=mix(c,u_highlightColor,u_colorTransition);\n"), projection="plain"),
    Effect(27, "sankeyEdge", "sankey_edge_vertex", "standard", STRIP_ATTRIBUTES,
           MVP + [("u_pixelSize", 64), ("u_time", 72), ("u_colorTransition", 76), ("u_width", 80),
                  ("u_highlightColor", 96), ("u_alpha", 112), ("u_index", 116)],
           joined(strip(SANKEY_COLOR)), projection="plain", polygon_offset=None, metal_only=["u_index"]),
    Effect(28, "borderedPlain", "bordered_plain_vertex", "bordered",
           [attr("vertex", 3), attr("globalTexCoord", 3)], MVP,
           "v_vBC=step(0.0,a_globalTexCoord.z)*a_globalTexCoord;\ngl_Position=u_mvpMatrix*vec4(a_vertex,1.0);",
           effect_code=True),
    Effect(29, "colorMarkerPhong", "color_marker_phong_vertex", "colorMarker",
           [attr("vertex", 3), attr("normal", 3)], LIT,
           "v_normal=normalize(u_nMatrix*a_normal);\nv_eye=eyeDirection(a_vertex);\nv_q=normalize(-a_vertex);\n"
           "gl_Position=u_mvpMatrix*vec4(a_vertex,1.0);"),
    Effect(30, "texturedMarkerPhong", "textured_marker_phong_vertex", "texturedMarker",
           [attr("vertex", 3), attr("normal", 3), attr("texCoord", 2)], LIT,
           "v_normal=normalize(u_nMatrix*a_normal);\nv_eye=eyeDirection(a_vertex);\n"
           "v_texCoord=vec2(a_texCoord.x,1.0-a_texCoord.y);\ngl_Position=u_mvpMatrix*vec4(a_vertex,1.0);"),
    Effect(31, "area2D", "area2d_vertex", "standard", AREA_ATTRIBUTES, MVP + [("u_time", 64)],
           area(False, False, None)),
    Effect(32, "area2DScale", "area2d_scale_vertex", "gradient",
           [attr("vertex", 3), attr("globalCoord", 3), attr("diffuse", 4)], MVP + [("u_time", 64)],
           TRANSITION_POINT + "v_h=mix(a_diffuse.t,a_diffuse.s,u_time);\n" + POSITION),
    Effect(33, "area3D", "area3d_vertex", "standard", AREA_3D_ATTRIBUTES, LIT_TIME,
           area(True, False, "mix(a_texCoord,a_normal,u_time)")),
    Effect(34, "surface", "surface_vertex", "surface", AREA_3D_ATTRIBUTES, LIT_TIME,
           surface(TRANSITION_POINT, "mix(a_texCoord,a_normal,u_time)", "mix(a_specular,a_diffuse,u_time)", False),
           metal_fragment="standard"),
    Effect(35, "surfaceScale", "surface_scale_vertex", "surfaceGradient",
           [attr("vertex", 3), attr("normal", 3), attr("texCoord", 3), attr("globalCoord", 3), attr("diffuse", 4)],
           LIT_TIME, surface(TRANSITION_POINT, "mix(a_texCoord,a_normal,u_time)",
                             "mix(a_diffuse.t,a_diffuse.s,u_time)", True)),
    Effect(36, "surfaceLite", "surface_lite_vertex", "surface",
           [attr("vertex", 3), attr("normal", 3), attr("diffuse", 4)], LIT_TIME,
           surface("vec3 p=a_vertex;\n", "a_normal", "a_diffuse", False), metal_fragment="standard"),
    Effect(37, "surfaceLiteScale", "surface_lite_scale_vertex", "surfaceGradient",
           [attr("vertex", 3), attr("normal", 3), attr("diffuse", 4)], LIT_TIME,
           surface("vec3 p=a_vertex;\n", "a_normal", "a_diffuse.s", True)),
    Effect(38, "highlight2D", "highlight2d_vertex", "standard", AREA_ATTRIBUTES,
           MVP + [("u_time", 64), ("u_colorTransition", 68), ("u_highlightColor", 80)], area(False, True, None)),
    Effect(39, "highlight3D", "highlight3d_vertex", "standard", AREA_3D_ATTRIBUTES,
           LIT_TIME + [("u_colorTransition", 176), ("u_highlightColor", 192)],
           area(True, True, "mix(a_texCoord,a_normal,u_time)")),
    Effect(40, "candlestick", "candlestick_vertex", "standard", CANDLE_ATTRIBUTES, LIT_TIME,
           area(True, False, "a_normal")),
    Effect(41, "candlestickHighlight", "candlestick_highlight_vertex", "standard", CANDLE_ATTRIBUTES,
           LIT_TIME + [("u_colorTransition", 176), ("u_highlightColor", 192)], area(True, True, "a_normal")),
    Effect(42, "column2D", "column2d_vertex", "column2D", COLUMN_2D_ATTRIBUTES,
           MVP + [("u_time", 64), ("u_index", 68), ("u_pixelSize", 72)], column_2d(False, False), effect_code=True),
    Effect(43, "column2DLite", "column2d_lite_vertex", "standard",
           [attr("vertex", 4), attr("globalCoord", 3), attr("diffuse", 4), attr("specular", 4),
            attr("borderAmbient", 4)],
           MVP + [("u_time", 64), ("u_index", 68), ("u_pixelSize", 72)], column_2d(False, True)),
    Effect(44, "column3D", "column3d_vertex", "column3D", COLUMN_3D_ATTRIBUTES, LIT_TIME + [("u_index", 176)],
           column_3d(False), effect_code=True),
    Effect(45, "column3DLite", "column3d_lite_vertex", "standard",
           [attr("vertex", 4), attr("normal", 3), attr("diffuse", 4)], LIT_TIME,
           "vec3 p=a_vertex.xyz;\nvec3 n=normalize(u_nMatrix*a_normal);\nvec4 c=a_diffuse;\n" + LIT_COLOR + POSITION),
    Effect(46, "columnSelection", "column_selection_vertex", "standard", [attr("vertex", 4), attr("ambient", 3)],
           MVP, "v_color=vec4(a_ambient,1.0);\ngl_Position=u_mvpMatrix*vec4(a_vertex.xyz,1.0);"),
    Effect(47, "columnCornerSelection", "column_corner_selection_vertex", "standard",
           [attr("vertex", 4), attr("ambient", 3), attr("borderAmbient", 4)], MVP + [("u_pixelSize", 64)],
           "v_color=vec4(a_ambient,1.0);\n"
           "gl_Position=u_mvpMatrix*vec4(a_vertex.xyz+vec3(a_borderAmbient.xy*u_pixelSize,0.0),1.0);"),
    Effect(48, "columnHighlight2D", "column2d_highlight_vertex", "column2D", COLUMN_2D_ATTRIBUTES,
           MVP + [("u_time", 64), ("u_index", 68), ("u_pixelSize", 72), ("u_colorTransition", 80),
                  ("u_highlightColor", 96)], column_2d(True, False), effect_code=True),
    Effect(49, "columnHighlight3D", "column3d_highlight_vertex", "column3D", COLUMN_3D_ATTRIBUTES,
           LIT_TIME + [("u_index", 176), ("u_colorTransition", 180), ("u_highlightColor", 192)], column_3d(True),
           effect_code=True),
    Effect(50, "fxaa", "fxaa_vertex", "fxaa", [attr("vertex", 3), attr("texCoord", 2)],
           MVP + [("u_pixelSize", 64)],
           "v_texM=a_texCoord;\nv_texNW=a_texCoord+vec2(-1.0,-1.0)*u_pixelSize;\n"
           "v_texNE=a_texCoord+vec2(1.0,-1.0)*u_pixelSize;\nv_texSW=a_texCoord+vec2(-1.0,1.0)*u_pixelSize;\n"
           "v_texSE=a_texCoord+vec2(1.0,1.0)*u_pixelSize;\nv_pixelSize=u_pixelSize;\n"
           "gl_Position=u_mvpMatrix*vec4(a_vertex,1.0);", effect_code=True, precision=MEDIUM),
    Effect(51, "polarGrid", "polar_grid_vertex", "standard",
           [attr("vertex", 4, 0), attr("vertex", 4, 1), attr("diffuse", 4, 1), attr("vertex", 4, 2)], LINES,
           joined(strip("a_diffuse_1", transition=False)), projection="half"),
    Effect(52, "polarRadii", "polar_radii_vertex", "standard",
           [attr("vertex", 4, 0), attr("diffuse", 4, 0), attr("vertex", 4, 1)], LINES,
           joined(segment("a_diffuse_0", transition=False)), projection="half"),
    Effect(53, "screenSpaceDashedLine", "screen_dashed_line_vertex", "screenDash",
           [attr("vertex", 4, 0), attr("texCoord", 2, 0), attr("diffuse", 4, 0), attr("vertex", 4, 1),
            attr("texCoord", 2, 1)], LINES,
           joined(segment("a_diffuse_0", transition=False),
                  "v_length=step(a_texCoord_1.x,a_texCoord_0.x)*length(projectToScreen(p0).xy-projectToScreen(p1).xy);\n"),
           projection="snapped"),
    Effect(54, "sceneSpaceDashedLine", "scene_dashed_line_vertex", "sceneDash",
           [attr("vertex", 4, 0), attr("texCoord", 2, 0), attr("diffuse", 4, 0), attr("vertex", 4, 1)], LINES,
           joined(segment("a_diffuse_0", transition=False), "v_length=a_texCoord_0.x;\n"), projection="snapped"),
    Effect(55, "screenSpaceDashedGrid", "screen_dashed_grid_vertex", "screenDash",
           [attr("vertex", 4, 0), attr("vertex", 4, 1), attr("texCoord", 2, 1), attr("diffuse", 4, 1),
            attr("vertex", 4, 2), attr("texCoord", 2, 2)], LINES,
           joined(strip("a_diffuse_1", transition=False),
                  "v_length=step(a_texCoord_2.x,a_texCoord_1.x)*length(projectToScreen(p0).xy-projectToScreen(p1).xy);\n"),
           projection="snapped"),
    Effect(56, "sceneSpaceDashedGrid", "scene_dashed_grid_vertex", "sceneDash",
           [attr("vertex", 4, 0), attr("vertex", 4, 1), attr("texCoord", 2, 1), attr("diffuse", 4, 1),
            attr("vertex", 4, 2)], LINES,
           joined(strip("a_diffuse_1", transition=False), "v_length=a_texCoord_1.x;\n"), projection="snapped"),
    Effect(57, "screenSpaceDashedCrosshair", "screen_dashed_crosshair_vertex", "screenDash", CROSSHAIR_ATTRIBUTES,
           TIMED_LINES,
           joined(segment(), CROSSHAIR_START.format(0)
                  + "v_length=length(projectToScreen(start).xy-projectToScreen(p0).xy);\n"), projection="plain"),
    Effect(58, "sceneSpaceDashedCrosshair", "scene_dashed_crosshair_vertex", "sceneDash", SCENE_CROSSHAIR_ATTRIBUTES,
           TIMED_LINES,
           {"essl": joined(segment(), CROSSHAIR_START.format(1) + "v_length=distance(start,p0);\n"),
            "metal": joined(segment(), CROSSHAIR_START.format(0) + "v_length=distance(start,p0);\n")},
           projection="plain"),
    Effect(59, "dashedLineStrip", "dashed_lines_strip_vertex", "sceneDash",
           [attr("vertex", 4, 0), attr("globalCoord", 3, 0), attr("vertex", 4, 1), attr("texCoord", 2, 1),
            attr("globalCoord", 3, 1), attr("diffuse", 4, 1), attr("specular", 4, 1), attr("vertex", 4, 2),
            attr("globalCoord", 3, 2)], TIMED_LINES,
           joined(strip(), "v_length=mix(a_texCoord_1.y,a_texCoord_1.x,u_time);\n"), projection="plain"),
    Effect(60, "mapBorder", "map_border_vertex", "standard",
           [attr("vertex", 4, 0), attr("vertex", 4, 1), attr("vertex", 4, 2)], LINES + [("u_color", 112)],
           joined(strip("u_color", transition=False)), projection="snapped"),
]
