/*
 * Turns Qt mouse and wheel events into pointer events and hands them to the current mapper, if
 * there is one. Press, move and release share pointerEvent, which remembers the last position for
 * the next delta; the wheel neither reads nor changes that position.
 */
#include "VistraQtInput.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace vistra {

void VistraQtInput::setMapper(std::unique_ptr<VistraInputMapper> mapper)
{
    if (m_mapper)
        m_mapper->detach();
    m_mapper = std::move(mapper);
}

VistraPointerEvent VistraQtInput::pointerEvent(QMouseEvent* event, double height, bool moves)
{
    QPointF position = event->position();
    VistraPointerEvent pointer;
    pointer.location = NPoint{position.x(), height - position.y()};
    // From (10, 20) to (13, 18) the delta is (3, -2). The first event has no predecessor and keeps
    // the default delta.
    if (moves && m_hasLast)
        pointer.delta = NPoint{position.x() - m_last.x(), position.y() - m_last.y()};
    pointer.time = double(event->timestamp()) / 1000.0;
    m_last = position;
    m_hasLast = true;
    return pointer;
}

void VistraQtInput::press(QMouseEvent* event, double height)
{
    // The position is recorded before the mapper is looked at, so a mapper set later does not see
    // a jump from an old position.
    VistraPointerEvent pointer = pointerEvent(event, height, false);
    std::shared_ptr<VistraInputMapper> mapper = m_mapper;
    if (!mapper)
        return;
    if (event->button() == Qt::LeftButton)
        mapper->mouseDown(pointer);
    else if (event->button() == Qt::RightButton)
        mapper->rightMouseDown(pointer);
}

void VistraQtInput::move(QMouseEvent* event, double height)
{
    VistraPointerEvent pointer = pointerEvent(event, height, true);
    std::shared_ptr<VistraInputMapper> mapper = m_mapper;
    if (!mapper)
        return;
    // A move changes no button, so the held set, buttons(), decides here, while press and release
    // ask button() which one changed.
    if (event->buttons() & Qt::LeftButton)
        mapper->mouseDragged(pointer);
    else if (event->buttons() & Qt::RightButton)
        mapper->rightMouseDragged(pointer);
    else
        mapper->mouseMoved(pointer);
}

void VistraQtInput::release(QMouseEvent* event, double height)
{
    VistraPointerEvent pointer = pointerEvent(event, height, true);
    std::shared_ptr<VistraInputMapper> mapper = m_mapper;
    if (!mapper)
        return;
    if (event->button() == Qt::LeftButton)
        mapper->mouseUp(pointer);
    else if (event->button() == Qt::RightButton)
        mapper->rightMouseUp(pointer);
}

double VistraQtInput::scrollingDeltaY(const QPoint& pixelDelta, const QPoint& angleDelta)
{
    // isNull means both parts are zero: a purely sideways pixel delta (5, 0) answers 0 and does
    // not fall back to the angle.
    if (!pixelDelta.isNull())
        return double(pixelDelta.y());
    return double(angleDelta.y()) / 120.0;
}

void VistraQtInput::wheel(QWheelEvent* event, double height)
{
    std::shared_ptr<VistraInputMapper> mapper = m_mapper;
    if (!mapper)
        return;
    QPointF position = event->position();
    VistraPointerEvent pointer;
    pointer.location = NPoint{position.x(), height - position.y()};
    pointer.scrollingDeltaY = scrollingDeltaY(event->pixelDelta(), event->angleDelta());
    pointer.time = double(event->timestamp()) / 1000.0;
    mapper->scrollWheel(pointer);
}

} // namespace vistra
