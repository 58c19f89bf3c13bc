// Shared set-up of the OpenGL host view's tests: a private virtual X server
// that the test program starts itself (its display becomes DISPLAY before
// the Qt application is made, at a device-pixel ratio of 2, so points and
// pixels differ), Mesa's processor renderer (llvmpipe) behind the window's
// OpenGL context, and a render tree that records what the frame loop does
// to it and draws a clear colour and one filled quad with the engine's
// filling effect.
#pragma once

#include <QGuiApplication>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NGLEffect.h"
#include "NGLOSXOpenGLView.h"
#include "NGLOpenGLView.h"

namespace glhostview {

// The device-pixel ratio the tests run at.
constexpr double kScale = 2.0;

N_DECLARE_CLASSNAME(GLProbeTree);

// A render tree that logs "prepare", "render" and "apply <key>" (a
// property entry committed to it), clears the target to its colour and
// fills its quad (in pixels of the target, origin bottom left).
class GLProbeTree : public NInheritsImplements1<GLProbeTree, NGLObject, MGLFrameRenderer, GLProbeTree_className> {
public:
    bool shouldBeDisplayedNonatomic() override { return true; }
    bool prepareScene(float) override;
    void renderScene() override;
    void setContentScaleForFamily(float) override {}
    void setGUIScaleForFamily(float) override {}
    void setFontScaleForFamily(float) override {}
    bool setValueForProp(NObject* value, int key) override;

    std::vector<std::string> log;
    float clear[4] = {0, 0, 0, 1};
    float quadColor[4] = {1, 1, 1, 1};
    int quad[4] = {0, 0, 0, 0}; // x, y, width, height; empty draws none

private:
    NSmartPtr<NGLEffect> m_effect;
};

class GLHostViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    static const std::string& displayName();
    // Shows the window and waits until it is exposed and prepared and the
    // display link has run a frame.
    static void showAndWaitForFrames(NGLOpenGLHostWindow* view, uint64_t frames = 1);
    // A probe tree added to the view's render manager, in the renderers
    // list once a main-thread tick has run.
    static NSmartPtr<GLProbeTree> addProbe(NGLOpenGLHostWindow* view);
};

} // namespace glhostview
