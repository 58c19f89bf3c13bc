// The chart's main render tree on the recording back end, driven frame by
// frame on a clock of the test's own, with a stand-in for the chart that
// counts the notifications as the chart connects them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "GrafonRotateRenderTree.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace rotatetreetest {

constexpr float kFrame = 1.0f / 60;

N_DECLARE_CLASSNAME(StoppedClock);
N_DECLARE_CLASSNAME(FakeChart);
N_DECLARE_CLASSNAME(RecordReader);

// A clock that stands still: the tests hand each frame its time step.
class StoppedClock : public NInherits<StoppedClock, NGLClock, StoppedClock_className> {
public:
    double now() override { return 1000.0; }
};

// Counts the tree's notifications, connected as the chart connects them:
// zoom changed, zoom set, pan changed and pan ended at once, the others
// through the main thread's queue.
class FakeChart : public NInherits<FakeChart, NObject, FakeChart_className> {
public:
    void connectTo(GrafonRotateRenderTree* tree)
    {
        tree->zoomChangedNotification.connect(this, &FakeChart::zoomChanged);
        tree->zoomChangedMainThreadNotification.connectMT(this, &FakeChart::zoomChangedMainThread);
        tree->zoomBouncingNotification.connectMT(this, &FakeChart::zoomBouncing);
        tree->zoomSetNotification.connect(this, &FakeChart::zoomSet);
        tree->panChangedNotification.connect(this, &FakeChart::panChanged);
        tree->panEndedNotification.connect(this, &FakeChart::panEnded);
        tree->panBouncingEndedNotification.connectMT(this, &FakeChart::panBouncingEnded);
        tree->panBouncingNotification.connectMT(this, &FakeChart::panBouncing);
    }
    void zoomChanged() { ++zoomChangedCount; }
    void zoomChangedMainThread() { ++zoomChangedMainThreadCount; }
    void zoomBouncing() { ++zoomBouncingCount; }
    void zoomSet() { ++zoomSetCount; }
    void panChanged() { ++panChangedCount; }
    void panEnded() { ++panEndedCount; }
    void panBouncingEnded() { ++panBouncingEndedCount; }
    void panBouncing() { ++panBouncingCount; }

    int zoomChangedCount = 0;
    int zoomChangedMainThreadCount = 0;
    int zoomBouncingCount = 0;
    int zoomSetCount = 0;
    int panChangedCount = 0;
    int panEndedCount = 0;
    int panBouncingEndedCount = 0;
    int panBouncingCount = 0;
};

// A scene object that keeps the per-frame record and the transform it was
// prepared with, as the chart's drawers see them.
class RecordReader : public NInherits<RecordReader, NGLSceneObject, RecordReader_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override
    {
        record = info->userInfo;
        parentTransform = info->parentTransform;
        return NGLSceneObject::prepare(info);
    }
    NSmartPtr<NObject> record;
    NTransform parentTransform;
};

// A 400 x 300 screen wholly covered by one tree, 2D over the unit square
// with its pivot at the centre, unless a test says otherwise.
class RotateTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<StoppedClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 400, 300, false);
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {400, 300}});
        tree = manager->createDefaultGLObject<GrafonRotateRenderTree>();
        tree->setFrame(NRect{{0, 0}, {400, 300}});
        tree->setDrawIn3D(false);
        tree->setContentRect(NRect{{0, 0}, {1, 1}});
        tree->setPivot(NPoint{0.5, 0.5});
        reader = manager->createDefaultGLObject<RecordReader>();
        tree->addSubObject(reader);
        chart = NNew<FakeChart>();
        chart->connectTo(tree);
        commit();
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // The posted entries reach the tree (the main thread's queue runs, so
    // notifications for the main thread arrive too).
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    // One prepared frame of `step` seconds; true when the tree still moves.
    // Notifications for the main thread stay queued.
    bool prepareFrame(float step = kFrame) { return tree->prepareScene(step); }
    void event(NGLHiLevelEvent* event)
    {
        tree->handleHiLevelEvent(event);
        commit();
    }
    void pinch(NGLEventPhase phase, float scale, float angle, NPoint at = NPoint{200, 150})
    {
        event(NGLDirectionalZoomEvent::directionalZoomEvent(at, phase, 2, scale, 0, angle));
    }
    void pan(NGLEventPhase phase, NPoint at, NPoint translation, NPoint velocity, int64_t touches = 1)
    {
        event(NGLPanEvent::panEvent(at, phase, touches, translation, velocity));
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<GrafonRotateRenderTree> tree;
    NSmartPtr<RecordReader> reader;
    NSmartPtr<FakeChart> chart;
};

} // namespace rotatetreetest
