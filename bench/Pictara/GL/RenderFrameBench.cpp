// A frame of the render manager on the recording back end, with a render
// tree of 1,000 engine objects that its prepare pass walks. With nothing
// changed the frame must stop before the scene (microseconds, whatever the
// scene's size); with one property changed per frame it commits, prepares
// the whole tree and draws.
#include <benchmark/benchmark.h>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

namespace renderframebench {

namespace {

// Times renderFrame in two states of one scene. Scene wires a recording context, a manager, a
// stepped clock and a tree, and renders one frame, so that set-up lies outside the measured loops.
// New values do not go to the objects directly: they pass through the manager's transaction, then
// the main-thread dispatcher runs, then the frame is rendered.
constexpr int kObjects = 1000;
constexpr int kKey = 2;

N_DECLARE_CLASSNAME(FrameBenchObject);
N_DEFINE_CLASSNAME(FrameBenchObject);

class FrameBenchObject : public NInherits<FrameBenchObject, NGLObject, FrameBenchObject_className> {
public:
    bool setValueForProp(NObject* value, int key) override
    {
        if (key != kKey)
            return NGLObject::setValueForProp(value, key);
        // The old value is not compared, so setting the value already held also returns true.
        m_value = value;
        return true;
    }
    NSmartPtr<NObject> getValueForProp(int key) const override
    {
        if (key != kKey)
            return NGLObject::getValueForProp(key);
        return m_value;
    }
    // Hands out the bare pointer without taking a reference, so it is good only while m_value
    // still holds that value.
    NObject* valueNonatomic() const { return m_value; }

private:
    NSmartPtr<NObject> m_value;
};

N_DECLARE_CLASSNAME(FrameBenchTree);
N_DEFINE_CLASSNAME(FrameBenchTree);

// Prepares by visiting every object, as a scene's prepare pass does.
class FrameBenchTree
    : public NInheritsImplements1<FrameBenchTree, NGLObject, MGLFrameRenderer, FrameBenchTree_className> {
public:
    bool shouldBeDisplayedNonatomic() override { return true; }
    bool prepareScene(float) override
    {
        // Without DoNotOptimize the compiler could drop these unused reads and the walk with them.
        for (const NSmartPtr<FrameBenchObject>& object : objects)
            benchmark::DoNotOptimize(object->valueNonatomic());
        return false;
    }
    // Empty, so the tree adds the cost of its walk but none for drawing.
    void renderScene() override {}
    void setContentScaleForFamily(float) override {}
    void setGUIScaleForFamily(float) override {}
    void setFontScaleForFamily(float) override {}

    std::vector<NSmartPtr<FrameBenchObject>> objects;
};

N_DECLARE_CLASSNAME(FrameBenchClock);
N_DEFINE_CLASSNAME(FrameBenchClock);

class FrameBenchClock : public NInherits<FrameBenchClock, NGLClock, FrameBenchClock_className> {
public:
    // Time moves by calls, not by the wall clock: the first call returns 1 + 1/60, about 1.017,
    // and a second call in the same frame would move it again.
    double now() override { return m_now += 1.0 / 60.0; }

private:
    double m_now = 1.0;
};

struct Scene {
    Scene()
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        context = NGLContext::context(params);
        manager = NGLRenderManager::renderManager(context);
        manager->setClock(NNew<FrameBenchClock>());
        tree = NNew<FrameBenchTree>();
        for (int i = 0; i < kObjects; ++i)
            tree->objects.push_back(manager->createGLObject<FrameBenchObject>());
        manager->addRenderer(tree);
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->renderFrame();
    }
    // The destructor body runs before the members are released, so cleanup still finds the tree
    // and the context alive.
    ~Scene() { manager->cleanup(); }

    NSmartPtr<NGLContext> context;
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FrameBenchTree> tree;
};

void BM_RenderFrameNothingChanged(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.manager->renderFrame());
    // One more frame after the loop, so that the check itself is not timed.
    if (scene.manager->renderFrame())
        state.SkipWithError("an idle frame drew");
}
BENCHMARK(BM_RenderFrameNothingChanged);

void BM_RenderFrameOnePropertyChanged(benchmark::State& state)
{
    Scene scene;
    NGLRecordingStateManager* recording = NGLRecording(scene.manager->stateManager());
    // Made before the loop, which keeps creating the numbers out of the measured time.
    NSmartPtr<NNumber> values[2] = {NNumber::numberWithFloat(0.0f), NNumber::numberWithFloat(1.0f)};
    uint64_t frame = 0;
    for (auto _ : state) {
        scene.manager->addToTransaction(scene.tree->objects[frame % kObjects], values[frame % 2], kKey);
        NMainThreadDispatcher::shared().runUntilIdle();
        benchmark::DoNotOptimize(scene.manager->renderFrame());
        // The count rises before the test, so the recorded calls are first cleared after frame
        // 4096, which keeps the record from growing for the whole run.
        if (++frame % 4096 == 0)
            recording->clearCalls();
    }
}
BENCHMARK(BM_RenderFrameOnePropertyChanged);

} // namespace

} // namespace renderframebench
