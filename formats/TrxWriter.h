#pragma once
// Writer of TRX tractograms (".trx"): a zip archive, its members stored uncompressed, holding
// header.json (VOXEL_TO_RASMM, the identity; DIMENSIONS [1, 1, 1]; NB_VERTICES; NB_STREAMLINES),
// positions.3.float32 (x y z per vertex, RAS+ millimetres, little-endian), offsets.uint64 (the
// index of each streamline's first vertex) and dpv/<name>.float32 (the value of each vertex,
// named as the lines' values; "/" and NUL made "_").

#include <string>

#include "formats/WrittenLines.h"

// Throws std::runtime_error when the archive cannot be made (memory).
std::string trxFileBytes(const WrittenLines& lines);
