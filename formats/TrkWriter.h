#pragma once
// Writer of TrackVis track files (".trk"), version 2: the 1000-byte header with the grid of a
// reference (see TrkSpace.h), one scalar per point holding the value (named as the lines' values,
// cut to 19 bytes), no properties; each track its point count and its points. The positions are
// given in RAS+ millimetres and stored in the reference's voxmm space, so that nibabel and
// readTrkLines read them back where they were given (within float rounding).

#include <string>

#include "formats/ReaderInput.h"
#include "formats/TrkSpace.h"
#include "formats/WrittenLines.h"

// The grid files are written on when there is no other reference: 1 mm voxels in RAS+ order,
// vox_to_ras the identity.
TrkGrid identityTrkGrid();

// The file's bytes. A reference whose matrix was not recorded, or whose voxel order is empty, is
// written with the identity and "LPS", as they are read. Throws std::runtime_error (trkSpaceOf's
// reason) when the reference places no positions.
std::string trkFileBytes(const WrittenLines& lines, const TrkGrid& reference, ByteOrder order);
