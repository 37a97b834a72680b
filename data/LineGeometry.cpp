#include "data/LineGeometry.h"

#include <cmath>

namespace {

// The strip skips each polyline's first and last vertex; the duplicated first and last index
// stand in for their missing neighbours.
void appendPolylineIndices(uint32_t base, uint32_t n, std::vector<uint32_t>& indices) {
    indices.push_back(base + 1);
    for (uint32_t k = 1; k + 2 <= n; ++k) {
        indices.push_back(base + k);
    }
    indices.push_back(base + n - 2);
}

}  // namespace

void flattenPolylines(const LineDataset& dataset, std::vector<LineVertex>& vertices,
                      std::vector<uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    if (dataset.vertexCount > 0) {
        vertices.reserve(static_cast<size_t>(dataset.vertexCount));
        indices.reserve(static_cast<size_t>(dataset.vertexCount));
    }

    uint32_t base = 0;
    for (const Polyline& polyline : dataset.polylines) {
        if (polyline.empty()) {
            continue;
        }
        const auto n = static_cast<uint32_t>(polyline.size());
        vertices.insert(vertices.end(), polyline.begin(), polyline.end());
        appendPolylineIndices(base, n, indices);
        base += n;
    }
}

namespace {

// The x of a stored position carries the polyline-end flag in its sign.
float segmentLength(const LineVertex& from, const LineVertex& to) {
    const float dx = std::fabs(to.position[0]) - std::fabs(from.position[0]);
    const float dy = to.position[1] - from.position[1];
    const float dz = to.position[2] - from.position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::vector<PolylineRecord> measurePolylines(const LineDataset& dataset) {
    std::vector<PolylineRecord> records;
    uint32_t firstVertex = 0;
    for (size_t index = 0; index < dataset.polylines.size(); ++index) {
        const Polyline& polyline = dataset.polylines[index];
        if (polyline.empty())
            continue;
        double length = 0.0;
        double dataSum = 0.0;
        for (size_t vertex = 0; vertex < polyline.size(); ++vertex) {
            dataSum += polyline[vertex].data;
            if (vertex > 0)
                length += segmentLength(polyline[vertex - 1], polyline[vertex]);
        }
        records.push_back({firstVertex, float(length), float(dataSum / double(polyline.size())), uint32_t(index)});
        firstVertex += uint32_t(polyline.size());
    }
    return records;
}
