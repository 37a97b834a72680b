#include "formats/TrkSpace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace {

using Matrix3 = double[3][3];

// One axis of an orientation: the RAS+ axis (0 = L/R, 1 = P/A, 2 = I/S) a grid axis runs along,
// and +1 when it runs towards R, A or S, -1 towards L, P or I.
struct AxisDirection {
    int axis;
    int sign;
};

struct Orientation {
    AxisDirection axes[3];
};

double determinant(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The inverse of m, whose determinant is not 0.
void invert(const Matrix3& m, Matrix3& out) {
    const double d = determinant(m);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Cofactor of element (column, row): the adjugate is the cofactors' transpose.
            const int r0 = (column + 1) % 3, r1 = (column + 2) % 3;
            const int c0 = (row + 1) % 3, c1 = (row + 2) % 3;
            out[row][column] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / d;
        }
    }
}

void multiply(const AffineMap& a, const AffineMap& b, AffineMap& out) {
    AffineMap product;
    for (int row = 0; row < 3; ++row) {
        product.translation[row] = a.translation[row];
        for (int column = 0; column < 3; ++column) {
            product.linear[row][column] = 0.0;
            for (int k = 0; k < 3; ++k) {
                product.linear[row][column] += a.linear[row][k] * b.linear[k][column];
            }
            product.translation[row] += a.linear[row][column] * b.translation[column];
        }
    }
    out = product;
}

// The rotation nearest to m (the orthogonal factor of its polar decomposition), by Newton's
// iteration X <- (X + X^-T) / 2, which converges quadratically for an invertible m.
void nearestRotation(const Matrix3& m, Matrix3& rotation) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            rotation[row][column] = m[row][column];
        }
    }
    for (int iteration = 0; iteration < 100; ++iteration) {
        Matrix3 inverse;
        invert(rotation, inverse);
        double change = 0.0;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const double next = 0.5 * (rotation[row][column] + inverse[column][row]);
                change = std::fmax(change, std::fabs(next - rotation[row][column]));
                rotation[row][column] = next;
            }
        }
        if (change < 1e-15) {
            return;
        }
    }
}

// The orientation of the grid axes of vox_to_ras, chosen as nibabel's io_orientation does: each
// grid axis in turn takes the RAS+ axis along which its direction in the nearest rotation is
// largest (the first on a tie) among those not yet taken.
Orientation orientationOfMatrix(const float (&voxelToRas)[4][4]) {
    Matrix3 directions;
    for (int column = 0; column < 3; ++column) {
        double length = 0.0;
        for (int row = 0; row < 3; ++row) {
            length += double(voxelToRas[row][column]) * voxelToRas[row][column];
        }
        length = length > 0.0 ? std::sqrt(length) : 1.0;
        for (int row = 0; row < 3; ++row) {
            directions[row][column] = voxelToRas[row][column] / length;
        }
    }
    const double det = determinant(directions);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        throw std::runtime_error("vox_to_ras is singular or not finite: its grid axes have no directions");
    }
    Matrix3 rotation;
    nearestRotation(directions, rotation);
    Orientation orientation{};
    for (int column = 0; column < 3; ++column) {
        int largest = 0;
        for (int row = 1; row < 3; ++row) {
            if (std::fabs(rotation[row][column]) > std::fabs(rotation[largest][column])) {
                largest = row;
            }
        }
        orientation.axes[column] = {largest, rotation[largest][column] < 0 ? -1 : 1};
        for (int later = 0; later < 3; ++later) {
            rotation[largest][later] = 0.0;
        }
    }
    return orientation;
}

Orientation orientationOfVoxelOrder(const std::string& voxelOrder) {
    const std::string problem = "voxel_order \"" + voxelOrder + "\" is not three distinct axes of L/R, P/A, I/S";
    if (voxelOrder.size() != 3) {
        throw std::runtime_error(problem);
    }
    Orientation orientation{};
    bool taken[3] = {false, false, false};
    for (int axis = 0; axis < 3; ++axis) {
        const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(voxelOrder[axis])));
        static const char kNegative[] = "LPI";
        static const char kPositive[] = "RAS";
        int found = -1;
        for (int ras = 0; ras < 3; ++ras) {
            if (code == kNegative[ras] || code == kPositive[ras]) {
                found = ras;
                orientation.axes[axis] = {ras, code == kPositive[ras] ? 1 : -1};
            }
        }
        if (found < 0 || taken[found]) {
            throw std::runtime_error(problem);
        }
        taken[found] = true;
    }
    return orientation;
}

// The map from the grid as voxel_order describes it to the grid as vox_to_ras reads it: axes
// reordered, and an axis that runs the other way flipped within the grid's dim voxels.
AffineMap reorientation(const Orientation& from, const Orientation& to, const int16_t (&dimensions)[3]) {
    AffineMap map;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            map.linear[row][column] = 0.0;
        }
    }
    for (int target = 0; target < 3; ++target) {
        for (int source = 0; source < 3; ++source) {
            if (from.axes[source].axis == to.axes[target].axis) {
                const bool flipped = from.axes[source].sign != to.axes[target].sign;
                // nibabel's inv_ornt_aff: row `source` reads axis `target`, flipped about the
                // centre of dim[source] voxels.
                map.linear[source][target] = flipped ? -1.0 : 1.0;
                map.translation[source] = flipped ? dimensions[source] - 1.0 : 0.0;
            }
        }
    }
    return map;
}

void checkVersion(int32_t version) {
    if (version < 1 || version > 3) {
        throw std::runtime_error("version " + std::to_string(version) + " is not 1 or 2");
    }
}

AffineMap voxmmToVoxel(const float (&voxelSizes)[3]) {
    AffineMap map;
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(voxelSizes[axis]) || voxelSizes[axis] == 0.0f) {
            throw std::runtime_error("voxel_size " + std::to_string(axis) + " is " +
                                     std::to_string(voxelSizes[axis]) + ", not a size");
        }
        map.linear[axis][axis] = 1.0 / double(voxelSizes[axis]);
        // TrackVis puts (0, 0, 0) at the corner of the first voxel, RAS+ at its centre.
        map.translation[axis] = -0.5;
    }
    return map;
}

AffineMap affineOf(const float (&matrix)[4][4]) {
    AffineMap map;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            map.linear[row][column] = matrix[row][column];
        }
        map.translation[row] = matrix[row][3];
    }
    return map;
}

void roundToFloat(AffineMap& map) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            map.linear[row][column] = static_cast<float>(map.linear[row][column]);
        }
        map.translation[row] = static_cast<float>(map.translation[row]);
    }
}

}  // namespace

void AffineMap::apply(const double in[3], double out[3]) const {
    double result[3];
    for (int row = 0; row < 3; ++row) {
        result[row] = translation[row] + linear[row][0] * in[0] + linear[row][1] * in[1] + linear[row][2] * in[2];
    }
    out[0] = result[0];
    out[1] = result[1];
    out[2] = result[2];
}

AffineMap AffineMap::inverse() const {
    AffineMap result;
    invert(linear, result.linear);
    for (int row = 0; row < 3; ++row) {
        result.translation[row] = 0.0;
        for (int column = 0; column < 3; ++column) {
            result.translation[row] -= result.linear[row][column] * translation[column];
        }
    }
    return result;
}

TrkSpace trkSpaceOf(const TrkGrid& grid) {
    checkVersion(grid.version);
    TrkSpace space;
    float voxelToRas[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Version 1 headers have no matrix.
            voxelToRas[row][column] = grid.version == 1 ? 0.0f : grid.voxelToRas[row][column];
        }
    }
    if (voxelToRas[3][3] == 0.0f) {
        space.notes.push_back("vox_to_ras is not recorded; it is taken as the identity");
        const TrkGrid identity;
        std::copy(&identity.voxelToRas[0][0], &identity.voxelToRas[0][0] + 16, &voxelToRas[0][0]);
    }
    std::string voxelOrder = grid.voxelOrder;
    if (voxelOrder.empty()) {
        space.notes.push_back("voxel_order is not given; it is taken as LPS");
        voxelOrder = "LPS";
    }
    const Orientation matrixOrientation = orientationOfMatrix(voxelToRas);
    const Orientation headerOrientation = orientationOfVoxelOrder(voxelOrder);

    AffineMap map = voxmmToVoxel(grid.voxelSizes);
    multiply(reorientation(headerOrientation, matrixOrientation, grid.dimensions), map, map);
    multiply(affineOf(voxelToRas), map, map);
    roundToFloat(map);
    space.voxmmToRasmm = map;
    return space;
}
