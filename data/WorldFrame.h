#pragma once
// One frame for several datasets. Every dataset keeps its vertices as it was loaded: ".obj" files
// in the unit cube, files in real units fitted into a unit cube of their own (LineDataset). The
// world frame places them together while drawing: the union of the real-unit datasets' original
// bounds is fitted into the unit view volume (its corner at the origin, its longest side 1), and
// each such dataset gets the uniform scale and offset that carry its own unit cube there. ".obj"
// datasets are drawn as they are, in the unit view volume. Likewise the data values: the union of
// every dataset's range of values in its file's own units becomes [0, 1], so one legend is true
// for all of them.
//
// With one dataset the union is its own bounds and range: the placement is the identity (scale 1,
// offset 0, exactly), so a single file is drawn as it was fitted at load.

#include <vector>

#include "data/LineDataset.h"

// Carries a dataset's stored positions and data values into the common frame:
// view position = stored position * scale + offset; mapped value = stored value * dataScale +
// dataOffset, or dataOffset alone when dataScale is 0 (a dataset whose values are all one number,
// stored as 0 / 0, beside others).
struct DatasetPlacement {
    float scale = 1.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float dataScale = 1.0f;
    float dataOffset = 0.0f;
};

// The range of a dataset's data values in its file's own units: the clamped values of an ".obj"
// file, the original values of a fitted one. Empty (low > high) before any finite value.
struct ValueRange {
    double low = 1.0;
    double high = 0.0;
    bool empty() const { return !(low <= high); }
};
ValueRange originalValueRange(const LineDataset& dataset);

// What the world frame is made of: the union of the real-unit datasets' original bounds (low >
// high on every axis when there is none) and of every dataset's value range.
struct WorldFrame {
    double unionBoundsMin[3] = {1.0, 1.0, 1.0};
    double unionBoundsMax[3] = {0.0, 0.0, 0.0};
    ValueRange unionValues;
};

// The frame of the given datasets; hidden ones count as well (hiding a dataset moves nothing).
WorldFrame makeWorldFrame(const std::vector<const LineDataset*>& datasets);

// Where dataset goes in frame, which must include it.
DatasetPlacement placeInFrame(const LineDataset& dataset, const WorldFrame& frame);

// The scene's own units, in which clipping planes are placed: the original coordinates of its
// real-unit datasets (the files' units, which they share), or with none the unit cube of ".obj"
// files. A point in them lies at own * scale + offset in the common frame. low and high are the
// bounds of the scene there: the union of the real-unit datasets' original bounds, else the unit
// cube.
struct SceneUnits {
    double scale = 1.0;
    double offset[3] = {0.0, 0.0, 0.0};
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {1.0, 1.0, 1.0};
};
SceneUnits sceneUnits(const WorldFrame& frame);

// A dataset's stored bounds (LineDataset::boundsMin/Max) carried into the common frame.
void placedBounds(const LineDataset& dataset, const DatasetPlacement& placement, float low[3], float high[3]);
