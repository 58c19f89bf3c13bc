// Views: drawn on the main thread at the tick after they are marked, into
// a fresh cleared bitmap that reaches the texture with the next commit.
// Pixels are read back from the bitmaps the views drew.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "GLTestSupport.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "NGLView.h"
#include "TestSupport.h"

using namespace gltest;

namespace viewtests {

N_DECLARE_CLASSNAME(PaintingView);
N_DEFINE_CLASSNAME(PaintingView);

// Paints a 2 x 2 opaque red square at its top-left corner and keeps the
// rectangles and bitmaps it drew.
class PaintingView : public NInherits<PaintingView, NGLView, PaintingView_className> {
public:
    // The base class draws first, so that the red square lies on top of whatever it paints. The
    // smart pointers keep every drawn bitmap alive for the tests to read later.
    void drawRect(const NRect& rect, NBitmapCanvas* canvas) override
    {
        NGLView::drawRect(rect, canvas);
        rects.push_back(rect);
        bitmaps.push_back(NSmartPtr<NBitmap>(canvas->bitmap()));
        canvas->fillColorBGRA32(NColorBGRA32{0, 0, 255, 255}, NIntRect{{0, 0}, {2, 2}});
    }
    // Only stores the colour and does not mark the view, so a test has to call setNeedsDisplay
    // itself to see it drawn.
    void setBackground(NColor* color) { m_backgroundColor = color; }

    std::vector<NRect> rects;
    std::vector<NSmartPtr<NBitmap>> bitmaps;
};

class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        // A scale other than 1 makes sizes in points and pixels differ, so mixing them up shows in
        // the expected sizes.
        params.contentScale = 1.5f;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
        tree = manager->createDefaultGLObject<NGLRenderTree>();
        manager->addRenderer(tree);
        view = manager->createDefaultGLObject<PaintingView>();
        tree->addSubObject(view);
        // Two frames run before each test body, so the work of attaching the tree and the view is
        // done before the test starts to count.
        frame(manager);
        frame(manager);
    }
    void TearDown() override
    {
        // The fixture lets go of its objects before the manager cleans up, and the dispatcher then
        // runs what is still queued for the main thread, so nothing is left over for the next
        // test.
        view = nullptr;
        tree = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Bitmaps handed to a texture.
    int uploads()
    {
        // Matches the log text of a texture given a real bitmap. A null one is logged as
        // setBitmap(null) and is not counted.
        int n = 0;
        for (const std::string& line : recording->calls())
            n += line.find(".setBitmap(bitmap)") != std::string::npos;
        return n;
    }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<NGLRenderTree> tree;
    NSmartPtr<PaintingView> view;
};

} // namespace viewtests

using viewtests::Views;

TEST_F(Views, AViewWithoutAreaStaysMarkedAndDrawsOnceItHasOne)
{
    view->setNeedsDisplay();
    frame(manager);
    EXPECT_TRUE(view->rects.empty());
    EXPECT_TRUE(view->needsDisplayNonatomic()) << "kept for a later tick";
    frame(manager);
    EXPECT_TRUE(view->rects.empty());

    view->setFrame(NRect{{5, 5}, {7, 4}});
    frame(manager);
    ASSERT_EQ(view->rects.size(), 1u);
    EXPECT_EQ(view->rects[0].size.width, 10) << "7 points at 1.5, truncated";
    // 4 points at 1.5 are exactly 6 pixels, so only the width is cut, from 10.5.
    EXPECT_EQ(view->rects[0].size.height, 6);
    EXPECT_EQ(view->bitmaps[0]->size().width, 10);
    EXPECT_FALSE(view->needsDisplayNonatomic());
    EXPECT_EQ(uploads(), 1) << "the bitmap reached the texture with the commit";
    frame(manager);
    EXPECT_EQ(view->rects.size(), 1u) << "drawn once per mark";
}

TEST_F(Views, AMoveDoesNotRedrawAResizeDoes)
{
    view->setFrame(NRect{{0, 0}, {20, 10}});
    frame(manager);
    ASSERT_EQ(view->rects.size(), 1u);
    view->setFrame(NRect{{30, 40}, {20, 10}});
    frame(manager);
    EXPECT_EQ(view->rects.size(), 1u) << "moved only";
    // One more point is enough to change the pixel size: height 10 gives 15 pixels and 11 gives
    // 16. Below, width 20 gives 30 and 21 gives 31.
    view->setFrame(NRect{{30, 40}, {20, 11}});
    frame(manager);
    EXPECT_EQ(view->rects.size(), 2u);
    view->setFrame(NRect{{30, 40}, {21, 11}});
    frame(manager);
    EXPECT_EQ(view->rects.size(), 3u);
    EXPECT_NE(view->bitmaps[1].get(), view->bitmaps[2].get()) << "every redraw gets a bitmap of its own";
    EXPECT_EQ(uploads(), 3);
}

TEST_F(Views, AMarkInsideAnotherThreadsTransactionWaitsForItsEnd)
{
    view->setFrame(NRect{{0, 0}, {4, 4}});
    frame(manager);
    ASSERT_EQ(view->rects.size(), 1u);

    // Two promises fix the order without sleeping: the first tells this thread that the mark is
    // made, the second keeps the other thread's transaction open until the frames below have run.
    std::promise<void> marked;
    std::promise<void> mayEnd;
    std::future<void> goOn = mayEnd.get_future();
    std::thread other([&] {
        manager->beginTransaction();
        view->setNeedsDisplay();
        marked.set_value();
        goOn.wait();
        manager->endTransaction();
    });
    marked.get_future().wait();
    frame(manager);
    frame(manager);
    EXPECT_EQ(view->rects.size(), 1u) << "not while the transaction is open";
    // This has to come before the join, because the other thread waits for it before it ends its
    // transaction.
    mayEnd.set_value();
    other.join();
    frame(manager);
    EXPECT_EQ(view->rects.size(), 2u) << "drawn after the transaction ended";
}

TEST_F(Views, OnlyABitmapReachesTheTexture)
{
    view->setFrame(NRect{{0, 0}, {4, 4}});
    frame(manager);
    ASSERT_EQ(uploads(), 1);
    // Two ways to pass no bitmap: null through the setter, then a string put directly under the
    // same property key.
    view->applyBitmap(nullptr);
    frame(manager);
    manager->addToTransaction(view, NString::stringWithUTF8String("not a bitmap"), NGLViewBitmapPropKey);
    frame(manager);
    EXPECT_EQ(uploads(), 1) << "no value, or another object, changes nothing";

    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    bitmap->setSize(NIntSize{2, 2});
    view->applyBitmap(bitmap);
    frame(manager);
    EXPECT_EQ(uploads(), 2);
}

TEST_F(Views, AFreshBitmapStartsTransparentUnderTheBackground)
{
    gltest::GarbageBitmaps garbage;
    view->setFrame(NRect{{0, 0}, {6, 4}});
    frame(manager);
    ASSERT_EQ(view->bitmaps.size(), 1u);
    NBitmap* drawn = view->bitmaps[0];
    EXPECT_EQ(argbAt(drawn, 1, 1), 0xFFFF0000u);
    // The bitmap is 9 by 6 pixels at scale 1.5. The red square covers 2 * 2 = 4 of them and the
    // other 50 must be zero.
    EXPECT_EQ(pixelsOtherThan(drawn, 0), 4) << "untouched pixels are transparent";

    view->setBackground(NColor::colorWithRGBA(0, 0, 255, 255));
    view->setNeedsDisplay();
    frame(manager);
    ASSERT_EQ(view->bitmaps.size(), 2u);
    // The four differing pixels are again the red square, which must still lie above the opaque
    // blue.
    EXPECT_EQ(pixelsOtherThan(view->bitmaps[1], 0xFF0000FF), 4) << "the background colour fills the rest";
}
