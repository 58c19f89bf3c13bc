// A callout: a tooltip drawn away from its point (core GrafonCallout),
// joined to it by a line, straight or broken once; by default without a
// pin. It is placed freely `distance` points away along a diagonal, or at
// a fixed origin (locateByOrigin; measured from the chart's top-left
// corner, y downward), and may be kept from overlapping its neighbours.
//
// Line types: 0 straight, 1 broken. Connection positions (where the line
// meets the box): 0 automatic, 1 to 8 the box's corners and side centres.
// Overlap prevention: 0 none, 1 columns, 2 diagonals then columns. A line
// type or connection position outside its table is refused (logged, the
// previous value stays).
//
// New callout: no line colour (the core draws opaque black), line thickness
// 1, distance 0, line type 0, connection position 0, no overlap prevention,
// pin side 0. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraExport.h"
#include "VistraTooltip.h"

namespace vistra {

class VISTRA_EXPORT VistraCallout : public VistraTooltip {
public:
    static std::shared_ptr<VistraCallout> create();

    VistraCallout();
    ~VistraCallout() override;

    float lineThickness() const;
    void setLineThickness(float thickness);
    const std::optional<Color>& lineColor() const { return m_lineColor; }
    void setLineColor(const std::optional<Color>& color);
    uint64_t lineToLabelConnectionPos() const;
    // False (logged, nothing changed) for a position above 8.
    bool setLineToLabelConnectionPos(uint64_t position);
    float distance() const;
    void setDistance(float distance);
    uint64_t lineType() const;
    // False (logged, nothing changed) for a type above 1.
    bool setLineType(uint64_t type);
    bool locateByOrigin() const;
    void setLocateByOrigin(bool locate);
    Point2D origin() const;
    void setOrigin(Point2D origin);
    uint64_t preventOverlapping() const;
    void setPreventOverlapping(uint64_t prevention);

private:
    std::optional<Color> m_lineColor;
};

} // namespace vistra
