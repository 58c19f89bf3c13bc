/*
 * Lays out a wide-line strip while its points are still arriving, so that the finished array can
 * go to the model as it stands. Each point becomes a pair of vertices, written behind two vertices
 * left free at the front. Only takeModel, when the first and last points are known, fills the
 * outer copies; it then leaves the writer empty and ready for another strip.
 */
#include "NGLLineStripWriter.h"

#include <algorithm>
#include <cstring>

#include "NDebug.h"
#include "NGLModel.h"
#include "NMemoryManager.h"

namespace {

// The first point's two leading copies come before the points' own.
constexpr uint64_t kLeadingCopies = 2;
// The last point's two trailing copies.
constexpr uint64_t kTrailingCopies = 2;
constexpr uint64_t kLeastPoints = 64;

} // namespace

NGLLineStripWriter::NGLLineStripWriter(uint32_t stride) : m_stride(stride)
{
    NAssert(stride >= 4, "NGLLineStripWriter: a point needs at least 4 floats");
}

NGLLineStripWriter::~NGLLineStripWriter() = default;

void NGLLineStripWriter::grow(uint64_t vertices)
{
    if (vertices <= m_capacity)
        return;
    std::unique_ptr<float[]> floats(new float[size_t(vertices) * m_stride]);
    // A long line's strip is written once from end to end.
    NAdviseHugePages(floats.get(), size_t(vertices) * m_stride * sizeof(float));
    // The first growth has no old array to copy from.
    if (m_points > 0)
        std::memcpy(floats.get(), m_floats.get(), size_t(kLeadingCopies + 2 * m_points) * m_stride * sizeof(float));
    m_floats = std::move(floats);
    m_capacity = vertices;
}

void NGLLineStripWriter::reserve(uint64_t points)
{
    grow(kLeadingCopies + 2 * std::max(points, kLeastPoints) + kTrailingCopies);
}

void NGLLineStripWriter::addPoint(const float* point)
{
    const uint64_t needed = kLeadingCopies + 2 * (m_points + 1) + kTrailingCopies;
    // The count includes the trailing pair, so takeModel never has to grow. After room for 64
    // points (2 + 128 + 2 = 132 vertices), the 65th needs 134 and gets 264, enough for 130 points.
    if (needed > m_capacity)
        grow(std::max({needed, 2 * m_capacity, kLeadingCopies + 2 * kLeastPoints + kTrailingCopies}));
    const size_t bytes = size_t(m_stride) * sizeof(float);
    float* first = m_floats.get() + size_t(kLeadingCopies + 2 * m_points) * m_stride;
    std::memcpy(first, point, bytes);
    first[3] = 1;
    float* second = first + m_stride;
    std::memcpy(second, point, bytes);
    second[3] = -1;
    ++m_points;
}

// The pointer leads into the array being built, so it holds only until the next growth, takeModel
// or reset.
const float* NGLLineStripWriter::lastPoint() const
{
    return m_points > 0 ? m_floats.get() + size_t(kLeadingCopies + 2 * (m_points - 1)) * m_stride : nullptr;
}

NSmartPtr<NGLModel> NGLLineStripWriter::takeModel(const NGLModelSettings& settings)
{
    NAssert(settings.vertexSize == 4 && settings.vertexComponents == m_stride,
            "NGLModel: unable to create line model with given settings");
    NAssert(m_points >= 2, "NGLModel: unable to create strip line model, too few vertices given");
    const uint64_t vertices = kLeadingCopies + 2 * m_points + kTrailingCopies;
    NAssert(vertices < (uint64_t(1) << 32) / m_stride, "NGLModel: too many vertices in line model");
    const size_t stride = m_stride;
    float* floats = m_floats.get();
    // The first point's copies (sides 1, -1) before its own, the last
    // point's after its own.
    std::memcpy(floats, floats + kLeadingCopies * stride, 2 * stride * sizeof(float));
    // With 3 points there are 10 vertices: the last pair, at 6 and 7, is repeated at 8 and 9.
    const size_t last = size_t(kLeadingCopies + 2 * (m_points - 1)) * stride;
    std::memcpy(floats + last + 2 * stride, floats + last, 2 * stride * sizeof(float));

    std::unique_ptr<float[]> adopted = std::move(m_floats);
    // In room for 264 vertices, 70 points use 144 and are copied to fit (4 x 120 > 264), while 100
    // points use 204 and keep the array (4 x 60 < 264).
    if (4 * (m_capacity - vertices) > m_capacity) {
        std::unique_ptr<float[]> fitted(new float[size_t(vertices) * stride]);
        std::memcpy(fitted.get(), adopted.get(), size_t(vertices) * stride * sizeof(float));
        adopted = std::move(fitted);
    }
    reset();
    return NGLModel::adoptedLineStripModel(settings, std::move(adopted), uint32_t(vertices));
}

void NGLLineStripWriter::reset()
{
    m_floats.reset();
    m_points = 0;
    m_capacity = 0;
}
