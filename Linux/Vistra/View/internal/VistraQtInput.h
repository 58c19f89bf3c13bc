// Qt's mouse and wheel events made into the plain pointer events of the
// input mapper, for a host window of `height` points:
// - locations with y flipped from Qt's top left to the view's bottom left;
// - deltas since the previous mouse event the window received, in Qt's own
//   (and the desktop's) sense, y downward; a press moves nothing;
// - the wheel's vertical pixel delta where the device reports one, else its
//   angle delta in lines (120 eighths of a degree make one notch, one line);
// - times from the events' time stamps (milliseconds) in seconds.
// A press or release of the left or right button goes to the mapper's
// handlers of that button, other buttons to none; a move with the left
// button held is a left drag, else with the right one held a right drag,
// else a move. Each handler holds the mapper for its call.
#pragma once

#include <QPointF>

#include <memory>

#include "VistraInputMapper.h"

class QMouseEvent;
class QWheelEvent;

namespace vistra {

class VistraQtInput {
public:
    VistraInputMapper* mapper() const { return m_mapper.get(); }
    // The mapper replaced is detached: a pointer event under way (whose
    // delegate message closed the view) keeps it until the event is over
    // and sends nothing more through it.
    void setMapper(std::unique_ptr<VistraInputMapper> mapper);

    void press(QMouseEvent* event, double height);
    void move(QMouseEvent* event, double height);
    void release(QMouseEvent* event, double height);
    void wheel(QWheelEvent* event, double height);

    // The scrolling delta of a wheel event: pixels when given, else lines.
    static double scrollingDeltaY(const QPoint& pixelDelta, const QPoint& angleDelta);

private:
    VistraPointerEvent pointerEvent(QMouseEvent* event, double height, bool moves);

    std::shared_ptr<VistraInputMapper> m_mapper;
    QPointF m_last;
    bool m_hasLast = false;
};

} // namespace vistra
