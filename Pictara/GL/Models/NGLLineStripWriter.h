// Builds the model of an open line strip point by point, in the layout
// NGLModel::lineStripModel makes from a finished array (see there: every
// point twice with sides 1 and -1, the first and the last point twice
// more, the indices 0 up to the vertex count less 4, sequence count 3 and
// gap = stride), writing each point straight into the array the model
// adopts, so that a long strip is neither held as a separate list of
// points nor copied once more into the model.
//
// The array grows by doubling from what reserve() asked (at least 64
// points). A model adopts it when at most a quarter of it is unused, else
// a copy of the part written. After takeModel the writer is empty and
// holds no room.
#pragma once

#include <cstdint>
#include <memory>

#include "NGLTypes.h"
#include "NSmartPtr.h"

class NGLModel;

class NGLLineStripWriter {
public:
    // Points of `stride` floats, the fourth being the side the writer
    // writes (a stride below 4 asserts).
    explicit NGLLineStripWriter(uint32_t stride);
    ~NGLLineStripWriter();
    NGLLineStripWriter(const NGLLineStripWriter&) = delete;
    NGLLineStripWriter& operator=(const NGLLineStripWriter&) = delete;

    // Room for that many points in all, so that they are written without
    // growing the array.
    void reserve(uint64_t points);
    // Appends a point: `stride` floats, the fourth ignored.
    void addPoint(const float* point);
    uint64_t pointCount() const { return m_points; }
    // The floats of the last point (its fourth the side 1); null when empty.
    const float* lastPoint() const;
    // The strip as a model with the caller's settings (the position must
    // have 4 components and the stride be the writer's), as
    // NGLModel::lineStripModel would make it from the points in order.
    // Fewer than 2 points assert, as there. The writer is then empty.
    NSmartPtr<NGLModel> takeModel(const NGLModelSettings& settings);
    // Forgets the points and lets the room go.
    void reset();

private:
    // Makes room for `vertices` whole vertices, keeping those written.
    void grow(uint64_t vertices);

    uint32_t m_stride;
    uint64_t m_points = 0;
    uint64_t m_capacity = 0; // whole vertices
    std::unique_ptr<float[]> m_floats;
};
