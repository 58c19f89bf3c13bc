// The dash pattern of a line (line series, grids, axes, crosshairs):
// alternating dash and gap lengths in pixels, starting with a dash, and a
// phase that shifts the pattern along the line.
//
// A pattern holding a length that is not finite and above 0 would make a
// dash texture of no width: setPattern refuses it, logs the refusal and
// keeps the previous pattern. Not copyable. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class GrafonLineDash;

namespace vistra {

struct BrushAccess;

using VistraDashPattern = std::optional<std::vector<float>>;

class VISTRA_EXPORT VistraLineDash {
public:
    static std::shared_ptr<VistraLineDash> create();
    static std::shared_ptr<VistraLineDash> create(const VistraDashPattern& pattern);
    static std::shared_ptr<VistraLineDash> create(const VistraDashPattern& pattern, float phase);

    // Empty pattern, phase 0.
    VistraLineDash();
    ~VistraLineDash();
    VistraLineDash(const VistraLineDash&) = delete;
    VistraLineDash& operator=(const VistraLineDash&) = delete;

    const VistraDashPattern& pattern() const { return m_pattern; }
    // Null empties the pattern. False (logged, nothing changed) for a
    // pattern with a length that is not finite and above 0.
    bool setPattern(const VistraDashPattern& pattern);
    float phase() const;
    void setPhase(float phase);

private:
    friend struct BrushAccess;
    CoreRef<GrafonLineDash> m_lineDash3D;
    VistraDashPattern m_pattern;
};

} // namespace vistra
