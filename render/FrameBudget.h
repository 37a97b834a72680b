#pragma once
// How much of the scene a frame draws. Every dataset's index list is in one fixed, shuffled order
// of its polylines (polylineDrawOrder, data/LineGeometry.h), so any prefix of it is a uniform
// sample. While the scene inputs change, each frame draws the longest prefix that its budget
// allows, sized from the measured cost of earlier frames; while they stay, the following frames
// draw the next parts into the same k-buffer until the whole order is drawn (KeptComposite.h).
// GL-free: the GL timing lives with the kept composite.

#include <cstdint>

// A part of the drawing order, as fractions of every visible dataset's index list: all datasets
// draw the same share of their order. {0, 1} is the whole scene at once.
struct DrawnPart {
    double from = 0.0;
    double to = 1.0;
};

// The first index and the number of indices of an index list of indexCount entries that draw
// part: every strip primitive (four consecutive indices) whose first index lies in
// [from * indexCount, to * indexCount). The range reaches three indices past that end, so that
// consecutive parts draw each primitive of the whole list exactly once.
struct IndexRange {
    uint32_t first = 0;
    uint32_t count = 0;
};
IndexRange partIndexRange(uint32_t indexCount, DrawnPart part);

// What a frame of the tube pass costs, measured on earlier frames: the passes around the tubes
// (clears, background, resolve) and each index of the tube pass. msPerIndex is 0 until a
// measurement arrives.
struct FrameCost {
    double overheadMs = 0.0;
    double msPerIndex = 0.0;
};

// Indices drawn by a frame while nothing has been measured yet (the first frames ever).
constexpr uint64_t unmeasuredFrameIndices = 32768;
// The fewest indices a frame draws, so that a budget smaller than the passes around the tubes
// still makes progress.
constexpr uint64_t smallestFrameIndices = 2048;

// The indices of the tube pass that fit budgetMs with cost, at least smallestFrameIndices;
// unmeasuredFrameIndices while cost holds no measurement.
uint64_t indicesWithinBudget(const FrameCost& cost, float budgetMs);

// The estimate after a frame measured overheadMs around the tubes and tubeMs for indices indices:
// a cost above the previous estimate replaces it, one below it takes it half way down. A frame
// that drew no index leaves the cost per index as it was.
FrameCost measuredCost(const FrameCost& previous, double overheadMs, double tubeMs, uint64_t indices);

// The part after from that draws about indices more of totalIndices (the visible datasets' index
// lists together): its end is 1 once that reaches the end, or when there is nothing to draw.
DrawnPart nextPart(double from, uint64_t totalIndices, uint64_t indices);
