#pragma once
// Writer of VTK XML polydata (".vtp"), in ASCII: one Piece with Points (Float64, three
// components), Lines (Int64 connectivity and offsets, one cell per polyline) and PointData with
// one Float64 array holding the values (named as the lines' values, the active scalars). Numbers
// are the shortest text that reads back as the same double.

#include <string>

#include "formats/WrittenLines.h"

std::string vtpFileBytes(const WrittenLines& lines);
