#pragma once
// The colour legend: while the tube colour is mapped from a quantity, a colour bar in the
// bottom-right corner of the view shows the colour map in use from its low end (bottom, the low
// bound) to its high end (top, the high bound): the gradient from minColor to maxColor, whose
// colours exchanged with "Invert colors" show as a reversed bar, or a table map, reversed by its
// "Invert colors" switch, with the quantity's name and its bounds in the files' own units, true for every dataset of
// the scene (their values are mapped from one common range). Drawn with Dear ImGui's
// background draw list, over the picture and under the windows; never part of the picture the
// frame passes draw (screenshots leave it out). Main thread, inside the user-interface frame.

#include "render/Scene.h"
#include "render/RenderSettings.h"

// The "Show legend" check box of the tool box's "Vertex Color" section; true at start.
extern bool showColorLegend;

// What a mapped colour stands for: the quantity, and the values that get minColor (low) and
// maxColor (high).
struct LegendScale {
    const char* quantity = nullptr;  // nullptr for MappingMode::Static: nothing to explain
    double low = 0.0;   // in the file's own units (see originalDataValue)
    double high = 0.0;
};

// The scale of mode for the scene, in the files' own units: "Data value" over the union of the
// datasets' value ranges (WorldFrame); "Segment length" from 0 to the scene's longest segment
// (the length mode of the colour maps a segment's length against the longest); "Curvature" from
// 0 to 1, where 1 is the sharpest angle of each dataset.
LegendScale colorLegendScale(MappingMode mode, const Scene& scene);

// Draws the legend for renderSettings and the scene on a display of Dear ImGui's display size,
// while showColorLegend is set, colorMode maps a quantity through the colour map (Static,
// Direction and Polyline do not) and a visible dataset has vertices.
void drawColorLegend(const Scene& scene);
