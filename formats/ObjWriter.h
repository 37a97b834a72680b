#pragma once
// Writer of ".obj" line files in exactly the shape the loader expects: per vertex "v x y z" and
// "vt d", per polyline "l" with the consecutive 1-based indices of its vertices in the whole file,
// LF line ends, numbers with six decimals. The type has no units: positions and values lie in
// [0, 1].

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/WrittenLines.h"

// The number the file holds for value: value rounded to the six decimals that are written.
double asWritten(double value);

// Appends the "v" and "vt" records of one vertex.
void appendObjVertex(std::string& text, double x, double y, double z, double data);
// Appends the "l" record of a polyline of count vertices from firstIndex on ("l" alone for none).
void appendObjPolylineEnd(std::string& text, uint64_t firstIndex, size_t count);

// The polylines fitted into the unit cube as the loader fits real-unit files (the corner of their
// bounds at the origin, the longest side 1) and their values into [0, 1] (all 0 for one value).
std::string objFileBytes(const WrittenLines& lines);
