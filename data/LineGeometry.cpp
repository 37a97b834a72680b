#include "data/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/HugePages.h"

namespace {

// The strip skips each polyline's first and last vertex; the duplicated first and last index
// stand in for their missing neighbours. Writes indexCountOf(n) entries from out on and returns
// the end of them.
uint32_t* writePolylineIndices(uint32_t base, uint32_t n, uint32_t* out) {
    *out++ = base + 1;
    for (uint32_t k = 1; k + 2 <= n; ++k) {
        *out++ = base + k;
    }
    *out++ = base + n - 2;
    return out;
}

// splitmix64: a well-mixed 64-bit sequence from a plain counter.
uint64_t nextRandom(uint64_t& state) {
    uint64_t value = (state += 0x9E3779B97F4A7C15ULL);
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// The length of a polyline's run of indices (see writePolylineIndices).
size_t indexCountOf(size_t vertexCount) {
    return vertexCount == 0 ? 0 : std::max<size_t>(vertexCount, 2);
}

// The one place that builds index lists: all polylines, or those whose shown entry is non-zero,
// in polylineDrawOrder. The list is sized once and written in place; its memory (400 MB at 10^8
// vertices) is advised for huge pages before its first touch.
void fillIndicesInDrawOrder(const LineDataset& dataset, const std::vector<uint8_t>* shown,
                              std::vector<uint32_t>& indices) {
    const PolylineList& polylines = dataset.polylines;
    const auto drawn = [&](size_t index) {
        return shown == nullptr || (index < shown->size() && (*shown)[index] != 0);
    };
    size_t count = 0;
    for (size_t index = 0; index < polylines.size(); ++index) {
        count += drawn(index) ? indexCountOf(polylines[index].size()) : 0;
    }
    indices.clear();
    indices.reserve(count);
    adviseHugePages(indices.data(), count * sizeof(uint32_t));
    indices.resize(count);
    uint32_t* out = indices.data();
    for (const uint32_t index : polylineDrawOrder(polylines.size())) {
        const auto n = static_cast<uint32_t>(polylines[index].size());
        if (n > 0 && drawn(index))
            out = writePolylineIndices(static_cast<uint32_t>(polylines.firstVertex(index)), n, out);
    }
}

}  // namespace

std::vector<uint32_t> polylineDrawOrder(size_t polylineCount) {
    std::vector<uint32_t> order(polylineCount);
    for (size_t index = 0; index < polylineCount; ++index)
        order[index] = uint32_t(index);
    // Fisher-Yates with a generator of our own: std::shuffle and the standard distributions may
    // differ between library versions, and the order must not.
    uint64_t state = 0x5EEDF11A0E5ULL;
    for (size_t index = polylineCount; index > 1; --index) {
        const uint64_t chosen = nextRandom(state) % index;
        std::swap(order[index - 1], order[chosen]);
    }
    return order;
}

void flattenPolylines(const LineDataset& dataset, std::vector<LineVertex>& vertices,
                      std::vector<uint32_t>& indices) {
    const ConstPolylineView all = dataset.polylines.vertices();
    vertices.assign(all.begin(), all.end());
    polylineIndices(dataset, indices);
}

void polylineIndices(const LineDataset& dataset, std::vector<uint32_t>& indices) {
    fillIndicesInDrawOrder(dataset, nullptr, indices);
}

void shownPolylineIndices(const LineDataset& dataset, const std::vector<uint8_t>& shown,
                          std::vector<uint32_t>& indices) {
    fillIndicesInDrawOrder(dataset, &shown, indices);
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
    for (size_t index = 0; index < dataset.polylines.size(); ++index) {
        const ConstPolylineView polyline = dataset.polylines[index];
        if (polyline.empty())
            continue;
        double length = 0.0;
        double dataSum = 0.0;
        for (size_t vertex = 0; vertex < polyline.size(); ++vertex) {
            dataSum += polyline[vertex].data;
            if (vertex > 0)
                length += segmentLength(polyline[vertex - 1], polyline[vertex]);
        }
        records.push_back({uint32_t(dataset.polylines.firstVertex(index)), float(length),
                           float(dataSum / double(polyline.size())), uint32_t(index)});
    }
    return records;
}
