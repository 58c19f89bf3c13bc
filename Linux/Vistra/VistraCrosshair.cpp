/*
 * Wraps the core crosshair and its three hairs for the application. Plain settings are read from
 * and written to the core objects directly, while colours, tooltips, the image and the line dash
 * are also kept here as given, next to the converted form the core receives. Drag reports run the
 * other way: the core crosshair calls a bridge object, which finds the wrapper through a weak
 * pointer and passes the call to the wrapper's current delegate. The bridge is made with the first
 * delegate and detached when the wrapper is destroyed.
 */
#include "VistraCrosshair.h"

#include "GrafonPoint.h"
#include "GrafonTooltip.h"
#include "NBitmap.h"
#include "VistraLineDash.h"
#include "VistraPoint.h"
#include "VistraSettingCheck.h"
#include "VistraTooltip.h"
#include "internal/VistraAccess.h"
#include "internal/VistraCore.h"
#include "internal/VistraCrosshairAccess.h"
#include "internal/VistraLabelAccess.h"
#include "internal/VistraMirrors.h"
#include "internal/VistraTypesConverter.h"

N_DEFINE_CLASSNAME(GrafonCrosshairDelegatePrivate);

namespace {

using Report = void (vistra::VistraCrosshairDelegate::*)(vistra::VistraCrosshair&);

// Shared path of the three drag reports; the member pointer selects the delegate method, and the
// call is still virtual. Locking the weak pointer keeps the wrapper alive until the delegate
// returns, even if the delegate drops the last other reference to it. With the wrapper gone, the
// report is dropped.
void report(const std::weak_ptr<vistra::VistraCrosshair>& weak, Report method)
{
    std::shared_ptr<vistra::VistraCrosshair> crosshair = weak.lock();
    if (!crosshair)
        return;
    // The delegate is looked up anew for each report, so replacing or clearing it takes effect
    // without touching the bridge. The local shared pointer holds it through the call.
    if (std::shared_ptr<vistra::VistraCrosshairDelegate> delegate = crosshair->delegate())
        ((*delegate).*method)(*crosshair);
}

} // namespace

// The core crosshair passed in is ignored: a bridge serves a single wrapper, the one it was given
// when it was made.
void GrafonCrosshairDelegatePrivate::crosshairDidBeginMoving(GrafonCrosshair*)
{
    report(m_crosshair, &vistra::VistraCrosshairDelegate::crosshairDelegateCrosshairDidBeginMoving);
}

void GrafonCrosshairDelegatePrivate::crosshairDidMove(GrafonCrosshair*)
{
    report(m_crosshair, &vistra::VistraCrosshairDelegate::crosshairDelegateCrosshairDidMove);
}

void GrafonCrosshairDelegatePrivate::crosshairDidEndMoving(GrafonCrosshair*)
{
    report(m_crosshair, &vistra::VistraCrosshairDelegate::crosshairDelegateCrosshairDidEndMoving);
}

namespace vistra {

using Convert = VistraTypesConverter;

// The wrapper stores the bridge under its engine base NObject, so this casts it back to its real
// class, which the destructor needs for comparing it with the core's delegate.
GrafonCrosshairDelegatePrivate* CrosshairAccess::bridge(const VistraCrosshair& crosshair)
{
    return NQueryClass<GrafonCrosshairDelegatePrivate>(crosshair.m_bridge.get());
}

VistraCrosshairDelegate::~VistraCrosshairDelegate() = default;
// The empty bodies are what make each method optional: a delegate overrides just the reports it
// wants.
void VistraCrosshairDelegate::crosshairDelegateCrosshairDidBeginMoving(VistraCrosshair&) {}
void VistraCrosshairDelegate::crosshairDelegateCrosshairDidMove(VistraCrosshair&) {}
void VistraCrosshairDelegate::crosshairDelegateCrosshairDidEndMoving(VistraCrosshair&) {}

// ------------------------------------------------------------------ hair

VistraHair::VistraHair(GrafonHair* hair3D)
{
    // The hair must not be null: it is dereferenced right below, and the accessors use the
    // reference without a check. The colour mirrors start from the core hair's current colours.
    assignCore(m_hair3D, hair3D);
    m_firstHalfColor = Convert::convertColor(hair3D->firstHalfColor());
    m_secondHalfColor = Convert::convertColor(hair3D->secondHalfColor());
}

VistraHair::~VistraHair() = default;

bool VistraHair::visible() const { return m_hair3D.get()->m_visible; }
void VistraHair::setVisible(bool visible) { m_hair3D.get()->m_visible = visible; }
bool VistraHair::hostsOnSAxis() const { return m_hair3D.get()->m_hostsOnSAxis; }
void VistraHair::setHostsOnSAxis(bool secondary) { m_hair3D.get()->m_hostsOnSAxis = secondary; }
double VistraHair::value() const { return m_hair3D.get()->m_value; }
void VistraHair::setValue(double value)
{
    // A value that acceptedSetting refuses is ignored and the hair stays where it was.
    if (internal::acceptedSetting(value))
        m_hair3D.get()->m_value = value;
}
bool VistraHair::isDraggable() const { return m_hair3D.get()->m_draggable; }
void VistraHair::setDraggable(bool draggable) { m_hair3D.get()->m_draggable = draggable; }
bool VistraHair::snapToMajorTicks() const { return m_hair3D.get()->m_snapToMajorTicks; }
void VistraHair::setSnapToMajorTicks(bool snap) { m_hair3D.get()->m_snapToMajorTicks = snap; }
bool VistraHair::snapToMinorTicks() const { return m_hair3D.get()->m_snapToMinorTicks; }
void VistraHair::setSnapToMinorTicks(bool snap) { m_hair3D.get()->m_snapToMinorTicks = snap; }
uint64_t VistraHair::tooltipPosition() const { return uint64_t(m_hair3D.get()->m_tooltipPosition); }
// The core keeps the position as a 32-bit integer; the two defined positions, 0 and 1, fit
// unchanged.
void VistraHair::setTooltipPosition(uint64_t position) { m_hair3D.get()->m_tooltipPosition = int32_t(position); }

void VistraHair::setFirstHalfColor(const std::optional<Color>& color)
{
    m_firstHalfColor = color;
    m_hair3D.get()->setFirstHalfColor(Convert::convertColor(color));
}

void VistraHair::setSecondHalfColor(const std::optional<Color>& color)
{
    m_secondHalfColor = color;
    m_hair3D.get()->setSecondHalfColor(Convert::convertColor(color));
}

// Goes through the two half setters, so that mirrors and core hair change together. A later call
// for one half overrides just that half.
void VistraHair::setColor(const std::optional<Color>& color)
{
    setFirstHalfColor(color);
    setSecondHalfColor(color);
}

void VistraHair::setTooltip(const std::shared_ptr<VistraTooltip>& tooltip)
{
    // The shared pointer keeps the tooltip's wrapper alive for as long as this hair uses it; the
    // core hair is given the core tooltip behind it.
    m_tooltip = tooltip;
    m_hair3D.get()->setTooltip(LabelAccess::tooltip3D(tooltip.get()));
}

// ------------------------------------------------------------- crosshair

VistraCrosshair::VistraCrosshair()
{
    // The local smart pointer holds the new core crosshair until the member has its own reference.
    // Each hair wrapper then takes a reference to its core hair, so a hair the application keeps
    // still has its core object after this wrapper is gone.
    NSmartPtr<GrafonCrosshair> crosshair3D = GrafonCrosshair::crosshair();
    assignCore(m_crosshair3D, crosshair3D.get());
    m_xHair = std::make_shared<VistraHair>(crosshair3D->xHair());
    m_yHair = std::make_shared<VistraHair>(crosshair3D->yHair());
    m_zHair = std::make_shared<VistraHair>(crosshair3D->zHair());
}

// The core's delegate is cleared only if it is still this wrapper's bridge, so one installed by
// other code is left alone. The member references are released after this body, which is why the
// bridge can still be compared here.
VistraCrosshair::~VistraCrosshair()
{
    // The core crosshair may outlive this wrapper in a chart's list.
    if (GrafonCrosshair* crosshair3D = m_crosshair3D.get())
        if (m_bridge && crosshair3D->delegate() == CrosshairAccess::bridge(*this))
            crosshair3D->setDelegate(nullptr);
}

std::shared_ptr<VistraCrosshair> VistraCrosshair::crosshair()
{
    // Handing the new object to a shared_ptr at once also sets up weak_from_this, on which
    // setDelegate depends. The protected constructor rules out std::make_shared.
    return std::shared_ptr<VistraCrosshair>(new VistraCrosshair());
}

std::shared_ptr<VistraCrosshair> VistraCrosshair::crosshair(const std::optional<Color>& color, float thickness,
                                                            const std::weak_ptr<VistraPoint>& targetPoint)
{
    std::shared_ptr<VistraCrosshair> crosshair = VistraCrosshair::crosshair();
    for (const std::shared_ptr<VistraHair>& hair : {crosshair->m_xHair, crosshair->m_yHair, crosshair->m_zHair})
        hair->setColor(color);
    // Applied through the checking setter: a refused thickness leaves the core's initial one in
    // place and the crosshair is still returned.
    crosshair->setThickness(thickness);
    crosshair->setTargetPoint(targetPoint);
    return crosshair;
}

void VistraCrosshair::setTargetPoint(const std::weak_ptr<VistraPoint>& point)
{
    m_targetPoint = point;
    // The core needs the point's core object, which can only be reached while the point is alive.
    // An empty or expired pointer therefore clears the core's target.
    std::shared_ptr<VistraPoint> alive = point.lock();
    m_crosshair3D.get()->setTargetPoint(alive ? PointAccess::point3D(*alive) : nullptr);
}

float VistraCrosshair::thickness() const { return m_crosshair3D.get()->m_thickness; }
void VistraCrosshair::setThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_crosshair3D.get()->m_thickness = thickness;
}
bool VistraCrosshair::shouldJumpToClick() const { return m_crosshair3D.get()->m_shouldJumpToClick; }
void VistraCrosshair::setShouldJumpToClick(bool jump) { m_crosshair3D.get()->m_shouldJumpToClick = jump; }
Point2D VistraCrosshair::imageOffset() const { return Convert::convertPoint(m_crosshair3D.get()->m_imageOffset); }
void VistraCrosshair::setImageOffset(Point2D offset)
{
    // The current offset is read back and handed to acceptedParts beside the new one before the
    // core's value is overwritten.
    m_crosshair3D.get()->m_imageOffset = Convert::convertPoint(internal::acceptedParts(offset, imageOffset()));
}
bool VistraCrosshair::placeOnTop() const { return m_crosshair3D.get()->m_placeOnTop; }
void VistraCrosshair::setPlaceOnTop(bool onTop) { m_crosshair3D.get()->m_placeOnTop = onTop; }
bool VistraCrosshair::visible() const { return m_crosshair3D.get()->visible(); }
void VistraCrosshair::setVisible(bool visible) { m_crosshair3D.get()->setVisible(visible); }

void VistraCrosshair::setLineDash(const std::shared_ptr<VistraLineDash>& dash)
{
    m_lineDash = dash;
    m_crosshair3D.get()->setLineDash(internal::lineDash3D(dash));
}

void VistraCrosshair::setImage(const std::optional<Image>& image)
{
    m_image = image;
    m_crosshair3D.get()->setImage(Convert::convertImage(image));
}

// Passing null just empties the weak pointer: the bridge stays attached and its reports find no
// delegate. A later delegate reuses the same bridge, so at most one is made per crosshair.
void VistraCrosshair::setDelegate(const std::shared_ptr<VistraCrosshairDelegate>& delegate)
{
    m_delegate = delegate;
    if (!delegate || m_bridge)
        return;
    // The bridge gets a weak pointer to this wrapper because the wrapper owns the bridge; a strong
    // one would form a cycle and neither would be freed. The wrapper must already be owned by a
    // shared_ptr, as the factories ensure.
    NSmartPtr<GrafonCrosshairDelegatePrivate> bridge = NNew<GrafonCrosshairDelegatePrivate>(weak_from_this());
    // The same pointer is passed twice because CoreRef<NObject> has the engine base as its typed
    // pointer too.
    m_bridge.reset(bridge.get(), bridge.get());
    m_crosshair3D.get()->setDelegate(bridge);
}

} // namespace vistra
