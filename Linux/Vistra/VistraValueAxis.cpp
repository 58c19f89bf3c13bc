#include "VistraValueAxis.h"

#include "VistraAccess.h"
#include "VistraCore.h"
#include "VistraDataSource.h"

namespace vistra {

VistraValueAxis::VistraValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D) : VistraObject(chart)
{
    assignCore(m_axis3D, axis3D);
}

VistraValueAxis::~VistraValueAxis() = default;

VistraValueAxisKind VistraValueAxis::kind() const { return m_axis3D ? m_axis3D.get()->kind() : -1; }

std::optional<std::string> VistraValueAxis::nameFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceNameForAxis(*this) : std::nullopt;
}

std::optional<double> VistraValueAxis::minFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    if (!source)
        return std::nullopt;
    if (std::optional<double> value = source->valueAxisDataSourceMinForValueAxis(*this))
        return value;
    if (std::optional<Date> date = source->valueAxisDataSourceMinDateForValueAxis(*this))
        return date->secondsSince1970;
    return std::nullopt;
}

std::optional<double> VistraValueAxis::maxFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    if (!source)
        return std::nullopt;
    if (std::optional<double> value = source->valueAxisDataSourceMaxForValueAxis(*this))
        return value;
    if (std::optional<Date> date = source->valueAxisDataSourceMaxDateForValueAxis(*this))
        return date->secondsSince1970;
    return std::nullopt;
}

std::optional<double> VistraValueAxis::stepFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    if (!source)
        return std::nullopt;
    if (std::optional<double> value = source->valueAxisDataSourceStepForValueAxis(*this))
        return value;
    return source->valueAxisDataSourceDateStepForValueAxis(*this);
}

std::optional<std::vector<std::string>> VistraValueAxis::ticksFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceTicksForValueAxis(*this) : std::nullopt;
}

std::optional<std::vector<std::string>> VistraValueAxis::extraTicksFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceExtraTicksForValueAxis(*this) : std::nullopt;
}

std::optional<double> VistraValueAxis::lengthFromDataSource()
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceLengthForValueAxis(*this) : std::nullopt;
}

std::optional<std::string> VistraValueAxis::doubleToString(double value)
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceDoubleToStringForValueAxis(value, *this) : std::nullopt;
}

std::optional<std::string> VistraValueAxis::dateToString(const Date& date, double tickInterval)
{
    std::shared_ptr<VistraValueAxisDataSource> source = m_dataSource.lock();
    return source ? source->valueAxisDataSourceDateTickIntervalToStringForAxis(date, tickInterval, *this)
                  : std::nullopt;
}

} // namespace vistra
