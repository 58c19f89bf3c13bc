// The plain value types of the rendering engine: the axis-aligned box, the
// size that layout asks of an object, the vertex layout shared by models,
// the vertex repository, both GPU back ends and the model file, the context
// creation record, margins, and the small enumerations of the GPU layer.
// None is reference counted; all are copied by value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NTransform.h"
#include "NVector.h"

// An axis-aligned box: the minimum corner and the extent. A box whose six
// values are all exactly 0 is undefined; there is no separate flag, so a
// point box at the origin counts as undefined too.
struct NGLBoundingBox {
    double x;
    double y;
    double z;
    double width;
    double height;
    double depth;

    void zero();
    void make(double x, double y, double z, double width, double height, double depth);
    bool undefined() const;
    // Grows this box to the union with `other`. An undefined `other`
    // changes nothing; an undefined box takes `other` whole. A negative
    // extent is left as it is.
    void addBoundingBox(const NGLBoundingBox& other);
    // The eight corners with w = 1: (minX, minY, minZ), (maxX, minY, minZ),
    // (maxX, maxY, minZ), (minX, maxY, minZ), then the same four at maxZ.
    void calculateCornerCoordinates(NVector* corners) const;
    // The box around eight points (x, y and z only).
    void setCornerCoordinates(const NVector* corners);
    // The box around the transformed corners: axis-aligned again, so it
    // grows under rotation, and a negative extent comes out normalised.
    void applyTransform(const NTransform& transform);
};

// What layout asks of an object: the preferred and the minimum size, and
// three flags copied from the object's layout flags (the first two stretch
// the width and the height). Everything 0 at construction.
struct NGLContentSize {
    double width = 0;
    double height = 0;
    double depth = 0;
    double minWidth = 0;
    double minHeight = 0;
    double minDepth = 0;
    bool flags[3] = {false, false, false};
};

// Margins in the order left, right, bottom, top.
struct NGLMargin {
    double left;
    double right;
    double bottom;
    double top;
};

// The vertex layout of a model: 64 bytes written whole into model files,
// so the layout is fixed to the byte (host order).
//
// Within a vertex of `vertexComponents` floats, sequence 0 comes first: its
// attributes follow each other in the order of the size fields below, each
// taking its size in floats (absent kinds take nothing); after the last
// attribute come `sequenceGap` floats, then sequence 1 with the same
// attributes, and so on up to `sequenceCount` sequences. When
// `vertexComponents` is one sequence's size and the gap is 0, sequence 1 of
// vertex k is vertex k + 1: line models let each vertex see the other end
// of its segment this way.
struct NGLModelSettings {
    int32_t modelKey;          // shared-model id of the vertex repository; 1 for an ordinary model
    uint32_t vertexComponents; // floats per vertex (the stride)
    uint32_t vertexSize;       // position, 0 (absent) or 1 to 4 floats
    uint32_t normalSize;
    uint32_t texCoordSize;
    uint32_t globalCoordSize;
    uint32_t globalTexCoordSize;
    uint32_t diffuseSize;
    uint32_t specularSize;
    uint32_t ambientSize;
    uint32_t borderDiffuseSize;
    uint32_t borderSpecularSize;
    uint32_t borderAmbientSize;
    uint32_t reserved0;      // 0
    uint8_t dynamicVertices; // the vertices are rewritten often
    uint8_t dynamicIndices;  // the indices are rewritten often
    uint8_t sequenceCount;   // 1 by default, 2 for line models, at most 3
    uint8_t reserved1;       // 0
    uint32_t sequenceGap;    // floats skipped after each sequence

    // Model key 1, sequence count 1, every other byte 0.
    NGLModelSettings();
    // That model key, the rest as the default.
    explicit NGLModelSettings(int32_t modelKey);
};

static_assert(sizeof(NGLModelSettings) == 64, "NGLModelSettings is written whole into model files");
static_assert(offsetof(NGLModelSettings, modelKey) == 0);
static_assert(offsetof(NGLModelSettings, vertexComponents) == 4);
static_assert(offsetof(NGLModelSettings, vertexSize) == 8);
static_assert(offsetof(NGLModelSettings, normalSize) == 12);
static_assert(offsetof(NGLModelSettings, texCoordSize) == 16);
static_assert(offsetof(NGLModelSettings, globalCoordSize) == 20);
static_assert(offsetof(NGLModelSettings, globalTexCoordSize) == 24);
static_assert(offsetof(NGLModelSettings, diffuseSize) == 28);
static_assert(offsetof(NGLModelSettings, specularSize) == 32);
static_assert(offsetof(NGLModelSettings, ambientSize) == 36);
static_assert(offsetof(NGLModelSettings, borderDiffuseSize) == 40);
static_assert(offsetof(NGLModelSettings, borderSpecularSize) == 44);
static_assert(offsetof(NGLModelSettings, borderAmbientSize) == 48);
static_assert(offsetof(NGLModelSettings, reserved0) == 52);
static_assert(offsetof(NGLModelSettings, dynamicVertices) == 56);
static_assert(offsetof(NGLModelSettings, dynamicIndices) == 57);
static_assert(offsetof(NGLModelSettings, sequenceCount) == 58);
static_assert(offsetof(NGLModelSettings, reserved1) == 59);
static_assert(offsetof(NGLModelSettings, sequenceGap) == 60);

// The graphics interface of a context; only OpenGL and Metal have back ends.
typedef int32_t NGLAPI;
enum : int32_t {
    NGLAPIOpenGL = 0,
    NGLAPIDirectX9 = 1,
    NGLAPIDirectX11 = 2,
    NGLAPIMetal = 3,
    NGLAPIRealityKit = 4,
};

typedef int32_t NGLRasterizer;
typedef int32_t NGLMultisample;

// The context creation record. The engine reads `api` (the back end),
// `multisample` (other than 1: render trees draw their picking pass
// offscreen), `depthBuffer`, `offscreen` (each frame goes into an offscreen
// image instead of the window's next drawable) and `contentScale` (the
// window's backing scale). The other fields are carried unread.
struct NGLContextParams {
    NGLAPI api = NGLAPIOpenGL;
    int32_t param0 = 0;
    int32_t param1 = 0;
    NGLRasterizer rasterizer = 0;
    NGLMultisample multisample = 1;
    bool depthBuffer = false;
    bool offscreen = false;
    bool flag2 = false;
    bool flag3 = false;
    float contentScale = 1.0f;
    float float1 = 1.0f;
    float float2 = 1.0f;

    NGLContextParams() = default;
    NGLContextParams(NGLAPI api, int32_t param0, int32_t param1, NGLRasterizer rasterizer, NGLMultisample multisample,
                     bool depthBuffer, bool offscreen, bool flag2, bool flag3, float contentScale, float float1,
                     float float2)
        : api(api), param0(param0), param1(param1), rasterizer(rasterizer), multisample(multisample),
          depthBuffer(depthBuffer), offscreen(offscreen), flag2(flag2), flag3(flag3), contentScale(contentScale),
          float1(float1), float2(float2)
    {
    }
};

typedef int32_t NGLPolygonType;
enum : int32_t {
    NGLPolygonTypePoints = 0,
    NGLPolygonTypeLines = 1,
    NGLPolygonTypeLineStrip = 2,
    NGLPolygonTypeLineLoop = 3,
    NGLPolygonTypeTriangles = 4,
    NGLPolygonTypeTriangleFan = 5,
    NGLPolygonTypeTriangleStrip = 6,
};

typedef int32_t NGLBlendingMode;
enum : int32_t {
    NGLBlendingModeOff = 0,
    NGLBlendingModeAlpha = 1,         // source alpha, one minus source alpha
    NGLBlendingModePremultiplied = 2, // one, one minus source alpha
    NGLBlendingModeCopy = 3,          // one, zero
    NGLBlendingModeCustom = 4,        // the four factors of setBlendFunc
};

typedef int32_t NGLBlendingScaleFactor;
enum : int32_t {
    NGLBlendingScaleFactorZero = 0,
    NGLBlendingScaleFactorOne = 1,
    NGLBlendingScaleFactorSourceAlpha = 2,
    NGLBlendingScaleFactorOneMinusSourceAlpha = 3,
    NGLBlendingScaleFactorDestinationAlpha = 4,
    NGLBlendingScaleFactorOneMinusDestinationAlpha = 5,
};

// 6 to 8 exist only on Metal, 5 only on OpenGL; 1 is supported nowhere.
typedef int32_t NGLTextureFormat;
enum : int32_t {
    NGLTextureFormatRGBA8888 = 0,
    NGLTextureFormatUnsupported = 1,
    NGLTextureFormatBGRA8888 = 2,
    NGLTextureFormatRGB565 = 3,
    NGLTextureFormatL8 = 4,
    NGLTextureFormatLA88 = 5,
    NGLTextureFormatYUV422 = 6,
    NGLTextureFormatR8 = 7,
    NGLTextureFormatRG8 = 8,
};

typedef int32_t NGLTextureFilteringMode;
enum : int32_t {
    NGLTextureFilteringModeNearest = 0,
    NGLTextureFilteringModeLinear = 1,
};

typedef int32_t NGLStencilCompareFunction;
enum : int32_t {
    NGLStencilCompareNever = 0,
    NGLStencilCompareLess = 1,
    NGLStencilCompareLessOrEqual = 2,
    NGLStencilCompareGreater = 3,
    NGLStencilCompareGreaterOrEqual = 4,
    NGLStencilCompareEqual = 5,
    NGLStencilCompareNotEqual = 6,
    NGLStencilCompareAlways = 7,
};

typedef int32_t NGLStencilChangeFunction;
enum : int32_t {
    NGLStencilChangeKeep = 0,
    NGLStencilChangeZero = 1,
    NGLStencilChangeReplace = 2,
    NGLStencilChangeIncrement = 3,
    NGLStencilChangeIncrementWrap = 4,
    NGLStencilChangeDecrement = 5,
    NGLStencilChangeDecrementWrap = 6,
    NGLStencilChangeInvert = 7,
};

// The only feature the engine asks of a back end: fragment-shader derivatives.
typedef int32_t NGLExtension;
enum : int32_t {
    NGLExtensionShaderDerivatives = 0,
};

// Bits of the mask passed to clearBuffer.
enum : int32_t {
    NGLClearColor = 1,
    NGLClearDepth = 2,
    NGLClearStencil = 4,
};
