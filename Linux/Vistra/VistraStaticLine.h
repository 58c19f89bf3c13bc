// A line fixed at a value of an axis, drawn across the plot.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class GrafonStaticLine;

namespace vistra {

struct StaticLineAccess;

class VISTRA_EXPORT VistraStaticLine : public VistraObject {
public:
    static std::shared_ptr<VistraStaticLine> create();
    VistraStaticLine();
    ~VistraStaticLine() override;

private:
    friend struct StaticLineAccess;
    CoreRef<GrafonStaticLine> m_staticLine3D;
};

} // namespace vistra
