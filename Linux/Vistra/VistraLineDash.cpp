/*
 * Builds a line dash around a core dash object that the constructor makes. A pattern is checked
 * here, turned into an array of numbers for the core and then mirrored in m_pattern, which
 * pattern() answers from. The phase has no mirror and is read from the core.
 */
#include "VistraLineDash.h"

#include <cmath>

#include "NDebug.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "VistraSettingCheck.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"

namespace vistra {

std::shared_ptr<VistraLineDash> VistraLineDash::create() { return std::make_shared<VistraLineDash>(); }

std::shared_ptr<VistraLineDash> VistraLineDash::create(const VistraDashPattern& pattern)
{
    // The result of setPattern is dropped, so a refused pattern such as {4, 0} still gives a dash,
    // one without a pattern.
    auto dash = std::make_shared<VistraLineDash>();
    (void)dash->setPattern(pattern);
    return dash;
}

std::shared_ptr<VistraLineDash> VistraLineDash::create(const VistraDashPattern& pattern, float phase)
{
    auto dash = create(pattern);
    dash->setPhase(phase);
    return dash;
}

VistraLineDash::VistraLineDash() { assignCore(m_lineDash3D, GrafonLineDash::lineDash().get()); }

VistraLineDash::~VistraLineDash() = default;

bool VistraLineDash::setPattern(const VistraDashPattern& pattern)
{
    if (pattern) {
        for (size_t i = 0; i < pattern->size(); ++i) {
            const float length = (*pattern)[i];
            if (!std::isfinite(length) || length <= 0) {
                NLogImpl("Vistra: line dash pattern refused: length %zu is %f, not a finite length above 0", i,
                         double(length));
                return false;
            }
        }
    }
    // A null pattern leaves the array null; a present but empty one passes an array of no numbers.
    NSmartPtr<NMutableArray> array;
    if (pattern) {
        array = NMutableArray::mutableArray();
        for (float length : *pattern)
            array->addObject(NNumber::numberWithFloat(length));
    }
    if (m_lineDash3D.get()->setPattern(array) != NResultOK)
        return false;
    // The mirror changes after the core has accepted the array, so a refusal leaves pattern() at
    // its old value.
    m_pattern = pattern;
    return true;
}

float VistraLineDash::phase() const { return m_lineDash3D.get()->phase; }

void VistraLineDash::setPhase(float phase)
{
    if (internal::acceptedSetting(phase))
        m_lineDash3D.get()->phase = phase;
}

} // namespace vistra
