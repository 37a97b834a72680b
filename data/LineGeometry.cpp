#include "data/LineGeometry.h"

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
