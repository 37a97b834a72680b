#pragma once
// The space of TrackVis (".trk") positions and its map to RAS+ millimetres.
//
// A TrackVis file stores positions in "voxmm": millimetres along the axes of a voxel grid, with
// (0, 0, 0) at the corner of the first voxel. The header says which grid: dim (offset 6, three
// int16), voxel_size (12, three float32), vox_to_ras (440, a 4x4 float32 matrix, rows first; since
// version 2) and voxel_order (948, up to four characters such as "LPS"; the grid's axis order and
// directions as the tracks were written). The map to RAS+ millimetres is the one nibabel applies
// (nibabel.streamlines.load): divide by the voxel sizes, move by half a voxel so that a voxel's
// centre is its integer coordinate, reorder and flip the axes from voxel_order into the order
// vox_to_ras implies, then apply vox_to_ras; the product is rounded to float32. A vox_to_ras that
// is not recorded (version 1, or its [3][3] element 0) is the identity, and an empty voxel_order
// is "LPS" (TrackVis's default); both are reported as notes.

#include <cstdint>
#include <string>
#include <vector>

// An affine map of positions: out = linear * in + translation, rows first.
struct AffineMap {
    double linear[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double translation[3] = {0, 0, 0};

    void apply(const double in[3], double out[3]) const;
    // The inverse map; the linear part must be invertible.
    AffineMap inverse() const;
};

// The header fields that place the positions, in the header's own values.
struct TrkGrid {
    int16_t dimensions[3] = {1, 1, 1};
    float voxelSizes[3] = {1, 1, 1};
    float voxelToRas[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::string voxelOrder = "RAS";
    int32_t version = 2;
};

// The map from the header's voxmm positions to RAS+ millimetres, and the notes nibabel would warn
// with (matrix not recorded, voxel order not given).
struct TrkSpace {
    AffineMap voxmmToRasmm;
    std::vector<std::string> notes;
};

// Throws std::runtime_error with the reason (no file name or place) for a version other than 1, 2
// or 3 (read as 2), a voxel size that is 0 or not finite, a voxel_order that is not three distinct
// axes of L/R, P/A, I/S (any case), and a vox_to_ras whose 3x3 part is singular or not finite.
TrkSpace trkSpaceOf(const TrkGrid& grid);
