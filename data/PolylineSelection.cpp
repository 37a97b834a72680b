/*
 * Decides which polylines of a dataset meet given criteria, and converts between stored, file,
 * scene and view units. selectPolylines carries the criteria's spheres into stored positions once,
 * then judges blocks of polylines in parallel into one byte per polyline, which countShown can
 * tally. measurePolylineRanges runs the same judge with default criteria to find the extremes of
 * length and mean value. FileUnits undoes the fitting of a single file, while the functions taking
 * a WorldFrame relate view positions to the bounds of the whole scene.
 */
#include "data/PolylineSelection.h"

#include <algorithm>
#include <cmath>

#include "data/WorkerThreads.h"

namespace {

// Lists of different length are unequal, and order counts: the same spheres listed in another
// order compare as different.
bool sameSpheres(const std::vector<SelectionSphere>& a, const std::vector<SelectionSphere>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SelectionSphere& x, const SelectionSphere& y) {
        return std::equal(x.center, x.center + 3, y.center) && x.radius == y.radius;
    });
}

// The longest side of the original bounds, the fitting's scale; 1 when the bounds are a point.
double fittedScale(const LineDataset& dataset) {
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        longest = std::max(longest, dataset.originalBoundsMax[axis] - dataset.originalBoundsMin[axis]);
    // The fallback of 1 keeps the division in toStored defined for a file whose vertices all
    // coincide.
    return longest > 0.0 ? longest : 1.0;
}

// A sphere carried into the stored positions of a dataset (the unit cube of a fitted file), so
// that the vertices need no conversion.
struct StoredSphere {
    double center[3];
    double radiusSquared;

    // Compares squares, which spares a root per vertex; a position exactly on the surface counts
    // as inside.
    bool holds(const double position[3]) const {
        double squared = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double offset = position[axis] - center[axis];
            squared += offset * offset;
        }
        return squared <= radiusSquared;
    }
};

std::vector<StoredSphere> storedSpheres(const std::vector<SelectionSphere>& spheres, const FileUnits& units) {
    std::vector<StoredSphere> stored;
    for (const SelectionSphere& sphere : spheres) {
        StoredSphere& carried = stored.emplace_back();
        units.toStored(sphere.center, carried.center);
        // A radius is a length, so it is only divided by the scale, while the centre is also
        // shifted by the offset.
        const double radius = sphere.radius / units.lengthScale();
        carried.radiusSquared = radius * radius;
    }
    return stored;
}

// What one polyline needs to be judged, gathered in one pass over its vertices; only what the
// criteria ask for is measured.
struct PolylineFigures {
    double length = 0.0;
    double meanValue = 0.0;
    bool everyValueInRange = true;
    std::vector<uint8_t> includeHit;  // one per include sphere
    bool excludeHit = false;
};

// Judges single polylines against criteria prepared once. Judging changes only the figures passed
// in, so threads can share one judge as long as each brings its own figures. The criteria are held
// by reference and must outlive the judge.
class PolylineJudge {
public:
    // With measureEverything the length and mean value are measured whatever the criteria.
    PolylineJudge(const LineDataset& dataset, const PolylineCriteria& judged, bool measureEverything = false)
        : units(dataset),
          criteria(judged),
          include(storedSpheres(judged.include, units)),
          exclude(storedSpheres(judged.exclude, units)),
          needLength(measureEverything || std::isfinite(judged.minLength) || std::isfinite(judged.maxLength)),
          needValue(measureEverything || std::isfinite(judged.minValue) || std::isfinite(judged.maxValue)) {}

    bool shown(ConstPolylineView polyline, PolylineFigures& figures) const {
        // Refused before measuring, because the mean divides by the number of vertices.
        if (polyline.empty())
            return false;
        measure(polyline, figures);
        // Has to be the first test: measuring stops at the first excluded vertex, so the other
        // figures then cover only part of the polyline.
        if (figures.excludeHit)
            return false;
        // Both limits are inclusive. A length that was not measured is 0, which passes limits of
        // minus and plus infinity; the mean value below works the same way.
        if (figures.length < criteria.minLength || figures.length > criteria.maxLength)
            return false;
        if (figures.meanValue < criteria.minValue || figures.meanValue > criteria.maxValue)
            return false;
        if (criteria.everyVertexInValueRange && !figures.everyValueInRange)
            return false;
        // Each include sphere needs a vertex inside it, though not the same vertex for all of
        // them. Only vertices are tested, not the segments between them. Without include spheres
        // the result is true.
        return std::all_of(figures.includeHit.begin(), figures.includeHit.end(), [](uint8_t hit) { return hit != 0; });
    }

private:
    // Lengths are summed in the stored positions and scaled once: the fitting is one scale.
    void measure(ConstPolylineView polyline, PolylineFigures& figures) const {
        // The figures are reused from one polyline to the next, so every hit must be reset; assign
        // also keeps the memory already allocated.
        figures.includeHit.assign(include.size(), 0);
        figures.excludeHit = false;
        figures.everyValueInRange = true;
        double length = 0.0;
        double valueSum = 0.0;
        double previous[3] = {0.0, 0.0, 0.0};
        for (size_t index = 0; index < polyline.size() && !figures.excludeHit; ++index) {
            const LineVertex& vertex = polyline[index];
            // Preprocessing negates x at the polyline ends.
            const double position[3] = {std::fabs(vertex.position[0]), vertex.position[1], vertex.position[2]};
            // The first vertex has no segment leading to it; previous still holds zeros there and
            // would add a false length.
            if (needLength && index > 0)
                length += std::sqrt(square(position[0] - previous[0]) + square(position[1] - previous[1]) +
                                    square(position[2] - previous[2]));
            std::copy(position, position + 3, previous);
            if (needValue) {
                const double value = units.value(vertex);
                valueSum += value;
                figures.everyValueInRange =
                    figures.everyValueInRange && value >= criteria.minValue && value <= criteria.maxValue;
            }
            testSpheres(position, figures);
        }
        figures.length = length * units.lengthScale();
        // Divides by all vertices even after an early stop, but then the mean is not used, since
        // the exclusion has already decided.
        figures.meanValue = valueSum / double(polyline.size());
    }

    // Hits only accumulate: once a vertex has set one, no later vertex of the polyline clears it.
    void testSpheres(const double position[3], PolylineFigures& figures) const {
        for (size_t sphere = 0; sphere < include.size(); ++sphere) {
            if (include[sphere].holds(position))
                figures.includeHit[sphere] = 1;
        }
        for (const StoredSphere& sphere : exclude)
            figures.excludeHit = figures.excludeHit || sphere.holds(position);
    }

    static double square(double value) { return value * value; }

    // Must stay declared before the two sphere lists: members are initialised in declaration
    // order, and both lists are converted with it.
    FileUnits units;
    const PolylineCriteria& criteria;
    std::vector<StoredSphere> include;
    std::vector<StoredSphere> exclude;
    bool needLength;
    bool needValue;
};

// Runs of about this many polylines are judged as one task.
constexpr size_t polylinesPerTask = 4096;

}  // namespace

bool PolylineCriteria::selectsEverything() const {
    // Compares with default criteria, so a new field also has to enter the comparison below, or a
    // limit set in it would go unnoticed here.
    return *this == PolylineCriteria{};
}

bool PolylineCriteria::operator==(const PolylineCriteria& other) const {
    return minLength == other.minLength && maxLength == other.maxLength && minValue == other.minValue &&
           maxValue == other.maxValue && everyVertexInValueRange == other.everyVertexInValueRange &&
           sameSpheres(include, other.include) && sameSpheres(exclude, other.exclude);
}

// An unfitted dataset gets scale 1, and the conversions below then pass its positions through
// unchanged.
FileUnits::FileUnits(const LineDataset& dataset)
    : fitted(dataset.fitted),
      offset{dataset.originalBoundsMin[0], dataset.originalBoundsMin[1], dataset.originalBoundsMin[2]},
      scale(dataset.fitted ? fittedScale(dataset) : 1.0),
      dataMin(dataset.dataMin),
      dataRange(double(dataset.dataMax) - dataset.dataMin),
      valueOffset(dataset.originalDataMin),
      valueScale(dataset.originalDataMax - dataset.originalDataMin) {}

// Preprocessing negates x at the polyline ends; positions lie in [0, 1].
void FileUnits::position(const LineVertex& vertex, double out[3]) const {
    const double unit[3] = {std::fabs(vertex.position[0]), vertex.position[1], vertex.position[2]};
    // One scale serves all three axes, so proportions are kept. With offset 10 and scale 4, a
    // stored x of -0.5 at a polyline end becomes 0.5 and then 12.
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = fitted ? offset[axis] + unit[axis] * scale : unit[axis];
}

// The inverse of position, apart from the sign of x: the result is the plain coordinate, so stored
// vertices need their x made positive before they are compared with it.
void FileUnits::toStored(const double file[3], double out[3]) const {
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = fitted ? (file[axis] - offset[axis]) / scale : file[axis];
}

// Preprocessing normalised the value to [dataMin, dataMax] (an empty range made it NaN); a fitted
// file's values were fitted into [0, 1] before that.
double FileUnits::value(const LineVertex& vertex) const {
    // A value that is not finite counts as dataMin. Otherwise, with dataMin 0 and dataMax 0.5, a
    // stored 0.5 gives 0.25; for a fitted file whose values ran from 100 to 140, the last line
    // turns that into 110.
    const double unnormalised = std::isfinite(vertex.data) ? dataMin + double(vertex.data) * dataRange : dataMin;
    if (!fitted)
        return unnormalised;
    return valueOffset + double(static_cast<float>(unnormalised)) * valueScale;
}

std::vector<uint8_t> selectPolylines(const LineDataset& dataset, const PolylineCriteria& criteria,
                                     unsigned threadCount) {
    const PolylineList& polylines = dataset.polylines;
    // A byte per polyline rather than vector<bool>, whose packed bits would make threads write to
    // the same memory at block borders.
    std::vector<uint8_t> shown(polylines.size(), 0);
    const PolylineJudge judge(dataset, criteria);
    // Rounds up so that a partial block gets its own task: 10000 polylines give 3 tasks, the last
    // one covering 8192 to 9999. An empty list gives none.
    const size_t taskCount = (polylines.size() + polylinesPerTask - 1) / polylinesPerTask;
    forEachInParallel(taskCount, threadCount == 0 ? hardwareThreadCount() : threadCount, [&](size_t task) {
        // One set of figures per task, shared by its polylines but by no other thread.
        PolylineFigures figures;
        const size_t end = std::min(polylines.size(), (task + 1) * polylinesPerTask);
        for (size_t index = task * polylinesPerTask; index < end; ++index)
            shown[index] = judge.shown(polylines[index], figures) ? 1 : 0;
    });
    return shown;
}

ShownCounts countShown(const LineDataset& dataset, const std::vector<uint8_t>& shown) {
    ShownCounts counts;
    for (size_t index = 0; index < dataset.polylines.size(); ++index) {
        // An empty mask means that no selection applies, so every polyline with vertices counts.
        // In a mask that is too short, the polylines beyond its end count as hidden.
        if (dataset.polylines[index].empty() || (!shown.empty() && (index >= shown.size() || shown[index] == 0)))
            continue;
        ++counts.polylines;
        counts.vertices += int64_t(dataset.polylines[index].size());
    }
    return counts;
}

PolylineRanges measurePolylineRanges(const LineDataset& dataset) {
    // Kept as a named variable because the judge refers to it for as long as it is used.
    const PolylineCriteria everything;
    const PolylineJudge judge(dataset, everything, true);
    PolylineRanges ranges;
    bool first = true;
    PolylineFigures figures;
    for (const ConstPolylineView polyline : dataset.polylines) {
        // Polylines without vertices are turned away here, and their figures would be left over
        // from the polyline before.
        if (!judge.shown(polyline, figures))
            continue;
        // The first polyline judged sets all four limits, so no starting value can leak into the
        // result. If there is none, the ranges keep their defaults.
        ranges.minLength = first ? figures.length : std::min(ranges.minLength, figures.length);
        ranges.maxLength = first ? figures.length : std::max(ranges.maxLength, figures.length);
        ranges.minValue = first ? figures.meanValue : std::min(ranges.minValue, figures.meanValue);
        ranges.maxValue = first ? figures.meanValue : std::max(ranges.maxValue, figures.meanValue);
        first = false;
    }
    return ranges;
}

namespace {

// A minimum above the maximum stands for a frame without bounds; only the x axis is looked at.
bool hasRealUnits(const WorldFrame& frame) { return frame.unionBoundsMin[0] <= frame.unionBoundsMax[0]; }

}  // namespace

// The length one view unit spans: the longest side of the scene's bounds. It is never 0, so
// callers may divide by it.
double sceneUnitsPerViewUnit(const WorldFrame& frame) {
    if (!hasRealUnits(frame))
        return 1.0;
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        longest = std::max(longest, frame.unionBoundsMax[axis] - frame.unionBoundsMin[axis]);
    return longest > 0.0 ? longest : 1.0;
}

void viewToSceneUnits(const WorldFrame& frame, const float view[3], double scene[3]) {
    const double scale = sceneUnitsPerViewUnit(frame);
    // For bounds starting at 100 with a longest side of 200, a view coordinate of 0.25 lies at
    // 150. Without bounds the coordinate is passed through.
    for (int axis = 0; axis < 3; ++axis)
        scene[axis] = hasRealUnits(frame) ? frame.unionBoundsMin[axis] + double(view[axis]) * scale : view[axis];
}

void sceneUnitsToView(const WorldFrame& frame, const double scene[3], float view[3]) {
    const double scale = sceneUnitsPerViewUnit(frame);
    // The minimum is subtracted in double and only the quotient is narrowed to float, so small
    // differences between large coordinates survive.
    for (int axis = 0; axis < 3; ++axis)
        view[axis] = float(hasRealUnits(frame) ? (scene[axis] - frame.unionBoundsMin[axis]) / scale : scene[axis]);
}

PolylineCriteria criteriaForDataset(const PolylineCriteria& criteria, const LineDataset& dataset,
                                    const WorldFrame& frame) {
    // A fitted dataset needs no change, as FileUnits carries the spheres into its stored positions
    // later. An unfitted one gets no such conversion, so its spheres are moved here.
    if (dataset.fitted || !hasRealUnits(frame))
        return criteria;
    PolylineCriteria own = criteria;
    const double scale = sceneUnitsPerViewUnit(frame);
    // Pointers let the loop change the two lists of the copy in place; the caller's criteria stay
    // as they are.
    for (std::vector<SelectionSphere>* spheres : {&own.include, &own.exclude}) {
        for (SelectionSphere& sphere : *spheres) {
            // With a minimum of 100 and a scale of 200, a centre at 150 moves to 0.25 and a radius
            // of 20 shrinks to 0.1.
            for (int axis = 0; axis < 3; ++axis)
                sphere.center[axis] = (sphere.center[axis] - frame.unionBoundsMin[axis]) / scale;
            sphere.radius /= scale;
        }
    }
    return own;
}
