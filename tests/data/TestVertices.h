#pragma once
// Helpers shared by the line-data tests: building vertices and comparing them bit for bit.

#include <string>
#include <vector>

#include "data/LineDataset.h"

// A vertex as the parser appends it: curvature still negative.
LineVertex parsedVertex(float x, float y, float z, float data);

// True when both floats have the same bits, or both are NaN (NaN payloads are not compared).
bool sameFloat(float a, float b);

// Empty when the polylines match: position, data and curvature sign per vertex, -0 and NaN
// included. Otherwise a description of the first difference.
std::string describeDifference(const PolylineList& actual,
                               const PolylineList& expected);

// Expects every figure of actual that loading and preprocessing give (bounds, data range, counts,
// length maxima, the fitting figures and loadWarnings; not the timings) to equal expected's, floats
// compared with sameFloat.
void expectSameFigures(const LineDataset& actual, const LineDataset& expected);

// Expects the file name, the polylines (as describeDifference compares them), the timings and the
// figures to match.
void expectSameDataset(const LineDataset& actual, const LineDataset& expected);
