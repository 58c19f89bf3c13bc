// Inside the library (and its tests): the core objects of the smoothers and
// point analyzers.
#pragma once

#include "GrafonDataSmoother.h"
#include "GrafonPointAnalyzer.h"
#include "VistraDataSmoother.h"
#include "VistraPointAnalyzer.h"

namespace vistra {

struct SmootherAccess {
    static GrafonDataSmoother* smoother3D(const VistraDataSmoother& smoother) { return smoother.m_smoother3D.get(); }
};

struct AnalyzerAccess {
    static GrafonPointAnalyzer* analyzer3D(const VistraPointAnalyzer& analyzer) { return analyzer.m_analyzer3D.get(); }
};

} // namespace vistra
