/*
 * Answers from the data source whenever one is set, even if its result is null or zero, and from
 * the stored array only without a source.
 */
#include "GrafonTimeAxis.h"

N_DEFINE_CLASSNAME(GrafonTimeAxisDataSource);
N_DEFINE_CLASSNAME(GrafonTimeAxis);

int64_t GrafonTimeAxis::numberOfTimestampsFromDataSource()
{
    if (m_dataSource)
        return m_dataSource->timeAxisDataSourceNumberOfTimestampsForAxis(this);
    return m_timestamps ? int64_t(m_timestamps->count()) : 0;
}

NSmartPtr<NArray> GrafonTimeAxis::timestampsFromDataSource()
{
    if (m_dataSource)
        return m_dataSource->timeAxisDataSourceTimestampsForAxis(this);
    return m_timestamps;
}
