// What the host view shows: its screenshot against a known clear colour
// and quad and against the state manager's own read-back, and the real X
// screen, captured with xwd and decoded by Python, where the view sits in
// a widget window, which it reaches through the X server's shared-memory
// images.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "HostViewSupport.h"
#include "NGLMetalStateManager.h"
#include "TestSupport.h"

using namespace hostview;

namespace hostviewscreen {

class HostViewScreenTest : public HostViewTest {};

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

} // namespace hostviewscreen
