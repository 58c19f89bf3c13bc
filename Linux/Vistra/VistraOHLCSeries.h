// OHLC, candlestick and band series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
// cylindersResolution takes 3 to 32 (others are ignored).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSolidSeries.h"

namespace vistra {

// Base of the candlestick and band series, which inherit these two colours and add border colours
// of their own. Instances come from create(), as the constructors are protected.
class VISTRA_EXPORT VistraOHLCSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraOHLCSeries> create();

    // Answers the stored mirror without asking the core; empty until a colour is set.
    std::optional<Color> positiveColor() const { return m_positiveColor; }
    void setPositiveColor(std::optional<Color> color);
    std::optional<Color> negativeColor() const { return m_negativeColor; }
    void setNegativeColor(std::optional<Color> color);

protected:
    VistraOHLCSeries();
    // For subclasses: takes a core object the caller has made, so that the base does not make a
    // plain OHLC one.
    explicit VistraOHLCSeries(GrafonSeries* core3D);

private:
    // Mirrors written by the setters; a colour changed directly on the core object would not show
    // here.
    std::optional<Color> m_positiveColor;
    std::optional<Color> m_negativeColor;
};

// Adds border colours to the inherited positive and negative ones; the two pairs are stored and
// sent separately.
class VISTRA_EXPORT VistraCandlestickSeries : public VistraOHLCSeries {
public:
    static std::shared_ptr<VistraCandlestickSeries> create();

    std::optional<Color> positiveBorderColor() const { return m_positiveBorderColor; }
    void setPositiveBorderColor(std::optional<Color> color);
    std::optional<Color> negativeBorderColor() const { return m_negativeBorderColor; }
    void setNegativeBorderColor(std::optional<Color> color);

protected:
    VistraCandlestickSeries();
    explicit VistraCandlestickSeries(GrafonSeries* core3D);

private:
    std::optional<Color> m_positiveBorderColor;
    std::optional<Color> m_negativeBorderColor;
};

// Its border colours go by low and high, while the inherited pair stays positive and negative.
class VISTRA_EXPORT VistraBandSeries : public VistraOHLCSeries {
public:
    static std::shared_ptr<VistraBandSeries> create();

    std::optional<Color> lowBorderColor() const { return m_lowBorderColor; }
    void setLowBorderColor(std::optional<Color> color);
    std::optional<Color> highBorderColor() const { return m_highBorderColor; }
    void setHighBorderColor(std::optional<Color> color);

protected:
    VistraBandSeries();
    explicit VistraBandSeries(GrafonSeries* core3D);

private:
    std::optional<Color> m_lowBorderColor;
    std::optional<Color> m_highBorderColor;
};

// Adds no property of its own; it gives the candlestick and band settings a common base that
// attaches their core settings.
class VISTRA_EXPORT VistraOHLCSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraOHLCSeriesSettings> create();

protected:
    VistraOHLCSeriesSettings();
    explicit VistraOHLCSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraCandlestickSeriesSettings : public VistraOHLCSeriesSettings {
public:
    static std::shared_ptr<VistraCandlestickSeriesSettings> create();

    // No member backs these two properties: unlike the mirrored colours above, their values live
    // in the core settings.
    uint64_t cylindersResolution() const;
    void setCylindersResolution(uint64_t value);
    bool showShadowEndingLines() const;
    void setShowShadowEndingLines(bool value);

protected:
    VistraCandlestickSeriesSettings();
    explicit VistraCandlestickSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraBandSeriesSettings : public VistraOHLCSeriesSettings {
public:
    static std::shared_ptr<VistraBandSeriesSettings> create();

protected:
    VistraBandSeriesSettings();
    explicit VistraBandSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
