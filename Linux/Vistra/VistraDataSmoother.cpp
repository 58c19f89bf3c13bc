/*
 * Puts the public smoother classes around core smoothers: a subclass constructor fetches the core
 * object of its kind and hands it to the base, which forwards the resolution to it. No copy of the
 * resolution is kept here, so a read answers what the core holds.
 */
#include "VistraDataSmoother.h"

#include "GrafonDataSmoother.h"
#include "internal/VistraCore.h"

namespace vistra {

VistraDataSmoother::VistraDataSmoother() = default;

VistraDataSmoother::~VistraDataSmoother() = default;

void VistraDataSmoother::assignDataSmoother3D(GrafonDataSmoother* smoother) { assignCore(m_smoother3D, smoother); }

int64_t VistraDataSmoother::resolution() const { return m_smoother3D.get()->resolution(); }

void VistraDataSmoother::setResolution(int64_t resolution)
{
    // The narrowing comes before the core's range check, so high bits are lost rather than
    // clamped: 4294967300 (2^32 + 4) arrives as 4, not as 1024.
    m_smoother3D.get()->setResolution(static_cast<int>(static_cast<int32_t>(resolution)));
}

std::shared_ptr<VistraDataSmootherSpline> VistraDataSmootherSpline::create()
{
    return std::make_shared<VistraDataSmootherSpline>();
}

VistraDataSmootherSpline::VistraDataSmootherSpline()
{
    // The factory's result is a temporary that ends with this statement, so the base has to take
    // its own reference during the call.
    assignDataSmoother3D(GrafonDataSmootherSpline::dataSmootherSpline().get());
}

std::shared_ptr<VistraDataSmootherSBezier> VistraDataSmootherSBezier::create()
{
    return std::make_shared<VistraDataSmootherSBezier>();
}

VistraDataSmootherSBezier::VistraDataSmootherSBezier()
{
    assignDataSmoother3D(GrafonDataSmootherSBezier::dataSmootherSBezier().get());
}

std::shared_ptr<VistraDataSmootherTBezier> VistraDataSmootherTBezier::create()
{
    return std::make_shared<VistraDataSmootherTBezier>();
}

VistraDataSmootherTBezier::VistraDataSmootherTBezier()
{
    assignDataSmoother3D(GrafonDataSmootherTBezier::dataSmootherTBezier().get());
}

std::shared_ptr<VistraDataSmootherLagrange> VistraDataSmootherLagrange::create()
{
    return std::make_shared<VistraDataSmootherLagrange>();
}

VistraDataSmootherLagrange::VistraDataSmootherLagrange()
{
    assignDataSmoother3D(GrafonDataSmootherLagrange::dataSmootherLagrange().get());
}

} // namespace vistra
