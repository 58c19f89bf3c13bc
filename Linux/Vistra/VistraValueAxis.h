// A value axis of a coordinate system (x, secondary x, y, secondary y, z,
// secondary z of the cartesian system; azimuth and radius of the polar
// one). The system makes its axes' wrappers; the application sets their
// data source, which the chart asks at each refresh.
//
// The ...FromDataSource operations answer nothing when the data source is
// gone, gives no answer, or was never set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraObject.h"
#include "VistraTypes.h"

class GrafonValueAxis;

namespace vistra {

class VistraValueAxisDataSource;
struct ValueAxisAccess;

// 0 x, 1 sx, 2 y, 3 sy, 4 z, 5 sz (cartesian), 6 azimuth, 7 radius (polar).
typedef int32_t VistraValueAxisKind;
enum : VistraValueAxisKind {
    VistraValueAxisKindX = 0,
    VistraValueAxisKindSX = 1,
    VistraValueAxisKindY = 2,
    VistraValueAxisKindSY = 3,
    VistraValueAxisKindZ = 4,
    VistraValueAxisKindSZ = 5,
    VistraValueAxisKindAzimuth = 6,
    VistraValueAxisKindRadius = 7,
};

class VISTRA_EXPORT VistraValueAxis : public VistraObject {
public:
    // Made by its coordinate system around the core axis.
    VistraValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D);
    ~VistraValueAxis() override;

    VistraValueAxisKind kind() const;

    std::shared_ptr<VistraValueAxisDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraValueAxisDataSource>& dataSource) { m_dataSource = dataSource; }

    std::optional<std::string> nameFromDataSource();
    std::optional<double> minFromDataSource();
    std::optional<double> maxFromDataSource();
    std::optional<double> stepFromDataSource();
    std::optional<std::vector<std::string>> ticksFromDataSource();
    std::optional<std::vector<std::string>> extraTicksFromDataSource();
    std::optional<double> lengthFromDataSource();
    std::optional<std::string> doubleToString(double value);
    std::optional<std::string> dateToString(const Date& date, double tickInterval);

private:
    friend struct ValueAxisAccess;
    CoreRef<GrafonValueAxis> m_axis3D;
    std::weak_ptr<VistraValueAxisDataSource> m_dataSource;
};

} // namespace vistra
