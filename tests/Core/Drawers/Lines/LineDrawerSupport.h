// What the line and step drawer tests share: the vertices a strip model
// was built from, read back from the model the drawer posted; line series
// with missing points and per-point colours; a drawer that counts the
// effects posted to it and shows its border lists; and a smoother that
// records what it was given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonDataSmoother.h"
#include "GrafonLineDrawer.h"
#include "GrafonLineSeries.h"
#include "GrafonStepDrawer.h"

namespace linetest {

// One vertex of the drawer's 17-float layout.
struct Vertex {
    float f[17];
    NVector newPosition() const { return NVector(f[0], f[1], f[2], 1); }
    float newLength() const { return f[4]; }
    float oldLength() const { return f[5]; }
    NVector oldPosition() const { return NVector(f[6], f[7], f[8], 1); }
    NVector newColor() const { return NVector(f[9], f[10], f[11], f[12]); }
    NVector oldColor() const { return NVector(f[13], f[14], f[15], f[16]); }
};

// The vertices of the strip the model was made from: the strip builder
// writes every vertex twice and the first and last twice more.
std::vector<Vertex> stripVertices(NGLModel* model);
// The border models the drawer posted (after a frame), in order.
std::vector<NGLModel*> borderModels(GrafonSolidDrawer* drawer);
// The strip vertices of border model `index`; none when there is no such model.
std::vector<Vertex> modelVertices(GrafonSolidDrawer* drawer, uint64_t index);

// Expects the colour (premultiplied RGBA) near the floats.
void expectColor(const NVector& got, float r, float g, float b, float a, const char* what);

// A point of a line series: present with its values and a state brush of
// red `red` (none when red < 0), or missing (a point without a state).
struct LinePoint {
    bool present = true;
    double x = 0;
    double y = 0;
    double z = 0;
    int red = -1;
};

// A series of the class in the harness' chart with those points.
template <class S = GrafonLineSeries>
NSmartPtr<S> addLine(drawertest::DrawerHarness& h, std::initializer_list<LinePoint> points, NWBrush* brush = nullptr);
// Points at (k, y_k) with the given ys, present.
std::vector<LinePoint> pointsAt(std::initializer_list<double> ys);
void setLinePoints(GrafonSeries* series, const std::vector<LinePoint>& points);

N_DECLARE_CLASSNAME(CountingLineDrawer);
N_DECLARE_CLASSNAME(CountingStepDrawer);

// The border lists and how often each border effect arrived.
struct EffectCounts {
    int plain = 0;
    int dashed = 0;
};

class CountingLineDrawer : public NInherits<CountingLineDrawer, GrafonLineDrawer, CountingLineDrawer_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NArray* thicknesses() const { return m_borderThicknesses; }
    NArray* dashes() const { return m_borderDashes; }
    NGLEffect* plainEffect() const { return m_borderEffect; }
    NGLEffect* dashedEffect() const { return m_dashedBorderEffect; }
    EffectCounts counts;
};

class CountingStepDrawer : public NInherits<CountingStepDrawer, GrafonStepDrawer, CountingStepDrawer_className> {
public:
    NArray* thicknesses() const { return m_borderThicknesses; }
};

N_DECLARE_CLASSNAME(RecordingSmoother);

// Records the ys of the states it is given and answers the points with a
// made-up point halfway between each two.
class RecordingSmoother : public NInherits<RecordingSmoother, GrafonDataSmoother, RecordingSmoother_className> {
public:
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                     uint64_t timestampCount) override;
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t, bool) override { return points; }
    void updatePointsForGrid(NMutableArray*, uint64_t) override {}

    std::vector<double> given;
    int calls = 0;
};

template <class S>
NSmartPtr<S> addLine(drawertest::DrawerHarness& h, std::initializer_list<LinePoint> points, NWBrush* brush)
{
    NSmartPtr<S> series = NNew<S>();
    series->setBrush(brush);
    h.chart->addSeries(series);
    setLinePoints(series, std::vector<LinePoint>(points));
    return series;
}

} // namespace linetest
