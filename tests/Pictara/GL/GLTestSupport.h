// Engine objects, a clock and a frame driver for the engine's tests.
#pragma once

#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NClassFactoryTable.h"
#include "NGLObject.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

namespace gltest {

// Keys the probe answers; any other key reaches NGLObject's assertion.
constexpr int kAlpha = 2;
constexpr int kColor = 3;
constexpr int kTransform = 4;
constexpr int kLastKey = 20;

N_DECLARE_CLASSNAME(Probe);

// An engine object that keeps whatever it is given under keys 1 to
// kLastKey and remembers every value set. Key 1 is a sub-object list: the
// probes in it get this probe as their stored parent.
class Probe : public NInherits<Probe, NGLObject, Probe_className> {
public:
    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    // Render-side reads, for the test's thread once no other thread runs.
    NObject* stored(int key) const;
    float storedFloat(int key) const;
    const std::vector<NSmartPtr<NObject>>& history(int key) { return m_history[key]; }
    std::vector<float> floatHistory(int key);
    Probe* parent() const { return m_parent; }

private:
    std::map<int, NSmartPtr<NObject>> m_values;
    std::map<int, std::vector<NSmartPtr<NObject>>> m_history;
    Probe* m_parent = nullptr;
};

N_DECLARE_CLASSNAME(FakeClock);

// A clock that moves only when the test moves it.
class FakeClock : public NInherits<FakeClock, NGLClock, FakeClock_className> {
public:
    double now() override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 1000.0;
};

inline NSmartPtr<NNumber> number(float value) { return NNumber::numberWithFloat(value); }

// Runs the main thread's queue (the posted ticks) and one commit.
inline void frame(NGLRenderManager* manager)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

// A render manager on a fake clock with one probe, cleaned up after each test.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = NGLRenderManager::renderManager();
        clock = NNew<FakeClock>();
        manager->setClock(clock);
        probe = manager->createDefaultGLObject<Probe>();
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Moves the clock on and runs one frame.
    void frameAfter(double seconds)
    {
        clock->advance(seconds);
        frame(manager);
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FakeClock> clock;
    NSmartPtr<Probe> probe;
};

// While it lives, platform bitmaps come with their fresh pixels full of
// a 0xA5 pattern, as memory handed out again may be; the registered
// creator is put back at the end.
class GarbageBitmaps {
public:
    GarbageBitmaps();
    ~GarbageBitmaps();
    GarbageBitmaps(const GarbageBitmaps&) = delete;
    GarbageBitmaps& operator=(const GarbageBitmaps&) = delete;

private:
    NClassFactoryCreator m_registered;
};

// The BGRA32 pixel (x, y) of a bitmap, row 0 at the top, as 0xAARRGGBB.
uint32_t argbAt(NBitmap* bitmap, int64_t x, int64_t y);
// How many pixels of the bitmap are not `argb`.
int64_t pixelsOtherThan(NBitmap* bitmap, uint32_t argb);

} // namespace gltest
