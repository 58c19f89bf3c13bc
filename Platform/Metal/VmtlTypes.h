// Plain values of the GPU layer: pixel formats, actions, regions and the
// enumerations of the encoders and states.
//
// Coordinates follow the layer's conventions, which the Vulkan implementation
// keeps behind its interface: normalised device coordinates have y pointing up
// and depth from 0 to 1; texture and viewport origins are at the top left with
// y growing downwards; rows of texture data are stored top row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vmtl {

enum class PixelFormat : uint32_t {
    Invalid = 0,
    R8Unorm,
    RG8Unorm,
    RGBA8Unorm,
    BGRA8Unorm,
    Depth32Float,
    Stencil8,
};

// Bytes of one pixel (0 for Invalid).
size_t bytesPerPixel(PixelFormat format);
bool isDepthFormat(PixelFormat format);
bool isStencilFormat(PixelFormat format);

enum class LoadAction : uint32_t {
    DontCare,
    Load,
    Clear
};
enum class StoreAction : uint32_t {
    DontCare,
    Store
};

enum class StorageMode : uint32_t {
    Shared,
    Private
};

// Resource options of buffers: buffers live in memory that the processor and
// the graphics processor share.
enum ResourceOptions : uint32_t {
    ResourceStorageModeShared = 0
};

// What a texture holds: one 2D image, or the six square faces of a cube
// (slices 0 to 5: +X, -X, +Y, -Y, +Z, -Z), sampled by direction.
enum class TextureType : uint32_t {
    Type2D,
    TypeCube
};

// Texture usage bits.
enum TextureUsage : uint32_t {
    TextureUsageUnknown = 0,
    TextureUsageShaderRead = 1,
    TextureUsageRenderTarget = 4,
};

enum class PrimitiveType : uint32_t {
    Point,
    Line,
    LineStrip,
    Triangle,
    TriangleStrip
};
enum class IndexType : uint32_t {
    UInt16,
    UInt32
};
enum class CullMode : uint32_t {
    None,
    Front,
    Back
};
enum class Winding : uint32_t {
    Clockwise,
    CounterClockwise
};
enum class CompareFunction : uint32_t {
    Never,
    Less,
    Always
};

enum class BlendFactor : uint32_t {
    Zero,
    One,
    SourceAlpha,
    OneMinusSourceAlpha,
    DestinationAlpha,
    OneMinusDestinationAlpha,
};

enum class VertexFormat : uint32_t {
    Invalid,
    Float,
    Float2,
    Float3,
    Float4
};
// Constant: one record read by every vertex (the layout's stride is not
// used and its step rate is 0).
enum class VertexStepFunction : uint32_t {
    PerVertex,
    PerInstance,
    Constant
};

enum class SamplerMinMagFilter : uint32_t {
    Nearest,
    Linear
};
enum class SamplerAddressMode : uint32_t {
    ClampToEdge
};

enum class FunctionType : uint32_t {
    Vertex,
    Fragment
};

enum class CommandBufferStatus : uint32_t {
    NotEnqueued,
    Committed,
    Completed,
    Error
};

struct ClearColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

struct Origin {
    size_t x = 0;
    size_t y = 0;
    size_t z = 0;
};

struct Size {
    size_t width = 0;
    size_t height = 0;
    size_t depth = 1;
};

struct Region {
    Origin origin;
    Size size;

    static Region make2D(size_t x, size_t y, size_t width, size_t height)
    {
        return Region{Origin{x, y, 0}, Size{width, height, 1}};
    }
};

// A viewport in pixels, origin at the top left. Depth values between znear
// and zfar reach the depth attachment in the same order.
struct Viewport {
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    double znear = 0.0;
    double zfar = 1.0;
};

struct ScissorRect {
    size_t x = 0;
    size_t y = 0;
    size_t width = 0;
    size_t height = 0;
};

// Buffer index at which setVertexBytes and setFragmentBytes deliver their
// bytes; vertex buffers use the other indices.
constexpr size_t kParameterBufferIndex = 1;
// Largest parameter block setVertexBytes and setFragmentBytes take.
constexpr size_t kMaxParameterBytes = 4096;
// Fragment texture and sampler slots.
constexpr size_t kMaxFragmentTextures = 4;
constexpr size_t kMaxFragmentSamplers = 4;
// Vertex buffer indices and vertex attribute numbers.
constexpr size_t kMaxVertexBuffers = 31;
constexpr size_t kMaxVertexAttributes = 33;

} // namespace vmtl
