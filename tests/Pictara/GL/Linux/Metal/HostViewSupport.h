// Shared set-up of the host view's tests: a private virtual X server that
// the test program starts itself (its display becomes DISPLAY before the
// Qt application is made, at a device-pixel ratio of 2, so points and
// pixels differ), the GPU layer on lavapipe with validation (every test
// fails on a validation message), and a render tree that records what the
// frame loop does to it and draws a clear colour and one filled quad.
#pragma once

#include <QGuiApplication>

#include <string>
#include <vector>

#include "MetalTestSupport.h"
#include "NGLMetalProgram.h"
#include "NGLMetalVertexBuffer.h"
#include "NGLOSXMetalView.h"
#include "VirtualDisplay.h"

namespace hostview {

// The device-pixel ratio the tests run at.
constexpr double kScale = 2.0;

N_DECLARE_CLASSNAME(ProbeTree);

// A render tree that logs "prepare", "render", "apply <key>" (a property
// entry committed to it) and "scale <content scale>", clears the target
// to its colour and fills its quad (in pixels of the target, origin bottom
// left) with the engine's filling functions.
class ProbeTree : public NInheritsImplements1<ProbeTree, NGLObject, MGLFrameRenderer, ProbeTree_className> {
public:
    bool shouldBeDisplayedNonatomic() override { return true; }
    bool prepareScene(float) override;
    void renderScene() override;
    void setContentScaleForFamily(float scale) override;
    void setGUIScaleForFamily(float) override {}
    void setFontScaleForFamily(float) override {}
    bool setValueForProp(NObject* value, int key) override;

    std::vector<std::string> log;
    float clear[4] = {0, 0, 0, 1};
    float quadColor[4] = {1, 1, 1, 1};
    int quad[4] = {0, 0, 0, 0}; // x, y, width, height; empty draws none
    // Called from renderScene after drawing, once.
    std::function<void()> onRender;

private:
    NSmartPtr<NGLMetalProgram> m_program;
};

class HostViewTest : public metaltest::MetalTest {
protected:
    static void SetUpTestSuite();
    void TearDown() override;

    static const std::string& displayName();
    // Shows the window and waits until it is exposed and has drawn a frame.
    static void showAndWaitForFrames(NGLOSXMetalView* view, uint64_t frames = 1);
    // A probe tree added to the view's render manager.
    static NSmartPtr<ProbeTree> addProbe(NGLOSXMetalView* view);
};

} // namespace hostview
