// What the host view shows: its screenshot against a known clear colour
// and quad and against the state manager's own read-back, and the real X
// screen, captured with xwd and decoded by Python, where the view sits in
// a widget window, which it reaches through the X server's shared-memory
// images. A still view keeps the screen up to date: after a screenshot,
// after another window covered it and went, and after it grew.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

#include "HostViewSupport.h"
#include "NGLMetalStateManager.h"
#include "TestSupport.h"

using namespace hostview;

namespace hostviewscreen {

// How long the screen may take to show a picture on a machine whose
// processors are shared; each wait ends as soon as the picture is there.
constexpr int kScreenWaitMs = 20000;

// The view in a widget window, as an application embeds it, drawing a
// clear colour alone and idling once it has.
struct StillView {
    StillView()
    {
        window.setGeometry(30, 20, 160, 120);
        view = new NGLOSXMetalView(QRect(0, 0, 120, 90));
        container = QWidget::createWindowContainer(view, &window);
        container->setGeometry(10, 10, 120, 90);
    }

    QWidget window;
    NGLOSXMetalView* view = nullptr;
    QWidget* container = nullptr;
    NSmartPtr<ProbeTree> tree;
};

const uint8_t kBlue[3] = {51, 102, 204};
const uint8_t kOrange[3] = {255, 153, 0};

class HostViewScreenTest : public HostViewTest {
protected:
    // The X screen's pixels in the rectangle (screen pixels): red, green
    // and blue bytes, row by row.
    static std::vector<unsigned char> screenPixels(const QRect& area)
    {
        int status = -1;
        std::string dump = testsupport::runCommand(
            std::string(VISTRANE_XWD) + " -root -silent -display " + displayName(), "", &status);
        EXPECT_EQ(status, 0);
        return testsupport::fromHex(testsupport::runPython(
            testsupport::xwdRegionScript(area.x(), area.y(), area.width(), area.height()), dump));
    }

    // The share (0-1) of the rectangle's screen pixels within 2 of the
    // colour in every channel.
    static double screenShareOf(const QRect& area, const uint8_t (&rgb)[3])
    {
        const std::vector<unsigned char> pixels = screenPixels(area);
        if (area.isEmpty() || pixels.size() != size_t(area.width()) * size_t(area.height()) * 3)
            return 0;
        size_t matching = 0;
        for (size_t at = 0; at < pixels.size(); at += 3)
            matching += std::abs(pixels[at] - rgb[0]) <= 2 && std::abs(pixels[at + 1] - rgb[1]) <= 2
                    && std::abs(pixels[at + 2] - rgb[2]) <= 2
                ? 1
                : 0;
        return double(matching) / double(area.width() * area.height());
    }

    // The view's rectangle on the screen, in screen pixels.
    static QRect screenRectOf(const QWindow* view)
    {
        return QRect(view->mapToGlobal(QPoint(0, 0)) * kScale, view->size() * kScale);
    }

    // Shows the window with the view clearing to blue and waits until the
    // view is exposed.
    static void showInBlue(StillView& still)
    {
        still.tree = addProbe(still.view);
        for (int i = 0; i < 3; ++i)
            still.tree->clear[i] = kBlue[i] / 255.0f;
        still.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(still.view));
    }

    // Waits until the view wants no frame and has asked for no display
    // update for a third of a second.
    static bool idles(NGLOSXMetalView* view)
    {
        if (!QTest::qWaitFor([&] { return !view->wantsFrame(); }, kScreenWaitMs))
            return false;
        const uint64_t updates = view->displayUpdateCount();
        QTest::qWait(300);
        return view->displayUpdateCount() == updates && !view->wantsFrame();
    }
};

TEST_F(HostViewScreenTest, ScreenshotRowsAreReadPixelsRowsInRgbaOrderAndTheXScreenShowsThem)
{
    // The view inside a widget window, as an application embeds it.
    QWidget window;
    window.setGeometry(30, 20, 160, 120);
    auto* view = new NGLOSXMetalView(QRect(0, 0, 120, 90));
    QWidget* container = QWidget::createWindowContainer(view, &window);
    container->setGeometry(10, 10, 120, 90);
    view->renderManager()->setIsContinuousRendering(true);
    NSmartPtr<ProbeTree> tree = addProbe(view);
    const float clear[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(clear, clear + 4, tree->clear);
    std::copy(green, green + 4, tree->quadColor);
    const int quad[4] = {40, 20, 80, 80}; // pixels, from the bottom left
    std::copy(quad, quad + 4, tree->quad);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Every frame shows the same picture; once a few have gone through the
    // swapchain, the first of them has reached the screen.
    uint64_t frames = view->drawnFrameCount() + 5;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->drawnFrameCount() >= frames; }, 10000));
    view->setIsRenderingPaused(true);
    ASSERT_TRUE(view->hasWindowSurface());
    // Xvfb offers shared-memory images to a local client: the picture on
    // the X screen below came through them.
    EXPECT_TRUE(view->layer()->presentsToX11Window());

    NSmartPtr<NBitmap> shot = view->captureScreenshotToContext();
    ASSERT_TRUE(shot);
    const int width = 240, height = 180;
    ASSERT_EQ(shot->size().width, width);
    ASSERT_EQ(shot->size().height, height);
    EXPECT_EQ(shot->format(), NBitmapFormatRGBA32);

    // Against the picture drawn: row 0 is the top row.
    shot->lock();
    int wrong = 0;
    for (int row = 0; row < height; ++row) {
        const uint8_t* pixel = static_cast<const uint8_t*>(shot->row(row));
        int fromBottom = height - 1 - row;
        for (int column = 0; column < width; ++column, pixel += 4) {
            bool inQuad = column >= quad[0] && column < quad[0] + quad[2] && fromBottom >= quad[1]
                && fromBottom < quad[1] + quad[3];
            const uint8_t expected[4] = {uint8_t(inQuad ? 0 : 51), uint8_t(inQuad ? 255 : 102),
                                         uint8_t(inQuad ? 0 : 204), 255};
            if (!std::equal(expected, expected + 4, pixel) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << column << "," << row << ": " << int(pixel[0]) << " " << int(pixel[1])
                              << " " << int(pixel[2]) << " " << int(pixel[3]);
        }
    }
    EXPECT_EQ(wrong, 0);

    // Against the state manager's own rows of the same frame.
    std::vector<uint8_t> rows(size_t(width) * height * 4);
    ASSERT_EQ(
        view->renderManager()->stateManager()->readPixels(0, 0, width, height, rows.data(), NGLTextureFormatRGBA8888),
        NResultOK);
    std::vector<uint8_t> shotBytes;
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = static_cast<const uint8_t*>(shot->row(row));
        shotBytes.insert(shotBytes.end(), line, line + width * 4);
    }
    EXPECT_TRUE(shotBytes == rows);

    // Against the X server's own pixels where the view is (screen pixels:
    // the position in points times the device-pixel ratio).
    NGLMetalStateManager* manager = NGLMetal(view->renderManager()->stateManager());
    manager->waitIdle();
    QPoint origin = view->mapToGlobal(QPoint(0, 0)) * kScale;
    int status = -1;
    std::string dump =
        testsupport::runCommand(std::string(VISTRANE_XWD) + " -root -silent -display " + displayName(), "", &status);
    ASSERT_EQ(status, 0);
    std::string screen =
        testsupport::runPython(testsupport::xwdRegionScript(origin.x(), origin.y(), width, height), dump);
    std::string expected;
    for (size_t at = 0; at < shotBytes.size(); at += 4)
        expected += testsupport::toHex(&shotBytes[at], 3);
    ASSERT_EQ(screen.size(), expected.size());
    EXPECT_TRUE(screen == expected) << "the screen differs from the screenshot, first at byte "
                                    << std::mismatch(screen.begin(), screen.end(), expected.begin()).first
            - screen.begin();
    shot->unlock();
}

// A screenshot draws the scene offscreen and takes what had changed since
// the window's last frame: the window draws it as well, so a view that
// idles after the screenshot shows the new picture, not the one before.
TEST_F(HostViewScreenTest, AStillViewShowsWhatAScreenshotOfItsChangedSceneTook)
{
    StillView still;
    ASSERT_NO_FATAL_FAILURE(showInBlue(still));
    ASSERT_TRUE(idles(still.view));
    const QRect onScreen = screenRectOf(still.view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenShareOf(onScreen, kBlue) == 1.0; }, kScreenWaitMs));

    // The change and the screenshot with no event handled in between, as
    // a program that changes its chart and saves a picture of it at once.
    for (int i = 0; i < 3; ++i)
        still.tree->clear[i] = kOrange[i] / 255.0f;
    still.view->renderManager()->setNeedsRender(true);
    NSmartPtr<NBitmap> shot = still.view->captureScreenshotToContext();
    ASSERT_TRUE(shot);
    shot->lock();
    const uint8_t* first = static_cast<const uint8_t*>(shot->row(0));
    EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{255, 153, 0}));
    shot->unlock();

    double share = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (share = screenShareOf(onScreen, kOrange)) == 1.0; }, kScreenWaitMs))
        << "the window shows the screenshot's picture on " << share * 100 << "% of the view";
    EXPECT_TRUE(idles(still.view));
}

// A still view draws again when the window system asks (an expose): after
// another window or a popup lay over it and went, and after it grew. There
// is no compositor on the X server to keep what the view showed.
TEST_F(HostViewScreenTest, AStillViewDrawsAgainAfterAWindowCoveredItAndAfterItGrew)
{
    struct Row {
        const char* name;
        // Changes the screen over the view and answers whether it did.
        std::function<bool(StillView&)> disturb;
    };
    // A window over part of the view, shown until the screen no longer
    // shows the view's picture there, then closed.
    auto coverWith = [](Qt::WindowFlags flags) {
        return [flags](StillView& still) {
            auto cover = std::make_unique<QWidget>(nullptr, flags);
            cover->setGeometry(QRect(still.view->mapToGlobal(QPoint(20, 15)), QSize(60, 40)));
            cover->show();
            const QRect covered(cover->geometry().topLeft() * kScale, cover->size() * kScale);
            const bool shown = QTest::qWaitForWindowExposed(cover.get())
                && QTest::qWaitFor([&] { return screenShareOf(covered, kBlue) == 0.0; }, kScreenWaitMs);
            cover.reset();
            return shown;
        };
    };
    const Row rows[] = {
        {"another window", coverWith(Qt::Window | Qt::FramelessWindowHint)},
        {"a popup", coverWith(Qt::Popup)},
        {"a larger size",
         [](StillView& still) {
             still.container->resize(140, 100);
             return QTest::qWaitFor([&] { return still.view->width() == 140 && still.view->height() == 100; },
                                    kScreenWaitMs);
         }},
    };

    StillView still;
    ASSERT_NO_FATAL_FAILURE(showInBlue(still));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(idles(still.view));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return screenShareOf(screenRectOf(still.view), kBlue) == 1.0; }, kScreenWaitMs));
        const uint64_t frames = still.view->drawnFrameCount();
        ASSERT_TRUE(row.disturb(still));
        double share = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (share = screenShareOf(screenRectOf(still.view), kBlue)) == 1.0; },
                                    kScreenWaitMs))
            << "the view's picture is back on " << share * 100 << "% of it";
        EXPECT_GT(still.view->drawnFrameCount(), frames);
    }
    EXPECT_TRUE(idles(still.view));
}

} // namespace hostviewscreen
