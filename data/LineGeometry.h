#pragma once
// CPU side of the GPU line geometry: one vertex list and one index list for a line strip with
// adjacency.

#include <cstdint>
#include <vector>

#include "data/LineDataset.h"

// Clears both lists and fills them from dataset.polylines: every vertex in order, and per
// polyline of n >= 1 vertices the indices base+1, base+1 .. base+n-2, base+n-2 (32-bit
// wrap-around for n = 1, whose second index is base-1). Empty polylines add nothing.
void flattenPolylines(const LineDataset& dataset, std::vector<LineVertex>& vertices,
                      std::vector<uint32_t>& indices);
