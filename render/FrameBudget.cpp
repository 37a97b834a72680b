#include "render/FrameBudget.h"

#include <algorithm>
#include <cmath>

namespace {

// Where fraction falls in a list of count entries; the whole list exactly at 1.
uint64_t positionOf(double fraction, uint32_t count) {
    if (fraction >= 1.0)
        return count;
    if (!(fraction > 0.0))
        return 0;
    return std::min<uint64_t>(count, uint64_t(std::floor(fraction * double(count))));
}

// A line strip with adjacency makes a primitive of every four consecutive indices.
constexpr uint64_t indicesAfterPrimitiveStart = 3;

}  // namespace

IndexRange partIndexRange(uint32_t indexCount, DrawnPart part) {
    const uint64_t first = positionOf(part.from, indexCount);
    const uint64_t startsEnd = positionOf(part.to, indexCount);
    if (startsEnd <= first)
        return IndexRange{uint32_t(first), 0};
    const uint64_t end = std::min<uint64_t>(indexCount, startsEnd + indicesAfterPrimitiveStart);
    return IndexRange{uint32_t(first), uint32_t(end - first)};
}

uint64_t indicesWithinBudget(const FrameCost& cost, float budgetMs) {
    if (!(cost.msPerIndex > 0.0))
        return unmeasuredFrameIndices;
    const double tubeMs = double(budgetMs) - cost.overheadMs;
    const double indices = tubeMs / cost.msPerIndex;
    // Also guards a budget or measurement that is not a number.
    if (!(indices > double(smallestFrameIndices)))
        return smallestFrameIndices;
    return indices >= 1e15 ? uint64_t(1e15) : uint64_t(indices);
}

namespace {

// A slower frame is believed at once, so that the next part shrinks before it overruns the budget
// again; a faster one only half way, since the cost of an index varies with how large its tubes
// appear and with what else the machine runs.
double followedEstimate(double previous, double measured) {
    if (!(previous > 0.0) || measured >= previous)
        return measured;
    return 0.5 * (previous + measured);
}

}  // namespace

FrameCost measuredCost(const FrameCost& previous, double overheadMs, double tubeMs, uint64_t indices) {
    FrameCost cost = previous;
    cost.overheadMs = followedEstimate(previous.overheadMs, std::max(overheadMs, 0.0));
    if (indices > 0 && tubeMs > 0.0)
        cost.msPerIndex = followedEstimate(previous.msPerIndex, tubeMs / double(indices));
    return cost;
}

DrawnPart nextPart(double from, uint64_t totalIndices, uint64_t indices) {
    if (totalIndices == 0 || indices >= totalIndices)
        return DrawnPart{from, 1.0};
    const double to = from + double(indices) / double(totalIndices);
    return DrawnPart{from, to >= 1.0 ? 1.0 : to};
}
