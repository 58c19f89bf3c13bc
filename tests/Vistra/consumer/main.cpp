// A chart made, fed and refreshed through the installed interface alone.
#include <cstdio>
#include <memory>

#include "Vistra.h"
#include "VistraCartesianSystem.h"
#include "VistraDataSource.h"
#include "VistraPoint.h"
#include "VistraSeries.h"
#include "VistraTimeAxis.h"
#include "VistraValueAxis.h"

namespace {

class Source : public vistra::VistraValueAxisDataSource, public vistra::VistraTimeAxisDataSource {
public:
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override
    {
        ++asked;
        return 0.0;
    }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return 10.0; }
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis&) override
    {
        ++asked;
        return std::vector<std::string>{"one"};
    }
    int asked = 0;
};

} // namespace

int main()
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    auto source = std::make_shared<Source>();
    chart->cartesianSystem()->yAxis()->setDataSource(source);
    chart->timeAxis()->setDataSource(source);
    chart->setMargin(vistra::VistraMarginMake(1, 2, 3, 4));
    chart->updateData();
    if (source->asked != 2 || chart->margin().top != 4 || chart->versionInfo().empty()) {
        std::printf("consumer failed: asked %d\n", source->asked);
        return 1;
    }
    chart.reset();
    std::printf("consumer ok\n");
    return 0;
}
