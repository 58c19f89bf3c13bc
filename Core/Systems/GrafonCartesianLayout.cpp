// The cartesian system's own layout: the background planes' models, the
// axes' labels and decorations in the right scene nodes, the border, and
// the room the labels need around the plotting area.
//
// 3D planes are slabs: the prism between the plane's inner rectangle (on
// the axes) and its outer one, pushed back by the plane's width and
// stretched by the neighbouring planes' widths, so that the slabs meet in
// mitred joints. A slab leaves out its side face toward a visible
// neighbour (it lies inside the joint). Every face is wound
// counter-clockwise seen from outside and carries its outward normal.
#include <algorithm>
#include <memory>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonValueAxisDisplayer.h"
#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"

namespace {

// The keys come in pairs, one for flat and one for 3D drawing. updatePlanes2D and updatePlanes3D
// compare the displayer's current key with their own to find out that the chart has switched mode
// since the last layout, so the two plane keys must stay different.
constexpr int32_t kPlane2DEffectKey = 22;
constexpr int32_t kPlane3DEffectKey = 23;
constexpr int32_t kBorder3DEffectKey = 6;
constexpr int32_t kBorder2DEffectKey = 7;

// The null test comes first, so a plane that does not exist counts as one that takes no part, and
// callers need no check of their own.
bool qualifies(const GrafonAxesPlane* plane) { return plane && plane->visible() && plane->displayAllowed(); }

bool qualifies(const GrafonValueAxis* axis) { return axis && axis->visible() && axis->displayAllowed(); }

struct Corner {
    float x, y, z;
};

// Writes slab faces into one vertex and one index array.
class SlabWriter {
public:
    // The writer borrows both arrays and does no bounds checks. The caller must provide 4 vertices
    // of 10 floats and 6 indices for each face it will write, and must keep the arrays alive until
    // the last face is done.
    SlabWriter(float* vertices, uint32_t* indices) : m_vertices(vertices), m_indices(indices) {}

    // The colour is copied and holds for the faces written after it, so it has to be set before
    // the first face of each slab.
    void setColor(const float color[4]) { std::copy(color, color + 4, m_color); }

    // A quad with corners in ring order; turned, when needed, so that it
    // runs counter-clockwise about its outward normal.
    void face(Corner a, Corner b, Corner c, Corner d, const Corner& normal)
    {
        // The cross product of the edges a-b and a-d gives the side from which the ring runs
        // counter-clockwise. For the inner XZ face with lx = 2 and lz = 3, the edges are (2, 0, 0)
        // and (0, 0, 3) and their product is (0, -6, 0). Against the normal (0, 1, 0) that gives
        // -6, so the ring is turned.
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = d.x - a.x, vy = d.y - a.y, vz = d.z - a.z;
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        // Swapping b and d reverses the ring but leaves a and c opposite each other, so the quad
        // keeps its outline. A face with no area gives 0 here and stays as it was passed.
        if (nx * normal.x + ny * normal.y + nz * normal.z < 0)
            std::swap(b, d);
        // The indices of a face count from its own first vertex. This must be read before the loop
        // below moves the vertex count on by four.
        const uint32_t base = m_vertexCount;
        for (const Corner& p : {a, b, c, d}) {
            float* v = m_vertices + m_vertexCount * 10;
            // The second triple is the corner moved by the normal, not the bare normal; the
            // direction is that triple less the position. Corners are not shared between faces,
            // because each face needs its own normal.
            const float values[10] = {
                p.x,        p.y,        p.z,        p.x + normal.x, p.y + normal.y, p.z + normal.z,
                m_color[0], m_color[1], m_color[2], m_color[3]};
            std::copy(values, values + 10, v);
            ++m_vertexCount;
        }
        // The quad is cut along the diagonal from its second to its fourth corner, and both
        // triangles keep the ring's direction. For the second face written, base is 4 and the
        // indices are 4, 5, 7, 7, 5, 6.
        const uint32_t order[6] = {0, 1, 3, 3, 1, 2};
        for (uint32_t k : order)
            m_indices[m_indexCount++] = base + k;
    }

    uint32_t vertexCount() const { return m_vertexCount; }
    uint32_t indexCount() const { return m_indexCount; }

private:
    float* m_vertices;
    uint32_t* m_indices;
    float m_color[4] = {0, 0, 0, 0};
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
};

// Has the plane a colour? Logs the plane's message when not.
bool colorOf(GrafonAxesPlane* plane, const char* name, float color[4])
{
    // On false the colour array is left untouched, so the caller must skip the plane and not use
    // the array.
    if (!plane->color()) {
        NLogImpl("GrafonCartesianSystem: %s-plane is visible but it's color is not set", name);
        return false;
    }
    plane->color()->floatComponentsRGBAPremul(color);
    return true;
}

} // namespace

void GrafonCartesianSystem::updatePlanes()
{
    if (m_chart && m_chart->drawIn3D())
        updatePlanes3D();
    else
        updatePlanes2D();
}

void GrafonCartesianSystem::updatePlanes2D()
{
    // Flat drawing uses the XY plane alone. Without a colour the method returns before it attaches
    // the displayer, and as layout has already emptied the scene, no background from an earlier
    // layout stays on screen.
    float color[4];
    if (!colorOf(m_xyPlane, "XY", color))
        return;
    const float lx = float(xAxis()->m_length);
    const float ly = float(yAxis()->m_length);
    const float corners[4][3] = {{0, 0, 0}, {lx, 0, 0}, {lx, ly, 0}, {0, ly, 0}};
    // A flat vertex has 7 floats, 3 for the position and 4 for the colour, with no normal. The
    // stride here, the offset of the colour and the settings below must agree.
    float vertices[4 * 7];
    for (int i = 0; i < 4; ++i) {
        std::copy(corners[i], corners[i] + 3, vertices + i * 7);
        std::copy(color, color + 4, vertices + i * 7 + 3);
    }
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};

    // One displayer serves both modes. When it was last used in 3D, its polygon offset is still on
    // and has to be turned off together with the change of effect.
    if (!m_planesDisplayer) {
        m_planesDisplayer = m_chart->renderManager()->createDefaultGLObject<NGLModelDisplayer>();
        m_planesDisplayer->setEffectKey(kPlane2DEffectKey);
    } else if (m_planesDisplayer->effectKey() != kPlane2DEffectKey) {
        m_planesDisplayer->setEffectKey(kPlane2DEffectKey);
        m_planesDisplayer->setShouldOffsetPolygons(false);
    }
    m_sceneObject->addSubObject(m_planesDisplayer);
    NGLModelSettings settings;
    settings.vertexComponents = 7;
    settings.vertexSize = 3;
    settings.diffuseSize = 4;
    // Both arrays live on this method's stack, so the model has to take a copy; the 3D version
    // hands over its heap arrays instead.
    m_planesDisplayer->setModel(NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 4 * 7, indices, 6, true));
}

void GrafonCartesianSystem::updatePlanes3D()
{
    // A plane that does not take part gets the width 0, so its neighbours are not stretched toward
    // it. With XY 10 wide, XZ 6 wide and YZ hidden, a = 10, b = 6 and c = 0.
    const bool vXY = qualifies(m_xyPlane), vXZ = qualifies(m_xzPlane), vYZ = qualifies(m_yzPlane);
    const float a = vXY ? m_xyPlane->m_width : 0; // wXY
    const float b = vXZ ? m_xzPlane->m_width : 0; // wXZ
    const float c = vYZ ? m_yzPlane->m_width : 0; // wYZ
    const float lx = float(xAxis()->m_length), ly = float(yAxis()->m_length), lz = float(zAxis()->m_length);
    // One visible plane needs 1 * 6 = 6 faces, two need 2 * 5 = 10 and three need 3 * 4 = 12. The
    // arrays are sized from this, so a change to the conditions on the faces below has to be
    // carried over to the formula.
    const int visibleCount = int(vXY) + int(vXZ) + int(vYZ);
    // Six faces a slab, less one per other visible plane.
    const uint32_t faces = uint32_t(visibleCount * (6 - (visibleCount - 1)));
    std::unique_ptr<float[]> vertices(new float[faces * 4 * 10]);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[faces * 6]);
    SlabWriter w(vertices.get(), indices.get());
    float color[4];

    // The visibility test stands before colorOf so that a hidden plane without a colour logs
    // nothing.
    if (vXZ && colorOf(m_xzPlane, "XZ", color)) {
        w.setColor(color);
        auto I = [&](float x, float z) { return Corner{x, 0, z}; };
        auto O = [&](float x, float z) { return Corner{x, -b, z}; };
        w.face(O(-c, lz), O(lx, lz), I(lx, lz), I(0, lz), {0, 0, 1});
        // At the far end of x there is no neighbouring plane, so the outer edge stops at lx and is
        // stretched only at the back, to -a.
        w.face(O(lx, lz), O(lx, -a), I(lx, 0), I(lx, lz), {1, 0, 0});
        if (!vXY)
            w.face(O(-c, -a), O(lx, -a), I(lx, 0), I(0, 0), {0, 0, -1});
        if (!vYZ)
            w.face(O(-c, lz), O(-c, -a), I(0, 0), I(0, lz), {-1, 0, 0});
        w.face(O(-c, -a), O(lx, -a), O(lx, lz), O(-c, lz), {0, -1, 0});
        w.face(I(0, 0), I(lx, 0), I(lx, lz), I(0, lz), {0, 1, 0});
    }
    if (vYZ && colorOf(m_yzPlane, "YZ", color)) {
        w.setColor(color);
        // Here the arguments are y and z, and the slab reaches from x = 0 back to x = -c. Its
        // outer rectangle is stretched down by b and back by a, but not at the top or the front.
        auto I = [&](float y, float z) { return Corner{0, y, z}; };
        auto O = [&](float y, float z) { return Corner{-c, y, z}; };
        w.face(O(-b, lz), O(ly, lz), I(ly, lz), I(0, lz), {0, 0, 1});
        w.face(I(0, 0), I(ly, 0), I(ly, lz), I(0, lz), {1, 0, 0});
        if (!vXY)
            w.face(O(-b, -a), O(ly, -a), I(ly, 0), I(0, 0), {0, 0, -1});
        w.face(O(-b, -a), O(ly, -a), O(ly, lz), O(-b, lz), {-1, 0, 0});
        if (!vXZ)
            w.face(O(-b, -a), O(-b, lz), I(0, lz), I(0, 0), {0, -1, 0});
        w.face(O(ly, -a), O(ly, lz), I(ly, lz), I(ly, 0), {0, 1, 0});
    }
    if (vXY && colorOf(m_xyPlane, "XY", color)) {
        w.setColor(color);
        // The arguments are x and y, with the slab reaching from z = 0 back to z = -a. It is
        // stretched to the left by c and down by b to meet the other two.
        auto I = [&](float x, float y) { return Corner{x, y, 0}; };
        auto O = [&](float x, float y) { return Corner{x, y, -a}; };
        w.face(I(0, 0), I(lx, 0), I(lx, ly), I(0, ly), {0, 0, 1});
        w.face(O(lx, -b), O(lx, ly), I(lx, ly), I(lx, 0), {1, 0, 0});
        w.face(O(-c, -b), O(lx, -b), O(lx, ly), O(-c, ly), {0, 0, -1});
        if (!vYZ)
            w.face(O(-c, -b), O(-c, ly), I(0, ly), I(0, 0), {-1, 0, 0});
        if (!vXZ)
            w.face(O(-c, -b), O(lx, -b), I(lx, 0), I(0, 0), {0, -1, 0});
        w.face(O(-c, ly), O(lx, ly), I(lx, ly), I(0, ly), {0, 1, 0});
    }

    // As in the flat version, the displayer is made on first use and later only switched over. The
    // effect and the polygon offset change together, so a displayer that already has the 3D key
    // needs neither call.
    if (!m_planesDisplayer) {
        m_planesDisplayer = m_chart->renderManager()->createDefaultGLObject<NGLModelDisplayer>();
        m_planesDisplayer->setEffectKey(kPlane3DEffectKey);
        m_planesDisplayer->setShouldOffsetPolygons(true);
    } else if (m_planesDisplayer->effectKey() != kPlane3DEffectKey) {
        m_planesDisplayer->setEffectKey(kPlane3DEffectKey);
        m_planesDisplayer->setShouldOffsetPolygons(true);
    }
    m_sceneObject->addSubObject(m_planesDisplayer);
    // The layout must match what SlabWriter::face writes: position, normal slot and colour, 10
    // floats in all.
    NGLModelSettings settings;
    settings.vertexComponents = 10;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    settings.diffuseSize = 4;
    // A plane left out for want of a colour leaves its part of the arrays
    // unused: the model takes only what was written.
    m_planesDisplayer->setModel(NGLModel::modelSettingVerticesAndIndices(
        settings, std::move(vertices), w.vertexCount() * 10, std::move(indices), w.indexCount(), true));
}

// The flat border is one closed strip of four points and ignores the intersection. The 3D border
// is a list of separate segments, two points each: 3 outlines * 4 edges * 2 ends = 24 points.
NSmartPtr<NGLModel> GrafonCartesianSystem::createBorder(bool in3D, const NVector& intersection) const
{
    const float lx = float(xAxis()->m_length), ly = float(yAxis()->m_length), lz = float(zAxis()->m_length);
    std::vector<NVector> points;
    auto add = [&](float x, float y, float z) { points.push_back(NVector(x, y, z, 1)); };
    if (!in3D) {
        add(0, 0, 0);
        add(lx, 0, 0);
        add(lx, ly, 0);
        add(0, ly, 0);
        return GrafonValueAxisLineDisplayer::lineModel(points, m_borderColor, false,
                                                       GrafonValueAxisLineDisplayer::Shape::ClosedStrip);
    }
    // Each outline lies in one plane direction and is moved along the remaining axis to the point
    // where the planes cross: the XY outline to z = cz, the XZ outline to y = cy and the YZ
    // outline to x = cx.
    const float cx = intersection.x, cy = intersection.y, cz = intersection.z;
    const float outlines[3][4][2] = {{{0, 0}, {lx, 0}, {lx, ly}, {0, ly}},
                                     {{0, 0}, {lx, 0}, {lx, lz}, {0, lz}},
                                     {{0, 0}, {ly, 0}, {ly, lz}, {0, lz}}};
    for (int plane = 0; plane < 3; ++plane)
        for (int k = 0; k < 4; ++k)
            for (int end = 0; end < 2; ++end) {
                // The remainder closes the outline: for the last edge, k = 3, the ends are corner
                // 3 and corner 4 % 4 = 0.
                const float* p = outlines[plane][(k + end) % 4];
                if (plane == 0)
                    add(p[0], p[1], cz);
                else if (plane == 1)
                    add(p[0], cy, p[1]);
                else
                    add(cx, p[0], p[1]);
            }
    return GrafonValueAxisLineDisplayer::lineModel(points, m_borderColor, false,
                                                   GrafonValueAxisLineDisplayer::Shape::Segments);
}

// A coordinate that is calculated automatically stays 0, which puts the crossing at the start of
// that axis. Any other is resolved by its host axis, so that axis must already have its range and
// length.
NVector GrafonCartesianSystem::planesIntersection() const
{
    GrafonCartesianPlanesIntersectionCoord* coords[3] = {m_planesIntersectionCoordX, m_planesIntersectionCoordY,
                                                         m_planesIntersectionCoordZ};
    float values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const GrafonCartesianPlanesIntersectionCoord* coord = coords[i];
        if (coord->m_calcAutomatically)
            continue;
        // Each direction has its primary axis at an even index and the secondary one right after
        // it. A y coordinate hosted on the secondary axis is found at 1 * 2 + 1 = 3.
        const GrafonValueAxis* axis = m_axes[i * 2 + (coord->m_hostsOnSAxis ? 1 : 0)];
        values[i] = float(axis->resolveCoordinate(coord->m_value));
    }
    return NVector(values[0], values[1], values[2], 1);
}

// Rebuilds the contents of the scene node on each call: it detaches what is there and then
// attaches planes, zoomers, axes and border again. It reads the axes' lengths and does not compute
// them, so they must be up to date before the call.
void GrafonCartesianSystem::layout()
{
    if (!m_chart || !m_sceneObject)
        return;
    // 1.
    const bool in3D = m_chart->drawIn3D();
    // The zoomers are emptied as well as the scene, because the flat layout puts ticks, lines and
    // labels into them. Detaching the zoomers alone would leave the old contents inside to be
    // shown again beside the new.
    m_sceneObject->removeAllSubObjects();
    for (GrafonZoomer* zoomer : {m_horizontalZoomer.get(), m_verticalZoomer.get(), m_horizontalLabelsZoomer.get(),
                                 m_verticalLabelsZoomer.get()})
        zoomer->removeAllSubObjects();

    // 2.
    if (qualifies(m_xyPlane) || qualifies(m_xzPlane) || qualifies(m_yzPlane)) {
        updatePlanes();
        // The displayer can still be null here: on a first flat layout without an XY colour,
        // updatePlanes2D returns before making one.
        if (m_planesDisplayer)
            m_planesDisplayer->setVisible(true);
    } else if (m_planesDisplayer) {
        // The displayer is kept for later use and merely hidden; the scene was emptied above, so
        // it is not attached either.
        m_planesDisplayer->setVisible(false);
    }

    // 3.
    const NSize content{xAxis()->m_length, yAxis()->m_length};
    for (GrafonZoomer* zoomer : {m_horizontalZoomer.get(), m_verticalZoomer.get(), m_horizontalLabelsZoomer.get(),
                                 m_verticalLabelsZoomer.get()})
        zoomer->setZoomingContentSize(content);

    // 4.
    const NVector intersection = planesIntersection();
    const float cx = intersection.x, cy = intersection.y, cz = intersection.z;
    const float lx = float(xAxis()->m_length), ly = float(yAxis()->m_length), lz = float(zAxis()->m_length);

    // 5.
    if (in3D) {
        // The labels get a node of their own, made anew for each layout, while the other parts of
        // the axes go straight into the scene. The two label zoomers are therefore not attached in
        // 3D.
        NSmartPtr<NGLSceneObject> labels = m_chart->renderManager()->createGLObject<NGLSceneObject>();
        m_sceneObject->addSubObject(labels);
        m_sceneObject->addSubObject(m_horizontalZoomer);
        m_sceneObject->addSubObject(m_verticalZoomer);
        const float half = m_xzPlane->visible() ? 0.5f * m_xzPlane->m_width : 0;
        // The first label is hidden when neither of the two axes is in cells and the crossing axis
        // takes part and has at least one tick. If either axis has an offset, the label stays.
        auto hidesFirst = [](const GrafonValueAxis* axis, const GrafonValueAxis* cross) {
            return !axis->m_hasOffset && !cross->m_hasOffset && cross->m_tickCount >= 1 && qualifies(cross);
        };
        // At the front corner an axis in cells begins its labels half a
        // cell in, where the first label of the other, plain axis would lie
        // on them: each axis' first label begins a little after the corner
        // (the one in cells moves only when it is wider than its cell).
        auto labelled = [](const GrafonValueAxis* axis) {
            return axis->m_tickCount >= 1 && axis->m_labelsVisible && qualifies(axis);
        };
        // This holds when exactly one of the two is in cells, as with the defaults, where X has an
        // offset and Y has none. Each flag then asks whether the other axis shows labels, since
        // without them there is nothing to keep clear of.
        const bool oneInCells = xAxis()->m_hasOffset != yAxis()->m_hasOffset;
        const bool yFirstOffCorner = oneInCells && labelled(xAxis());
        const bool xFirstOffCorner = oneInCells && labelled(yAxis());
        // axis and crossing are indices into m_axes, and grids holds indices into m_grids. The
        // grids of axis n are always 2n and 2n + 1, so axis 4 takes 8 and 9; this relies on the
        // order of kGrids.
        struct Row {
            int axis;
            NVector origin, first, second;
            int crossing;
            int grids[2];
            bool hideFirst;
        };
        const Row rows[6] = {
            {0, {0, cy - half, lz, 1}, {0, 0, cz, 1}, {0, cy, 0, 1}, 4, {0, 1}, hidesFirst(xAxis(), yAxis())},
            {1, {0, ly + half + cy, -half, 1}, {0, cy, 0, 1}, {0, 0, cz, 1}, 3, {2, 3}, false},
            {4, {lx + cx, cy - half, 0, 1}, {0, cy, 0, 1}, {cx, 0, 0, 1}, 0, {8, 9}, hidesFirst(zAxis(), syAxis())},
            {5, {cx - half, ly + half + cy, 0, 1}, {cx, 0, 0, 1}, {0, cy, 0, 1}, 3, {10, 11}, false},
            {2, {cx, 0, lz, 1}, {0, 0, cz, 1}, {cx, 0, 0, 1}, 4, {4, 5}, false},
            {3, {lx + cx, 0, 0, 1}, {0, 0, cz, 1}, {cx, 0, 0, 1}, 0, {6, 7}, false},
        };
        for (const Row& row : rows) {
            GrafonValueAxis* axis = m_axes[row.axis];
            // The flag is written for all six axes on each 3D layout, so a value from an earlier
            // one does not linger. It can be true for X and Y alone.
            axis->m_firstLabelOffCorner = (row.axis == 0 && xFirstOffCorner) || (row.axis == 2 && yFirstOffCorner);
            axis->addAxisLabels(row.origin, row.first, row.second, false, m_axes[row.crossing]->m_direction,
                                m_grids[row.grids[0]], m_grids[row.grids[1]], row.hideFirst, m_sceneObject,
                                m_sceneObject, labels);
        }
    } else {
        // The label zoomers are attached before the two plain ones, and this order fixes their
        // order among the scene's children.
        m_sceneObject->addSubObject(m_horizontalLabelsZoomer);
        m_sceneObject->addSubObject(m_verticalLabelsZoomer);
        m_sceneObject->addSubObject(m_horizontalZoomer);
        m_sceneObject->addSubObject(m_verticalZoomer);
        const NVector zero(0, 0, 0, 1);
        // An axis is spread over three zoomers. X and SX put their ticks in the horizontal zoomer
        // and their line in the vertical one, Y and SY the other way round, and labels go to the
        // label zoomer of the axis' own direction.
        struct Row {
            int axis;
            NVector origin;
            bool outerTicks;
            int crossing;
            int grid;
            GrafonZoomer *ticks, *line, *labels;
        };
        // The flat layout uses just the even grid of each axis, 0, 2, 4 and 6, because those are
        // the ones that lie in the XY plane. The primary axes pass true for outerTicks and the
        // secondary ones false.
        const Row rows[4] = {
            {0, {0, 0, lz, 1}, true, 2, 0, m_horizontalZoomer, m_verticalZoomer, m_horizontalLabelsZoomer},
            {1, {0, ly, lz, 1}, false, 3, 2, m_horizontalZoomer, m_verticalZoomer, m_horizontalLabelsZoomer},
            {2, {0, 0, lz, 1}, true, 0, 4, m_verticalZoomer, m_horizontalZoomer, m_verticalLabelsZoomer},
            {3, {lx, 0, lz, 1}, false, 1, 6, m_verticalZoomer, m_horizontalZoomer, m_verticalLabelsZoomer},
        };
        for (const Row& row : rows)
            m_axes[row.axis]->addAxisLabels(row.origin, zero, zero, row.outerTicks, m_axes[row.crossing]->m_direction,
                                            m_grids[row.grid], nullptr, false, row.ticks, row.line, row.labels);
    }

    // 6.
    if (!m_borderVisible || !m_borderColor || !(m_borderThickness > 0))
        return;
    // From here on the colour is set and the thickness is above zero; written as a negated
    // comparison, the test also turns away a thickness that is not a number.
    if (!m_borderDisplayer)
        m_borderDisplayer = m_chart->renderManager()->createDefaultGLObject<GrafonValueAxisLineDisplayer>();
    // The same displayer is used in both modes, so each branch sets every property again. The
    // polygon type has to fit the shape from createBorder: triangles for the separate segments, a
    // triangle strip for the closed strip.
    if (in3D) {
        m_borderDisplayer->setPolygonType(NGLPolygonTypeTriangles);
        m_borderDisplayer->setEffectKey(kBorder3DEffectKey);
        m_borderDisplayer->setModel(createBorder(true, intersection));
        m_borderDisplayer->setMode(0);
        m_borderDisplayer->setHasOffset(true);
        m_borderDisplayer->setLineWidth(m_borderThickness);
        m_sceneObject->addSubObject(m_borderDisplayer);
    } else {
        m_borderDisplayer->setPolygonType(NGLPolygonTypeTriangleStrip);
        m_borderDisplayer->setEffectKey(kBorder2DEffectKey);
        m_borderDisplayer->setModel(createBorder(false, NVector(0, 0, 0, 1)));
        m_borderDisplayer->setHasOffset(false);
        m_borderDisplayer->setMode(1);
        m_borderDisplayer->setLineWidth(m_borderThickness);
        // The flat border hangs in the chart's flat tree and not in the scene node, so the
        // clearing at the start of layout does not reach it.
        m_chart->flatTree()->addSubObject(m_borderDisplayer);
    }
}

NGLMargin GrafonCartesianSystem::marginForSubscriptions(const NSize& size)
{
    // A hidden system asks for no room, and its axes are not measured at all.
    if (!m_visible || !m_displayAllowed)
        return NGLMargin{0, 0, 0, 0};
    const NGLMargin y = yAxis()->marginForSubscriptions(size.height);
    const NGLMargin sy = syAxis()->marginForSubscriptions(size.height);
    // The y axes are measured first because their labels take width from the x axes. With a size
    // 400 wide, y.left = 30, sy.right = 25 and the other two 0, the x axes are measured for 400 -
    // 30 - 25 = 345.
    const double width = size.width - std::max(y.left, sy.left) - std::max(y.right, sy.right);
    const NGLMargin x = xAxis()->marginForSubscriptions(width);
    const NGLMargin sx = sxAxis()->marginForSubscriptions(width);
    if (m_chart && m_chart->drawIn3D()) {
        // Refreshes their label and caption measurements only.
        zAxis()->marginForSubscriptions(width);
        szAxis()->marginForSubscriptions(width);
    }
    return NGLMargin{std::max({x.left, sx.left, y.left, sy.right}), std::max({x.right, sx.right, y.right, sy.left}),
                     std::max({x.bottom, sy.top, y.bottom, sy.bottom}), std::max({x.top, sx.bottom, y.top, sy.top})};
}

// Aligns the captions of X, SX, Y and SY; the loop stops before the two depth axes. The flag and
// the second rectangle are accepted for the signature and not used.
void GrafonCartesianSystem::setFrameForAxes(const NRect& rect, bool, const NRect&, const NGLMargin& margin)
{
    for (int kind = 0; kind < 4; ++kind)
        if (qualifies(m_axes[kind].get()))
            m_axes[kind]->alignCaptionBasedOnRect(rect, margin);
}
