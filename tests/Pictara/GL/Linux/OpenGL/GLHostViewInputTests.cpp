// Mouse input on the OpenGL host view, synthesised with QTest and Qt's
// events: the engine events it becomes (points, y from the bottom), and the
// window-system stand-ins failing one by one, each logged while the view
// goes on.
#include <QTest>

#include <cstdio>

#include "GLHostViewSupport.h"
#include "MouseGestures.h"
#include "TestSupport.h"

using namespace glhostview;

namespace glhostviewinput {

// The over-window class is asked first, so an event that answers to both queries is written as a
// crossing. An event of neither class becomes "other", so an unexpected dispatch still shows up in
// a compared list.
std::string describeGL(NGLEvent* event)
{
    // snprintf cuts a longer description at 159 characters and still ends it with a null.
    char text[160];
    using testsupport::describePoint;
    if (NGLMouseOverWindowEvent* over = NQueryClass<NGLMouseOverWindowEvent>(event)) {
        std::snprintf(text, sizeof text, "%s %s", over->phase() == NGLEventPhaseBegan ? "entered" : "exited",
                      describePoint(over->location()).c_str());
    } else if (NGLMouseEvent* mouse = NQueryClass<NGLMouseEvent>(event)) {
        if (mouse->type() == NGLMouseEventTypeButton)
            std::snprintf(text, sizeof text, "button %d %s %s", int(mouse->button()), mouse->pressed() ? "down" : "up",
                          describePoint(mouse->location()).c_str());
        else if (mouse->type() == NGLMouseEventTypeCursorMoved)
            std::snprintf(text, sizeof text, "move %s", describePoint(mouse->location()).c_str());
        else
            std::snprintf(text, sizeof text, "mouse %d", int(mouse->type()));
    } else {
        std::snprintf(text, sizeof text, "other");
    }
    return text;
}

// Records what the view dispatches, then dispatches it.
class RecordingGLView : public NGLOSXOpenGLView {
public:
    using NGLOSXOpenGLView::NGLOSXOpenGLView;
    // The event is described before the base class handles it, so the record shows it as it was
    // dispatched. Crossings go to a list of their own, which keeps an enter or leave out of the
    // exact comparison of button and move events.
    void dispatchEvent(NGLEvent* event) override
    {
        (NQueryClass<NGLMouseOverWindowEvent>(event) ? crossings : events).push_back(describeGL(event));
        NGLOSXOpenGLView::dispatchEvent(event);
    }
    std::vector<std::string> events;
    std::vector<std::string> crossings;
};

class GLHostViewInputTest : public GLHostViewTest {};

// The view is 120 x 90 points; QTest places the pointer from the top left.
TEST_F(GLHostViewInputTest, TheLeftButtonAndMovesBecomeEngineEventsAtTheConvertedPoint)
{
    struct Row {
        const char* name;
        std::vector<testsupport::MouseStep> steps;
        std::vector<std::string> events;
    };
    // With a height of 90, y becomes 90 minus the Qt y: (30,20) is expected as (30,70) and
    // (100,80) as (100,10). The right click expects its move alone, so neither its press nor its
    // release may reach dispatchEvent as a mouse event.
    const Row rows[] = {
        {"click",
         {{'m', Qt::NoButton, {30, 20}}, {'p', Qt::LeftButton, {30, 20}}, {'r', Qt::LeftButton, {30, 20}}},
         {"move (30,70)", "button 1 down (30,70)", "button 1 up (30,70)"}},
        {"right click",
         {{'m', Qt::NoButton, {100, 80}}, {'p', Qt::RightButton, {100, 80}}, {'r', Qt::RightButton, {100, 80}}},
         {"move (100,10)"}},
        {"drag",
         {{'m', Qt::NoButton, {30, 20}},
          {'p', Qt::LeftButton, {30, 20}},
          {'m', Qt::LeftButton, {40, 25}},
          {'r', Qt::LeftButton, {40, 25}}},
         {"move (30,70)", "button 1 down (30,70)", "move (40,65)", "button 1 up (40,65)"}},
    };
    // One view serves all the rows, so a button left down by one row would carry over into the
    // next; each row that presses also releases.
    RecordingGLView view(QRect(40, 40, 120, 90));
    showAndWaitForFrames(&view);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Qt drops a move to where the pointer already is: start elsewhere.
        QTest::mouseMove(&view, QPoint(5, 5));
        // Drops the move to (5,5), which would otherwise head the list of the row.
        view.events.clear();
        testsupport::playMouseSteps(&view, row.steps);
        EXPECT_EQ(view.events, row.events);
    }
}

TEST_F(GLHostViewInputTest, ThePointerEntersAndLeavesAtItsPosition)
{
    RecordingGLView view(QRect(40, 40, 120, 90));
    showAndWaitForFrames(&view);
    // Drops crossings recorded while the window was being shown, so that only the two sent below
    // are compared.
    view.crossings.clear();
    const QPointF at(20, 30);
    // The local point (20,30) is the one expected back, as (20,60), since 90 - 30 = 60.
    QEnterEvent enter(at, view.mapToGlobal(at), view.mapToGlobal(at));
    QCoreApplication::sendEvent(&view, &enter);
    // Leaving tells no position: the pointer's own is taken.
    QCursor::setPos(view.screen(), view.mapToGlobal(QPoint(110, 5)));
    // The pointer is moved through the window system, so its new position may take a moment to be
    // reported. Sending the leave earlier could record the old position instead of (110,85), which
    // is 90 - 5 in y.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.mapFromGlobal(QCursor::pos()) == QPoint(110, 5); }, 5000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.crossings, (std::vector<std::string>{"entered (20,60)", "exited (110,85)"}));
}

// A display link whose calls answer the codes given.
class FailingLink : public NGLQtDisplayLink {
public:
    // A code of zero passes the call on to the real link. Any other code is returned at once and
    // the base class is not called, so the link stays without that step and a later call can fail
    // because of it.
    FailingLink(int32_t output, int32_t display, int32_t start) : m_output(output), m_display(display), m_start(start)
    {
    }
    int32_t setOutputCallback(Output callback) override
    {
        return m_output ? m_output : NGLQtDisplayLink::setOutputCallback(std::move(callback));
    }
    int32_t setCurrentDisplayFromOpenGLContext(QOpenGLContext* context, QWindow* window) override
    {
        return m_display ? m_display : NGLQtDisplayLink::setCurrentDisplayFromOpenGLContext(context, window);
    }
    int32_t start() override { return m_start ? m_start : NGLQtDisplayLink::start(); }

private:
    int32_t m_output, m_display, m_start;
};

// The rows fill this by position: create, output, display, start, reconfiguration. Zero lets the
// call work.
struct Failures {
    int32_t create = 0, output = 0, display = 0, start = 0, reconfiguration = 0;
};

class FailingStandInsView : public NGLOSXOpenGLView {
public:
    // The failures are stored only after the base constructor has run, so they can act only on
    // calls made after construction. The test looks for the logged lines during show().
    FailingStandInsView(const QRect& frame, Failures failures) : NGLOSXOpenGLView(frame), m_failures(failures) {}

protected:
    int32_t createDisplayLink(std::unique_ptr<NGLQtDisplayLink>& link) override
    {
        // On failure the link is left as the caller passed it. The first row then expects the
        // three calls that follow to be logged with -6661, a code that no field of Failures
        // supplies.
        if (m_failures.create)
            return m_failures.create;
        link.reset(new FailingLink(m_failures.output, m_failures.display, m_failures.start));
        return 0;
    }
    int32_t registerReconfigurationCallback(NGLQtDisplayReconfiguration::Callback callback,
                                            std::unique_ptr<NGLQtDisplayReconfiguration>& registration) override
    {
        if (m_failures.reconfiguration)
            return m_failures.reconfiguration;
        return NGLOSXOpenGLView::registerReconfigurationCallback(std::move(callback), registration);
    }

private:
    Failures m_failures;
};

TEST_F(GLHostViewInputTest, EachFailingStandInIsLoggedWithItsCodeAndTheViewGoesOn)
{
    struct Row {
        const char* name;
        Failures failures;
        std::vector<std::string> lines;
        bool framesRequested;
    };
    // Failures can cascade. In "no output callback" the start code is zero, so the expected -6673
    // is the real link's own answer to starting without a callback. Missing only the display or
    // the reconfiguration callback still leaves frames being requested.
    const Row rows[] = {
        {"no display link",
         {-6670, 0, 0, 0, 0},
         {"CVDisplayLinkCreateWithActiveCGDisplays, code -6670", "CVDisplayLinkSetOutputCallback, code -6661",
          "CVDisplayLinkSetCurrentCGDisplayFromOpenGLContext, code -6661", "CVDisplayLinkStart, code -6661"},
         false},
        {"no output callback",
         {0, -6660, 0, 0, 0},
         {"CVDisplayLinkSetOutputCallback, code -6660", "CVDisplayLinkStart, code -6673"},
         false},
        {"no display", {0, 0, -6670, 0, 0}, {"CVDisplayLinkSetCurrentCGDisplayFromOpenGLContext, code -6670"}, true},
        {"not started", {0, 0, 0, -6660, 0}, {"CVDisplayLinkStart, code -6660"}, false},
        {"no reconfiguration callback",
         {0, 0, 0, 0, -6660},
         {"CGDisplayRegisterReconfigurationCallback, code -6660."},
         true},
    };
    // No name here is contained in another, so a search for one never counts a line of another.
    const char* const everyCall[] = {"CVDisplayLinkCreateWithActiveCGDisplays", "CVDisplayLinkSetOutputCallback",
                                     "CVDisplayLinkSetCurrentCGDisplayFromOpenGLContext", "CVDisplayLinkStart",
                                     "CGDisplayRegisterReconfigurationCallback"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FailingStandInsView view(QRect(40, 40, 120, 90), row.failures);
        view.renderManager()->setIsContinuousRendering(true);
        NSmartPtr<GLProbeTree> tree = addProbe(&view);
        // A failed ASSERT inside the lambda leaves only the lambda, so the test itself checks
        // isPrepared() afterwards before it goes on.
        std::string log = testsupport::captureDebugOutput([&] {
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        });
        ASSERT_TRUE(view.isPrepared());
        for (const std::string& line : row.lines)
            EXPECT_NE(log.find(line), std::string::npos) << line << " not in:\n" << log;
        // Counts every mention of the five calls, so a failure logged twice, or one the row does
        // not list, breaks the test. For "no output callback" the total must be 2.
        size_t logged = 0;
        for (const char* call : everyCall)
            for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1))
                ++logged;
        EXPECT_EQ(logged, row.lines.size()) << log;

        // The view goes on: processing is on and exposure draws.
        EXPECT_TRUE(view.isUpdatingEnabled());
        // Emptied so that the "render" found below comes from after this point, not from the
        // frames drawn while the window was shown. Calling drawRect() directly makes the check
        // work in the rows where the display link never runs.
        tree->log.clear();
        view.renderManager()->setNeedsRender(true);
        view.drawRect();
        EXPECT_NE(std::find(tree->log.begin(), tree->log.end(), "render"), tree->log.end());
        // Gives a running link 150 ms, with events processed, to ask for frames. The count covers
        // the whole life of the view, so the rows that expect none also fail on a request made
        // during show().
        QTest::qWait(150);
        EXPECT_EQ(view.frameRequestCount() > 0, row.framesRequested);
    }
}

} // namespace glhostviewinput
