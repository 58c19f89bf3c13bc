// One state of a data point: coordinates x, y and z, a value, a ring index
// (circle, kept in x) and a height (kept in y), or the four prices of a
// financial point, each with a presence flag, and optionally its own
// brush, border brush and marker.
//
// A state wraps one core state, shared with every core point that uses
// it: its setters write the core state at once, so changing the values of
// existing states and streaming the chart updates the picture without new
// points. Setters set the flag of what they write and never clear flags.
// The integer, double and date forms of one coordinate read and write the
// same stored double; integers read truncated toward zero; dates are
// seconds since 1970. The price accessors act on states made by the price
// factories only: on a plain state the setters do nothing and the getters
// answer 0.
//
// The factories name what the state is aligned to: the forms aligned to X
// take x as an integer index or a date and y as a double, those aligned to
// Y the reverse, the XZ and YZ forms add z as an index or a date. Every
// value not given is 0 and every flag not given is clear. Used on the main
// thread, or between the chart's transaction begin and end on another.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class GrafonPointState;

namespace vistra {

class VistraBrush;
struct PointStateAccess;
class VistraMarker;

// Presence flags.
enum : uint32_t {
    VistraPointStateHasX = 0x1,
    VistraPointStateHasY = 0x2,
    VistraPointStateHasZ = 0x4,
    VistraPointStateHasCircle = 0x80,
    VistraPointStateHasValue = 0x100,
    VistraPointStateHasHeight = 0x200,
    VistraPointStateHasLow = 0x400,
    VistraPointStateHasClose = 0x800,
    VistraPointStateHasOpen = 0x1000,
    VistraPointStateHasHigh = 0x2000,
};

class VISTRA_EXPORT VistraPointState {
public:
    // An empty plain state: all values 0, no flags.
    static std::shared_ptr<VistraPointState> create();

    static std::shared_ptr<VistraPointState> alignedToX(int64_t x, double y);
    static std::shared_ptr<VistraPointState> alignedToX(Date x, double y);
    static std::shared_ptr<VistraPointState> alignedToXZ(int64_t x, double y, int64_t z);
    static std::shared_ptr<VistraPointState> alignedToXZ(Date x, double y, Date z);
    static std::shared_ptr<VistraPointState> alignedToXZ(Date x, double y, int64_t z);
    static std::shared_ptr<VistraPointState> alignedToXZ(int64_t x, double y, Date z);
    static std::shared_ptr<VistraPointState> alignedToY(double x, int64_t y);
    static std::shared_ptr<VistraPointState> alignedToY(double x, Date y);
    static std::shared_ptr<VistraPointState> alignedToYZ(double x, int64_t y, int64_t z);
    static std::shared_ptr<VistraPointState> alignedToYZ(double x, Date y, Date z);
    static std::shared_ptr<VistraPointState> alignedToYZ(double x, Date y, int64_t z);
    static std::shared_ptr<VistraPointState> alignedToYZ(double x, int64_t y, Date z);
    static std::shared_ptr<VistraPointState> withValue(double value);
    // x holds the circle.
    static std::shared_ptr<VistraPointState> withCircle(int64_t circle, double value);
    // x holds the circle, y the height.
    static std::shared_ptr<VistraPointState> withCircle(int64_t circle, double value, double height);
    static std::shared_ptr<VistraPointState> withXYZ(double x, double y, double z);
    static std::shared_ptr<VistraPointState> withXYValue(double x, double y, double value);
    static std::shared_ptr<VistraPointState> withXYZValue(double x, double y, double z, double value);
    // Price forms.
    static std::shared_ptr<VistraPointState> alignedToX(int64_t x, double low, double open, double close, double high);
    static std::shared_ptr<VistraPointState> alignedToX(Date x, double low, double open, double close, double high);
    static std::shared_ptr<VistraPointState> alignedToX(int64_t x, double low, double high);
    static std::shared_ptr<VistraPointState> alignedToX(Date x, double low, double high);
    static std::shared_ptr<VistraPointState> alignedToY(int64_t y, double open, double close);
    static std::shared_ptr<VistraPointState> alignedToY(Date y, double open, double close);
    static std::shared_ptr<VistraPointState> alignedToXZ(int64_t x, int64_t z, double low, double open, double close,
                                                         double high);
    static std::shared_ptr<VistraPointState> alignedToXZ(Date x, Date z, double low, double open, double close,
                                                         double high);
    static std::shared_ptr<VistraPointState> alignedToXZ(Date x, int64_t z, double low, double open, double close,
                                                         double high);
    static std::shared_ptr<VistraPointState> alignedToXZ(int64_t x, Date z, double low, double open, double close,
                                                         double high);

    // Wraps a core state (a null one gives a state that answers 0 and
    // ignores every setter).
    explicit VistraPointState(GrafonPointState* pointState3D);
    virtual ~VistraPointState();
    VistraPointState(const VistraPointState&) = delete;
    VistraPointState& operator=(const VistraPointState&) = delete;

    uint32_t flags() const;

    int64_t intX() const;
    void setIntX(int64_t x);
    int64_t intY() const;
    void setIntY(int64_t y);
    int64_t intZ() const;
    void setIntZ(int64_t z);
    double doubleX() const;
    void setDoubleX(double x);
    double doubleY() const;
    void setDoubleY(double y);
    double doubleZ() const;
    void setDoubleZ(double z);
    Date dateX() const;
    void setDateX(Date x);
    Date dateY() const;
    void setDateY(Date y);
    Date dateZ() const;
    void setDateZ(Date z);
    int64_t circle() const;
    void setCircle(int64_t circle);
    double value() const;
    void setValue(double value);
    double height() const;
    void setHeight(double height);
    double low() const;
    void setLow(double low);
    double open() const;
    void setOpen(double open);
    double close() const;
    void setClose(double close);
    double high() const;
    void setHigh(double high);

    std::shared_ptr<VistraBrush> brush() const;
    void setBrush(std::shared_ptr<VistraBrush> brush);
    std::shared_ptr<VistraBrush> borderBrush() const;
    void setBorderBrush(std::shared_ptr<VistraBrush> brush);
    std::shared_ptr<VistraMarker> marker() const;
    void setMarker(std::shared_ptr<VistraMarker> marker);

private:
    // The brushes and marker few states carry, made on the first setter
    // that gives one, so that a plain state holds one pointer for them.
    struct Looks;
    Looks& looks();

    friend struct PointStateAccess;
    CompactCoreRef<GrafonPointState> m_pointState3D;
    std::unique_ptr<Looks> m_looks;
};

} // namespace vistra
