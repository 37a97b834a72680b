#include "data/PolylineSelection.h"

#include <algorithm>
#include <cmath>

#include "data/WorkerThreads.h"

namespace {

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
    return longest > 0.0 ? longest : 1.0;
}

bool inside(const SelectionSphere& sphere, const double position[3]) {
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double offset = position[axis] - sphere.center[axis];
        squared += offset * offset;
    }
    return squared <= sphere.radius * sphere.radius;
}

// What one polyline needs to be judged, gathered in one pass over its vertices.
struct PolylineFigures {
    double length = 0.0;
    double meanValue = 0.0;
    bool everyValueInRange = true;
    std::vector<uint8_t> includeHit;  // one per include sphere
    bool excludeHit = false;
};

class PolylineJudge {
public:
    PolylineJudge(const LineDataset& dataset, const PolylineCriteria& judged)
        : units(dataset), criteria(judged) {}

    bool shown(const Polyline& polyline, PolylineFigures& figures) const {
        if (polyline.empty())
            return false;
        measure(polyline, figures);
        if (figures.length < criteria.minLength || figures.length > criteria.maxLength)
            return false;
        if (figures.meanValue < criteria.minValue || figures.meanValue > criteria.maxValue)
            return false;
        if (criteria.everyVertexInValueRange && !figures.everyValueInRange)
            return false;
        return !figures.excludeHit &&
               std::all_of(figures.includeHit.begin(), figures.includeHit.end(), [](uint8_t hit) { return hit != 0; });
    }

private:
    void measure(const Polyline& polyline, PolylineFigures& figures) const {
        figures.length = 0.0;
        figures.everyValueInRange = true;
        figures.includeHit.assign(criteria.include.size(), 0);
        figures.excludeHit = false;
        double valueSum = 0.0;
        double previous[3] = {0.0, 0.0, 0.0};
        for (size_t index = 0; index < polyline.size(); ++index) {
            double position[3];
            units.position(polyline[index], position);
            if (index > 0)
                figures.length += std::sqrt(square(position[0] - previous[0]) + square(position[1] - previous[1]) +
                                            square(position[2] - previous[2]));
            std::copy(position, position + 3, previous);
            const double value = units.value(polyline[index]);
            valueSum += value;
            figures.everyValueInRange = figures.everyValueInRange && value >= criteria.minValue && value <= criteria.maxValue;
            testSpheres(position, figures);
        }
        figures.meanValue = valueSum / double(polyline.size());
    }

    void testSpheres(const double position[3], PolylineFigures& figures) const {
        for (size_t sphere = 0; sphere < criteria.include.size(); ++sphere) {
            if (inside(criteria.include[sphere], position))
                figures.includeHit[sphere] = 1;
        }
        for (const SelectionSphere& sphere : criteria.exclude)
            figures.excludeHit = figures.excludeHit || inside(sphere, position);
    }

    static double square(double value) { return value * value; }

    FileUnits units;
    const PolylineCriteria& criteria;
};

// Runs of about this many polylines are judged as one task.
constexpr size_t polylinesPerTask = 4096;

}  // namespace

bool PolylineCriteria::selectsEverything() const {
    return *this == PolylineCriteria{};
}

bool PolylineCriteria::operator==(const PolylineCriteria& other) const {
    return minLength == other.minLength && maxLength == other.maxLength && minValue == other.minValue &&
           maxValue == other.maxValue && everyVertexInValueRange == other.everyVertexInValueRange &&
           sameSpheres(include, other.include) && sameSpheres(exclude, other.exclude);
}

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
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = fitted ? offset[axis] + unit[axis] * scale : unit[axis];
}

// Preprocessing normalised the value to [dataMin, dataMax] (an empty range made it NaN); a fitted
// file's values were fitted into [0, 1] before that.
double FileUnits::value(const LineVertex& vertex) const {
    const double unnormalised = std::isfinite(vertex.data) ? dataMin + double(vertex.data) * dataRange : dataMin;
    if (!fitted)
        return unnormalised;
    return valueOffset + double(static_cast<float>(unnormalised)) * valueScale;
}

std::vector<uint8_t> selectPolylines(const LineDataset& dataset, const PolylineCriteria& criteria,
                                     unsigned threadCount) {
    const std::vector<Polyline>& polylines = dataset.polylines;
    std::vector<uint8_t> shown(polylines.size(), 0);
    const PolylineJudge judge(dataset, criteria);
    const size_t taskCount = (polylines.size() + polylinesPerTask - 1) / polylinesPerTask;
    forEachInParallel(taskCount, threadCount == 0 ? hardwareThreadCount() : threadCount, [&](size_t task) {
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
        if (dataset.polylines[index].empty() || (!shown.empty() && (index >= shown.size() || shown[index] == 0)))
            continue;
        ++counts.polylines;
        counts.vertices += int64_t(dataset.polylines[index].size());
    }
    return counts;
}

PolylineRanges measurePolylineRanges(const LineDataset& dataset) {
    const PolylineCriteria everything;
    const PolylineJudge judge(dataset, everything);
    PolylineRanges ranges;
    bool first = true;
    PolylineFigures figures;
    for (const Polyline& polyline : dataset.polylines) {
        if (!judge.shown(polyline, figures))
            continue;
        ranges.minLength = first ? figures.length : std::min(ranges.minLength, figures.length);
        ranges.maxLength = first ? figures.length : std::max(ranges.maxLength, figures.length);
        ranges.minValue = first ? figures.meanValue : std::min(ranges.minValue, figures.meanValue);
        ranges.maxValue = first ? figures.meanValue : std::max(ranges.maxValue, figures.meanValue);
        first = false;
    }
    return ranges;
}

namespace {

bool hasRealUnits(const WorldFrame& frame) { return frame.unionBoundsMin[0] <= frame.unionBoundsMax[0]; }

}  // namespace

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
    for (int axis = 0; axis < 3; ++axis)
        scene[axis] = hasRealUnits(frame) ? frame.unionBoundsMin[axis] + double(view[axis]) * scale : view[axis];
}

void sceneUnitsToView(const WorldFrame& frame, const double scene[3], float view[3]) {
    const double scale = sceneUnitsPerViewUnit(frame);
    for (int axis = 0; axis < 3; ++axis)
        view[axis] = float(hasRealUnits(frame) ? (scene[axis] - frame.unionBoundsMin[axis]) / scale : scene[axis]);
}

PolylineCriteria criteriaForDataset(const PolylineCriteria& criteria, const LineDataset& dataset,
                                    const WorldFrame& frame) {
    if (dataset.fitted || !hasRealUnits(frame))
        return criteria;
    PolylineCriteria own = criteria;
    const double scale = sceneUnitsPerViewUnit(frame);
    for (std::vector<SelectionSphere>* spheres : {&own.include, &own.exclude}) {
        for (SelectionSphere& sphere : *spheres) {
            for (int axis = 0; axis < 3; ++axis)
                sphere.center[axis] = (sphere.center[axis] - frame.unionBoundsMin[axis]) / scale;
            sphere.radius /= scale;
        }
    }
    return own;
}
