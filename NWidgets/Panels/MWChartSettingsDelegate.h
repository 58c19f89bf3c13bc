// What a widget asks of the chart that shows it, without knowing the
// chart's class: its render manager (to attach to), frame, margin, text
// direction and no-data text, and a request to lay the chart and its
// widgets out again. The chart owns its widgets; a widget keeps a plain
// pointer to this interface.
#pragma once

#include "NGLTypes.h"
#include "NGeometry.h"
#include "NInherits.h"

class NGLRenderManager;
class NString;

N_DECLARE_CLASSNAME(MWChartSettingsDelegate);

class MWChartSettingsDelegate : public NMixin<MWChartSettingsDelegate, MWChartSettingsDelegate_className> {
public:
    // The chart's render manager.
    virtual NSmartPtr<NGLRenderManager> chartSettingsRenderManager() = 0;
    // The frame of the chart's main render tree, in points.
    virtual NRect chartSettingsFrame() = 0;
    // Whether text runs right to left.
    virtual bool chartSettingsUsingRightToLeft() = 0;
    // The text shown when there is no data, or null.
    virtual NSmartPtr<NString> chartSettingsNoDataText() = 0;
    // The chart's own margin (left, right, bottom, top).
    virtual NGLMargin chartSettingsMargin() = 0;
    // Asks for a layout of the chart and its widgets at a later main-thread
    // tick.
    virtual void chartSettingsSetNeedsLayout() = 0;
};
