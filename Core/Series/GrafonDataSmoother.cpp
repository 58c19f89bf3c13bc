/*
 * Puts calculated points between a series' given points so that lines and surfaces draw as smooth
 * curves. For a line, each time index becomes a polyline, a builder makes one segment per gap, and
 * the samples of the segments become new points or further states of points made for an earlier
 * index. For a grid, row and column curves are blended into Coons patches. The shared template
 * works on the smoother's own members, above all two maps from a state to its segment's number, so
 * one smoother cannot serve two runs at once. Updating a grid needs an earlier grid run that kept
 * its grid.
 */
#include "GrafonDataSmoother.h"

#include <algorithm>
#include <cmath>

#include "GrafonPoint.h"
#include "NArray.h"
#include "NDebug.h"
#include "NGeometryRoutines.h"
#include "NMutableArray.h"
#include "NNull.h"

N_DEFINE_CLASSNAME(GrafonDataSmoother);
N_DEFINE_CLASSNAME(GrafonDataSmootherPolynomial);
N_DEFINE_CLASSNAME(GrafonDataSmootherTBezier);
N_DEFINE_CLASSNAME(GrafonDataSmootherSBezier);
N_DEFINE_CLASSNAME(GrafonDataSmootherSpline);
N_DEFINE_CLASSNAME(GrafonDataSmootherLagrange);

namespace {

// An absolute threshold, not scaled to the data: the spline refuses abscissae closer together than
// this, and the T-Bezier builder treats smaller direction components as none.
const double kSmootherEpsilon = 0.00001;
const char* const kTimestampsWarning = "Vistrane Warning: timestamps are not supported by grid data smoother, thereby "
                                       "you cannot use them for smoothed 3D surface series.";
const char* const kNoGridCacheWarning =
    "Vistrane Warning: no grid cache found, probably you are calling streamData without initial updateData call";
const char* const kLagrangeGridWarning = "Vistrane Warning: Lagrange data smoother does not support grid data, "
                                         "thereby cannot be used with 3D surface series.";
const char* const kSplineEqualWarning =
    "Vistrane warning: two points with equal abscisses in the cubic spline input data set. Spline cannot be build.";
const char* const kLagrangeTooManyWarning =
    "Vistrane Warning: Lagrange data smoother is limited to 100 points, the series stays unsmoothed.";

// A new point around an intermediate state: with several timestamps the
// state is the first of an array the later indices add to.
NSmartPtr<GrafonPoint> intermediatePoint(GrafonPointState* state, bool severalTimestamps)
{
    return severalTimestamps ? GrafonPoint::intermediatePointWithFirstState(state)
                             : GrafonPoint::intermediatePointWithSingleState(state);
}

// Adds a later time index's state to a point made up before; a given
// point the walk lands on keeps its own states.
void addStateIfPossible(NObject* object, GrafonPointState* state)
{
    GrafonPoint* point = NQueryClass<GrafonPoint>(object);
    if (point && state && !point->isControlPoint())
        point->addStateIfPossible(state);
}

// Key 1 has the first map and every other key shares the second. A grid run fills the row and
// column indices side by side, so one of its two dimensions has to be key 1. Otherwise the column
// pass would overwrite the row indices.
int keySlot(GrafonValues key) { return key == 1 ? 0 : 1; }

} // namespace

double GrafonPointState_valueForKey(GrafonPointState* state, GrafonValues key)
{
    // A null state reads as 0, so a polyline can be assembled over it. Writing and copying below
    // have no such check and need a real state.
    return state ? state->valueForKey(key) : 0;
}

void GrafonPointState_setValueForKey(GrafonPointState* state, double value, GrafonValues key)
{
    state->setValueForKey(value, key);
}

NSmartPtr<GrafonPointState> GrafonPointState_copy(GrafonPointState* state) { return state->copy(); }

// Segments -----------------------------------------------------------------

static GrafonPolyPoint2D bezierAt(const GrafonBezierSegment& s, double t)
{
    // The four weights are the Bernstein polynomials and sum to 1. At t = 0.5 they are 0.125,
    // 0.375, 0.375 and 0.125. At t = 0 and t = 1 just p[0] or p[3] remains, so neighbouring
    // segments meet in the given points.
    double u = 1 - t;
    double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    return {a * s.p[0].x + b * s.p[1].x + c * s.p[2].x + d * s.p[3].x,
            a * s.p[0].y + b * s.p[1].y + c * s.p[2].y + d * s.p[3].y};
}

// Without byAbscissa, f is the curve parameter itself and equal steps of f need not be equal steps
// in x. With it, f is the fraction of the way from p[0].x to p[3].x and the matching parameter is
// solved for. With control abscissae 0, 0, 0, 1 the curve has x = t cubed, so f = 0.125 leads to t
// = 0.5.
void GrafonBezierSegment::calc(double f, GrafonPolyPoint2D* out, bool byAbscissa) const
{
    if (!byAbscissa) {
        *out = bezierAt(*this, f);
        return;
    }
    double x0 = p[0].x, x1 = p[1].x, x2 = p[2].x, x3 = p[3].x;
    double X = x0 + f * (x3 - x0);
    double roots[3];
    // The coefficients, from the cubic one down, are those of x(t) - X = 0 with the Bezier form
    // multiplied out. The constant x0 - X shortens to (x0 - x3) * f.
    int count =
        NGeometry::solveCubicEq(3 * (x1 - x2) - x0 + x3, 3 * (x0 - 2 * x1 + x2), 3 * (x1 - x0), (x0 - x3) * f, roots);
    if (count <= 0) {
        *out = {X, bezierAt(*this, f).y};
        return;
    }
    double t = roots[0];
    for (int i = 1; i < count; ++i)
        if (roots[i] > 0 && roots[i] < 1 && std::fabs(roots[i] - f) < std::fabs(t - f))
            t = roots[i];
    // A root at an end, such as t = 0 for f = 0, fails this strict test as well and takes the
    // value at parameter f, which is the end point's own. The negated form also sends a NaN root
    // here. The abscissa handed out stays the requested X.
    if (!(t > 0 && t < 1)) {
        *out = {X, bezierAt(*this, f).y};
        return;
    }
    *out = bezierAt(*this, t);
}

void GrafonSplineSegment::calc(double f, GrafonPolyPoint2D* out, bool) const
{
    // The polynomial runs over the distance from x0, not over f: between abscissae 0 and 2, f =
    // 0.5 gives h = 1 and the value a + b + c + d. The abscissa is linear in f, so both meanings
    // of f agree and the last argument is ignored.
    double h = (x1 - x0) * f;
    out->x = x0 + h;
    out->y = a + h * (b + h * (c + h * d));
}

// The base -------------------------------------------------------------------

void GrafonDataSmoother::setResolution(int resolution) { m_resolution = std::clamp(resolution, 2, 1024); }

// To be set before points are extended. A grid kept for later updates was laid out by the
// dimensions of its own run and is not dropped here, so a change calls for a new grid run that
// keeps its grid.
void GrafonDataSmoother::setDimensions(GrafonValues abscissa, GrafonValues grid, GrafonValues value)
{
    m_abscissaDimension = abscissa;
    m_gridDimension = grid;
    m_valueDimension = value;
}

GrafonDataSmootherPolynomial::~GrafonDataSmootherPolynomial() = default;

// The shared machinery, per segment type ------------------------------------

template <class Segment> struct GrafonSmootherMachinery {
    // A builder appends exactly one segment per gap, one fewer than the polyline has points, or
    // answers false and appends none. lineSegments depends on both, since it numbers the next
    // line's segments from the current size of the vector.
    typedef bool (*Builder)(const std::vector<GrafonPolyPoint2D>&, std::vector<Segment>&);
    typedef GrafonDataSmootherPolynomial::Grid Grid;

    // Not owned. The machinery is made afresh for each call and keeps its lasting state, the index
    // maps and the kept grids, in this smoother.
    GrafonDataSmootherPolynomial* s;
    // Null when the Lagrange smoother borrows the machinery, which is allowed because it uses only
    // assembleValues and pointsOf.
    Builder build;

    std::unordered_map<GrafonPointState*, int64_t>& indices(GrafonValues key)
    {
        return s->m_segmentIndex[keySlot(key)];
    }

    // The polyline of the points for time index t; closed curves wrap
    // around by two values at each end.
    std::vector<GrafonPolyPoint2D> assembleValues(const std::vector<GrafonPoint*>& points, uint64_t t, bool closed,
                                                  int64_t offset, GrafonValues key)
    {
        std::vector<GrafonPolyPoint2D> values;
        int64_t n = static_cast<int64_t>(points.size());
        if (n == 0)
            return values;
        auto& index = indices(key);
        auto abscissa = [&](int64_t i) { return GrafonPointState_valueForKey(points[i]->state(t), key); };
        auto value = [&](int64_t i) { return GrafonPointState_valueForKey(points[i]->state(t), s->m_valueDimension); };
        // With n = 4 closed points i runs from -2 to 5, giving eight values: those of points 2, 3,
        // then 0 to 3, then 0 and 1. The extra values let the builder shape the curve across the
        // seam. Their abscissae go on in steps of 1 beyond the first and last point, so the
        // closing gap is 1 wide.
        int64_t first = closed ? -2 : 0;
        int64_t last = closed ? n + 1 : n - 1;
        values.reserve(static_cast<size_t>(last - first + 1));
        for (int64_t i = first; i <= last; ++i) {
            if (i < 0) {
                values.push_back({abscissa(0) + static_cast<double>(i), value((n + i % n) % n)});
            } else if (i >= n) {
                values.push_back({abscissa(n - 1) + static_cast<double>(i - n + 1), value((i - n) % n)});
            } else {
                // A point's place in the polyline is also the number of the segment starting at
                // it, counted after the offset segments already stored. In a closed curve point i
                // gets i + 2, because two wrapped values come first.
                index[points[i]->state(t)] = static_cast<int64_t>(values.size()) + offset;
                values.push_back({abscissa(i), value(i)});
            }
        }
        return values;
    }

    // Elements that are not points are left out, so the result can be shorter than the array. The
    // raw pointers hold no reference of their own, and the array has to outlive them.
    static std::vector<GrafonPoint*> pointsOf(NArray* array)
    {
        std::vector<GrafonPoint*> points;
        for (uint64_t i = 0; i < array->count(); ++i)
            if (GrafonPoint* point = NQueryClass<GrafonPoint>(array->objectAtIndexNR(i)))
                points.push_back(point);
        return points;
    }

    // The first time index that yields a curve lays out the output, and later ones walk the same
    // positions and add their states. Sample j of segment i stands at i x resolution + j: for
    // three open points and resolution 4 that makes 9 points, with sample 2 of segment 1 at
    // position 6. A closed curve has 12, since its last segment runs back to the first point,
    // which is already there.
    NSmartPtr<NMutableArray> extendPoints(NMutableArray* input, bool closed, uint64_t timestampCount)
    {
        if (!input)
            return nullptr;
        if (input->count() <= 1)
            return input;
        std::vector<GrafonPoint*> points = pointsOf(input);
        NSmartPtr<NMutableArray> output = NMutableArray::mutableArray();
        uint64_t times = std::max<uint64_t>(timestampCount, 1);
        int resolution = s->m_resolution;
        for (uint64_t t = 0; t < times; ++t) {
            // The maps describe one time index only, so entries of the previous one must not
            // remain when the next polyline is entered.
            s->m_segmentIndex[0].clear();
            s->m_segmentIndex[1].clear();
            std::vector<GrafonPolyPoint2D> polyline = assembleValues(points, t, closed, 0, s->m_abscissaDimension);
            if (polyline.size() < 2)
                continue;
            std::vector<Segment> segments;
            if (!build(polyline, segments))
                continue;
            // Read once before the walk, because the output stops being empty with the first point
            // appended. Testing the count inside the loop would end the layout pass after one
            // point.
            bool fresh = output->count() == 0;
            uint64_t position = 0;
            auto& index = indices(s->m_abscissaDimension);
            size_t n = points.size();
            size_t segmentCount = closed ? n : n - 1;
            for (size_t i = 0; i < segmentCount; ++i) {
                GrafonPointState* state = points[i]->state(t);
                if (fresh)
                    output->addObject(points[i]);
                ++position;
                auto found = index.find(state);
                if (found == index.end() || found->second < 0 || static_cast<size_t>(found->second) >= segments.size())
                    continue;
                const Segment& segment = segments[static_cast<size_t>(found->second)];
                for (int j = 1; j < resolution; ++j) {
                    GrafonPolyPoint2D at;
                    segment.calc(static_cast<double>(j) / resolution, &at, false);
                    // The copy starts from the state at the beginning of the segment. Whatever
                    // else a state carries is therefore taken from that given point along the
                    // whole gap, and only the abscissa and value are replaced.
                    NSmartPtr<GrafonPointState> copy = GrafonPointState_copy(state);
                    GrafonPointState_setValueForKey(copy, at.x, s->m_abscissaDimension);
                    GrafonPointState_setValueForKey(copy, at.y, s->m_valueDimension);
                    if (fresh)
                        output->addObject(intermediatePoint(copy, times > 1));
                    else if (position < output->count())
                        addStateIfPossible(output->objectAtIndexNR(position), copy);
                    ++position;
                }
            }
            if (!closed && fresh)
                output->addObject(points[n - 1]);
        }
        s->m_segmentIndex[0].clear();
        s->m_segmentIndex[1].clear();
        // Reached when every time index was refused, for example two open points with a Bezier
        // builder, which needs three. The caller then gets its own array back, not a new one.
        if (output->count() == 0)
            return input;
        return output;
    }

    // Grids ---------------------------------------------------------------

    // The grid of the points by (grid dimension, abscissa); false when the
    // points are no grid.
    bool findGrid(const std::vector<GrafonPoint*>& points, Grid& grid)
    {
        if (points.empty())
            return false;
        GrafonValues ak = s->m_abscissaDimension, gk = s->m_gridDimension;
        double a0 = GrafonPointState_valueForKey(points[0]->state(0), ak);
        double g0 = GrafonPointState_valueForKey(points[0]->state(0), gk);
        double aMin = a0, aMax = a0, gMin = g0, gMax = g0, aStep = 0, gStep = 0;
        for (GrafonPoint* point : points) {
            double a = GrafonPointState_valueForKey(point->state(0), ak);
            double g = GrafonPointState_valueForKey(point->state(0), gk);
            aMin = std::min(aMin, a);
            aMax = std::max(aMax, a);
            gMin = std::min(gMin, g);
            gMax = std::max(gMax, g);
            // The steps are the smallest distances from the first point, not between neighbours.
            // On an even grid the nearest other line is one step away. Abscissae 0, 1 and 3 give
            // step 1 and four columns, and the column for 2 stays empty as holes.
            double da = std::fabs(a - a0), dg = std::fabs(g - g0);
            if (da > 0.000001 && (aStep == 0 || da < aStep))
                aStep = da;
            if (dg > 0.000001 && (gStep == 0 || dg < gStep))
                gStep = dg;
        }
        // A single row or column, or one repeated position, has no extent in one dimension and
        // would divide by a zero step below.
        if (!(aMax > aMin) || !(gMax > gMin) || !(aStep > 0) || !(gStep > 0))
            return false;
        // The added 1 turns gaps into lines: 0 to 2 in steps of 0.5 are 4 gaps and 5 rows. Both
        // counts stay doubles until the size test has passed, because a double too large for
        // size_t has no defined conversion.
        double rowsD = std::round(std::fabs((gMax - gMin) / gStep)) + 1;
        double columnsD = std::round(std::fabs((aMax - aMin) / aStep)) + 1;
        // A tiny gap over a wide range would make the cells outnumber the
        // points without bound: that is no grid.
        if (!(rowsD * columnsD <= 16.0 * static_cast<double>(points.size())))
            return false;
        size_t rows = static_cast<size_t>(rowsD), columns = static_cast<size_t>(columnsD);
        grid.assign(rows, std::vector<GrafonPoint*>(columns, nullptr));
        for (GrafonPoint* point : points) {
            double a = GrafonPointState_valueForKey(point->state(0), ak);
            double g = GrafonPointState_valueForKey(point->state(0), gk);
            size_t row = static_cast<size_t>(std::round((g - gMin) / gStep));
            size_t column = static_cast<size_t>(std::round((a - aMin) / aStep));
            if (row >= rows || column >= columns || grid[row][column])
                return false; // two points in one cell
            grid[row][column] = point;
        }
        return true;
    }

    // A hole is stored as a null object so that the points after it keep their place in the line.
    // gridFromArray turns it back into a null pointer, since the null object is not a point.
    static NSmartPtr<NArray> gridArray(const Grid& grid, bool transposed)
    {
        NSmartPtr<NMutableArray> lines = NMutableArray::mutableArray();
        size_t rows = grid.size(), columns = rows ? grid[0].size() : 0;
        size_t outer = transposed ? columns : rows, inner = transposed ? rows : columns;
        for (size_t i = 0; i < outer; ++i) {
            NSmartPtr<NMutableArray> line = NMutableArray::mutableArray();
            for (size_t j = 0; j < inner; ++j) {
                GrafonPoint* point = transposed ? grid[j][i] : grid[i][j];
                if (point)
                    line->addObject(point);
                else
                    line->addObject(NNull::null());
            }
            lines->addObject(line);
        }
        return lines;
    }

    static Grid gridFromArray(NArray* rows)
    {
        Grid grid;
        for (uint64_t i = 0; i < rows->count(); ++i) {
            NArray* row = NQueryClass<NArray>(rows->objectAtIndexNR(i));
            // The row is added before its type is checked, so an element that is no array still
            // counts as an empty row and the later row numbers hold.
            grid.emplace_back();
            if (!row)
                continue;
            for (uint64_t j = 0; j < row->count(); ++j)
                grid.back().push_back(NQueryClass<GrafonPoint>(row->objectAtIndexNR(j)));
        }
        return grid;
    }

    // Segments of the lines (rows by abscissa, or columns by grid
    // coordinate); a line's points name their segments by index.
    void lineSegments(const std::vector<std::vector<GrafonPoint*>>& lines, GrafonValues key,
                      std::vector<Segment>& segments)
    {
        // Segments of all lines share one vector. With two rows of four points the first row makes
        // segments 0 to 2, the second starts at offset 3, and its third point gets index 5. Holes
        // are left out of the polyline, so a curve passes over them to the next point present.
        auto& index = indices(key);
        for (const auto& line : lines) {
            std::vector<GrafonPoint*> present;
            for (GrafonPoint* point : line)
                if (point)
                    present.push_back(point);
            std::vector<GrafonPolyPoint2D> polyline =
                assembleValues(present, 0, false, static_cast<int64_t>(segments.size()), key);
            // assembleValues has already entered the indices when a builder refuses, and they
            // would name segments of a following line, hence the reset to -1. The Bezier builders
            // refuse lines of two points, so a grid two columns wide is straight along its rows.
            if (polyline.size() >= 2 && build(polyline, segments))
                continue;
            // No curve for this line: its points name no segment.
            for (GrafonPoint* point : present)
                index[point->state(0)] = -1;
        }
    }

    // What one patch run needs. The grid is only pointed to and must outlive the context. columns
    // is the length of the longest row.
    struct GridContext {
        const Grid* grid;
        std::vector<Segment> rowSegments, columnSegments;
        size_t rows, columns;
    };

    GrafonPoint* cell(const GridContext& c, int64_t row, int64_t column)
    {
        // The column is checked against its own row, because columns is only the widest row's
        // length and a grid read back from the kept arrays may have shorter rows.
        if (row < 0 || column < 0 || static_cast<size_t>(row) >= c.rows
            || static_cast<size_t>(column) >= (*c.grid)[static_cast<size_t>(row)].size())
            return nullptr;
        return (*c.grid)[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }

    // The point at (row, column), clamped into the grid; a hole is replaced
    // by the first point found stepping from there, reversing a step that
    // leaves the grid. The walk gives up (null) after rows + columns steps.
    GrafonPoint* pointFromGridClamped(const GridContext& c, int64_t row, int64_t column, int64_t rowStep,
                                      int64_t columnStep)
    {
        int64_t rows = static_cast<int64_t>(c.rows), columns = static_cast<int64_t>(c.columns);
        auto clamp = [](int64_t& index, int64_t& step, int64_t count) {
            if (index < 0) {
                index = 0;
                step = -step;
            } else if (index >= count) {
                index = count - 1;
                step = -step;
            }
        };
        // Asked for column -1 with step -1, this starts at column 0 with step +1, so a hole there
        // is filled by the next point inside the grid.
        clamp(row, rowStep, rows);
        clamp(column, columnStep, columns);
        if (GrafonPoint* point = cell(c, row, column))
            return point;
        // The patch passes a zero step only for its own four corners, which it has already found
        // present, so there is nothing to search for.
        if (rowStep == 0 && columnStep == 0)
            return nullptr;
        int64_t startRow = row, startColumn = column;
        for (int64_t walked = 0; walked < rows + columns; ++walked) {
            row += rowStep;
            column += columnStep;
            if (row < 0 || row >= rows || column < 0 || column >= columns) {
                if (row < 0 || row >= rows)
                    rowStep = -rowStep;
                if (column < 0 || column >= columns)
                    columnStep = -columnStep;
                // The walk returns to its clamped start and tries the other way. The turn uses up
                // one of the allowed steps, so a line consisting only of holes still ends the
                // loop.
                row = startRow;
                column = startColumn;
                continue;
            }
            if (GrafonPoint* point = cell(c, row, column))
                return point;
        }
        return nullptr;
    }

    // The value of the curve that starts at the point, at fraction f.
    double curveValue(const std::vector<Segment>& segments, GrafonValues key, GrafonPoint* point, GrafonPoint* towards,
                      double f)
    {
        if (!point)
            return 0;
        auto& index = indices(key);
        auto found = index.find(point->state(0));
        double own = GrafonPointState_valueForKey(point->state(0), s->m_valueDimension);
        // Without a segment the value runs straight from this point to the other one: from 2 to 6,
        // f = 0.25 gives 3. With no other point to aim at it stays constant.
        if (found == index.end() || found->second < 0 || static_cast<size_t>(found->second) >= segments.size()) {
            if (!towards)
                return own;
            double other = GrafonPointState_valueForKey(towards->state(0), s->m_valueDimension);
            return own + (other - own) * f;
        }
        GrafonPolyPoint2D at;
        // The fraction is measured along the abscissa, not the curve parameter. A patch places its
        // samples evenly between the corners, and the curves it blends must be read at those same
        // positions.
        segments[static_cast<size_t>(found->second)].calc(f, &at, true);
        return at.y;
    }

    static double catmullRom(double p0, double p1, double p2, double p3, double t)
    {
        // Runs through p1 at t = 0 and p2 at t = 1, while p0 and p3 only set the slopes there. For
        // 0, 0, 1, 1 it gives 0.5 halfway and about 0.203 at t = 0.25.
        return p1 + t / 2 * ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0)));
    }

    // Walks the Coons patches: appends to an empty output, or rewrites the
    // intermediate points of a filled one.
    void assembleCoonsPatches(GridContext& c, NMutableArray* output)
    {
        // An output with points in it means update. The walk visits the cells in the same order as
        // when the points were made and counts positions alike, so grid, holes and resolution must
        // be unchanged for the values to reach their own points.
        bool update = output->count() > 0;
        uint64_t position = 0;
        // Samples per cell side. A full cell gives d x d points, its own corner included:
        // resolution 10 gives 25, of which 24 are new, and resolution 2 or 3 gives the corner
        // alone.
        int d = s->m_resolution / 2;
        GrafonValues ak = s->m_abscissaDimension, gk = s->m_gridDimension, vk = s->m_valueDimension;
        auto value = [&](GrafonPoint* p) { return p ? GrafonPointState_valueForKey(p->state(0), vk) : 0.0; };
        auto emit = [&](GrafonPoint* q00, double a, double g, double v) {
            if (update) {
                if (position < output->count())
                    if (GrafonPoint* point = NQueryClass<GrafonPoint>(output->objectAtIndexNR(position)))
                        if (GrafonPointState* state = point->state(0)) {
                            GrafonPointState_setValueForKey(state, a, ak);
                            GrafonPointState_setValueForKey(state, g, gk);
                            GrafonPointState_setValueForKey(state, v, vk);
                        }
            } else {
                NSmartPtr<GrafonPointState> copy = GrafonPointState_copy(q00->state(0));
                GrafonPointState_setValueForKey(copy, a, ak);
                GrafonPointState_setValueForKey(copy, g, gk);
                GrafonPointState_setValueForKey(copy, v, vk);
                output->addObject(intermediatePoint(copy, false));
            }
            ++position;
        };
        // Given points are only stepped over in an update, because their own states already hold
        // the new data.
        auto corner = [&](GrafonPoint* q00) {
            if (!update)
                output->addObject(q00);
            ++position;
        };
        int64_t rows = static_cast<int64_t>(c.rows), columns = static_cast<int64_t>(c.columns);
        for (int64_t e = 0; e < rows; ++e) {
            for (int64_t g = 0; g < columns; ++g) {
                GrafonPoint* q00 = cell(c, e, g);
                if (!q00)
                    continue;
                GrafonPoint* q01 = cell(c, e, g + 1);
                GrafonPoint* q10 = cell(c, e + 1, g);
                GrafonPoint* q11 = cell(c, e + 1, g + 1);
                GrafonPointState* s00 = q00->state(0);
                double a00 = GrafonPointState_valueForKey(s00, ak), g00 = GrafonPointState_valueForKey(s00, gk);
                if (q01 && q10 && q11) {
                    double a01 = GrafonPointState_valueForKey(q01->state(0), ak);
                    double g10 = GrafonPointState_valueForKey(q10->state(0), gk);
                    // Neighbouring columns and rows, substituted where they
                    // leave the grid or fall in holes.
                    GrafonPoint* colStart[4] = {pointFromGridClamped(c, e, g - 1, 0, -1), q00, q01,
                                                pointFromGridClamped(c, e, g + 2, 0, 1)};
                    GrafonPoint* colEnd[4] = {pointFromGridClamped(c, e + 1, g - 1, 0, -1), q10, q11,
                                              pointFromGridClamped(c, e + 1, g + 2, 0, 1)};
                    GrafonPoint* rowStart[4] = {pointFromGridClamped(c, e - 1, g, -1, 0), q00, q10,
                                                pointFromGridClamped(c, e + 2, g, 1, 0)};
                    GrafonPoint* rowEnd[4] = {pointFromGridClamped(c, e - 1, g + 1, -1, 0), q01, q11,
                                              pointFromGridClamped(c, e + 2, g + 1, 1, 0)};
                    // The 4 x 4 values around the cell, rows e - 1 to e + 2 by columns g - 1 to g
                    // + 2. At a border the missing outer line is clamped to the border line, so
                    // for g = 0 the first two columns are equal as long as no hole lies there.
                    double p[4][4];
                    for (int i = 0; i < 4; ++i)
                        for (int j = 0; j < 4; ++j) {
                            int64_t rs = i == 0 ? -1 : (i == 3 ? 1 : 0), cs = j == 0 ? -1 : (j == 3 ? 1 : 0);
                            p[i][j] = value(pointFromGridClamped(c, e - 1 + i, g - 1 + j, rs, cs));
                        }
                    // Both loops stop before 1, since the far edges belong to the neighbouring
                    // cells and would otherwise appear twice. A full 3 x 3 grid at resolution 10
                    // gives 4 x 25 patch points, 4 x 5 from the last row's and column's edges and
                    // the last corner: 121, or 11 x 11.
                    for (int a = 0; a < d; ++a) {
                        double u = static_cast<double>(a) / d;
                        double r[4];
                        for (int k = 0; k < 4; ++k)
                            r[k] = curveValue(c.rowSegments, ak, rowStart[k], rowEnd[k], u);
                        double su[4];
                        for (int i = 0; i < 4; ++i)
                            su[i] = catmullRom(p[i][0], p[i][1], p[i][2], p[i][3], u);
                        for (int b = 0; b < d; ++b) {
                            if (a == 0 && b == 0) {
                                corner(q00);
                                continue;
                            }
                            double v = static_cast<double>(b) / d;
                            double col[4];
                            for (int k = 0; k < 4; ++k)
                                col[k] = curveValue(c.columnSegments, gk, colStart[k], colEnd[k], v);
                            // The Coons sum: column curves blended across u, plus row curves
                            // blended across v, minus the surface through the bare points, which
                            // both contain. At u = 0 the last two terms normally cancel and the
                            // column curve itself remains. The cell to the left reaches the same
                            // curve there, so the patches join.
                            double y = catmullRom(col[0], col[1], col[2], col[3], u)
                                + catmullRom(r[0], r[1], r[2], r[3], v) - catmullRom(su[0], su[1], su[2], su[3], v);
                            emit(q00, a00 + (a01 - a00) * u, g00 + (g10 - g00) * v, y);
                        }
                    }
                    continue;
                }
                corner(q00);
                // Mostly the cells of the last row and last column, which have a neighbour on one
                // side only and get samples along that edge. A cell lacking just one of its three
                // neighbours matches neither case and gives its corner alone.
                bool alongRow = q01 && !q10 && !q11;
                bool alongColumn = q10 && !q01 && !q11;
                if ((!alongRow && !alongColumn) || s->m_resolution < 4)
                    continue;
                // The inner samples at l / d, without the end point, which its own cell adds. With
                // resolution 10 they lie at 0.2, 0.4, 0.6 and 0.8.
                int m = d < 3 ? 1 : d - 1;
                GrafonPoint* end = alongRow ? q01 : q10;
                double aEnd = GrafonPointState_valueForKey(end->state(0), ak);
                double gEnd = GrafonPointState_valueForKey(end->state(0), gk);
                for (int l = 1; l <= m; ++l) {
                    double f = static_cast<double>(l) / d;
                    double y = alongRow ? curveValue(c.rowSegments, ak, q00, end, f)
                                        : curveValue(c.columnSegments, gk, q00, end, f);
                    emit(q00, a00 + (aEnd - a00) * f, g00 + (gEnd - g00) * f, y);
                }
            }
        }
    }

    void buildSegments(GridContext& c, const Grid& grid)
    {
        c.grid = &grid;
        c.rows = grid.size();
        c.columns = 0;
        for (const auto& row : grid)
            c.columns = std::max(c.columns, row.size());
        std::vector<std::vector<GrafonPoint*>> columnLines(c.columns);
        for (size_t j = 0; j < c.columns; ++j)
            for (const auto& row : grid)
                if (j < row.size())
                    columnLines[j].push_back(row[j]);
        // Both maps are filled here and have to stay so until the patches are assembled, because
        // curveValue finds its segments through them. The callers clear them afterwards.
        s->m_segmentIndex[0].clear();
        s->m_segmentIndex[1].clear();
        lineSegments(grid, s->m_abscissaDimension, c.rowSegments);
        lineSegments(columnLines, s->m_gridDimension, c.columnSegments);
    }

    // Gives back the input itself when there is nothing to smooth. The grid is looked for before
    // the time stamps are checked, so the warning appears only for points that do form a grid.
    NSmartPtr<NMutableArray> extendGrid(NMutableArray* input, uint64_t timestampCount, bool keepGrid)
    {
        if (!input)
            return nullptr;
        if (input->count() <= 1)
            return input;
        Grid grid;
        if (!findGrid(pointsOf(input), grid))
            return input;
        if (timestampCount >= 2) {
            NLogImpl(kTimestampsWarning);
            return input;
        }
        GridContext c;
        buildSegments(c, grid);
        // updateGrid later rebuilds its curves from the first of these arrays. Without keepGrid an
        // earlier kept grid stays in place and does not describe the new output.
        if (keepGrid) {
            s->m_grid = gridArray(grid, false);
            s->m_transposedGrid = gridArray(grid, true);
        }
        NSmartPtr<NMutableArray> output = NMutableArray::mutableArray();
        assembleCoonsPatches(c, output);
        s->m_segmentIndex[0].clear();
        s->m_segmentIndex[1].clear();
        return output;
    }

    // Recalculates a surface in place from the kept grid, without making points. The array has to
    // be the one extendGrid returned for that grid, at the same resolution, since points are
    // matched by position alone.
    void updateGrid(NMutableArray* points, uint64_t timestampCount)
    {
        if (timestampCount >= 2) {
            NLogImpl(kTimestampsWarning);
            return;
        }
        if (!s->m_grid || !points) {
            NLogImpl(kNoGridCacheWarning);
            return;
        }
        Grid grid = gridFromArray(s->m_grid);
        GridContext c;
        buildSegments(c, grid);
        // An empty array would be taken as a request to append, so it is left alone.
        if (points->count() > 0)
            assembleCoonsPatches(c, points);
        s->m_segmentIndex[0].clear();
        s->m_segmentIndex[1].clear();
    }
};

// The three segment smoothers differ only in segment type and builder, and each call makes its own
// machinery. Another smoother of this kind needs a segment with calc, a builder that keeps the
// one-segment-per-gap rule, and one more line below.
#define GRAFON_POLYNOMIAL_SMOOTHER(Class, Segment, builder)                                                   \
    NSmartPtr<NMutableArray> Class::extendedPointsForPoints(NMutableArray* points, bool closed,               \
                                                            uint64_t timestampCount)                          \
    {                                                                                                         \
        return GrafonSmootherMachinery<Segment>{this, &builder}.extendPoints(points, closed, timestampCount); \
    }                                                                                                         \
    NSmartPtr<NMutableArray> Class::extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,     \
                                                          bool keepGrid)                                      \
    {                                                                                                         \
        return GrafonSmootherMachinery<Segment>{this, &builder}.extendGrid(points, timestampCount, keepGrid); \
    }                                                                                                         \
    void Class::updatePointsForGrid(NMutableArray* points, uint64_t timestampCount)                           \
    {                                                                                                         \
        GrafonSmootherMachinery<Segment>{this, &builder}.updateGrid(points, timestampCount);                  \
    }

GRAFON_POLYNOMIAL_SMOOTHER(GrafonDataSmootherTBezier, GrafonBezierSegment, GrafonDataSmootherTBezier::calculateBezier)
GRAFON_POLYNOMIAL_SMOOTHER(GrafonDataSmootherSBezier, GrafonBezierSegment, GrafonDataSmootherSBezier::calculateBezier)
GRAFON_POLYNOMIAL_SMOOTHER(GrafonDataSmootherSpline, GrafonSplineSegment, GrafonDataSmootherSpline::calculateSpline)

NSmartPtr<GrafonDataSmootherTBezier> GrafonDataSmootherTBezier::dataSmootherTBezier()
{
    return NNew<GrafonDataSmootherTBezier>();
}
NSmartPtr<GrafonDataSmootherSBezier> GrafonDataSmootherSBezier::dataSmootherSBezier()
{
    return NNew<GrafonDataSmootherSBezier>();
}
NSmartPtr<GrafonDataSmootherSpline> GrafonDataSmootherSpline::dataSmootherSpline()
{
    return NNew<GrafonDataSmootherSpline>();
}
NSmartPtr<GrafonDataSmootherLagrange> GrafonDataSmootherLagrange::dataSmootherLagrange()
{
    return NNew<GrafonDataSmootherLagrange>();
}

// Bezier builders -------------------------------------------------------------

static GrafonPolyPoint2D unitVector(GrafonPolyPoint2D v)
{
    // Two points at the same place give a zero vector, which stands for no direction, instead of a
    // division by 0.
    double length = std::hypot(v.x, v.y);
    if (length == 0)
        return {0, 0};
    return {v.x / length, v.y / length};
}

static int deadZoneSign(double v) { return v > kSmootherEpsilon ? 1 : (v < -kSmootherEpsilon ? -1 : 0); }

// How far to go along the tangent t so that the handle covers half the gap's width, or less if it
// would rise beyond the gap's height. For t = (0.6, 0.8) and d = (6, 2) the half width asks for 5,
// a rise of 4, so the answer is 2 / 0.8 = 2.5.
static double tangentLength(GrafonPolyPoint2D t, GrafonPolyPoint2D d)
{
    double a = std::fabs(t.x) < kSmootherEpsilon ? 0 : d.x / (2 * t.x);
    if (std::fabs(t.y * a) > std::fabs(d.y))
        a = std::fabs(t.y) < kSmootherEpsilon ? 0 : d.y / t.y;
    return a;
}

// The tangent at an inner point halves the angle between its two gaps, and the first and last
// point have none. Components that run against the gap are dropped and handles are kept within its
// height, so apart from differences below the epsilon the curve makes no peaks of its own. Through
// (0, 0), (1, 1), (2, 0) the tangent at the top is (1, 0) and the first gap's second handle lies
// at (0.5, 1).
bool GrafonDataSmootherTBezier::calculateBezier(const std::vector<GrafonPolyPoint2D>& q,
                                                std::vector<GrafonBezierSegment>& segments)
{
    size_t n = q.size();
    if (n < 3)
        return false;
    GrafonPolyPoint2D c = unitVector({q[1].x - q[0].x, q[1].y - q[0].y});
    GrafonPolyPoint2D tIn{0, 0};
    for (size_t i = 0; i + 1 < n; ++i) {
        GrafonPolyPoint2D d{q[i + 1].x - q[i].x, q[i + 1].y - q[i].y};
        GrafonPolyPoint2D tOut{0, 0};
        if (i + 2 < n) {
            GrafonPolyPoint2D next = unitVector({q[i + 2].x - q[i + 1].x, q[i + 2].y - q[i + 1].y});
            tOut = unitVector({c.x + next.x, c.y + next.y});
            c = next;
        }
        auto filter = [&](GrafonPolyPoint2D& t) {
            if (deadZoneSign(t.x) != deadZoneSign(d.x))
                t.x = 0;
            if (deadZoneSign(t.y) != deadZoneSign(d.y))
                t.y = 0;
        };
        filter(tIn);
        filter(tOut);
        double aIn = tangentLength(tIn, d);
        double aOut = tangentLength(tOut, d);
        if (std::fabs(tIn.x) >= kSmootherEpsilon && std::fabs(tOut.x) >= kSmootherEpsilon) {
            double kIn = tIn.y / tIn.x, kOut = tOut.y / tOut.x;
            if (std::fabs(kIn - kOut) >= kSmootherEpsilon) {
                // The abscissa where the two tangent lines meet. If that is inside the gap the
                // handles could cross and bend the curve back, so only the shorter one is kept.
                // From (0, 0) to (2, 1) with slopes 1 and 0 they meet at x = 1. Nearly equal
                // slopes are left out above, as they would divide by about 0.
                double x = (kIn * q[i].x + q[i + 1].y - kOut * q[i + 1].x - q[i].y) / (kIn - kOut);
                if (q[i].x < x && x < q[i + 1].x) {
                    if (std::fabs(aIn) <= std::fabs(aOut))
                        aOut = 0;
                    else
                        aIn = 0;
                }
            }
        }
        segments.push_back({{q[i],
                             {q[i].x + aIn * tIn.x, q[i].y + aIn * tIn.y},
                             {q[i + 1].x - aOut * tOut.x, q[i + 1].y - aOut * tOut.y},
                             q[i + 1]}});
        // The outgoing tangent has been filtered by this gap and will be filtered by the next one
        // too, so it keeps only the components both directions share.
        tIn = tOut;
    }
    return true;
}

// Solves for the first control point of all gaps together, so that slope and curvature agree at
// each inner point and the curvature is 0 at both ends. Unlike the T-Bezier it may swing past the
// given values. For the values 0, 1, 0 the control values come out as 0, 0.5, 1, 1 and 1, 1, 0.5,
// 0.
bool GrafonDataSmootherSBezier::calculateBezier(const std::vector<GrafonPolyPoint2D>& q,
                                                std::vector<GrafonBezierSegment>& segments)
{
    size_t n = q.size();
    // With three points there are at least two gaps, so the first and last rows of the system set
    // below are different rows.
    if (n < 3)
        return false;
    size_t m = n - 1;
    std::vector<double> a(m), b(m), c(m);
    std::vector<GrafonPolyPoint2D> r(m), p1(m);
    a[0] = 0;
    b[0] = 2;
    c[0] = 1;
    r[0] = {q[0].x + 2 * q[1].x, q[0].y + 2 * q[1].y};
    for (size_t i = 1; i + 1 < m; ++i) {
        a[i] = 1;
        b[i] = 4;
        c[i] = 1;
        r[i] = {4 * q[i].x + 2 * q[i + 1].x, 4 * q[i].y + 2 * q[i + 1].y};
    }
    a[m - 1] = 2;
    b[m - 1] = 7;
    c[m - 1] = 0;
    r[m - 1] = {8 * q[m - 1].x + q[m].x, 8 * q[m - 1].y + q[m].y};
    // Elimination without row swaps. The divisors cannot reach 0: the first is 2, the inner ones
    // stay above 3 and the last is at least 6.
    for (size_t i = 1; i < m; ++i) {
        double w = a[i] / b[i - 1];
        b[i] -= w * c[i - 1];
        r[i].x -= w * r[i - 1].x;
        r[i].y -= w * r[i - 1].y;
    }
    p1[m - 1] = {r[m - 1].x / b[m - 1], r[m - 1].y / b[m - 1]};
    for (size_t i = m - 1; i-- > 0;)
        p1[i] = {(r[i].x - c[i] * p1[i + 1].x) / b[i], (r[i].y - c[i] * p1[i + 1].y) / b[i]};
    for (size_t i = 0; i < m; ++i) {
        // The second control point mirrors the next gap's first one about the shared point, which
        // gives both sides the same slope. The last one lies halfway between its neighbours, which
        // makes the curvature 0 at the end.
        GrafonPolyPoint2D p2 = i + 1 < m ? GrafonPolyPoint2D{2 * q[i + 1].x - p1[i + 1].x, 2 * q[i + 1].y - p1[i + 1].y}
                                         : GrafonPolyPoint2D{(q[m].x + p1[m - 1].x) / 2, (q[m].y + p1[m - 1].y) / 2};
        segments.push_back({{q[i], p1[i], p2, q[i + 1]}});
    }
    return true;
}

// Spline ------------------------------------------------------------------------

bool GrafonDataSmootherSpline::calculateSpline(const std::vector<GrafonPolyPoint2D>& q,
                                               std::vector<GrafonSplineSegment>& segments)
{
    size_t n = q.size();
    if (n < 2)
        return false;
    // The starting values l = 1 and mu = z = c = 0 at the ends are what make this a natural
    // spline, with no curvature at the first and last point. Two points are enough and give a
    // straight line.
    std::vector<double> h(n), alpha(n, 0), l(n, 1), mu(n, 0), z(n, 0), c(n, 0);
    // The abscissae go one way only: a curve that turns back has no
    // spline of the value over the abscissa.
    double direction = q[1].x - q[0].x;
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = q[i + 1].x - q[i].x;
        // Falling abscissae are accepted as long as they all fall. The test ends before the
        // segments grow, so a refused line leaves the earlier lines' segments and numbering as
        // they were.
        if (std::fabs(h[i]) < kSmootherEpsilon || (h[i] > 0) != (direction > 0)) {
            NLogImpl(kSplineEqualWarning);
            return false;
        }
    }
    for (size_t i = 1; i + 1 < n; ++i)
        alpha[i] = 3 * ((q[i + 1].y - q[i].y) / h[i] - (q[i].y - q[i - 1].y) / h[i - 1]);
    for (size_t i = 1; i + 1 < n; ++i) {
        l[i] = 2 * (q[i + 1].x - q[i - 1].x) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }
    size_t first = segments.size();
    segments.resize(first + n - 1);
    // Runs downwards because each c needs the one after it. For values 0, 1, 0 at 0, 1, 2 the
    // middle c is -1.5, so the first segment is 1.5h - 0.5h^3 and reaches 1 at h = 1. The new
    // segments go behind those of earlier lines.
    for (size_t j = n - 1; j-- > 0;) {
        c[j] = z[j] - mu[j] * c[j + 1];
        double b = (q[j + 1].y - q[j].y) / h[j] - h[j] * (c[j + 1] + 2 * c[j]) / 3;
        double d = (c[j + 1] - c[j]) / (3 * h[j]);
        segments[first + j] = {q[j].x, q[j + 1].x, q[j].y, b, c[j], d};
    }
    return true;
}

// Lagrange ------------------------------------------------------------------------

double GrafonDataSmootherLagrange::calcLagrange(const std::vector<GrafonPolyPoint2D>& q, double x)
{
    // Each term equals its point's value at that point and 0 at the others. For (0, 0), (1, 1),
    // (2, 4) at x = 1.5 the terms are 0, 0.75 and 1.5, together 2.25. Factors of points with
    // practically the same abscissa are skipped, as they would divide by about 0.
    double sum = 0;
    for (size_t i = 0; i < q.size(); ++i) {
        double product = q[i].y;
        for (size_t j = 0; j < q.size(); ++j) {
            double gap = q[i].x - q[j].x;
            if (j != i && std::fabs(gap) > kSmootherEpsilon)
                product *= (x - q[j].x) / gap;
        }
        sum += product;
    }
    return sum;
}

NSmartPtr<NMutableArray> GrafonDataSmootherLagrange::extendedPointsForPoints(NMutableArray* input, bool closed,
                                                                             uint64_t timestampCount)
{
    if (!input)
        return nullptr;
    if (input->count() <= 1)
        return input;
    std::vector<GrafonPoint*> points = GrafonSmootherMachinery<GrafonSplineSegment>::pointsOf(input);
    // One polynomial over many points costs O(n^2) per sample and swings
    // wildly between them.
    if (points.size() > kMaximumPoints) {
        NLogImpl(kLagrangeTooManyWarning);
        return input;
    }
    GrafonSmootherMachinery<GrafonSplineSegment> machinery{this, nullptr};
    NSmartPtr<NMutableArray> output = NMutableArray::mutableArray();
    uint64_t times = std::max<uint64_t>(timestampCount, 1);
    int64_t n = static_cast<int64_t>(points.size());
    for (uint64_t t = 0; t < times; ++t) {
        std::vector<GrafonPolyPoint2D> q = machinery.assembleValues(points, t, closed, 0, m_abscissaDimension);
        // The polynomial is evaluated directly and needs no segment numbers, so the entries
        // assembleValues made are dropped at once.
        m_segmentIndex[0].clear();
        m_segmentIndex[1].clear();
        size_t j = q.size();
        if (j < 2)
            continue;
        bool fresh = output->count() == 0;
        uint64_t position = 0;
        auto given = [&](size_t k) { return points[static_cast<size_t>(static_cast<int64_t>(k) % n)]; };
        auto append = [&](GrafonPoint* point) {
            if (fresh)
                output->addObject(point);
            ++position;
        };
        append(points[0]);
        GrafonPointState* current = points[0]->state(t);
        // Samples are spread evenly over the whole width, not per gap. Abscissae 0, 1.2 and 2 with
        // resolution 2 give a step of 0.5, so 1.2 falls between two samples and is put in just
        // before the one at 1.5.
        double step = (q[j - 1].x - q[0].x) / (static_cast<double>(j - 1) * m_resolution);
        size_t k = 1;
        uint64_t samples = static_cast<uint64_t>(j - 1) * static_cast<uint64_t>(m_resolution);
        for (uint64_t l = 0; l <= samples; ++l) {
            double x = q[0].x + static_cast<double>(l) * step;
            // A sample that meets a given point is replaced by that point, so the point is not
            // doubled and keeps its own value.
            if (k < j && std::fabs(q[k].x - x) < kSmootherEpsilon) {
                append(given(k));
                // From here on the new points copy this state, so their other properties follow
                // the last given point passed.
                current = given(k)->state(t);
                ++k;
                continue;
            }
            if (k < j && x > q[k].x) {
                append(given(k));
                current = given(k)->state(t);
                ++k;
            }
            if (!current)
                continue;
            NSmartPtr<GrafonPointState> copy = GrafonPointState_copy(current);
            GrafonPointState_setValueForKey(copy, x, m_abscissaDimension);
            GrafonPointState_setValueForKey(copy, calcLagrange(q, x), m_valueDimension);
            if (fresh)
                output->addObject(intermediatePoint(copy, times > 1));
            else if (position < output->count())
                addStateIfPossible(output->objectAtIndexNR(position), copy);
            ++position;
        }
    }
    if (output->count() == 0)
        return input;
    return output;
}

NSmartPtr<NMutableArray> GrafonDataSmootherLagrange::extendedPointsForGrid(NMutableArray* points, uint64_t, bool)
{
    // The given array is handed back just as the other smoothers do for points they cannot smooth,
    // so a caller handles both cases alike.
    NLogImpl(kLagrangeGridWarning);
    return points;
}

void GrafonDataSmootherLagrange::updatePointsForGrid(NMutableArray*, uint64_t) { NLogImpl(kLagrangeGridWarning); }
