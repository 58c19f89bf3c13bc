// The chart's cartesian coordinate system: six value axes (X, secondary X,
// Y, secondary Y, Z, secondary Z: kinds 0 to 5), the three background
// planes XY, XZ and YZ, twelve grids (an axis' lines along a cross axis on
// one plane), four 2D zoomers (horizontal and vertical, for the content
// and for the labels), the border's settings, the crosshairs and user
// planes added to it, and where the three background planes cross.
//
// setChart makes all of it anew, once per chart: the axes with their
// directions and label turns (the table in the source), Y and SY with
// values on the ticks and labelled ticks at least 20 points apart, the
// other four cell-centred and 50 points apart; the planes hidden in their
// default colours; the zoomers with directions 2, 3, 2, 3.
//
// updateData takes the data processor's extremes: the category axes (X
// and SX, or Y and SY when the chart swaps its axes for bar series) their
// plain minimum and maximum; the value axes by the stacking mode (0 plain,
// 1 the separated sums, 2 the negative and positive percentages with the
// percent flag); Z and SZ their plain extremes. A stacking mode outside 0
// to 2 updates Z and SZ only. It then builds the content box from the axis
// lengths and sets the content rectangle. extendData is the streaming
// form: the category axes grow instead, and the content rectangle follows
// their growth. Both answer whether some axis changed its range.
//
// Settings fields without setters (border visibility and thickness, the
// stacking mode, the automatic zoom) are written in place by the public
// layer. Dictionary: the base's keys, each owned member's dictionary under
// its key ("xAxis" ... "szAxis", "xyPlane", "xzPlane", "yzPlane",
// "xAlongY" ... "szAlongY"), "borderVsiible" (spelled so in stored
// settings), "borderColor" (packed, red low; only when set),
// "borderThickness", "axesType". Reading skips a key that is missing or
// holds another class; the stacking mode is read as it stands.
#pragma once

#include <cstdint>

#include "GrafonAxesPlane.h"
#include "GrafonAxis.h"
#include "GrafonCoordSystem.h"
#include "GrafonCrosshair.h"
#include "GrafonPlane.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "GrafonZoomer.h"
#include "NColor.h"
#include "NGLModel.h"
#include "NGLModelDisplayer.h"
#include "NMutableArray.h"

N_DECLARE_CLASSNAME(GrafonCartesianSystem);
N_DECLARE_CLASSNAME(GrafonCartesianPlanesIntersectionCoord);

typedef int32_t GrafonValueAxesType;

// Where the background planes cross along one direction: computed from
// the axes, or at a value on the primary or secondary axis. Setting a
// value through setValue also stops the automatic placement.
class GrafonCartesianPlanesIntersectionCoord : public NInherits<GrafonCartesianPlanesIntersectionCoord, NObject,
                                                                GrafonCartesianPlanesIntersectionCoord_className> {
public:
    static NSmartPtr<GrafonCartesianPlanesIntersectionCoord> intersectionCoord();
    void setValue(double value)
    {
        m_value = value;
        m_calcAutomatically = false;
    }

    bool m_calcAutomatically = true;
    double m_value = 0;
    bool m_hostsOnSAxis = false;
};

class GrafonCartesianSystem
    : public NInherits<GrafonCartesianSystem, GrafonCoordSystem, GrafonCartesianSystem_className> {
public:
    static constexpr int kAxisCount = 6;
    static constexpr int kGridCount = 12;

    // A system made and attached to the chart (setChart).
    static NSmartPtr<GrafonCartesianSystem> cartesianSystem(Grafon* chart);
    GrafonCartesianSystem();
    ~GrafonCartesianSystem() override;

    void setChart(Grafon* chart) override;
    // The base's, then every crosshair and user plane in list order.
    void setDisplayAllowed(bool allowed) override;
    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;

    bool updateData() override;
    bool extendData();

    // Kinds 0 to 5; any other kind (the polar ones) gives null.
    GrafonValueAxis* valueAxisForKind(GrafonValueAxisKind kind) const;
    GrafonValueAxis* xAxis() const { return m_axes[0]; }
    GrafonValueAxis* sxAxis() const { return m_axes[1]; }
    GrafonValueAxis* yAxis() const { return m_axes[2]; }
    GrafonValueAxis* syAxis() const { return m_axes[3]; }
    GrafonValueAxis* zAxis() const { return m_axes[4]; }
    GrafonValueAxis* szAxis() const { return m_axes[5]; }

    GrafonAxesPlane* xyPlane() const { return m_xyPlane; }
    GrafonAxesPlane* xzPlane() const { return m_xzPlane; }
    GrafonAxesPlane* yzPlane() const { return m_yzPlane; }

    // In the order xAlongY, xAlongZ, sxAlongY, sxAlongZ, yAlongX, yAlongZ,
    // syAlongX, syAlongZ, zAlongX, zAlongY, szAlongX, szAlongY.
    GrafonAxisGrid* grid(int index) const { return m_grids[index]; }
    GrafonAxisGrid* xAlongY() const { return m_grids[0]; }
    GrafonAxisGrid* yAlongX() const { return m_grids[4]; }
    GrafonAxisGrid* zAlongX() const { return m_grids[8]; }

    GrafonZoomer* horizontalZoomer() const { return m_horizontalZoomer; }
    GrafonZoomer* verticalZoomer() const { return m_verticalZoomer; }
    GrafonZoomer* horizontalLabelsZoomer() const { return m_horizontalLabelsZoomer; }
    GrafonZoomer* verticalLabelsZoomer() const { return m_verticalLabelsZoomer; }

    GrafonCartesianPlanesIntersectionCoord* planesIntersectionCoordX() const { return m_planesIntersectionCoordX; }
    GrafonCartesianPlanesIntersectionCoord* planesIntersectionCoordY() const { return m_planesIntersectionCoordY; }
    GrafonCartesianPlanesIntersectionCoord* planesIntersectionCoordZ() const { return m_planesIntersectionCoordZ; }

    NColor* borderColor() const { return m_borderColor; }
    void setBorderColor(NColor* color) { m_borderColor = color; }

    // The stacking mode: 0 absolute, 1 additive, 2 percent.
    GrafonValueAxesType valueAxesType() const { return m_axesType; }
    void setValueAxesType(GrafonValueAxesType type) { m_axesType = type; }
    // The value axis the 2D automatic zoom measures: 0 the primary, 1 the
    // secondary, any other value both.
    uint32_t autoZoomAxes() const { return m_autoZoomAxes; }
    void setAutoZoomAxes(uint32_t axes) { m_autoZoomAxes = axes; }

    // Crosshairs and user planes (GrafonObjects), null until the first is added.
    NMutableArray* crosshairs() const { return m_crosshairs; }
    NMutableArray* planes() const { return m_planes; }

    // With swapped axes X or SX has data, else Y or SY.
    bool hasDataOnAxes() const;
    // True when an axis with data has a length (as a float) other than the
    // one remembered, in the order X .. SZ; then remembers all six.
    bool didLengthsOfAxesChange();

    // ------------------------------------------------ layout
    // (GrafonCartesianLayout.cpp.) Rebuilds the system's scene from
    // scratch: the background planes' model, the axes' labels, ticks, grid
    // lines and lines (in 3D under the system's node, in 2D under the four
    // zoomers so that they follow the 2D zoom and pan), and the border.
    // Only the planes' and the border's displayers are kept between
    // layouts. A plane drawn without a colour is logged and left out.
    void layout();
    void updatePlanes();
    void updatePlanes2D();
    void updatePlanes3D();
    // The border: a closed strip around the XY rectangle in 2D, the
    // outlines of the three planes through `intersection` in 3D.
    NSmartPtr<NGLModel> createBorder(bool in3D, const NVector& intersection) const;
    // The room around the plotting area (of that size) that the axes'
    // labels, ticks and captions need; zero while the system is hidden.
    NGLMargin marginForSubscriptions(const NSize& size);
    // Places the captions of X, SX, Y and SY around the plot rectangle.
    void setFrameForAxes(const NRect& rect, bool in3D, const NRect& innerRect, const NGLMargin& margin);
    // Where the three planes cross (scene units), from the intersection
    // coordinates.
    NVector planesIntersection() const;
    NGLModelDisplayer* planesDisplayer() const { return m_planesDisplayer; }
    GrafonValueAxisLineDisplayer* borderDisplayer() const { return m_borderDisplayer; }

    // ------------------------------------------------ conversion, holders
    // (GrafonCartesianConversion.cpp.) The bools choose, for X, Y and Z,
    // the secondary axis. Screen points are those of the chart's rotate
    // render tree; in 3D every screen point gives the values at scene
    // coordinate 0.
    NVector convertPointFromScreenCoordsToChartCoords(const NPoint& point, bool secondaryX, bool secondaryY,
                                                      bool secondaryZ) const;
    NPoint convertPointFromChartCoordsToScreenCoords(const NVector& vector, bool secondaryX, bool secondaryY,
                                                     bool secondaryZ) const;
    // Crosshairs: added ones get the chart; the list is made on the first
    // add. Removing detaches.
    void addCrosshair(GrafonCrosshair* crosshair);
    void removeCrosshair(GrafonCrosshair* crosshair);
    void removeAllCrosshairs();
    void detachCrosshairs();
    void layoutCrosshairs();
    void updateCrosshairs();
    void playTransition(float duration, float delay, bool reverse);
    void resetTransition();
    void stopTransition();
    // User planes, likewise.
    void addPlane(GrafonPlane* plane);
    void removePlane(GrafonPlane* plane);
    void removeAllPlanes();
    void detachPlanes();
    void layoutPlanes();
    // Some plane's colour is not fully opaque.
    bool hasZTransparentPlanes() const;
    // X, SX, Y and SY that ask for it fit their zoom to their tick spacing.
    void fitZoomOfAxesByMinTickSpacing(const NRect& rect);
    // Zooms the axes that follow the time axis to the data of the
    // fractional time index (blending the two neighbouring indices); in 3D
    // also Z and SZ, then lays out crosshairs and planes.
    void autoZoomAxesByTimeAxis(double time, int64_t lastIndex);
    // An index outside the data processor's per-index data (the time axis
    // and the processor are reloaded at different steps), or a stacking
    // mode outside 0 to 2, leaves the axis unchanged.
    void autoZoomAxisByTimeAxis(GrafonValueAxis* axis, int64_t index, int64_t nextIndex, double fraction);

    bool m_borderVisible = true;
    float m_borderThickness = 2.0f;
    GrafonValueAxesType m_axesType = 0;
    bool m_shouldAutoZoom = false;
    uint32_t m_autoZoomAxes = 0;

private:
    // Updates X, SX, Y, SY (extending the category axes when `extend`),
    // then Z and SZ; answers the OR of the axes' answers and the category
    // axes' growth (start and end fractions of the X pair, then the Y pair).
    bool updateAxes(bool extend, double growth[2][2], bool grew[2]);
    void buildContentBox();

    NSmartPtr<GrafonValueAxis> m_axes[kAxisCount];
    NSmartPtr<GrafonAxesPlane> m_xyPlane;
    NSmartPtr<GrafonAxesPlane> m_xzPlane;
    NSmartPtr<GrafonAxesPlane> m_yzPlane;
    NSmartPtr<GrafonAxisGrid> m_grids[kGridCount];
    NSmartPtr<NColor> m_borderColor;
    NSmartPtr<GrafonZoomer> m_horizontalZoomer;
    NSmartPtr<GrafonZoomer> m_verticalZoomer;
    NSmartPtr<GrafonZoomer> m_horizontalLabelsZoomer;
    NSmartPtr<GrafonZoomer> m_verticalLabelsZoomer;
    float m_lastAxisLengths[kAxisCount] = {0, 0, 0, 0, 0, 0};
    NSmartPtr<NMutableArray> m_crosshairs;
    NSmartPtr<NMutableArray> m_planes;
    NSmartPtr<GrafonCartesianPlanesIntersectionCoord> m_planesIntersectionCoordX;
    NSmartPtr<GrafonCartesianPlanesIntersectionCoord> m_planesIntersectionCoordY;
    NSmartPtr<GrafonCartesianPlanesIntersectionCoord> m_planesIntersectionCoordZ;
    NSmartPtr<NGLModelDisplayer> m_planesDisplayer;
    NSmartPtr<GrafonValueAxisLineDisplayer> m_borderDisplayer;
};
