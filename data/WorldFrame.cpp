#include "data/WorldFrame.h"

#include <algorithm>

namespace {

double longestSide(const double low[3], const double high[3]) {
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        longest = std::max(longest, high[axis] - low[axis]);
    }
    return longest;
}

// A stored value is normalised twice: by the fitting (real-unit files) and then by preprocessing
// to the dataset's data range. This undoes both, in double.
double originalValueOfStored(const LineDataset& dataset, double stored) {
    const double fittedValue = dataset.dataMin + stored * (double(dataset.dataMax) - dataset.dataMin);
    if (!dataset.fitted) {
        return fittedValue;
    }
    return dataset.originalDataMin + fittedValue * (dataset.originalDataMax - dataset.originalDataMin);
}

}  // namespace

ValueRange originalValueRange(const LineDataset& dataset) {
    if (!(dataset.dataMin <= dataset.dataMax)) {
        return {};
    }
    return ValueRange{originalValueOfStored(dataset, 0.0), originalValueOfStored(dataset, 1.0)};
}

WorldFrame makeWorldFrame(const std::vector<const LineDataset*>& datasets) {
    WorldFrame frame;
    bool anyBounds = false;
    for (const LineDataset* dataset : datasets) {
        if (dataset->fitted && dataset->originalBoundsMin[0] <= dataset->originalBoundsMax[0]) {
            for (int axis = 0; axis < 3; ++axis) {
                const double low = dataset->originalBoundsMin[axis];
                const double high = dataset->originalBoundsMax[axis];
                frame.unionBoundsMin[axis] = anyBounds ? std::min(frame.unionBoundsMin[axis], low) : low;
                frame.unionBoundsMax[axis] = anyBounds ? std::max(frame.unionBoundsMax[axis], high) : high;
            }
            anyBounds = true;
        }
        const ValueRange values = originalValueRange(*dataset);
        if (values.empty()) {
            continue;
        }
        ValueRange& joined = frame.unionValues;
        joined = joined.empty() ? values
                                : ValueRange{std::min(joined.low, values.low), std::max(joined.high, values.high)};
    }
    return frame;
}

DatasetPlacement placeInFrame(const LineDataset& dataset, const WorldFrame& frame) {
    DatasetPlacement placement;
    if (dataset.fitted) {
        const double unionSide = longestSide(frame.unionBoundsMin, frame.unionBoundsMax);
        const double ownSide = longestSide(dataset.originalBoundsMin, dataset.originalBoundsMax);
        // A frame without extent is one point: the datasets in it keep their own fitting, as
        // alone. A dataset of one point (or several at one place) is stored at the origin and has
        // no side to scale by; the offset alone carries it to its place.
        if (unionSide > 0.0) {
            if (ownSide > 0.0)
                placement.scale = float(ownSide / unionSide);
            for (int axis = 0; axis < 3; ++axis) {
                placement.offset[axis] =
                    float((dataset.originalBoundsMin[axis] - frame.unionBoundsMin[axis]) / unionSide);
            }
        }
    }
    const ValueRange own = originalValueRange(dataset);
    const ValueRange& joined = frame.unionValues;
    const double joinedWidth = joined.high - joined.low;
    if (!own.empty() && !joined.empty() && joinedWidth > 0.0) {
        placement.dataScale = float((own.high - own.low) / joinedWidth);
        placement.dataOffset = float((own.low - joined.low) / joinedWidth);
    }
    return placement;
}

SceneUnits sceneUnits(const WorldFrame& frame) {
    SceneUnits units;
    if (!(frame.unionBoundsMin[0] <= frame.unionBoundsMax[0])) {
        return units;
    }
    // The same map as placeInFrame's for every real-unit dataset: the union's corner goes to the
    // origin and its longest side to 1; a union of one point keeps its size.
    const double unionSide = longestSide(frame.unionBoundsMin, frame.unionBoundsMax);
    units.scale = unionSide > 0.0 ? 1.0 / unionSide : 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        units.offset[axis] = -frame.unionBoundsMin[axis] * units.scale;
        units.low[axis] = frame.unionBoundsMin[axis];
        units.high[axis] = frame.unionBoundsMax[axis];
    }
    return units;
}

void placedBounds(const LineDataset& dataset, const DatasetPlacement& placement, float low[3], float high[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = dataset.boundsMin[axis] * placement.scale + placement.offset[axis];
        high[axis] = dataset.boundsMax[axis] * placement.scale + placement.offset[axis];
    }
}
