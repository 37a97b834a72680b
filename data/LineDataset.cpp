#include "data/LineDataset.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include "data/WorkerThreads.h"

namespace {

// Above every angle arccos can return, so the first real angle replaces it.
constexpr float kNoMinAngle = 100.0f;

float clampPosition(float value) {
    value = value > 0.0f ? value : 0.0f;
    return value < 1.0f ? value : 1.0f;
}

float clampData(float value) {
    value = value > 1.0f ? 1.0f : value;
    return value > 0.0f ? value : 0.0f;
}

float distance(const float (&a)[3], const float (&b)[3]) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Cosine of the angle at `at` between the directions to `previous` and `next`; g and h are the
// lengths of the two segments and both positive.
float cosineBetweenNeighbours(const float (&previous)[3], const float (&at)[3], const float (&next)[3], float g,
                              float h) {
    float dot = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        dot += (next[axis] - at[axis]) * (previous[axis] - at[axis]);
    }
    float cosine = dot / (h * g);
    // Rounding pushes nearly straight or folded runs just past +-1, and arccos of that is NaN,
    // which would reset the running angle range of the whole dataset. A NaN from non-finite
    // input is deliberately left alone.
    if (cosine > 1.0f) {
        cosine = 1.0f;
    }
    if (cosine < -1.0f) {
        cosine = -1.0f;
    }
    return cosine;
}

// The running angle range of one pass in file order. Its update keeps NaN angles as a plain pass
// does: a NaN replaces the bound, and the next angle replaces the NaN.
struct AngleRange {
    float minAngle = kNoMinAngle;
    float maxAngle = 0.0f;
    bool empty = true;     // no angle seen
    bool sawNaN = false;   // a NaN seen: the range no longer depends on any earlier angle

    void add(float angle) {
        minAngle = minAngle < angle ? minAngle : angle;
        maxAngle = maxAngle > angle ? maxAngle : angle;
        empty = false;
        sawNaN = sawNaN || std::isnan(angle);
    }

    // The range that one pass would reach going on from this range over the angles of later.
    void extend(const AngleRange& later) {
        if (later.empty) {
            return;
        }
        // After a NaN in later nothing before it counts. Otherwise the smaller (larger) bound
        // wins; a NaN bound here fails the comparison and gives way to later's, just as it gives
        // way to the next angle in one pass.
        minAngle = later.sawNaN || !(minAngle < later.minAngle) ? later.minAngle : minAngle;
        maxAngle = later.sawNaN || !(maxAngle > later.maxAngle) ? later.maxAngle : maxAngle;
        empty = false;
        sawNaN = sawNaN || later.sawNaN;
    }
};

// Positions and data are clamped before they are compared, so no NaN reaches these comparisons
// and taking the larger or smaller of two runs' figures gives the result of one pass.
float larger(float a, float b) {
    return a > b ? a : b;
}

float smaller(float a, float b) {
    return a < b ? a : b;
}

// The figures one pass gathers, held in locals while it runs over a polyline so that they stay in
// registers rather than going through memory at every vertex.
struct RunningFigures {
    float boundsMin[3];
    float boundsMax[3];
    float dataMin;
    float dataMax;
    float maxSegmentLength;
    float maxNeighbourLengthSum;

    explicit RunningFigures(const LineDataset& figures)
        : boundsMin{figures.boundsMin[0], figures.boundsMin[1], figures.boundsMin[2]},
          boundsMax{figures.boundsMax[0], figures.boundsMax[1], figures.boundsMax[2]},
          dataMin(figures.dataMin),
          dataMax(figures.dataMax),
          maxSegmentLength(figures.maxSegmentLength),
          maxNeighbourLengthSum(figures.maxNeighbourLengthSum) {}

    void storeInto(LineDataset& figures) const {
        for (int axis = 0; axis < 3; ++axis) {
            figures.boundsMin[axis] = boundsMin[axis];
            figures.boundsMax[axis] = boundsMax[axis];
        }
        figures.dataMin = dataMin;
        figures.dataMax = dataMax;
        figures.maxSegmentLength = maxSegmentLength;
        figures.maxNeighbourLengthSum = maxNeighbourLengthSum;
    }
};

// Clamps vertex into the unit cube and the unit data range and adds it to the bounds. Returns
// whether its position was already inside, so that clamping changed nothing.
bool clampAndInclude(RunningFigures& running, LineVertex& vertex) {
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const float clamped = clampPosition(vertex.position[axis]);
        inside = inside && clamped == vertex.position[axis];
        vertex.position[axis] = clamped;
        running.boundsMax[axis] = larger(clamped, running.boundsMax[axis]);
        running.boundsMin[axis] = smaller(clamped, running.boundsMin[axis]);
    }
    vertex.data = clampData(vertex.data);
    running.dataMin = smaller(vertex.data, running.dataMin);
    running.dataMax = larger(vertex.data, running.dataMax);
    return inside;
}

// The angles of a polyline whose cosines are known, waiting to be taken together: arccos is a
// call, around which every running figure held in a register would be saved and restored.
class PendingAngles {
public:
    explicit PendingAngles(AngleRange& angles) : angles_(angles) {}
    ~PendingAngles() { takeAll(); }
    PendingAngles(const PendingAngles&) = delete;
    PendingAngles& operator=(const PendingAngles&) = delete;

    void add(LineVertex& vertex, float cosine) {
        vertices_[count_] = &vertex;
        cosines_[count_] = cosine;
        if (++count_ == kCapacity) {
            takeAll();
        }
    }

    // Stores each angle in its vertex and adds it to the range, in the order they came.
    void takeAll() {
        AngleRange angles = angles_;  // in a local, so that it stays in registers
        for (size_t i = 0; i < count_; ++i) {
            const float angle = std::acos(cosines_[i]);
            vertices_[i]->curvature = angle;
            angles.add(angle);
        }
        angles_ = angles;
        count_ = 0;
    }

private:
    static constexpr size_t kCapacity = 256;
    AngleRange& angles_;
    LineVertex* vertices_[kCapacity];
    float cosines_[kCapacity];
    size_t count_ = 0;
};

// Each vertex is clamped in its turn; the distance to its successor, h, is measured before the
// successor is clamped, and the distance to its predecessor, g, after both are. So g of one vertex
// is h of the one before whenever clamping left the vertex where it was, and is measured only
// when it did not.
void measurePolyline(LineDataset& figures, AngleRange& runAngles, PolylineView polyline) {
    RunningFigures running(figures);
    {
        PendingAngles angles(runAngles);
        const size_t n = polyline.size();
        float hBefore = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            LineVertex& vertex = polyline[i];
            const bool unmoved = clampAndInclude(running, vertex);
            float g = 0.0f;
            if (i > 0) {
                g = unmoved ? hBefore : distance(vertex.position, polyline[i - 1].position);
            }
            const float h = i + 1 < n ? distance(polyline[i + 1].position, vertex.position) : 0.0f;
            running.maxSegmentLength = larger(g, running.maxSegmentLength);
            running.maxNeighbourLengthSum = larger(h + g, running.maxNeighbourLengthSum);
            if (g > 0.0f && h > 0.0f) {
                angles.add(vertex,
                           cosineBetweenNeighbours(polyline[i - 1].position, vertex.position, polyline[i + 1].position,
                                                   g, h));
            }
            hBefore = h;
        }
    }
    running.storeInto(figures);
    // The sign of x marks the polyline ends for the tube shaders; a single vertex is both ends.
    polyline.front().position[0] *= -1.0f;
    polyline.back().position[0] *= -1.0f;
    figures.lineCount += static_cast<int32_t>(polyline.size() / 2) - 1;
    figures.vertexCount += static_cast<int32_t>(polyline.size());
}

// Adds the figures measured over a later run of polylines to those of the runs before it.
void addFigures(LineDataset& dataset, const LineDataset& figures) {
    for (int axis = 0; axis < 3; ++axis) {
        dataset.boundsMax[axis] = larger(figures.boundsMax[axis], dataset.boundsMax[axis]);
        dataset.boundsMin[axis] = smaller(figures.boundsMin[axis], dataset.boundsMin[axis]);
    }
    dataset.dataMin = smaller(figures.dataMin, dataset.dataMin);
    dataset.dataMax = larger(figures.dataMax, dataset.dataMax);
    dataset.lineCount += figures.lineCount;
    dataset.vertexCount += figures.vertexCount;
    dataset.maxSegmentLength = larger(figures.maxSegmentLength, dataset.maxSegmentLength);
    dataset.maxNeighbourLengthSum =
        larger(figures.maxNeighbourLengthSum, dataset.maxNeighbourLengthSum);
}

struct PolylineRange {
    size_t begin;
    size_t end;
};

// Consecutive runs of polylines of at least verticesPerRange vertices each (the last may have
// fewer); empty polylines are left out.
std::vector<PolylineRange> splitIntoRanges(const PolylineList& polylines,
                                           size_t verticesPerRange) {
    std::vector<PolylineRange> ranges;
    size_t begin = 0;
    size_t vertices = 0;
    for (size_t i = 0; i < polylines.size(); ++i) {
        vertices += polylines[i].size();
        if (vertices >= verticesPerRange || i + 1 == polylines.size()) {
            ranges.push_back({begin, i + 1});
            begin = i + 1;
            vertices = 0;
        }
    }
    return ranges;
}

void normaliseVertex(LineVertex& vertex, float dataMin, float dataMax, const AngleRange& angles) {
    vertex.data = (vertex.data - dataMin) / (dataMax - dataMin);
    float angle = vertex.curvature;
    if (angle < 0.0f) {
        angle = angles.minAngle;
    }
    vertex.curvature =
        1.0f - (angle - angles.minAngle) / (angles.maxAngle - angles.minAngle);
}

}  // namespace

double originalDataValue(const LineDataset& dataset, float value) {
    if (!dataset.fitted) {
        return value;
    }
    return dataset.originalDataMin + double(value) * (dataset.originalDataMax - dataset.originalDataMin);
}

double originalLength(const LineDataset& dataset, float length) {
    if (!dataset.fitted) {
        return length;
    }
    double longestSide = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        longestSide = std::max(longestSide, dataset.originalBoundsMax[axis] - dataset.originalBoundsMin[axis]);
    }
    return double(length) * longestSide;
}

void resetStatistics(LineDataset& dataset) {
    const LineDataset initial;
    dataset.loadingTime = initial.loadingTime;
    dataset.preprocessTime = initial.preprocessTime;
    for (int axis = 0; axis < 3; ++axis) {
        dataset.boundsMin[axis] = initial.boundsMin[axis];
        dataset.boundsMax[axis] = initial.boundsMax[axis];
        dataset.originalBoundsMin[axis] = initial.originalBoundsMin[axis];
        dataset.originalBoundsMax[axis] = initial.originalBoundsMax[axis];
    }
    dataset.dataMin = initial.dataMin;
    dataset.dataMax = initial.dataMax;
    dataset.lineCount = initial.lineCount;
    dataset.vertexCount = initial.vertexCount;
    dataset.maxSegmentLength = initial.maxSegmentLength;
    dataset.maxNeighbourLengthSum = initial.maxNeighbourLengthSum;
    dataset.fitted = initial.fitted;
    dataset.originalDataMin = initial.originalDataMin;
    dataset.originalDataMax = initial.originalDataMax;
    dataset.loadWarnings.clear();
    dataset.valueNames.clear();
    dataset.valueName.clear();
    dataset.polylineValues.clear();
    dataset.groups.clear();
}

void preprocessLines(LineDataset& dataset, const PreprocessSplit& split) {
    const auto start = std::chrono::steady_clock::now();
    PolylineList& polylines = dataset.polylines;
    const std::vector<PolylineRange> ranges =
        splitIntoRanges(polylines, split.verticesPerRange > 0 ? split.verticesPerRange : 1);
    const unsigned threadCount = split.threadCount > 0 ? split.threadCount : hardwareThreadCount();

    // Each run's statistics start from the initial values and are added in file order.
    std::vector<LineDataset> figures(ranges.size());
    std::vector<AngleRange> rangeAngles(ranges.size());
    forEachInParallel(ranges.size(), threadCount, [&](size_t r) {
        for (size_t p = ranges[r].begin; p < ranges[r].end; ++p) {
            if (!polylines[p].empty()) {
                measurePolyline(figures[r], rangeAngles[r], polylines[p]);
            }
        }
    });
    dataset.lineCount = 0;
    dataset.vertexCount = 0;
    AngleRange angles;
    for (size_t r = 0; r < ranges.size(); ++r) {
        addFigures(dataset, figures[r]);
        angles.extend(rangeAngles[r]);
    }

    const float dataMin = dataset.dataMin;
    const float dataMax = dataset.dataMax;
    forEachInParallel(ranges.size(), threadCount, [&](size_t r) {
        for (size_t p = ranges[r].begin; p < ranges[r].end; ++p) {
            for (LineVertex& vertex : polylines[p]) {
                normaliseVertex(vertex, dataMin, dataMax, angles);
            }
        }
    });

    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    dataset.preprocessTime = static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}
