// The base of the public wrappers that belong to a chart (systems, axes,
// legend, caption, labels and other placed objects).
//
// Every public class wraps one engine object, held through a CoreRef; its
// accessor (series3D(), legend3D(), ...) lives in the library's internal
// headers. Object-valued properties (colours, fonts, images, strings, other
// wrappers) keep a strong mirror that the getter answers; scalar
// properties read and write the engine object at once.
//
// A chart-owned wrapper holds its chart weakly: chart() answers null once
// the chart is gone. Public objects are used on the main thread only.
#pragma once

#include <memory>

#include "VistraExport.h"

namespace vistra {

class Vistra;

class VISTRA_EXPORT VistraObject {
public:
    virtual ~VistraObject();
    VistraObject(const VistraObject&) = delete;
    VistraObject& operator=(const VistraObject&) = delete;

    // The chart, or null when it is gone or was never set.
    std::shared_ptr<Vistra> chart() const { return m_chart.lock(); }
    virtual void setChart(const std::shared_ptr<Vistra>& chart);

    // The base's own flag; wrappers of an engine object read and write the
    // object's flag instead.
    virtual bool visible() const { return m_visible; }
    virtual void setVisible(bool visible) { m_visible = visible; }

protected:
    VistraObject();
    explicit VistraObject(const std::shared_ptr<Vistra>& chart);

private:
    std::weak_ptr<Vistra> m_chart;
    bool m_visible = false;
};

} // namespace vistra
