#include "formats/WrittenLines.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest side of the original bounds, the fitting's scale; 1 when the bounds are a point.
double fittedScale(const LineDataset& dataset) {
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        longest = std::max(longest, dataset.originalBoundsMax[axis] - dataset.originalBoundsMin[axis]);
    }
    return longest > 0.0 ? longest : 1.0;
}

// The value before preprocessing normalised it to [dataMin, dataMax]; an empty range made it NaN.
double unnormalisedValue(const LineDataset& dataset, float value) {
    if (!std::isfinite(value)) {
        return dataset.dataMin;
    }
    return dataset.dataMin + double(value) * (double(dataset.dataMax) - dataset.dataMin);
}

}  // namespace

WrittenLines writtenLinesOf(const LineDataset& dataset) {
    WrittenLines lines;
    lines.valueName = dataset.valueName;
    const double scale = dataset.fitted ? fittedScale(dataset) : 1.0;
    for (const Polyline& polyline : dataset.polylines) {
        if (polyline.empty()) {
            continue;
        }
        WrittenPolyline& written = lines.polylines.emplace_back();
        written.reserve(polyline.size());
        for (const LineVertex& vertex : polyline) {
            // Preprocessing negates x at the polyline ends; positions lie in [0, 1].
            const double unit[3] = {std::fabs(vertex.position[0]), vertex.position[1], vertex.position[2]};
            WrittenVertex out{};
            for (int axis = 0; axis < 3; ++axis) {
                out.position[axis] = dataset.fitted ? dataset.originalBoundsMin[axis] + unit[axis] * scale : unit[axis];
            }
            const double value = unnormalisedValue(dataset, vertex.data);
            out.value = dataset.fitted ? originalDataValue(dataset, static_cast<float>(value)) : value;
            written.push_back(out);
        }
    }
    return lines;
}

std::string valueNameOf(const WrittenLines& lines) {
    return lines.valueName.empty() ? "value" : lines.valueName;
}

size_t vertexCountOf(const WrittenLines& lines) {
    size_t count = 0;
    for (const WrittenPolyline& polyline : lines.polylines) {
        count += polyline.size();
    }
    return count;
}
