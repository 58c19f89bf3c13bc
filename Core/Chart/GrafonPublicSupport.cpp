// What the chart offers the public chart beside its own roads.
#include "Grafon.h"

void Grafon::removeAllSeriesSettings() { m_settings->removeAllObjects(); }
