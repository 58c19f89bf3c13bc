/*
 * Implements the probe tree and the fixture that the host view tests share. A static initialiser
 * registers the environment with GoogleTest, which sets it up before the first suite runs. A test
 * adds a probe to a view's render manager, shows the view and waits on its frame request count;
 * the probe's callbacks append to its log, and renderScene draws from the public colour and quad
 * fields, which a test may change between frames.
 */
#include "GLHostViewSupport.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NTransform.h"
#include "QtHostEnvironment.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

namespace glhostview {

N_DEFINE_CLASSNAME(GLProbeTree);

bool GLProbeTree::prepareScene(float)
{
    log.push_back("prepare");
    return false;
}

bool GLProbeTree::setValueForProp(NObject* value, int key)
{
    log.push_back("apply " + std::to_string(key));
    return NGLObject::setValueForProp(value, key);
}

void GLProbeTree::renderScene()
{
    log.push_back("render");
    NGLStateManager* manager = renderManager()->stateManager();
    manager->setClearColor(clear[0], clear[1], clear[2], clear[3]);
    manager->clearBuffer(NGLClearColor | NGLClearDepth);
    // An empty quad leaves a frame that is only cleared, and no effect is loaded for it.
    if (quad[2] <= 0 || quad[3] <= 0)
        return;
    // The effect is fetched and linked at the first quad drawn, then kept for later frames.
    if (!m_effect) {
        m_effect = renderManager()->shaderRepo()->effectForKey(4);
        ASSERT_TRUE(m_effect);
        ASSERT_TRUE(m_effect->link(manager));
    }
    int32_t x = 0, y = 0, width = 0, height = 0;
    manager->getViewPort(x, y, width, height);
    float left = float(quad[0]), right = float(quad[0] + quad[2]);
    float bottom = float(quad[1]), top = float(quad[1] + quad[3]);
    // Corners in strip order: bottom left, bottom right, top left, top right. A quad of {10, 20,
    // 30, 40} spans x 10 to 40 and y 20 to 60.
    std::vector<float> vertices = {left, bottom, 0, right, bottom, 0, left, top, 0, right, top, 0};
    NGLModelSettings layout;
    layout.vertexComponents = 3;
    layout.vertexSize = 3;
    NSmartPtr<NGLVertexBuffer> buffer =
        NGLVertexBuffer::createBuffer(manager, &layout, vertices.data(), uint32_t(vertices.size()), nullptr, 4);
    // One unit is one pixel of the viewport, with the origin at the bottom left.
    NTransform ortho = NTransform::makeOrtho(0, float(width), 0, float(height), -1, 1);
    m_effect->activate();
    m_effect->setMVP(ortho.m);
    m_effect->setColor(quadColor);
    buffer->bind();
    buffer->connectToEffect(m_effect, 0);
    buffer->draw(NGLPolygonTypeTriangleStrip, 4);
    m_effect->deactivate();
    // The local reference ends with this function, while the frame may still need the vertices.
    manager->retainTillFrameRenderingComplete(buffer);
}

// ------------------------------------------------------------ the fixture

namespace {

// The X server and the Qt application of the whole program.
testsupport::QtHostEnvironment* const s_environment =
    static_cast<testsupport::QtHostEnvironment*>(::testing::AddGlobalTestEnvironment(new testsupport::QtHostEnvironment(
        "pictara_gl_opengl_qt_tests", {{"QT_XCB_GL_INTEGRATION", "xcb_glx"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
        testsupport::keepOpenGLDriverLoaded)));

} // namespace

void GLHostViewTest::SetUpTestSuite() { ASSERT_TRUE(QCoreApplication::instance()) << "no Qt application"; }

void GLHostViewTest::SetUp() { testsupport::routeDebugOutputToStderr(); }

// Runs what the test left queued, so that it does not run during the next one.
void GLHostViewTest::TearDown()
{
    QCoreApplication::processEvents();
    NMainThreadDispatcher::shared().runUntilIdle();
}

const std::string& GLHostViewTest::displayName() { return s_environment->displayName(); }

// The target counts from after exposure: with 3 requests already made and frames at 2, it waits
// for 5. A failed ASSERT returns only from here, and the calling test carries on.
void GLHostViewTest::showAndWaitForFrames(NGLOpenGLHostWindow* view, uint64_t frames)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    ASSERT_TRUE(view->isPrepared());
    uint64_t target = view->frameRequestCount() + frames;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frameRequestCount() >= target; }, 10000));
}

// The caller shares the tree with the render manager and can read its log while the view draws.
NSmartPtr<GLProbeTree> GLHostViewTest::addProbe(NGLOpenGLHostWindow* view)
{
    NSmartPtr<GLProbeTree> tree = view->renderManager()->createGLObject<GLProbeTree>();
    view->renderManager()->addRenderer(tree);
    return tree;
}

} // namespace glhostview
