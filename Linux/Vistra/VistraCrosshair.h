// The chart's crosshair: up to three lines, the hairs, through one point of
// a cartesian chart (the x hair at a constant x, the y hair at a constant y
// and, in 3D, the z hair at a constant z). They cross at the target point,
// or at the hairs' own values without one. Each hair is drawn in two
// halves, from the low end of its axis to the crossing and from there to
// the high end, each in its own colour; a half without colour is not
// drawn, so a new crosshair draws nothing until a hair has a colour.
//
// The application adds the crosshair to the cartesian system
// (VistraCartesianSystem::addCrosshair). In 2D the user drags the hairs
// with the pointer; on release they snap to the ticks their flags choose,
// and the delegate hears the beginning, each move and the end of a drag.
//
// Settings are written into the chart's crosshair and take effect at its
// next layout, or at once through the system's updateCrosshairs. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraCoreRef.h"
#include "VistraObject.h"
#include "VistraTypes.h"

class GrafonCrosshair;
class GrafonHair;
class NObject;

namespace vistra {

class VistraCrosshair;
class VistraLineDash;
class VistraPoint;
class VistraTooltip;
struct CrosshairAccess;

// Told about the user's drags of the hairs; every method is optional.
class VISTRA_EXPORT VistraCrosshairDelegate {
public:
    virtual ~VistraCrosshairDelegate();
    virtual void crosshairDelegateCrosshairDidBeginMoving(VistraCrosshair& crosshair);
    virtual void crosshairDelegateCrosshairDidMove(VistraCrosshair& crosshair);
    virtual void crosshairDelegateCrosshairDidEndMoving(VistraCrosshair& crosshair);
};

// Which side of the plot (2D) or which end of the axis (3D) a hair's
// tooltip stands at.
enum : uint64_t {
    VistraHairTooltipPositionLow = 0,
    VistraHairTooltipPositionHigh = 1,
};

// One hair of a crosshair. Scalar properties read and write the chart's
// hair; colours and the tooltip are mirrors.
class VISTRA_EXPORT VistraHair {
public:
    // Adopts a hair of the chart (the crosshair makes its three this way).
    explicit VistraHair(GrafonHair* hair3D);
    ~VistraHair();
    VistraHair(const VistraHair&) = delete;
    VistraHair& operator=(const VistraHair&) = delete;

    bool visible() const;
    void setVisible(bool visible);
    // The value is on the secondary axis of the hair's direction.
    bool hostsOnSAxis() const;
    void setHostsOnSAxis(bool secondary);
    // In axis values; 0 at first.
    double value() const;
    void setValue(double value);
    // From the low end to the crossing, and from the crossing to the high
    // end; none at first.
    std::optional<Color> firstHalfColor() const { return m_firstHalfColor; }
    void setFirstHalfColor(const std::optional<Color>& color);
    std::optional<Color> secondHalfColor() const { return m_secondHalfColor; }
    void setSecondHalfColor(const std::optional<Color>& color);
    // Both halves.
    void setColor(const std::optional<Color>& color);
    // Whether the user may drag it (yes at first).
    bool isDraggable() const;
    void setDraggable(bool draggable);
    bool snapToMajorTicks() const;
    void setSnapToMajorTicks(bool snap);
    bool snapToMinorTicks() const;
    void setSnapToMinorTicks(bool snap);
    std::shared_ptr<VistraTooltip> tooltip() const { return m_tooltip; }
    void setTooltip(const std::shared_ptr<VistraTooltip>& tooltip);
    // VistraHairTooltipPositionLow or ...High (the default).
    uint64_t tooltipPosition() const;
    void setTooltipPosition(uint64_t position);

private:
    friend struct CrosshairAccess;
    CoreRef<GrafonHair> m_hair3D;
    std::optional<Color> m_firstHalfColor;
    std::optional<Color> m_secondHalfColor;
    std::shared_ptr<VistraTooltip> m_tooltip;
};

class VISTRA_EXPORT VistraCrosshair : public VistraObject, public std::enable_shared_from_this<VistraCrosshair> {
public:
    // Three hairs without colour, thickness 1.
    static std::shared_ptr<VistraCrosshair> crosshair();
    // Both halves of the three hairs in the colour.
    static std::shared_ptr<VistraCrosshair> crosshair(const std::optional<Color>& color, float thickness,
                                                      const std::weak_ptr<VistraPoint>& targetPoint);
    ~VistraCrosshair() override;

    std::shared_ptr<VistraHair> xHair() const { return m_xHair; }
    std::shared_ptr<VistraHair> yHair() const { return m_yHair; }
    std::shared_ptr<VistraHair> zHair() const { return m_zHair; }

    // Held weakly: the crossing follows the point while the application
    // keeps it. A point that is gone (or none) leaves the crossing to the
    // hairs' values.
    std::shared_ptr<VistraPoint> targetPoint() const { return m_targetPoint.lock(); }
    void setTargetPoint(const std::weak_ptr<VistraPoint>& point);
    // In points; 1 at first.
    float thickness() const;
    void setThickness(float thickness);
    // Any press moves all hairs to the pointer (no at first).
    bool shouldJumpToClick() const;
    void setShouldJumpToClick(bool jump);
    std::shared_ptr<VistraLineDash> lineDash() const { return m_lineDash; }
    void setLineDash(const std::shared_ptr<VistraLineDash>& dash);
    // Drawn at the crossing, moved by the offset (in points).
    std::optional<Image> image() const { return m_image; }
    void setImage(const std::optional<Image>& image);
    Point2D imageOffset() const;
    void setImageOffset(Point2D offset);
    // In front of the series (yes at first) or behind them.
    bool placeOnTop() const;
    void setPlaceOnTop(bool onTop);
    bool visible() const override;
    void setVisible(bool visible) override;

    // Held weakly.
    std::shared_ptr<VistraCrosshairDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VistraCrosshairDelegate>& delegate);

protected:
    VistraCrosshair();

private:
    friend struct CrosshairAccess;
    CoreRef<GrafonCrosshair> m_crosshair3D;
    // The link that turns the chart's drag reports into delegate calls:
    // made for the first delegate, kept afterwards.
    CoreRef<NObject> m_bridge;
    std::shared_ptr<VistraHair> m_xHair;
    std::shared_ptr<VistraHair> m_yHair;
    std::shared_ptr<VistraHair> m_zHair;
    std::weak_ptr<VistraPoint> m_targetPoint;
    std::shared_ptr<VistraLineDash> m_lineDash;
    std::optional<Image> m_image;
    std::weak_ptr<VistraCrosshairDelegate> m_delegate;
};

} // namespace vistra
