// Mouse input on the host view, synthesised with QTest: the engine events
// it becomes (points, y from the bottom), and the click that reaches the
// colour-picking pass while a drag does not.
#include <QTest>

#include <cstdio>

#include "HostViewSupport.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MouseGestures.h"

using namespace hostview;

namespace hostviewmouse {

// Plays mouse input into a host view and compares the engine events that come out, written as
// short texts, with tables of expected texts. RecordingView logs each event on its way through
// dispatchEvent() and then passes it on, so the view still behaves as usual. Picking results come
// later and by another path: a callback on the render manager collects them once further frames
// have been drawn. This function turns both kinds into text, so a pick and the tap that caused it
// read alike.
std::string describe(NGLEvent* event)
{
    char text[160];
    using testsupport::describePoint;
    // The first class that matches decides the text, so an event class derived from another one
    // here has to be tested before its base.
    if (NGLTapEvent* tap = NQueryClass<NGLTapEvent>(event)) {
        std::snprintf(text, sizeof text, "tap %d %d%s %s", int(tap->touchCount()), int(tap->tapCount()),
                      tap->useColorPicking() ? " picking" : "", describePoint(tap->location()).c_str());
    } else if (NGLPanEvent* pan = NQueryClass<NGLPanEvent>(event)) {
        // Indexed by the phase's value, so the order has to follow the phase enumeration.
        static const char* const phases[] = {"began", "changed", "ended"};
        std::snprintf(text, sizeof text, "pan %s %d %s %s", phases[pan->phase()], int(pan->touchCount()),
                      describePoint(pan->translation()).c_str(), describePoint(pan->location()).c_str());
    } else if (NGLMouseOverWindowEvent* over = NQueryClass<NGLMouseOverWindowEvent>(event)) {
        std::snprintf(text, sizeof text, "%s", over->phase() == NGLEventPhaseBegan ? "entered" : "exited");
    } else if (NGLMouseEvent* mouse = NQueryClass<NGLMouseEvent>(event)) {
        switch (mouse->type()) {
        case NGLMouseEventTypeButton:
            std::snprintf(text, sizeof text, "button %d %s %s", int(mouse->button()), mouse->pressed() ? "down" : "up",
                          describePoint(mouse->location()).c_str());
            break;
        case NGLMouseEventTypeCursorMoved:
            std::snprintf(text, sizeof text, "move %s", describePoint(mouse->location()).c_str());
            break;
        default:
            // %g drops trailing zeros, so a delta of two notches reads "wheel 2". Any mouse event
            // type without a case above also lands here and reads "hwheel".
            std::snprintf(text, sizeof text, "%s %g %s", mouse->type() == NGLMouseEventTypeWheel ? "wheel" : "hwheel",
                          mouse->wheelDelta(), describePoint(mouse->location()).c_str());
        }
    } else {
        std::snprintf(text, sizeof text, "other");
    }
    return text;
}

// Records what the view dispatches, then dispatches it.
class RecordingView : public NGLOSXMetalView {
public:
    using NGLOSXMetalView::NGLOSXMetalView;
    // The text is taken before the base class handles the event, so the log keeps the order of
    // dispatch even if handling one event dispatches another.
    void dispatchEvent(NGLEvent* event) override
    {
        // The pointer crossing the window's edge comes and goes with the
        // synthesised moves; the table below leaves it out.
        if (!NQueryClass<NGLMouseOverWindowEvent>(event))
            events.push_back(describe(event));
        else
            crossings.push_back(describe(event));
        NGLOSXMetalView::dispatchEvent(event);
    }
    std::vector<std::string> events;
    // Kept apart so that the wheel test can check them while the button table ignores them.
    std::vector<std::string> crossings;
};

class HostViewMouseTest : public HostViewTest {};

// The view is 120 x 90 points; QTest places the pointer from the top left
// (and moves it to where a button goes down first).
TEST_F(HostViewMouseTest, ButtonsDragsAndMovesBecomeEngineEventsAndOnlyAStillClickPicks)
{
    struct Row {
        const char* name;
        bool selectsByClick;
        std::vector<testsupport::MouseStep> steps;
        std::vector<std::string> events;
        std::vector<std::string> picked;
    };
    // Steps count y from the top and events from the bottom of the 90 points, so a press at
    // (30,20) reads (30,70). A pan's translation is measured from the press, not from the last
    // move: going on from (40,25) to (50,30) gives (20,-10). The button's release comes before the
    // tap or the end of the pan. Dragging back to the start ends with translation (0,0) and still
    // makes no tap, because a pan has begun.
    const Row rows[] = {
        {"click",
         true,
         {{'m', Qt::NoButton, {30, 20}}, {'p', Qt::LeftButton, {30, 20}}, {'r', Qt::LeftButton, {30, 20}}},
         {"move (30,70)", "button 1 down (30,70)", "button 1 up (30,70)", "tap 1 1 picking (30,70)"},
         {"tap 1 1 picking (30,70)"}},
        {"right click",
         true,
         {{'m', Qt::NoButton, {100, 80}}, {'p', Qt::RightButton, {100, 80}}, {'r', Qt::RightButton, {100, 80}}},
         {"move (100,10)", "button 3 down (100,10)", "button 3 up (100,10)", "tap 1 1 picking (100,10)"},
         {"tap 1 1 picking (100,10)"}},
        {"click without selection by click",
         false,
         {{'m', Qt::NoButton, {30, 20}}, {'p', Qt::LeftButton, {30, 20}}, {'r', Qt::LeftButton, {30, 20}}},
         {"move (30,70)", "button 1 down (30,70)", "button 1 up (30,70)"},
         {}},
        {"drag",
         true,
         {{'m', Qt::NoButton, {30, 20}},
          {'p', Qt::LeftButton, {30, 20}},
          {'m', Qt::LeftButton, {40, 25}},
          {'m', Qt::LeftButton, {50, 30}},
          {'r', Qt::LeftButton, {50, 30}}},
         {"move (30,70)", "button 1 down (30,70)", "pan began 1 (10,-5) (40,65)", "pan changed 1 (20,-10) (50,60)",
          "button 1 up (50,60)", "pan ended 1 (20,-10) (50,60)"},
         {}},
        {"drag back to the start",
         true,
         {{'m', Qt::NoButton, {30, 20}},
          {'p', Qt::LeftButton, {30, 20}},
          {'m', Qt::LeftButton, {45, 20}},
          {'m', Qt::LeftButton, {30, 20}},
          {'r', Qt::LeftButton, {30, 20}}},
         {"move (30,70)", "button 1 down (30,70)", "pan began 1 (15,0) (45,70)", "pan changed 1 (0,0) (30,70)",
          "button 1 up (30,70)", "pan ended 1 (0,0) (30,70)"},
         {}},
        {"moves without a button",
         true,
         {{'m', Qt::NoButton, {60, 45}}, {'m', Qt::NoButton, {1, 1}}},
         {"move (60,45)", "move (1,89)"},
         {}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new view for each row, so no pressed button, pan or logged event carries over.
        RecordingView view(QRect(40, 40, 120, 90));
        // Keeps frames coming although nothing in the scene changes; the wait for three more
        // frames below depends on it.
        view.renderManager()->setIsContinuousRendering(true);
        view.setSelectsByClick(row.selectsByClick);
        // Receives the picking events no render tree took.
        std::vector<std::string> picked;
        // The callback writes to a local vector by reference, and the fixture's address is the key
        // under which it is disconnected.
        view.renderManager()->unhandledColorPickingCallback.connect(
            this, [&](NSmartPtr<NGLHiLevelEvent> event) { picked.push_back(describe(event)); });
        showAndWaitForFrames(&view);
        // Qt drops a move to where the pointer already is: start elsewhere.
        QTest::mouseMove(&view, QPoint(5, 5));
        // Drops the move to (5,5) and whatever showing the window produced, so the log starts with
        // the row's own steps.
        view.events.clear();
        testsupport::playMouseSteps(&view, row.steps);
        EXPECT_EQ(view.events, row.events);
        // The picking pass runs on the render side at a later commit.
        uint64_t frames = view.drawnFrameCount() + 3;
        // Rows that expect no pick need this wait as well: without it the list would be empty
        // simply because no picking pass had run yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() >= frames; }, 10000));
        EXPECT_EQ(picked, row.picked);
        // The vector is declared after the view and so is destroyed before it; disconnecting here
        // keeps the view's manager from calling into a dead vector.
        view.renderManager()->unhandledColorPickingCallback.disconnect(this);
    }
}

TEST_F(HostViewMouseTest, WheelsAndThePointerCrossingTheEdgeBecomeEngineEvents)
{
    RecordingView view(QRect(40, 40, 120, 90));
    showAndWaitForFrames(&view);
    view.events.clear();
    // The real pointer may have crossed the window's edge while it was being shown.
    view.crossings.clear();
    const QPointF at(20, 30);
    // Qt reports 120 units for one notch of a common wheel, so 240 on the y axis becomes 2 and
    // -120 on the x axis becomes -1 on the horizontal wheel. The position (20,30) becomes (20,60),
    // as 90 - 30 = 60.
    QWheelEvent up(at, view.mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
    // sendEvent() delivers at once and leaves ownership with the caller, so the event can live on
    // the stack and the log can be read without waiting.
    QCoreApplication::sendEvent(&view, &up);
    QWheelEvent left(at, view.mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &left);
    EXPECT_EQ(view.events, (std::vector<std::string>{"wheel 2 (20,60)", "hwheel -1 (20,60)"}));

    QEnterEvent enter(at, view.mapToGlobal(at), view.mapToGlobal(at));
    QCoreApplication::sendEvent(&view, &enter);
    // A leave event carries no position, so a plain QEvent of that type is enough.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.crossings, (std::vector<std::string>{"entered", "exited"}));
}

} // namespace hostviewmouse
