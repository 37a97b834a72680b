#pragma once
// CPU side of the GPU line geometry: one vertex list and one index list for a line strip with
// adjacency, and one record per polyline for the per-polyline mapping modes.

#include <cstdint>
#include <vector>

#include "data/LineDataset.h"

// The order in which the polylines of a dataset of polylineCount entries are drawn: a
// permutation of 0 .. polylineCount-1, shuffled with a fixed seed, so that it is the same for
// every load of the same file and any prefix of it is a uniform sample of the polylines. A frame
// that draws only part of the index list (a frame budget, a step of refinement) therefore shows
// a thinned-out picture of the whole, never a window of it.
std::vector<uint32_t> polylineDrawOrder(size_t polylineCount);

// Clears both lists and fills them from dataset.polylines: every vertex in the dataset's order,
// and per polyline of n >= 1 vertices, in polylineDrawOrder, the indices base+1, base+1 ..
// base+n-2, base+n-2 (32-bit wrap-around for n = 1, whose second index is base-1), base being
// where its vertices start. Empty polylines add nothing. Each polyline's run of indices stands
// alone: the tube pass draws no segment between two runs, whatever their order.
void flattenPolylines(const LineDataset& dataset, std::vector<LineVertex>& vertices,
                      std::vector<uint32_t>& indices);

// Fills indices with the index list of flattenPolylines alone, for the vertex list that
// flattenPolylines would make: the GPU upload copies the vertices straight from the polylines.
void polylineIndices(const LineDataset& dataset, std::vector<uint32_t>& indices);

// Fills indices with the index list of flattenPolylines for the polylines whose shown entry
// (one per dataset.polylines entry) is non-zero, into the same vertex list and in the same
// order: the vertex list stays, only the polylines that are drawn change.
void shownPolylineIndices(const LineDataset& dataset, const std::vector<uint8_t>& shown,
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
