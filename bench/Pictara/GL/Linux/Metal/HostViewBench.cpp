// The Metal host view in a 1024 x 768 Qt window of a private virtual X
// server, on the processor's Vulkan renderer (lavapipe) unless
// VISTRANE_VULKAN_DEVICE names another, drawing a rotating lit cube (its
// lighting computed per face each frame into vertex colours) with the
// engine's frame-rate overlay on:
//   - BM_DisplayPacedFrames: frames as the display callbacks pace them
//     (QWindow::requestUpdate); one iteration per frame;
//   - BM_BackToBackFrames: the display callback called again and again,
//     each frame presented; the view's own cost;
//   - BM_MouseMoveToFrame: the time from a synthesised mouse move to the
//     end of the first frame that draws with the pointer's new position
//     (the cube turns with the pointer).
// Counters: fps, frames per wall-clock second; process_cpu_ms_per_frame,
// the processor time of the whole process (the renderer's threads
// included) per frame.
//
// Run with --show to see the view in the current display instead (close
// the window to end).
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NGLEffect.h"
#include "NGLMetalStateManager.h"
#include "NGLOSXMetalView.h"
#include "NGLShaderRepo.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"
#include "NTransform.h"
#include "VirtualDisplay.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPointerKey = 150;
using Clock = std::chrono::steady_clock;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

N_DECLARE_CLASSNAME(CubeTree);
N_DEFINE_CLASSNAME(CubeTree);

// A cube that turns a little every frame and by the pointer's x, lit by
// one directional light: its faces' colours are computed each frame.
class CubeTree : public NInheritsImplements1<CubeTree, NGLObject, MGLFrameRenderer, CubeTree_className> {
public:
    bool shouldBeDisplayedNonatomic() override { return true; }
    bool prepareScene(float frameDelta) override
    {
        m_angle += frameDelta * 1.2f;
        return true;
    }
    void setContentScaleForFamily(float) override {}
    void setGUIScaleForFamily(float) override {}
    void setFontScaleForFamily(float) override {}
    bool setValueForProp(NObject* value, int key) override
    {
        if (key != kPointerKey)
            return NGLObject::setValueForProp(value, key);
        m_pointer = NQueryClass<NNumber>(value)->intValue();
        return true;
    }

    void renderScene() override
    {
        NGLStateManager* manager = renderManager()->stateManager();
        if (!m_effect) {
            m_effect = renderManager()->shaderRepo()->effectForKey(5);
            m_effect->link(manager);
        }
        int32_t x = 0, y = 0, width = 1, height = 1;
        manager->getViewPort(x, y, width, height);
        manager->setClearColor(0.12f, 0.12f, 0.16f, 1);
        manager->clearBuffer(NGLClearColor | NGLClearDepth);

        float yaw = m_angle + float(m_pointer) * 0.01f;
        float pitch = 0.5f + 0.3f * std::sin(m_angle * 0.7f);
        NTransform rotation = NTransform::makeRotation(pitch, 1, 0, 0) * NTransform::makeRotation(yaw, 0, 1, 0);
        const float light[3] = {0.4f, 0.8f, 0.45f};
        const int faces[6][3][3] = {
            {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
            {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        };
        const float base[6][3] = {{0.9f, 0.3f, 0.3f}, {0.3f, 0.9f, 0.3f}, {0.3f, 0.3f, 0.9f},
                                  {0.9f, 0.9f, 0.3f}, {0.3f, 0.9f, 0.9f}, {0.9f, 0.3f, 0.9f}};
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        for (int f = 0; f < 6; ++f) {
            const auto& face = faces[f];
            // The face's normal turned with the cube (column-major matrix).
            float normal[3];
            for (int row = 0; row < 3; ++row)
                normal[row] = rotation.m[row] * float(face[0][0]) + rotation.m[4 + row] * float(face[0][1])
                    + rotation.m[8 + row] * float(face[0][2]);
            float lambert = std::max(0.0f, normal[0] * light[0] + normal[1] * light[1] + normal[2] * light[2]);
            float shade = 0.25f + 0.75f * lambert;
            uint32_t first = uint32_t(vertices.size() / 7);
            for (int corner = 0; corner < 4; ++corner) {
                float u = corner & 1 ? 1.0f : -1.0f;
                float v = corner & 2 ? 1.0f : -1.0f;
                for (int axis = 0; axis < 3; ++axis)
                    vertices.push_back(float(face[0][axis]) + u * float(face[1][axis]) + v * float(face[2][axis]));
                vertices.insert(vertices.end(), {base[f][0] * shade, base[f][1] * shade, base[f][2] * shade, 1.0f});
            }
            indices.insert(indices.end(), {first, first + 1, first + 3, first, first + 3, first + 2});
        }
        NGLModelSettings settings{};
        settings.modelKey = 1;
        settings.vertexSize = 3;
        settings.diffuseSize = 4;
        settings.vertexComponents = 7;
        settings.sequenceCount = 1;
        NSmartPtr<NGLVertexBuffer> cube = NGLVertexBuffer::createBuffer(
            manager, &settings, vertices.data(), uint32_t(vertices.size()), indices.data(), uint32_t(indices.size()));

        float aspect = float(width) / float(std::max(height, 1));
        float zNear = 1, zFar = 20, f = 1.0f / std::tan(0.45f);
        NTransform projection = NTransform::makeWithFloats(f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, zFar / (zNear - zFar),
                                                           -1, 0, 0, zNear * zFar / (zNear - zFar), 0);
        NTransform mvp = projection * NTransform::makeTranslation(0, 0, -5) * rotation;
        manager->setDepthTest(true);
        manager->setCullFace(true);
        m_effect->activate();
        m_effect->setMVP(mvp.m);
        cube->bind();
        cube->connectToEffect(m_effect, 0);
        cube->draw(NGLPolygonTypeTriangles);
        manager->retainTillFrameRenderingComplete(cube);
        manager->setDepthTest(false);
        manager->setCullFace(false);
        shownPointer = m_pointer;
    }

    int shownPointer = -1;

private:
    NSmartPtr<NGLEffect> m_effect;
    float m_angle = 0;
    int m_pointer = 0;
};

// The pointer's x goes to the cube through the transactions, as an engine
// object's property would.
class CubeView : public NGLOSXMetalView {
public:
    CubeView() : NGLOSXMetalView(QRect(0, 0, kWidth, kHeight))
    {
        cube = renderManager()->createGLObject<CubeTree>();
        renderManager()->addRenderer(cube);
        renderManager()->setIsContinuousRendering(true);
        renderManager()->setShowFPS(true);
    }
    ~CubeView() override { cube = nullptr; }

    void dispatchEvent(NGLEvent* event) override
    {
        if (NGLMouseEvent* mouse = NQueryClass<NGLMouseEvent>(event))
            renderManager()->addToTransaction(cube, NNumber::numberWithInt(int(mouse->location().x)), kPointerKey);
        NGLOSXMetalView::dispatchEvent(event);
    }

    NSmartPtr<CubeTree> cube;
};

struct Host {
    testsupport::VirtualDisplay screen;
    QApplication* application = nullptr;
    CubeView* view = nullptr;

    static Host* s_made;

    static Host& shared()
    {
        if (s_made)
            return *s_made;
        s_made = new Host();
        setenv("VISTRANE_VULKAN_DEVICE", "llvmpipe", 0);
        if (!s_made->screen.start(1280, 1024)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::exit(1);
        }
        setenv("DISPLAY", s_made->screen.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "pictara_gl_metal_qt_bench";
        static char* argv[] = {name, nullptr};
        s_made->application = new QApplication(argc, argv);
        s_made->view = new CubeView();
        s_made->view->show();
        if (!QTest::qWaitForWindowExposed(s_made->view) || !s_made->view->device()) {
            std::fprintf(stderr, "the host view did not come up\n");
            std::exit(1);
        }
        waitForFrames(s_made->view, 10);
        return *s_made;
    }

    // The view, then the application with its connection, then the server.
    static void release()
    {
        if (!s_made)
            return;
        delete s_made->view;
        delete s_made->application;
        delete s_made;
        s_made = nullptr;
    }

    static void waitForFrames(NGLOSXMetalView* view, uint64_t count)
    {
        uint64_t target = view->drawnFrameCount() + count;
        while (view->drawnFrameCount() < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

Host* Host::s_made = nullptr;

void reportPerFrame(benchmark::State& state, double wallSeconds, double cpuSeconds, double frames)
{
    state.counters["fps"] = frames / wallSeconds;
    state.counters["process_cpu_ms_per_frame"] = 1000.0 * cpuSeconds / frames;
}

void BM_DisplayPacedFrames(benchmark::State& state)
{
    Host& host = Host::shared();
    host.view->setIsRenderingPaused(false);
    Clock::time_point start = Clock::now();
    double cpu = processCpuSeconds();
    for (auto _ : state)
        Host::waitForFrames(host.view, 1);
    reportPerFrame(state, std::chrono::duration<double>(Clock::now() - start).count(), processCpuSeconds() - cpu,
                   double(state.iterations()));
}
BENCHMARK(BM_DisplayPacedFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BackToBackFrames(benchmark::State& state)
{
    Host& host = Host::shared();
    host.view->setIsRenderingPaused(true);
    QTest::qWait(50);
    Clock::time_point start = Clock::now();
    double cpu = processCpuSeconds();
    for (auto _ : state)
        host.view->drawInMTKView();
    reportPerFrame(state, std::chrono::duration<double>(Clock::now() - start).count(), processCpuSeconds() - cpu,
                   double(state.iterations()));
    host.view->setIsRenderingPaused(false);
}
BENCHMARK(BM_BackToBackFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_MouseMoveToFrame(benchmark::State& state)
{
    Host& host = Host::shared();
    host.view->setIsRenderingPaused(false);
    int x = 100;
    for (auto _ : state) {
        x = x >= 900 ? 100 : x + 37;
        Clock::time_point start = Clock::now();
        QTest::mouseMove(host.view, QPoint(x, 300));
        // The frame that drew the new position has ended once the callback
        // that drew it has returned.
        while (host.view->cube->shownPointer != x)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_MouseMoveToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

int showInCurrentDisplay(int argc, char** argv)
{
    setenv("VISTRANE_VULKAN_DEVICE", "llvmpipe", 0);
    QApplication application(argc, argv);
    CubeView view;
    view.setTitle("Vistrane host view");
    view.show();
    return application.exec();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--show") == 0)
            return showInCurrentDisplay(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Host::release();
    return 0;
}
