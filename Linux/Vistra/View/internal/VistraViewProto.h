// What the chart view asks of its inner host view, whichever back end
// draws: the core chart the view made at creation and drives, the theme it
// reads from the desktop, the host protocol and the window to embed.
//
// chartForPoint ignores the point and answers the view's chart. setChart
// keeps a second reference to a chart and changes nothing about which one
// the view drives or answers.
#pragma once

#include <cstdint>
#include <memory>

#include "EAProto.h"
#include "Grafon.h"
#include "NGeometry.h"
#include "NSmartPtr.h"
#include "VistraInputMapper.h"

class QWindow;

namespace vistra {

class VistraViewProto {
public:
    virtual ~VistraViewProto() = default;

    virtual NSmartPtr<Grafon> chartForPoint(const NPoint& point) = 0;
    // The core theme code (0 dark, 1 light) the desktop asks for now.
    virtual int32_t queryColorTheme() = 0;
    virtual NSmartPtr<Grafon> chart() = 0;
    virtual void setChart(NSmartPtr<Grafon> chart) = 0;

    // The host protocol of the view and its window.
    virtual EAProto* hostView() = 0;
    virtual QWindow* hostWindow() = 0;
    // Whether startRendering (true at creation) or stopRendering came last.
    virtual bool isRenderingEnabled() const = 0;
    // What the pointer does to the chart; a replacement takes over at once
    // (it should drive the same chart).
    virtual VistraInputMapper* inputMapper() = 0;
    virtual void setInputMapper(std::unique_ptr<VistraInputMapper> mapper) = 0;
};

} // namespace vistra
