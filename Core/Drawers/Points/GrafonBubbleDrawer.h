// The drawer of bubble series. It builds no vertex buffers: every point
// with a marker becomes a bubble displayer (GrafonBubbleDisplayer.h), a
// scene object of its own that draws the point's marker at its position.
//
// Update side: the drawer keeps a pool of displayers across updates (in the
// drawer base's previous-cache slot), hands pool entry k to the k-th drawn
// point (k becomes the point's key, which names its displayer), chooses the
// displayer's model by the marker's shape (1 a disc of the marker's
// resolution, 2 a sphere, 3 the marker's model) and makes the displayers
// its sub-objects. A point whose state at index 0 has no marker takes the
// series' marker; a point with neither, or with shape 0, gets no displayer.
// A marker that cannot be drawn is logged and its point skipped:
//   "Need more point to create circle" (a disc needs a resolution above 1),
//   "Need more point to create sphere" (a sphere, above 2),
//   "GrafonBubbleDrawer: no model set for marker" (shape 3 without model).
// With rudiments enabled, displayers left over from a longer update shrink
// to nothing while the transition runs and leave the pool; otherwise they
// stay pooled and hidden.
//
// Render side: every frame the drawer prepares each bubble, then runs one
// step of a gas simulation over the bubbles of series that prevent
// overlapping: pairs closer than the sum of their sizes (times the W
// factor, halved for flat bubbles, and measured on screen in 2D) push
// apart, harder as the steps proceed, while each bubble is pulled back to
// its target, less as they proceed. It runs `gasSimulationIterations` steps
// (none for 0 or less), one per frame, asking for another frame until they
// are done, and restarts when a bubble's target moves, the plot's aspect
// changes or the zoom changes. The direction that separates two bubbles at
// one spot comes from the drawer's own generator (seedable).
//
// In 2D the picking pass draws the bubbles from the largest to the
// smallest, so a small bubble in front of a large one stays selectable.
//
// Properties (others go to GrafonDrawer):
//   15 a GrafonPointHighlighter for the displayer of its address' model index
//   16 the gas simulation list (NArray of displayers; null: none)
//   17 the simulation factors and steps (GrafonGasSimFactors)
#pragma once

#include <cstdint>
#include <random>

#include "GrafonDrawer.h"
#include "NVector.h"

class GrafonBubbleDisplayer;

N_DECLARE_CLASSNAME(GrafonGasSimFactors);
N_DECLARE_CLASSNAME(GrafonBubbleDrawer);

enum : int32_t {
    GrafonBubbleDrawerHighlighterPropKey = 15,
    GrafonBubbleDrawerGasDisplayersPropKey = 16,
    GrafonBubbleDrawerGasFactorsPropKey = 17,
};

// The bubble settings' simulation values on their way to the render side.
class GrafonGasSimFactors : public NInherits<GrafonGasSimFactors, NObject, GrafonGasSimFactors_className> {
public:
    static NSmartPtr<GrafonGasSimFactors> gasSimFactors(const NVector& factors, int32_t iterations);

    // Repulsion factors X, Y, Z and W.
    NVector factors{0, 0, 0, 1};
    int32_t iterations = 0;
};

class GrafonBubbleDrawer : public NInherits<GrafonBubbleDrawer, GrafonDrawer, GrafonBubbleDrawer_className> {
public:
    GrafonBubbleDrawer();
    ~GrafonBubbleDrawer() override;

    // The render manager, then the selection effect 4.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;

    // ------------------------------------------------ update side
    void updateData() override;
    // Posts the highlighter (key 15); nothing for null.
    void addPointHighlighter(GrafonPointHighlighter* highlighter) override;
    // The tooltip's origin goes under the displayer of the point, so the
    // tooltip follows the bubble; the anchors are not used.
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override;
    // Puts every control point's tooltip and label back under the chart's
    // tooltip holder.
    void reattachTooltips();
    // The displayers of the last update, in the order of the points.
    NMutableArray* displayers() const { return m_displayers; }
    // The pool (null before the first update).
    NMutableArray* pool() const { return previousCache(); }
    // Reseeds the generator of separation directions.
    void seedRandom(uint32_t seed) { m_random.seed(seed); }

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    // Every highlighter posted is added.
    bool keepsEveryChangeOfProp(int key) const override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // Prepares every bubble, then one simulation step (see the top).
    NTransform prepare(NGLPrepareInfo* info) override;
    // In 2D, sorts the bubbles for the picking pass (largest first).
    void render(NGLRenderInfo* info) override;
    NSmartPtr<NGLSceneObject> subObjectForRenderingNonatomic(uint64_t index) const override;

    // One simulation step over the displayers in the plot rectangle at the
    // zoom; true while more frames are needed.
    bool simulateGas(NArray* displayers, const NRect& rect, const NPoint& zoom);
    // -1 when the first is larger, 1 when the second is, 0 when equal or
    // not both bubbles.
    static long long compareBubbles(NObject* first, NObject* second, void* context);
    // A random value in (-1, 1) in steps of 0.001.
    float rnd();

    int32_t gasIterationNonatomic() const { return m_gasIteration; }
    int32_t gasIterationsNonatomic() const { return m_gasIterations; }
    NArray* gasDisplayersNonatomic() const { return m_gasDisplayers; }
    const NVector& gasFactorsNonatomic() const { return m_gasFactors; }

private:
    NSmartPtr<NMutableArray> m_sortedDisplayers;
    NSmartPtr<NMutableArray> m_displayers;
    NSmartPtr<NArray> m_gasDisplayers;
    int32_t m_gasIteration = 0;
    int32_t m_gasIterations = 0;
    float m_lastAspect = 1.0f;
    NPoint m_lastZoom{1.0, 1.0};
    NVector m_gasFactors{0, 0, 0, 1};
    std::minstd_rand m_random;
};
