// Pointer gestures played on a Qt window or widget with QTest, and the
// point text the host views' input tests describe engine events with.
// Header only: the test library itself does not link Qt.
#pragma once

#include <QTest>

#include <string>
#include <vector>

#include "NGeometry.h"

namespace testsupport {

// One step of a gesture, at a point from the window's top left.
struct MouseStep {
    char kind; // p press, m move, r release
    Qt::MouseButton button;
    QPoint at;
};

// Plays the steps on `target`, a QWindow or a QWidget.
template <class Target> void playMouseSteps(Target* target, const std::vector<MouseStep>& steps)
{
    for (const MouseStep& step : steps) {
        if (step.kind == 'p')
            QTest::mousePress(target, step.button, Qt::NoModifier, step.at);
        else if (step.kind == 'r')
            QTest::mouseRelease(target, step.button, Qt::NoModifier, step.at);
        else
            QTest::mouseMove(target, step.at);
    }
}

// "(x,y)", each coordinate truncated to a whole number.
inline std::string describePoint(const NPoint& point)
{
    return "(" + std::to_string(int(point.x)) + "," + std::to_string(int(point.y)) + ")";
}

} // namespace testsupport
