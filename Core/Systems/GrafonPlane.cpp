/*
 * Cuts the plane a*x + b*y + c*z + d = 0, given in axis values, with the box spanned by the
 * chart's three axes and shows the cut as a filled polygon. layout derives the box from the axes,
 * polygonInBox collects the cuts with the box edges, maps them to the scene and orders them around
 * the outline, and layout turns the result into a triangle model. The model is built only while
 * the displayer has no parent, so a changed plane or axis shows after detach and another layout.
 */
#include "GrafonPlane.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "NGLModel.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(GrafonPlane);

namespace {

constexpr double kParallel = 1e-6;
// Alpha below this sends the plane to the chart's holder for transparent planes, so 0.995 still
// counts as opaque.
constexpr float kOpaqueAlpha = 0.99f;

GrafonPlanePoint minus(const GrafonPlanePoint& p, const GrafonPlanePoint& q)
{
    return {p.x - q.x, p.y - q.y, p.z - q.z};
}
double dot(const GrafonPlanePoint& p, const GrafonPlanePoint& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
GrafonPlanePoint cross(const GrafonPlanePoint& p, const GrafonPlanePoint& q)
{
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
GrafonPlanePoint unit(const GrafonPlanePoint& p)
{
    const double length = std::sqrt(dot(p, p));
    // A zero vector has no direction and comes back as zero instead of dividing by its length.
    return length > 0 ? GrafonPlanePoint{p.x / length, p.y / length, p.z / length} : GrafonPlanePoint{0, 0, 0};
}

} // namespace

NSmartPtr<GrafonPlane> GrafonPlane::plane() { return NNew<GrafonPlane>(); }

NSmartPtr<GrafonPlane> GrafonPlane::plane(double a, double b, double c, double d, NColor* color)
{
    NSmartPtr<GrafonPlane> plane = NNew<GrafonPlane>();
    plane->m_a = a;
    plane->m_b = b;
    plane->m_c = c;
    plane->m_d = d;
    plane->m_color = color;
    return plane;
}

// The offset changes sign because the equation sums to zero: x = 5 becomes 1*x - 5 = 0. The two
// methods below do the same for y and z.
NSmartPtr<GrafonPlane> GrafonPlane::planeParallelToYZ(double x, NColor* color) { return plane(1, 0, 0, -x, color); }

NSmartPtr<GrafonPlane> GrafonPlane::planeParallelToXZ(double y, NColor* color) { return plane(0, 1, 0, -y, color); }

NSmartPtr<GrafonPlane> GrafonPlane::planeParallelToXY(double z, NColor* color) { return plane(0, 0, 1, -z, color); }

void GrafonPlane::detach()
{
    // The displayer is only unhooked and stays referenced, so the next layout finds it without a
    // parent and fills it again.
    if (m_displayer)
        m_displayer->removeFromSuperObject();
}

void GrafonPlane::hideDisplayer()
{
    if (m_displayer)
        m_displayer->setVisible(false);
}

void GrafonPlane::addPointIfBelongsAndUnique(double x1, double y1, double z1, double x2, double y2, double z2,
                                             double epsilon, std::vector<GrafonPlanePoint>& points) const
{
    // This is how much the plane's expression changes along the edge. For x - 5 = 0 and an edge
    // from x = 0 to 10 it is 10, so t = 0.5 and the cut is at x = 5. An edge parallel to the plane
    // is skipped even when it lies in it, as other edges meeting at its ends supply those corners.
    const double denom = m_a * (x2 - x1) + m_b * (y2 - y1) + m_c * (z2 - z1);
    if (std::fabs(denom) < kParallel)
        return;
    const double t = -(m_a * x1 + m_b * y1 + m_c * z1 + m_d) / denom;
    // Both ends count, so a plane through a corner is found. The negated test also rejects a NaN.
    if (!(t >= 0 && t <= 1))
        return;
    const GrafonPlanePoint p{x1 + t * (x2 - x1), y1 + t * (y2 - y1), z1 + t * (z2 - z1)};
    for (const GrafonPlanePoint& q : points) {
        const GrafonPlanePoint d = minus(p, q);
        // A box corner can be reported by up to three edges; keeping the copies would give the
        // polygon sides of no length.
        if (!(std::sqrt(dot(d, d)) > epsilon))
            return;
    }
    points.push_back(p);
}

std::vector<GrafonPlanePoint>
GrafonPlane::polygonInBox(const double lo[3], const double hi[3], double epsilon,
                          const std::function<GrafonPlanePoint(const GrafonPlanePoint&)>& toScene,
                          GrafonPlanePoint& normal) const
{
    const double x0 = lo[0], x1 = hi[0], y0 = lo[1], y1 = hi[1], z0 = lo[2], z1 = hi[2];
    // Four edges run along each axis, each joining two corners that differ in one coordinate.
    // Leaving one out could lose a vertex of the cut.
    const double edges[12][6] = {
        {x0, y0, z0, x1, y0, z0}, {x0, y0, z0, x0, y1, z0}, {x0, y0, z0, x0, y0, z1}, {x1, y0, z0, x1, y1, z0},
        {x1, y0, z0, x1, y0, z1}, {x1, y1, z0, x0, y1, z0}, {x1, y1, z0, x1, y1, z1}, {x0, y1, z0, x0, y1, z1},
        {x0, y0, z1, x1, y0, z1}, {x0, y0, z1, x0, y1, z1}, {x1, y0, z1, x1, y1, z1}, {x1, y1, z1, x0, y1, z1},
    };
    std::vector<GrafonPlanePoint> points;
    for (const auto& e : edges)
        addPointIfBelongsAndUnique(e[0], e[1], e[2], e[3], e[4], e[5], epsilon, points);
    // Cleared first, so the caller gets a zero normal with every empty result.
    normal = {0, 0, 0};
    // A plane that only touches a corner or an edge of the box gives one or two points and nothing
    // to fill.
    if (points.size() <= 2)
        return {};

    std::vector<GrafonPlanePoint> scene;
    scene.reserve(points.size());
    GrafonPlanePoint centre{0, 0, 0};
    for (const GrafonPlanePoint& p : points) {
        scene.push_back(toScene(p));
        // The mean is taken over mapped points, not axis values, because the angles below are
        // measured around it in the scene.
        centre.x += scene.back().x;
        centre.y += scene.back().y;
        centre.z += scene.back().z;
    }
    const double count = double(scene.size());
    centre = {centre.x / count, centre.y / count, centre.z / count};

    // The scene normal from the mapped points: the widest cross product of
    // two spokes from the first point, turned to the side of (a, b, c)
    // once mapped (the map of the point one unit along (a, b, c) from the
    // first cut lies on that side).
    GrafonPlanePoint widest{0, 0, 0};
    // Trying all pairs avoids relying on two nearly collinear spokes, whose tiny cross product
    // would give a poor direction.
    for (size_t i = 1; i + 1 < scene.size(); ++i)
        for (size_t j = i + 1; j < scene.size(); ++j) {
            const GrafonPlanePoint n = cross(minus(scene[i], scene[0]), minus(scene[j], scene[0]));
            if (dot(n, n) > dot(widest, widest))
                widest = n;
        }
    if (!(dot(widest, widest) > 0))
        return {};
    const GrafonPlanePoint ahead = minus(toScene({points[0].x + m_a, points[0].y + m_b, points[0].z + m_c}), scene[0]);
    if (dot(widest, ahead) < 0)
        widest = {-widest.x, -widest.y, -widest.z};
    normal = unit(widest);

    // Counter-clockwise about the normal, from the first point: the angle
    // in the plane's own frame (r towards the first point, s = n x r).
    const GrafonPlanePoint r = unit(minus(scene[0], centre));
    const GrafonPlanePoint s = cross(normal, r);
    std::vector<std::pair<double, size_t>> order;
    for (size_t i = 0; i < scene.size(); ++i) {
        const GrafonPlanePoint spoke = minus(scene[i], centre);
        // The first point defines angle 0 and is pinned there: a rounding error just below zero
        // would otherwise become almost a full turn and sort it last.
        double angle = i == 0 ? 0 : std::atan2(dot(spoke, s), dot(spoke, r));
        if (angle < 0)
            angle += 2 * M_PI;
        order.emplace_back(angle, i);
    }
    std::stable_sort(order.begin(), order.end());
    std::vector<GrafonPlanePoint> polygon;
    polygon.reserve(scene.size());
    for (const auto& entry : order)
        polygon.push_back(scene[entry.second]);
    return polygon;
}

void GrafonPlane::layout()
{
    // With a, b and c all zero the equation describes no plane, so there is nothing to cut.
    if (!m_chart || !m_color || !m_visible || !m_displayAllowed || (m_a == 0 && m_b == 0 && m_c == 0)) {
        hideDisplayer();
        return;
    }
    float color[4];
    m_color->floatComponentsRGBAPremul(color);
    const bool transparent = color[3] < kOpaqueAlpha;
    NSmartPtr<NGLSceneObject> holder = m_chart->planesHolder(transparent);
    GrafonCartesianSystem* system = m_chart->cartesianSystem();
    if (!holder || !system) {
        hideDisplayer();
        return;
    }
    if (m_displayer && m_displayer->parent())
        return;
    if (!m_displayer)
        m_displayer = m_chart->renderManager()->createDefaultGLObject<GrafonPlaneDisplayer>();
    m_displayer->setIsZTransparent(transparent);

    GrafonValueAxis* axes[3] = {m_hostsOnSX ? system->sxAxis() : system->xAxis(),
                                m_hostsOnSY ? system->syAxis() : system->yAxis(),
                                m_hostsOnSZ ? system->szAxis() : system->zAxis()};
    double lo[3], hi[3];
    double smallestStep = HUGE_VAL;
    for (int i = 0; i < 3; ++i) {
        const GrafonValueAxis* axis = axes[i];
        // A logarithmic axis keeps its limits as exponents, while the plane is cut in real values:
        // base 10 with limits 0 and 3 gives a box side from 1 to 1000.
        lo[i] = axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, axis->m_min) : axis->m_min;
        hi[i] = axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, axis->m_max) : axis->m_max;
        // An offset axis reaches half a step past both limits, so 0 to 4 with step 1 becomes -0.5
        // to 4.5.
        if (axis->m_hasOffset) {
            lo[i] -= axis->m_step / 2;
            hi[i] += axis->m_step / 2;
        }
        smallestStep = std::min(smallestStep, std::fabs(axis->m_step));
    }
    // The merging distance follows the finest axis, so that close but distinct cuts stay apart: a
    // smallest step of 0.5 gives 0.000005.
    const double epsilon = 1e-5 * smallestStep;
    for (int i = 0; i < 3; ++i)
        if (hi[i] - lo[i] < epsilon)
            hi[i] = lo[i] + axes[i]->m_length;

    GrafonPlanePoint normal;
    const std::vector<GrafonPlanePoint> polygon = polygonInBox(
        lo, hi, epsilon,
        [&axes](const GrafonPlanePoint& p) {
            // These must be the axes that gave the box, primary or secondary, or the polygon would
            // not match its limits.
            return GrafonPlanePoint{axes[0]->resolveCoordinate(p.x), axes[1]->resolveCoordinate(p.y),
                                    axes[2]->resolveCoordinate(p.z)};
        },
        normal);
    if (polygon.size() <= 2) {
        hideDisplayer();
        return;
    }

    const uint32_t n = uint32_t(polygon.size());
    constexpr uint32_t kStride = 10;
    std::unique_ptr<float[]> vertices(new float[n * kStride]);
    for (uint32_t i = 0; i < n; ++i) {
        float* v = vertices.get() + i * kStride;
        // The order is position, normal, colour, and it must agree with the sizes in settings
        // below: 3 + 3 + 4 = 10 floats.
        const float values[kStride] = {float(polygon[i].x),
                                       float(polygon[i].y),
                                       float(polygon[i].z),
                                       float(normal.x),
                                       float(normal.y),
                                       float(normal.z),
                                       color[0],
                                       color[1],
                                       color[2],
                                       color[3]};
        std::copy(values, values + kStride, v);
    }
    const uint32_t indexCount = 3 * (n - 2);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[indexCount]);
    // A fan from vertex 0 relies on the points being in outline order. Five points give the
    // triangles 0 1 2, 0 2 3 and 0 3 4, which is nine indices.
    for (uint32_t i = 0; i + 2 < n; ++i) {
        indices[3 * i] = 0;
        indices[3 * i + 1] = i + 1;
        indices[3 * i + 2] = i + 2;
    }
    NGLModelSettings settings;
    settings.vertexComponents = kStride;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.diffuseSize = 4;
    // Both arrays are handed over here and must not be used afterwards.
    m_displayer->setModel(NGLModel::modelSettingVerticesAndIndices(settings, std::move(vertices), n * kStride,
                                                                   std::move(indices), indexCount, true));
    m_displayer->setVisible(true);
    // Joining the scene comes last, once the model is in place, because a displayer with a parent
    // makes later layouts return early.
    holder->addSubObject(m_displayer);
}
