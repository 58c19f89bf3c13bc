// The label that shows whether the chart scrolls with new data.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class GrafonAutoScrollLabel;

namespace vistra {

struct AutoScrollLabelAccess;

class VISTRA_EXPORT VistraAutoScrollLabel : public VistraObject {
public:
    static std::shared_ptr<VistraAutoScrollLabel> create();
    VistraAutoScrollLabel();
    ~VistraAutoScrollLabel() override;

private:
    friend struct AutoScrollLabelAccess;
    CoreRef<GrafonAutoScrollLabel> m_autoScrollLabel3D;
};

} // namespace vistra
