#pragma once
// Polylines on their way into a file: positions in the file's own units (RAS+ millimetres for
// tractography) and one data value per vertex, in double. Every writer of formats/ takes these.

#include <string>
#include <vector>

#include "data/LineDataset.h"

struct WrittenVertex {
    double position[3];
    double value;
};

using WrittenPolyline = std::vector<WrittenVertex>;

struct WrittenLines {
    std::vector<WrittenPolyline> polylines;
    std::string valueName;  // the name the values get in files that name them; empty: "value"
};

// The polylines of a loaded dataset in its own units: the fitting of real-unit files undone
// (within float rounding of the fitted positions), the preprocessing's end marks and data
// normalisation undone; ".obj" datasets keep their unit-cube positions and clamped values. Empty
// polylines are left out; valueName is the dataset's.
WrittenLines writtenLinesOf(const LineDataset& dataset);

// The name values get in a file: valueName, or "value" when it is empty.
std::string valueNameOf(const WrittenLines& lines);

// How many vertices the polylines hold.
size_t vertexCountOf(const WrittenLines& lines);
