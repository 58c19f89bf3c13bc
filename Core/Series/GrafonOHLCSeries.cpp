/*
 * Makes open-high-low-close, candlestick and band series and picks the drawer type for each. The
 * two kinds inherit the rising and falling colours and the empty legend images from the OHLC
 * series, and each adds two border colours.
 */
#include "GrafonOHLCSeries.h"

#include "GrafonBandDrawer.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonOHLCDrawer.h"
#include "GrafonSeriesFamily.h"
#include "NBitmap.h"

N_DEFINE_CLASSNAME(GrafonOHLCSeries);
N_DEFINE_CLASSNAME(GrafonCandlestickSeries);
N_DEFINE_CLASSNAME(GrafonBandSeries);

NSmartPtr<GrafonOHLCSeries> GrafonOHLCSeries::OHLCSeries() { return NNew<GrafonOHLCSeries>(); }

GrafonOHLCSeries::~GrafonOHLCSeries()
{
    m_negativeColor = nullptr;
    m_positiveColor = nullptr;
}

void GrafonOHLCSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonOHLCDrawer>(this, false, false, true, false);
}

// Null whatever the argument. Candlestick and band series inherit this, so a kind that wants a
// legend image has to override it and disabledImage.
NSmartPtr<NBitmap> GrafonOHLCSeries::image(float) { return nullptr; }

NSmartPtr<NBitmap> GrafonOHLCSeries::disabledImage(float) { return nullptr; }

NSmartPtr<GrafonCandlestickSeries> GrafonCandlestickSeries::candlestickSeries()
{
    return NNew<GrafonCandlestickSeries>();
}

GrafonCandlestickSeries::~GrafonCandlestickSeries()
{
    m_negativeBorderColor = nullptr;
    m_positiveBorderColor = nullptr;
}

void GrafonCandlestickSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonCandlestickDrawer>(this, false, false, true, false);
}

NSmartPtr<GrafonBandSeries> GrafonBandSeries::bandSeries() { return NNew<GrafonBandSeries>(); }

GrafonBandSeries::~GrafonBandSeries()
{
    m_highBorderColor = nullptr;
    m_lowBorderColor = nullptr;
}

void GrafonBandSeries::chooseDrawer()
{
    // The first flag is true only here among the three, for the band's antialiased zoomer.
    grafonfamily::chooseDrawerOfType<GrafonBandDrawer>(this, true, false, true, false);
}
