// The ground of every drawer test: a chart on the recording back end with
// axes that map values to themselves, series and points made in a line,
// frames stepped on a clock of the test's own, and every draw captured.
//
//     drawertest::DrawerHarness h;
//     auto series = h.addSeries({{0, 1}, {1, 3}, {2, 2}});
//     auto drawer = h.drawerFor<MyDrawer>(series);
//     h.update();                 // the drawers' rebuild: every drawer's updateData
//     h.frame();                  // commit what the update posted
//     for (const drawertest::Draw& d : h.draw(drawer)) ...
//
// - Axes: X, Y and Z (and their secondaries) run from 0 to 100 over a
//   length of 100, so resolveCoordinate(v) == v; setCellLength(kind, L)
//   makes resolveCellStep answer L and resolveCell count cells of L from 0.
// - Chart effects: the Metal creator's, with uniform tables, linked by the
//   recording back end (which reports the Metal interface), so uniforms set
//   through the effects land in each Draw by name.
// - Draw: effect key, primitive, first index, index count, the uniforms
//   and textures set when it was drawn, and the depth-test, depth-write,
//   cull and front-face state.
// - Model size: ScopedFloatLimit lowers the limit every drawer splits its
//   models at (GrafonModel::floatLimit), so splitting and carry-over show
//   at a few vertices.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnDrawer.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonUserInfo.h"
#include "NGLClock.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NWBrush.h"

namespace drawertest {

N_DECLARE_CLASSNAME(HarnessClock);

// A clock that moves only when the test moves it.
class HarnessClock : public NInherits<HarnessClock, NGLClock, HarnessClock_className> {
public:
    double now() override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 500.0;
};

// Lowers the float limit of chart models while it lives.
class ScopedFloatLimit {
public:
    explicit ScopedFloatLimit(uint64_t floats) { GrafonModel::setFloatLimit(floats); }
    ~ScopedFloatLimit() { GrafonModel::setFloatLimit(0); }
    ScopedFloatLimit(const ScopedFloatLimit&) = delete;
    ScopedFloatLimit& operator=(const ScopedFloatLimit&) = delete;
};

struct PointValues {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Draw {
    int32_t effectKey = -1; // -1: the program of no repository effect
    int32_t primitive = 0;  // NGLPolygonType
    uint32_t firstIndex = 0;
    uint32_t count = 0;
    std::map<std::string, std::vector<float>> uniforms;
    std::map<std::string, std::string> textures;
    bool depthTest = false;
    bool depthMask = true;
    bool cullFace = false;
    bool frontFaceCCW = true;

    // The uniform's floats; empty when it was not set.
    std::vector<float> uniform(const std::string& name) const;
};

// A solid brush of that colour.
NSmartPtr<NWSolidColorBrush> solidBrush(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// A model of `indices` vertices at the origin, every index in order, with
// that preferred effect.
NSmartPtr<GrafonModel> orderedModel(uint32_t indices, int32_t effectKey);
// A mutable array of those objects, in order.
NSmartPtr<NMutableArray> objectArray(std::initializer_list<NObject*> objects);
// A picking image with one character a pixel (row 0 first): '0' to '9' the
// picking colour of that entry of `ids`, '?' a colour nothing owns, '.' the
// background.
NSmartPtr<NGLColorPickingCache> pickingImage(const std::vector<std::string>& cells, const std::vector<uint32_t>& ids);
// A point highlighter of the `count` indices from `first` of model `model`.
NSmartPtr<GrafonPointHighlighter> rangeHighlighter(int64_t model, int64_t first, int64_t count);

// Counts the chart's visible series per class into its series counters,
// as the chart's update does before the drawers' rebuild.
void countVisibleSeries(Grafon* chart);

// The models the drawer has posted, in order.
std::vector<GrafonModel*> postedModels(GrafonSolidDrawer* drawer);
// The point at that index of the series.
GrafonPoint* pointOf(GrafonSeries* series, uint64_t index);
// Expects a position (w 1) near (x, y, z).
void expectVector(const NVector& got, float x, float y, float z, const char* what);

N_DECLARE_CLASSNAME(SecondModelRefusingColumnDrawer);

// A column drawer whose second model's buffers are asked at a size no byte
// count holds, as an allocator that fails refuses them.
class SecondModelRefusingColumnDrawer
    : public NInherits<SecondModelRefusingColumnDrawer, GrafonColumnDrawer, SecondModelRefusingColumnDrawer_className> {
protected:
    bool allocateModelBuffers(uint64_t floatCount, uint64_t indexCount) override;

private:
    int m_calls = 0;
};

class DrawerHarness {
public:
    DrawerHarness();
    ~DrawerHarness();
    DrawerHarness(const DrawerHarness&) = delete;
    DrawerHarness& operator=(const DrawerHarness&) = delete;

    GrafonValueAxis* axis(GrafonValueAxisKind kind) const;
    void setCellLength(GrafonValueAxisKind kind, double length);

    // A series of the chart with one point per entry (x, y and z set), the
    // brush given to a solid series.
    template <class S = GrafonSolidSeries>
    NSmartPtr<S> addSeries(std::initializer_list<PointValues> points, NWBrush* brush = nullptr);
    // The chart's drawer of the class (made on first use) with the series added.
    template <class D> NSmartPtr<D> drawerFor(GrafonSeries* series, uint8_t group = 0);

    // The drawers' part of the chart's update, which leaves the axes as the
    // harness set them: the visible series counted per class, then the
    // chart's updateSeries (every drawer's updateData, the content box).
    void update();
    // Moves the clock on, runs the posted main-thread ticks and commits.
    void frame(double seconds = 0);
    // Prepares the drawer under a frame record (a GrafonUserInfo unless
    // one is given), renders it on a viewport (and frame) of 200 x 100
    // unless another is given, in the picking pass when asked, and answers
    // what it drew.
    std::vector<Draw> draw(GrafonDrawer* drawer, GrafonUserInfo* userInfo = nullptr,
                           const NRect& viewport = NRect{{0, 0}, {200, 100}}, bool picking = false);
    // The key of the repository effect whose program that is; -1 for none.
    int32_t effectKeyOf(const NGLProgram* program) const;

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<HarnessClock> clock;
    NSmartPtr<Grafon> chart;
};

template <class S> NSmartPtr<S> DrawerHarness::addSeries(std::initializer_list<PointValues> points, NWBrush* brush)
{
    NSmartPtr<S> series = NNew<S>();
    if constexpr (std::is_base_of_v<GrafonSolidSeries, S>)
        series->setBrush(brush);
    chart->addSeries(series);
    // Points take their chart from the series.
    for (const PointValues& spec : points)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(spec.x, spec.y, spec.z)));
    return series;
}

template <class D> NSmartPtr<D> DrawerHarness::drawerFor(GrafonSeries* series, uint8_t group)
{
    NSmartPtr<D> drawer = chart->getDrawerOfType<D>(series->hostsOnSX, series->hostsOnSY, false, group);
    drawer->addSeries(series);
    return drawer;
}

} // namespace drawertest
