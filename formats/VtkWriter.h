#pragma once
// Writer of legacy VTK polydata (".vtk"): POINTS, one LINES cell per polyline, and the values as
// POINT_DATA SCALARS (named as the lines' values, spaces made "_"), ASCII or binary (big-endian).

#include <string>

#include "formats/WrittenLines.h"

struct VtkWriteOptions {
    bool binary = true;
    bool offsetsLayout = true;     // OFFSETS/CONNECTIVITY (version 5.1) or counts and ids (4.2)
    bool doublePoints = false;     // POINTS double instead of float
};

// ASCII numbers are the shortest text that reads back as the same double.
std::string vtkFileBytes(const WrittenLines& lines, const VtkWriteOptions& options);
