// The size axis: maps the values that feed marker sizes (bubble sizes)
// linearly onto a range of marker sizes. The main thread owns the fields;
// each update posts an immutable snapshot (property 1) that the render side
// resolves with.
#pragma once

#include "GrafonObject.h"
#include "NNumber.h"

class GrafonSizeAxis;

N_DECLARE_CLASSNAME(GrafonSizeAxisDataSource);

// Supplies a size axis' marker sizes and data range; implemented by the
// public interface.
class GrafonSizeAxisDataSource : public NMixin<GrafonSizeAxisDataSource, GrafonSizeAxisDataSource_className> {
public:
    virtual float sizeAxisDataSourceMinSizeForSizeAxis(GrafonSizeAxis* axis) = 0;
    virtual float sizeAxisDataSourceMaxSizeForSizeAxis(GrafonSizeAxis* axis) = 0;
    // The smallest and largest data values, or null.
    virtual NSmartPtr<NNumber> sizeAxisDataSourceMinForSizeAxis(GrafonSizeAxis* axis) = 0;
    virtual NSmartPtr<NNumber> sizeAxisDataSourceMaxForSizeAxis(GrafonSizeAxis* axis) = 0;
};

N_DECLARE_CLASSNAME(GrafonSizeAxisAtomicCache);

// The render side's snapshot of a size axis.
class GrafonSizeAxisAtomicCache
    : public NInherits<GrafonSizeAxisAtomicCache, NObject, GrafonSizeAxisAtomicCache_className> {
public:
    static NSmartPtr<GrafonSizeAxisAtomicCache> atomicCache(float minValue, float maxValue, float minSize,
                                                            float maxSize);

    float minValue = 0;
    float maxValue = 0;
    float minSize = 0;
    float maxSize = 0;
};

enum : int {
    GrafonSizeAxisAtomicCachePropKey = 1
};

N_DECLARE_CLASSNAME(GrafonSizeAxis);

class GrafonSizeAxis : public NInherits<GrafonSizeAxis, GrafonObject, GrafonSizeAxis_className> {
public:
    static NSmartPtr<GrafonSizeAxis> sizeAxis(Grafon* chart);

    // Property 1 takes the posted snapshot; every key is handled.
    bool setValueForProp(NObject* value, int key) override;

    GrafonSizeAxisDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(GrafonSizeAxisDataSource* dataSource) { m_dataSource = dataSource; }

    // The source's data range, or without a source the stored numbers.
    NSmartPtr<NNumber> minFromDataSource();
    NSmartPtr<NNumber> maxFromDataSource();

    // Takes the data range found by the data processor and the sizes of the
    // source, then posts a new snapshot.
    void updateData(float minValue, float maxValue);

    // Sizes 0 and 0 leave the value as it is; an empty data range gives the
    // smallest size; otherwise linear, extrapolating outside the range.
    float resolveSize(float value) const;
    // The same on the posted snapshot; 0 without one.
    float resolveSizeNonatomic(float value) const;

    // Whether the markers sized by this axis keep their size on screen
    // when the chart zooms.
    bool shouldIgnoreZoom() const { return m_shouldIgnoreZoom; }
    void setShouldIgnoreZoom(bool ignore) { m_shouldIgnoreZoom = ignore; }

    GrafonSizeAxisDataSource* m_dataSource = nullptr; // not owned
    float m_minValue = 0;
    float m_maxValue = 0;
    float m_minSize = 0;
    float m_maxSize = 0;
    NSmartPtr<NNumber> m_minNumber;
    NSmartPtr<NNumber> m_maxNumber;
    NSmartPtr<GrafonSizeAxisAtomicCache> m_atomicCache;
    bool m_shouldIgnoreZoom = false;
};
