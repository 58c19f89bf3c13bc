// Open-high-low-close series and their two kinds, candlesticks and bands.
// Each is drawn by its own drawer (OHLC, candlestick, band), reusing only
// the drawer added last; the band's zoomer is antialiased, the others'
// plain. None of them shows a legend image, even one its data source
// supplies.
//
// Colours (none until set; setters accept null): positiveColor and
// negativeColor for rising and falling bars; the candlestick adds the
// border colours of rising and falling candles, the band the colours of
// its low and high borders.
#pragma once

#include "GrafonSeries.h"
#include "NColor.h"

N_DECLARE_CLASSNAME(GrafonOHLCSeries);
N_DECLARE_CLASSNAME(GrafonCandlestickSeries);
N_DECLARE_CLASSNAME(GrafonBandSeries);

class GrafonOHLCSeries : public NInherits<GrafonOHLCSeries, GrafonSolidSeries, GrafonOHLCSeries_className> {
public:
    static NSmartPtr<GrafonOHLCSeries> OHLCSeries();
    ~GrafonOHLCSeries() override;

    void chooseDrawer() override;
    NSmartPtr<NBitmap> image(float timeIndex) override;
    NSmartPtr<NBitmap> disabledImage(float timeIndex) override;

    NColor* positiveColor() const { return m_positiveColor; }
    void setPositiveColor(NColor* color) { m_positiveColor = color; }
    NColor* negativeColor() const { return m_negativeColor; }
    void setNegativeColor(NColor* color) { m_negativeColor = color; }

private:
    NSmartPtr<NColor> m_positiveColor;
    NSmartPtr<NColor> m_negativeColor;
};

class GrafonCandlestickSeries
    : public NInherits<GrafonCandlestickSeries, GrafonOHLCSeries, GrafonCandlestickSeries_className> {
public:
    static NSmartPtr<GrafonCandlestickSeries> candlestickSeries();
    ~GrafonCandlestickSeries() override;

    void chooseDrawer() override;

    NColor* positiveBorderColor() const { return m_positiveBorderColor; }
    void setPositiveBorderColor(NColor* color) { m_positiveBorderColor = color; }
    NColor* negativeBorderColor() const { return m_negativeBorderColor; }
    void setNegativeBorderColor(NColor* color) { m_negativeBorderColor = color; }

private:
    NSmartPtr<NColor> m_positiveBorderColor;
    NSmartPtr<NColor> m_negativeBorderColor;
};

class GrafonBandSeries : public NInherits<GrafonBandSeries, GrafonOHLCSeries, GrafonBandSeries_className> {
public:
    static NSmartPtr<GrafonBandSeries> bandSeries();
    ~GrafonBandSeries() override;

    void chooseDrawer() override;

    NColor* lowBorderColor() const { return m_lowBorderColor; }
    void setLowBorderColor(NColor* color) { m_lowBorderColor = color; }
    NColor* highBorderColor() const { return m_highBorderColor; }
    void setHighBorderColor(NColor* color) { m_highBorderColor = color; }

private:
    NSmartPtr<NColor> m_lowBorderColor;
    NSmartPtr<NColor> m_highBorderColor;
};
