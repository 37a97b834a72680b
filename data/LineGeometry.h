#pragma once
// CPU side of the GPU line geometry: one vertex list and one index list for a line strip with
// adjacency, and one record per polyline for the per-polyline mapping modes.

#include <cstdint>
#include <vector>

#include "data/LineDataset.h"

// Clears both lists and fills them from dataset.polylines: every vertex in order, and per
// polyline of n >= 1 vertices the indices base+1, base+1 .. base+n-2, base+n-2 (32-bit
// wrap-around for n = 1, whose second index is base-1). Empty polylines add nothing.
void flattenPolylines(const LineDataset& dataset, std::vector<LineVertex>& vertices,
                      std::vector<uint32_t>& indices);

// One non-empty polyline of a dataset, as the tube shader's per-polyline modes read it: 16 bytes,
// the GPU record of the polyline buffer.
struct PolylineRecord {
    uint32_t firstVertex;  // where its vertices start in flattenPolylines' vertex list
    float length;          // the sum of its segments, in the preprocessed unit-cube positions
    float meanData;        // the mean of its preprocessed data values (not finite when they are)
    uint32_t index;        // its place in dataset.polylines, which the fixed hash colours by
};
static_assert(sizeof(PolylineRecord) == 16, "PolylineRecord must match the 16-byte GPU record");

// The records of dataset's non-empty polylines, in order.
std::vector<PolylineRecord> measurePolylines(const LineDataset& dataset);
