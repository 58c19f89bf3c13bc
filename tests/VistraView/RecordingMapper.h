// An input mapper that forwards every event to its chart and writes it
// down first, for the chart view's tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "GrafonMouseOverEvent.h"
#include "NGLEvent.h"
#include "VistraInputMapper.h"

namespace vistraviewtest {

// "%g" of a number, so that 0.5 reads "0.5" and 2 reads "2".
inline std::string num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline std::string pointText(const NPoint& p) { return "(" + num(p.x) + "," + num(p.y) + ")"; }

// Forwards every event to the chart and writes it down:
//   "press 1 (x,y)", "release 3 (x,y)", "cursor (x,y)",
//   "pan began|changed|ended touches t(x,y) v(x,y)", "tap picked (x,y)",
//   "zoom began|changed|ended scale angle", "hover picked (x,y)".
class RecordingMapper : public vistra::VistraInputMapper {
public:
    using vistra::VistraInputMapper::VistraInputMapper;
    std::vector<std::string> log;

protected:
    void dispatch(NGLEvent* event) override
    {
        log.push_back(describe(event));
        vistra::VistraInputMapper::dispatch(event);
    }

private:
    static std::string phaseText(NGLEventPhase phase)
    {
        return phase == NGLEventPhaseBegan ? "began" : phase == NGLEventPhaseChanged ? "changed" : "ended";
    }
    static std::string describe(NGLEvent* event)
    {
        if (auto* zoom = NQueryClass<NGLDirectionalZoomEvent>(event))
            return "zoom " + phaseText(zoom->phase()) + " " + num(zoom->scale()) + " " + num(zoom->direction());
        if (auto* pan = NQueryClass<NGLPanEvent>(event))
            return "pan " + phaseText(pan->phase()) + " " + std::to_string(pan->touchCount()) + " t"
                + pointText(pan->translation()) + " v" + pointText(pan->velocity());
        if (auto* tap = NQueryClass<NGLTapEvent>(event))
            return std::string("tap ") + (tap->useColorPicking() ? "picked " : "") + pointText(tap->location());
        if (auto* over = NQueryClass<GrafonMouseOverEvent>(event))
            return std::string("hover ") + (over->useColorPicking() ? "picked " : "") + pointText(over->location());
        if (auto* mouse = NQueryClass<NGLMouseEvent>(event)) {
            if (mouse->type() == NGLMouseEventTypeButton)
                return std::string(mouse->pressed() ? "press " : "release ") + std::to_string(int(mouse->button()))
                    + " " + pointText(mouse->location());
            return "cursor " + pointText(mouse->location());
        }
        return "other";
    }
};

} // namespace vistraviewtest
