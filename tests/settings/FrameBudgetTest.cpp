// Sizing the part of the drawing order a frame draws, and cutting index lists into such parts.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "render/FrameBudget.h"

namespace {

// How often each strip primitive (four consecutive indices, named by its first) is drawn when the
// parts between the given boundaries are drawn one after another.
std::vector<int> primitivesDrawn(uint32_t indexCount, const std::vector<double>& boundaries) {
    std::vector<int> drawn(indexCount, 0);
    for (size_t part = 0; part + 1 < boundaries.size(); ++part) {
        const IndexRange range = partIndexRange(indexCount, DrawnPart{boundaries[part], boundaries[part + 1]});
        // The sum is taken in 64 bits, since in 32 bits a range running past the end could wrap to
        // a small number and pass.
        EXPECT_LE(uint64_t(range.first) + range.count, indexCount);
        // A range of n indices draws n - 3 primitives. The second bound keeps drawn[start] inside
        // the vector even when the expectation above has failed, as EXPECT_LE does not stop the
        // function.
        for (uint32_t start = range.first; start + 4 <= range.first + range.count && start + 4 <= indexCount; ++start)
            ++drawn[start];
    }
    return drawn;
}

}  // namespace

// Neighbouring ranges have to share three indices: a list of 1000 indices has 997 primitives, and
// ranges that merely touched would lose the three that straddle each cut.
TEST(PartIndexRange, ConsecutivePartsDrawEveryPrimitiveOfTheListOnce) {
    // The cuts include parts narrower than one primitive of a short list and thirds, which a
    // double cannot hold exactly.
    const std::vector<double> cuts[] = {
        {0.0, 1.0},
        {0.0, 0.5, 1.0},
        {0.0, 0.001, 0.002, 0.3, 0.30001, 0.7, 1.0},
        {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0},
    };
    for (const uint32_t indexCount : {4u, 5u, 17u, 1000u, 99991u}) {
        for (const std::vector<double>& boundaries : cuts) {
            SCOPED_TRACE(testing::Message() << indexCount << " indices in " << boundaries.size() - 1 << " parts");
            const std::vector<int> drawn = primitivesDrawn(indexCount, boundaries);
            for (uint32_t start = 0; start + 4 <= indexCount; ++start)
                ASSERT_EQ(drawn[start], 1) << "primitive at " << start;
        }
    }
    EXPECT_EQ(partIndexRange(0, DrawnPart{}).count, 0u);
    // An empty part must give no indices at all, not the three that overlap the next part.
    EXPECT_EQ(partIndexRange(1000, DrawnPart{0.5, 0.5}).count, 0u);
    const IndexRange whole = partIndexRange(1000, DrawnPart{});
    EXPECT_EQ(whole.first, 0u);
    EXPECT_EQ(whole.count, 1000u);
}

TEST(FrameBudget, SizesTheNextPartFromTheMeasuredCost) {
    struct Case {
        const char* name;
        FrameCost cost;
        float budgetMs;
        uint64_t indices;
    };
    // Expected indices are (budget - overhead) / cost per index: (33 - 3) / 0.001 = 30000 and (103
    // - 3) / 0.001 = 100000. With an overhead of 40 the remainder is negative, so the lower limit
    // applies, as it does for NaN.
    const Case cases[] = {
        {"nothing measured yet", FrameCost{}, 33.0f, unmeasuredFrameIndices},
        {"the budget less the passes around the tubes", FrameCost{3.0, 0.001}, 33.0f, 30000},
        {"a larger budget", FrameCost{3.0, 0.001}, 103.0f, 100000},
        {"the passes around the tubes exceed the budget", FrameCost{40.0, 0.001}, 33.0f, smallestFrameIndices},
        {"a budget that is not a number", FrameCost{3.0, 0.001}, std::numeric_limits<float>::quiet_NaN(),
         smallestFrameIndices},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const uint64_t indices = indicesWithinBudget(testCase.cost, testCase.budgetMs);
        // One index of slack allows for rounding, since 0.001 has no exact binary form.
        EXPECT_NEAR(double(indices), double(testCase.indices), 1.0);
    }

    // 20 ms over 10000 indices make 0.002 ms per index.
    const FrameCost first = measuredCost(FrameCost{}, 5.0, 20.0, 10000);
    EXPECT_DOUBLE_EQ(first.overheadMs, 5.0);
    EXPECT_DOUBLE_EQ(first.msPerIndex, 0.002);
    const FrameCost slower = measuredCost(first, 8.0, 40.0, 10000);
    EXPECT_DOUBLE_EQ(slower.overheadMs, 8.0) << "a slower frame is believed at once";
    EXPECT_DOUBLE_EQ(slower.msPerIndex, 0.004);
    // Both figures move to the mean of old and new: (8 + 4) / 2 = 6 and (0.004 + 0.002) / 2 =
    // 0.003.
    const FrameCost faster = measuredCost(slower, 4.0, 20.0, 10000);
    EXPECT_DOUBLE_EQ(faster.overheadMs, 6.0) << "a faster one half way";
    EXPECT_DOUBLE_EQ(faster.msPerIndex, 0.003);
    // With no indices there is nothing to divide by.
    const FrameCost nothingDrawn = measuredCost(faster, 6.0, 0.0, 0);
    EXPECT_DOUBLE_EQ(nothingDrawn.msPerIndex, 0.003) << "the cost per index stays as it was";
}

TEST(FrameBudget, NextPartStartsWhereTheLastEndedAndEndsAtOne) {
    DrawnPart part = nextPart(0.0, 1000, 300);
    EXPECT_DOUBLE_EQ(part.from, 0.0);
    EXPECT_DOUBLE_EQ(part.to, 0.3);
    part = nextPart(part.to, 1000, 300);
    EXPECT_DOUBLE_EQ(part.from, 0.3);
    EXPECT_DOUBLE_EQ(part.to, 0.6);
    // 0.9 + 300 / 1000 would be 1.2, so the end is held at 1.
    part = nextPart(0.9, 1000, 300);
    EXPECT_DOUBLE_EQ(part.to, 1.0);
    EXPECT_DOUBLE_EQ(nextPart(0.0, 1000, 1000).to, 1.0);
    EXPECT_DOUBLE_EQ(nextPart(0.0, 0, 10).to, 1.0) << "nothing to draw";
}
