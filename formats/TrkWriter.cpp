/*
 * Turns polylines in RAS+ millimetres into the bytes of a whole track file, built in memory. The
 * reference grid is first brought to the form that reading assumes. That one grid then feeds both
 * the header and the inverse of the reading map, so the header describes the very space the points
 * are stored in.
 */
#include "formats/TrkWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/ByteOutput.h"

namespace {

constexpr size_t kNameSize = 20;

// The grid as it is read: version 2 with the matrix and voxel order that reading assumes.
TrkGrid writtenGrid(const TrkGrid& reference) {
    TrkGrid grid = reference;
    const TrkGrid identity;
    // The recorded version must be tested before version is set to 2 below, or a version 1 grid
    // would pass on a matrix that reading ignores.
    if (grid.version == 1 || grid.voxelToRas[3][3] == 0.0f) {
        std::memcpy(grid.voxelToRas, identity.voxelToRas, sizeof grid.voxelToRas);
    }
    if (grid.voxelOrder.empty()) {
        grid.voxelOrder = "LPS";
    }
    grid.version = 2;
    return grid;
}

std::string headerBytes(const TrkGrid& grid, const std::string& valueName, size_t trackCount, ByteOrder order) {
    // Fields not set below, n_properties among them, stay 0. Each replace swaps equal lengths, so
    // the later offsets hold.
    std::string header(1000, '\0');
    std::memcpy(&header[0], "TRACK", 5);
    std::string fields;
    for (int axis = 0; axis < 3; ++axis) appendOrdered(fields, static_cast<uint16_t>(grid.dimensions[axis]), 2, order);
    for (int axis = 0; axis < 3; ++axis) appendFloat32(fields, grid.voxelSizes[axis], order);
    header.replace(6, fields.size(), fields);
    fields.clear();
    appendOrdered(fields, 1, 2, order);  // n_scalars
    header.replace(36, 2, fields);
    // One byte of the field stays NUL to end the name: of a 25-byte name the first 19 bytes are
    // kept.
    header.replace(38, std::min(valueName.size(), kNameSize - 1), valueName.substr(0, kNameSize - 1));
    fields.clear();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) appendFloat32(fields, grid.voxelToRas[row][column], order);
    }
    header.replace(440, fields.size(), fields);
    header.replace(948, std::min<size_t>(grid.voxelOrder.size(), 4), grid.voxelOrder.substr(0, 4));
    fields.clear();
    appendInt32(fields, static_cast<int64_t>(trackCount), order);  // n_count
    appendInt32(fields, grid.version, order);
    appendInt32(fields, 1000, order);                              // hdr_size
    header.replace(988, 12, fields);
    return header;
}

}  // namespace

TrkGrid identityTrkGrid() {
    return TrkGrid{};
}

std::string trkFileBytes(const WrittenLines& lines, const TrkGrid& reference, ByteOrder order) {
    const TrkGrid grid = writtenGrid(reference);
    // trkSpaceOf rounds its map to float32, so the inverse is taken of the rounded map, the one
    // reading applies.
    const AffineMap rasmmToVoxmm = trkSpaceOf(grid).voxmmToRasmm.inverse();
    std::string out = headerBytes(grid, valueNameOf(lines), lines.polylines.size(), order);
    for (const WrittenPolyline& polyline : lines.polylines) {
        appendInt32(out, static_cast<int64_t>(polyline.size()), order);
        for (const WrittenVertex& vertex : polyline) {
            double stored[3];
            rasmmToVoxmm.apply(vertex.position, stored);
            for (double number : {stored[0], stored[1], stored[2], vertex.value}) {
                appendFloat32(out, number, order);
            }
        }
    }
    return out;
}
