// The look of an axis' ticks and of the grids that cross the axes planes.
// The value axes and the coordinate systems make these wrappers around the
// chart's own objects; plain values are read and written in the core
// object, colours kept as mirrors.
//
// A grid has three sets of lines (major, minor, tiny). Its colour and
// thickness are the major lines' when read, and set on all three sets.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraObject.h"
#include "VistraTypes.h"

class GrafonAxisTick;
class GrafonAxisGrid;
class GrafonAxisGridLines;

namespace vistra {

class VistraBrush;
class VistraLineDash;
struct AxisTickAccess;
struct AxisGridAccess;
struct AxisGridLinesAccess;

class VISTRA_EXPORT VistraAxisTick : public VistraObject {
public:
    VistraAxisTick(const std::shared_ptr<Vistra>& chart, GrafonAxisTick* tick3D);
    ~VistraAxisTick() override;

    std::optional<Color> color() const { return m_color; }
    void setColor(const std::optional<Color>& color);
    float length() const;
    void setLength(float length);
    float thickness() const;
    void setThickness(float thickness);
    // 0 inside the axis line, 1 outside, 2 across it.
    int32_t type() const;
    void setType(int32_t type);
    bool visible() const override;
    void setVisible(bool visible) override;

private:
    friend struct AxisTickAccess;
    CoreRef<GrafonAxisTick> m_tick3D;
    std::optional<Color> m_color;
};

class VISTRA_EXPORT VistraAxisGridLines : public VistraObject {
public:
    VistraAxisGridLines(const std::shared_ptr<Vistra>& chart, GrafonAxisGridLines* lines3D);
    ~VistraAxisGridLines() override;

    std::optional<Color> color() const { return m_color; }
    void setColor(const std::optional<Color>& color);
    float thickness() const;
    void setThickness(float thickness);
    // None draws solid lines.
    std::shared_ptr<VistraLineDash> lineDash() const { return m_lineDash; }
    void setLineDash(const std::shared_ptr<VistraLineDash>& dash);
    bool visible() const override;
    void setVisible(bool visible) override;

private:
    friend struct AxisGridLinesAccess;
    CoreRef<GrafonAxisGridLines> m_lines3D;
    std::optional<Color> m_color;
    std::shared_ptr<VistraLineDash> m_lineDash;
};

class VISTRA_EXPORT VistraAxisGrid : public VistraObject {
public:
    VistraAxisGrid(const std::shared_ptr<Vistra>& chart, GrafonAxisGrid* grid3D);
    ~VistraAxisGrid() override;

    std::shared_ptr<VistraAxisGridLines> majorGridLines() const { return m_majorGridLines; }
    std::shared_ptr<VistraAxisGridLines> minorGridLines() const { return m_minorGridLines; }
    std::shared_ptr<VistraAxisGridLines> tinyGridLines() const { return m_tinyGridLines; }

    // The major lines' values; the setters set major, minor and tiny lines.
    std::optional<Color> color() const;
    void setColor(const std::optional<Color>& color);
    float thickness() const;
    void setThickness(float thickness);
    std::shared_ptr<VistraLineDash> lineDash() const;
    void setLineDash(const std::shared_ptr<VistraLineDash>& dash);

    bool visible() const override;
    void setVisible(bool visible) override;

    // The stripes' brushes between grid lines, in turn. The getter answers
    // the array as given; the chart draws with its solid-colour brushes
    // only. None draws no stripes.
    std::optional<std::vector<std::shared_ptr<VistraBrush>>> interlacedBackground() const
    {
        return m_interlacedBackground;
    }
    void setInterlacedBackground(const std::optional<std::vector<std::shared_ptr<VistraBrush>>>& brushes);

private:
    friend struct AxisGridAccess;
    CoreRef<GrafonAxisGrid> m_grid3D;
    std::shared_ptr<VistraAxisGridLines> m_majorGridLines;
    std::shared_ptr<VistraAxisGridLines> m_minorGridLines;
    std::shared_ptr<VistraAxisGridLines> m_tinyGridLines;
    std::optional<std::vector<std::shared_ptr<VistraBrush>>> m_interlacedBackground;
};

} // namespace vistra
