/*
 * Draws and records for the host view's tests, and sets up the fixture they share. A test adds a
 * probe tree to a view's render manager, sets its colours, quad and callback, and shows the view;
 * the frame loop then calls into the tree, which logs each call in order and draws through the
 * Metal state manager. The Qt environment is registered with GoogleTest during static
 * initialisation, before main, and the suite's set-up checks that an application came of it.
 */
#include "HostViewSupport.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLMetalEngineLibrary.h"
#include "NGLMetalStateManager.h"
#include "NMutableDictionary.h"
#include "NTransform.h"
#include "NValue.h"
#include "QtHostEnvironment.h"

namespace hostview {

N_DEFINE_CLASSNAME(ProbeTree);

// ------------------------------------------------------------ ProbeTree

bool ProbeTree::prepareScene(float)
{
    log.push_back("prepare");
    return false;
}

void ProbeTree::setContentScaleForFamily(float scale) { log.push_back("scale " + std::to_string(scale)); }

// Only records the key; the base class still handles the value, and its answer is passed on.
bool ProbeTree::setValueForProp(NObject* value, int key)
{
    log.push_back("apply " + std::to_string(key));
    return NGLObject::setValueForProp(value, key);
}

void ProbeTree::renderScene()
{
    log.push_back("render");
    NGLMetalStateManager* manager = NGLMetal(renderManager()->stateManager());
    manager->setClearColor(clear[0], clear[1], clear[2], clear[3]);
    manager->clearBuffer(NGLClearColor | NGLClearDepth);
    // An empty quad, the default, leaves the frame with the clear colour alone and builds neither
    // program nor buffer.
    if (quad[2] > 0 && quad[3] > 0) {
        // Built on the first frame that has a quad and kept for later ones; the vertex buffer
        // below is made anew each frame.
        if (!m_program) {
            NSmartPtr<NMutableDictionary> table = NMutableDictionary::mutableDictionary();
            table->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{0, 0, 0}),
                                   NString::stringWithUTF8String("u_mvpMatrix"));
            table->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{0, 0, 1}),
                                   NString::stringWithUTF8String("u_color"));
            NSmartPtr<NData> library = NData::dataWithBytesNoCopy(const_cast<void*>(NGLMetalEngineLibraryBytes()),
                                                                  NGLMetalEngineLibraryLength(), false);
            m_program = NQueryClass<NGLMetalProgram>(manager->createProgram().get());
            m_program->setStateManager(manager);
            EXPECT_EQ(m_program->initWithVertexAndFragmentNamesInLibrary(
                          library, NString::stringWithUTF8String("filling_vertex"),
                          NString::stringWithUTF8String("filling_pixel"), table),
                      NResultOK);
        }
        int32_t x = 0, y = 0, width = 0, height = 0;
        // The projection spans the current viewport, so quad coordinates are target pixels: at 240
        // wide, left 40 lands at 40 / 240 * 2 - 1 = -0.67 and right 120 at 0.
        manager->getViewPort(x, y, width, height);
        float left = float(quad[0]), right = float(quad[0] + quad[2]);
        float bottom = float(quad[1]), top = float(quad[1] + quad[3]);
        // Two triangles that share the diagonal from bottom left to top right: 6 vertices of 3
        // floats, hence the 18 values and the count of 6 given to init.
        std::vector<float> vertices = {left, bottom, 0, right, bottom, 0, right, top, 0,
                                       left, bottom, 0, right, top,    0, left,  top, 0};
        NGLModelSettings layout;
        layout.vertexComponents = 3;
        layout.vertexSize = 3;
        NSmartPtr<NGLMetalVertexBuffer> buffer = NQueryClass<NGLMetalVertexBuffer>(manager->createVertexBuffer().get());
        buffer->setStateManager(manager);
        EXPECT_EQ(buffer->init(&layout, vertices.data(), uint32_t(vertices.size()), nullptr, 6), NResultOK);
        m_program->activate();
        NTransform ortho = NTransform::makeOrtho(0, float(width), 0, float(height), -1, 1);
        m_program->setUniformMatrix4fv(m_program->uniformLocation("u_mvpMatrix"), ortho.m);
        m_program->setUniform4fv(m_program->uniformLocation("u_color"), quadColor);
        buffer->bind();
        buffer->connectToEffect(nullptr, 0);
        buffer->draw(NGLPolygonTypeTriangles);
        // The local pointer goes at the end of this block, so the manager has to hold the buffer
        // until the frame that reads it is complete.
        manager->retainTillFrameRenderingComplete(buffer);
    }
    if (onRender) {
        // Taken out and cleared before the call, so the callback runs once even if it renders
        // again, and may set a new one for a later frame.
        std::function<void()> call = std::move(onRender);
        onRender = nullptr;
        call();
    }
}

// ------------------------------------------------------------ the fixture

namespace {

// The X server and the Qt application of the whole program.
testsupport::QtHostEnvironment* const s_environment = static_cast<testsupport::QtHostEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new testsupport::QtHostEnvironment("pictara_gl_metal_qt_tests")));

} // namespace

void HostViewTest::SetUpTestSuite()
{
    ASSERT_TRUE(QCoreApplication::instance()) << "no Qt application";
    metaltest::MetalTest::SetUpTestSuite();
}

// Work the test left in the event queue or on the dispatcher runs first, while what the base class
// tears down still stands.
void HostViewTest::TearDown()
{
    QCoreApplication::processEvents();
    NMainThreadDispatcher::shared().runUntilIdle();
    metaltest::MetalTest::TearDown();
}

const std::string& HostViewTest::displayName() { return s_environment->displayName(); }

void HostViewTest::showAndWaitForFrames(NGLOSXMetalView* view, uint64_t frames)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Counted from after the exposure, so earlier frames don't help. A failed assertion returns
    // from this helper alone; the caller goes on.
    uint64_t target = view->drawnFrameCount() + frames;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->drawnFrameCount() >= target; }, 10000));
}

NSmartPtr<ProbeTree> HostViewTest::addProbe(NGLOSXMetalView* view)
{
    NSmartPtr<ProbeTree> tree = view->renderManager()->createGLObject<ProbeTree>();
    view->renderManager()->addRenderer(tree);
    return tree;
}

} // namespace hostview
