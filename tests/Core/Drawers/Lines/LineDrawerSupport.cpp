/*
 * Reads line strips back out of the models a drawer posted, and builds the points that the line
 * tests feed in. Reading goes from borderModels, which lists the posted models, to stripVertices,
 * which undoes the strip's repeated vertices; modelVertices joins the two for one index. Callers
 * must update and draw a frame first, or the posted list is not there yet. The counting drawer and
 * the recording smoother note what reaches them while the drawing goes on as usual.
 */
#include "LineDrawerSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "NMutableArray.h"

namespace linetest {

N_DEFINE_CLASSNAME(CountingLineDrawer);
N_DEFINE_CLASSNAME(CountingStepDrawer);
N_DEFINE_CLASSNAME(RecordingSmoother);

std::vector<Vertex> stripVertices(NGLModel* model)
{
    std::vector<Vertex> out;
    if (!model || !model->vertices())
        return out;
    const uint32_t stride = model->settings().vertexComponents;
    EXPECT_EQ(stride, 17u);
    const uint32_t written = model->vertexFloatCount() / stride;
    // The EXPECT above does not stop the function, so a wrong stride is turned away here. Eight
    // written vertices are the shortest strip, two points: 2 * 2 + 4.
    if (stride != 17 || written < 8)
        return out;
    // Three points are written as 10 vertices, so the count is (10 - 4) / 2 = 3, and the copies
    // read are numbers 2, 4 and 6, past the extra pair at the start.
    const uint32_t count = (written - 4) / 2;
    for (uint32_t m = 0; m < count; ++m) {
        Vertex v;
        std::memcpy(v.f, model->vertices() + size_t(2 * m + 2) * stride, sizeof v.f);
        out.push_back(v);
    }
    return out;
}

std::vector<NGLModel*> borderModels(GrafonSolidDrawer* drawer)
{
    std::vector<NGLModel*> out;
    NArray* posted = drawer->borderModelsNonatomic();
    for (uint64_t i = 0; posted && i < posted->count(); ++i)
        out.push_back(NQueryClass<NGLModel>(posted->objectAtIndexNR(i)));
    return out;
}

std::vector<Vertex> modelVertices(GrafonSolidDrawer* drawer, uint64_t index)
{
    std::vector<NGLModel*> models = borderModels(drawer);
    return index < models.size() ? stripVertices(models[index]) : std::vector<Vertex>();
}

void expectColor(const NVector& got, float r, float g, float b, float a, const char* what)
{
    // The tolerance is far below one step of an 8-bit channel, 1 / 255 or about 0.004.
    EXPECT_NEAR(got.x, r, 1e-5) << what;
    EXPECT_NEAR(got.y, g, 1e-5) << what;
    EXPECT_NEAR(got.z, b, 1e-5) << what;
    EXPECT_NEAR(got.w, a, 1e-5) << what;
}

std::vector<LinePoint> pointsAt(std::initializer_list<double> ys)
{
    std::vector<LinePoint> out;
    double x = 0;
    for (double y : ys) {
        LinePoint p;
        p.x = x++;
        p.y = y;
        out.push_back(p);
    }
    return out;
}

void setLinePoints(GrafonSeries* series, const std::vector<LinePoint>& points)
{
    NSmartPtr<NMutableArray> made = NMutableArray::mutableArray();
    for (const LinePoint& wanted : points) {
        // A missing point still takes its place in the list, so the points after it keep their
        // indices.
        if (!wanted.present) {
            made->addObject(GrafonPoint::point());
            continue;
        }
        NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(wanted.x, wanted.y, wanted.z);
        if (wanted.red >= 0)
            state->setBrush(drawertest::solidBrush(uint8_t(wanted.red), 0, 0));
        made->addObject(GrafonPoint::pointWithState(state));
    }
    series->setPoints(made);
}

// Counts the post and then forwards it unchanged, so the drawer still receives its effects.
bool CountingLineDrawer::setValueForProp(NObject* value, int key)
{
    if (key == GrafonSolidDrawerBorderEffectPropKey)
        ++counts.plain;
    if (key == GrafonSolidDrawerDashedBorderEffectPropKey)
        ++counts.dashed;
    return GrafonLineDrawer::setValueForProp(value, key);
}

// Needs a state on every point. Stacked points (0, 4) and (1, 6) record 4 and 6 and return (0, 4),
// (0.5, 5), (1, 6); the given points are passed on as the same objects. `given` keeps growing over
// repeated calls.
NSmartPtr<NMutableArray> RecordingSmoother::extendedPointsForPoints(NMutableArray* points, bool, uint64_t)
{
    ++calls;
    NSmartPtr<NMutableArray> out = NMutableArray::mutableArray();
    GrafonPointState* last = nullptr;
    for (uint64_t i = 0; i < points->count(); ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i));
        GrafonPointState* state = point->state(0);
        given.push_back(state->y());
        if (last)
            out->addObject(GrafonPoint::intermediatePointWithSingleState(
                GrafonPointState::pointState((last->x() + state->x()) / 2, (last->y() + state->y()) / 2)));
        out->addObject(point);
        last = state;
    }
    return out;
}

} // namespace linetest
