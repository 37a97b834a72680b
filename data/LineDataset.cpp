#include "data/LineDataset.h"

#include <chrono>
#include <cmath>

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

// Angle at `at` between the directions to `previous` and `next`; g and h are the lengths of the
// two segments and both positive.
float angleBetweenNeighbours(const float (&previous)[3], const float (&at)[3],
                             const float (&next)[3], float g, float h) {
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
    return std::acos(cosine);
}

struct AngleRange {
    float minAngle = kNoMinAngle;
    float maxAngle = 0.0f;
};

void measureVertex(LineDataset& dataset, Polyline& polyline, size_t i, AngleRange& angles) {
    LineVertex& vertex = polyline[i];
    for (float& component : vertex.position) {
        component = clampPosition(component);
    }
    vertex.data = clampData(vertex.data);

    for (int axis = 0; axis < 3; ++axis) {
        const float value = vertex.position[axis];
        dataset.boundsMax[axis] = value > dataset.boundsMax[axis] ? value : dataset.boundsMax[axis];
        dataset.boundsMin[axis] = value < dataset.boundsMin[axis] ? value : dataset.boundsMin[axis];
    }
    dataset.dataMin = vertex.data > dataset.dataMin ? dataset.dataMin : vertex.data;
    dataset.dataMax = dataset.dataMax > vertex.data ? dataset.dataMax : vertex.data;

    const bool hasPrevious = i > 0;
    const bool hasNext = i + 1 < polyline.size();
    // The successor is not clamped yet: its own iteration comes later.
    const float g = hasPrevious ? distance(vertex.position, polyline[i - 1].position) : 0.0f;
    const float h = hasNext ? distance(polyline[i + 1].position, vertex.position) : 0.0f;

    dataset.maxSegmentLength = g > dataset.maxSegmentLength ? g : dataset.maxSegmentLength;
    dataset.maxNeighbourLengthSum =
        h + g > dataset.maxNeighbourLengthSum ? h + g : dataset.maxNeighbourLengthSum;

    if (g > 0.0f && h > 0.0f) {
        const float angle = angleBetweenNeighbours(polyline[i - 1].position, vertex.position,
                                                   polyline[i + 1].position, g, h);
        vertex.curvature = angle;
        angles.minAngle = angles.minAngle < angle ? angles.minAngle : angle;
        angles.maxAngle = angles.maxAngle > angle ? angles.maxAngle : angle;
    }
}

void measurePolyline(LineDataset& dataset, Polyline& polyline, AngleRange& angles) {
    const size_t n = polyline.size();
    for (size_t i = 0; i < n; ++i) {
        measureVertex(dataset, polyline, i, angles);
    }
    // The sign of x marks the polyline ends for the tube shaders; a single vertex is both ends.
    polyline.front().position[0] *= -1.0f;
    polyline.back().position[0] *= -1.0f;
    dataset.lineCount += static_cast<int32_t>(n / 2) - 1;
    dataset.vertexCount += static_cast<int32_t>(n);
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
}

void preprocessLines(LineDataset& dataset) {
    const auto start = std::chrono::steady_clock::now();
    AngleRange angles;
    dataset.lineCount = 0;
    dataset.vertexCount = 0;

    for (Polyline& polyline : dataset.polylines) {
        if (!polyline.empty()) {
            measurePolyline(dataset, polyline, angles);
        }
    }
    for (Polyline& polyline : dataset.polylines) {
        for (LineVertex& vertex : polyline) {
            normaliseVertex(vertex, dataset.dataMin, dataset.dataMax, angles);
        }
    }

    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    dataset.preprocessTime = static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}
