// The render manager's frame loop.
#include "NDebug.h"
#include "NForeachContainer.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NThread.h"

void NGLRenderManager::advanceFrameClock()
{
    double now = m_clock->now();
    if (m_lastFrameTime == 0 || m_idle || m_frameClockResting) {
        // The first frame, or the first after a pause: animations do not jump.
        m_frameClockResting = false;
        m_lastFrameTime = now;
        m_frameDelta = 0;
        return;
    }
    NSmartPtr<NGLTextLabel> fpsLabel = m_notifierRenderer ? m_notifierRenderer->existingFPSLabel() : nullptr;
    if (fpsLabel && fpsLabel->visibleNonatomic()) {
        if (m_frameRateFrameCount == 0) {
            m_frameRateWindowStart = now;
        } else if (now - m_frameRateWindowStart > 1.0) {
            m_frameRate = float(double(m_frameRateFrameCount) / (now - m_frameRateWindowStart));
            m_notifierRenderer->setFPSForFPSLabel(m_frameRate);
            m_frameRateFrameCount = 0;
            m_frameRateWindowStart = now;
        }
        ++m_frameRateFrameCount;
    }
    m_frameDelta = float(now - m_lastFrameTime);
    m_lastFrameTime = now;
}

bool NGLRenderManager::renderFrame()
{
    NAssert(!isCleanedUp(), "NGLRenderManager: renderFrame after cleanup");
    advanceFrameClock();
    commitTransaction();
    {
        NMutexLocker lock(m_mutex);
        if (!m_needsRender && !m_continuousRenderingThisFrame) {
            m_idle = true;
            return false;
        }
        m_needsRender = false;
        m_idle = false;
    }
    // No back end (a manager made without a context): nothing to draw into.
    if (!m_stateManager) {
        setNeedsRender(true);
        return false;
    }
    prepareObjectsForRendering();

    NGLStateManager* stateManager = m_stateManager;
    bool toDrawable = !(m_context && m_context->params().offscreen);
    NResult began = stateManager->beginRendering(toDrawable);
    if (began == NResultOK) {
        for (MGLFrameRenderer* tree : NForeach<MGLFrameRenderer>(m_renderersHolder->renderersNonatomic()))
            if (tree && tree->shouldBeDisplayedNonatomic())
                tree->renderScene();
        if (m_notifierRenderer && m_notifierRenderer->visibleNonatomic())
            m_notifierRenderer->renderScene();
    }
    stateManager->endRendering(false);
    if (began != NResultOK) {
        // Nothing reached the screen: the next frame draws again. Said
        // once, not at every frame, until a frame is drawn again.
        if (!m_frameFailureReported)
            NModuleLog("GLRenderManager", this, NLogLevelWarning,
                       "frame skipped: beginRendering failed with %d; frames are skipped until it succeeds",
                       int(began));
        m_frameFailureReported = true;
        setNeedsRender(true);
        return false;
    }
    if (m_frameFailureReported)
        NModuleLog("GLRenderManager", this, NLogLevelWarning, "frames are drawn again");
    m_frameFailureReported = false;
    // Whether the frame left anything to do is known now: when nothing
    // is, the host need not run another frame to find that out, and the
    // frame clock rests until the next frame.
    NMutexLocker lock(m_mutex);
    m_frameClockResting = !wantsFrameLocked();
    return true;
}

void NGLRenderManager::prepareObjectsForRendering()
{
    bool wantsMore = false;
    for (MGLFrameRenderer* tree : NForeach<MGLFrameRenderer>(m_renderersHolder->renderersNonatomic()))
        if (tree && tree->shouldBeDisplayedNonatomic() && tree->prepareScene(m_frameDelta))
            wantsMore = true;
    // The overlay is prepared also while hidden.
    if (m_notifierRenderer && m_notifierRenderer->prepareScene(m_frameDelta))
        wantsMore = true;
    if (wantsMore)
        setNeedsRender(true);
}

bool NGLRenderManager::wantsFrame()
{
    NMutexLocker lock(m_mutex);
    return wantsFrameLocked();
}

bool NGLRenderManager::wantsFrameLocked() const
{
    if (m_cleanedUp)
        return false;
    return m_needsRender || m_workingEntriesPresent || m_tickScheduled || m_continuousRenderingRequested;
}

void NGLRenderManager::announceFrameWanted()
{
    if (!NThread::isMainThread()) {
        NMutexLocker lock(m_mutex);
        if (!m_cleanedUp)
            scheduleMainThreadTick();
        return;
    }
    if (wantsFrame())
        frameWantedCallback.perform();
}

bool NGLRenderManager::isContinuousRendering()
{
    NMutexLocker lock(m_mutex);
    return m_continuousRenderingRequested;
}

void NGLRenderManager::setIsContinuousRendering(bool continuous)
{
    {
        NMutexLocker lock(m_mutex);
        m_continuousRenderingRequested = continuous;
    }
    if (continuous)
        announceFrameWanted();
}

bool NGLRenderManager::showFPS() { return m_notifierRenderer && m_notifierRenderer->fpsLabel()->visible(); }

void NGLRenderManager::setShowFPS(bool show)
{
    if (m_notifierRenderer)
        m_notifierRenderer->fpsLabel()->setVisible(show);
}
