// The core objects behind a public crosshair and its hairs, and the bridge
// that turns the core crosshair's drag reports into calls of the public
// delegate.
#pragma once

#include <memory>

#include "GrafonCrosshair.h"
#include "VistraCrosshair.h"

N_DECLARE_CLASSNAME(GrafonCrosshairDelegatePrivate);

// Holds the public crosshair weakly; each report loads it and, while it
// and its delegate are alive, calls the delegate's matching method.
class GrafonCrosshairDelegatePrivate
    : public NInheritsImplements1<GrafonCrosshairDelegatePrivate, NObject, GrafonCrosshairDelegate,
                                  GrafonCrosshairDelegatePrivate_className> {
public:
    explicit GrafonCrosshairDelegatePrivate(std::weak_ptr<vistra::VistraCrosshair> crosshair)
        : m_crosshair(std::move(crosshair))
    {
    }
    void crosshairDidBeginMoving(GrafonCrosshair* crosshair) override;
    void crosshairDidMove(GrafonCrosshair* crosshair) override;
    void crosshairDidEndMoving(GrafonCrosshair* crosshair) override;

private:
    std::weak_ptr<vistra::VistraCrosshair> m_crosshair;
};

namespace vistra {

struct VISTRA_EXPORT CrosshairAccess {
    static GrafonCrosshair* crosshair3D(const VistraCrosshair& crosshair) { return crosshair.m_crosshair3D.get(); }
    static GrafonHair* hair3D(const VistraHair& hair) { return hair.m_hair3D.get(); }
    // The delegate bridge, null until the first delegate.
    static GrafonCrosshairDelegatePrivate* bridge(const VistraCrosshair& crosshair);
};

} // namespace vistra
