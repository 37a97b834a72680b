/*
 * Floats are compared by their bits here, because == would let -0 pass for 0 and fail a NaN
 * against itself. sameFloat makes that decision for the vertices and for the float figures;
 * describeDifference walks two polyline lists with it and returns text, and expectSameDataset
 * turns that text into a test failure. The expect functions use non-fatal checks, so one run can
 * report several differing fields.
 */
#include "TestVertices.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

LineVertex parsedVertex(float x, float y, float z, float data) {
    return LineVertex{{x, y, z}, data, -1.0f};
}

bool sameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // Copying the bytes reads the bits without breaking the aliasing rules. 0.0f gives 0x00000000
    // and -0.0f gives 0x80000000, so they differ.
    uint32_t bitsA = 0;
    uint32_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA == bitsB;
}

namespace {

std::string describeVertex(const LineVertex& vertex) {
    std::ostringstream text;
    // Nine significant digits tell any two different floats apart; with the default six,
    // neighbouring values could print alike in a failure message.
    text.precision(9);
    text << "(" << vertex.position[0] << ", " << vertex.position[1] << ", " << vertex.position[2]
         << " | data " << vertex.data << " | curvature " << vertex.curvature << ")";
    return text.str();
}

// A negative curvature counts by its sign alone: -1 matches -0.5, but not 0.25. From zero up the
// bits must agree.
bool sameVertex(const LineVertex& a, const LineVertex& b) {
    return sameFloat(a.position[0], b.position[0]) && sameFloat(a.position[1], b.position[1]) &&
           sameFloat(a.position[2], b.position[2]) && sameFloat(a.data, b.data) &&
           (a.curvature < 0.0f) == (b.curvature < 0.0f) &&
           (a.curvature < 0.0f || sameFloat(a.curvature, b.curvature));
}

}  // namespace

std::string describeDifference(const PolylineList& actual,
                               const PolylineList& expected) {
    std::ostringstream text;
    // Equal counts are settled first, here and per polyline, so that the indices below are valid
    // in both lists.
    if (actual.size() != expected.size()) {
        text << actual.size() << " polylines, expected " << expected.size();
        return text.str();
    }
    for (size_t p = 0; p < actual.size(); ++p) {
        if (actual[p].size() != expected[p].size()) {
            text << "polyline " << p << " has " << actual[p].size() << " vertices, expected "
                 << expected[p].size();
            return text.str();
        }
        for (size_t v = 0; v < actual[p].size(); ++v) {
            if (!sameVertex(actual[p][v], expected[p][v])) {
                text << "polyline " << p << " vertex " << v << " is "
                     << describeVertex(actual[p][v]) << ", expected "
                     << describeVertex(expected[p][v]);
                return text.str();
            }
        }
    }
    return "";
}

void expectSameFigures(const LineDataset& actual, const LineDataset& expected) {
    // Both arrays must list the same fields in the same order: the loop takes its length from this
    // one, and a failure names only the index, such as 6 for dataMin.
    const float actualFigures[] = {actual.boundsMin[0], actual.boundsMin[1], actual.boundsMin[2],
                                   actual.boundsMax[0], actual.boundsMax[1], actual.boundsMax[2],
                                   actual.dataMin, actual.dataMax, actual.maxSegmentLength,
                                   actual.maxNeighbourLengthSum};
    const float expectedFigures[] = {
        expected.boundsMin[0], expected.boundsMin[1], expected.boundsMin[2],
        expected.boundsMax[0], expected.boundsMax[1], expected.boundsMax[2],
        expected.dataMin, expected.dataMax, expected.maxSegmentLength,
        expected.maxNeighbourLengthSum};
    for (size_t i = 0; i < std::size(actualFigures); ++i) {
        EXPECT_TRUE(sameFloat(actualFigures[i], expectedFigures[i]))
            << "figure " << i << ": " << actualFigures[i] << ", expected " << expectedFigures[i];
    }
    EXPECT_EQ(actual.lineCount, expected.lineCount);
    EXPECT_EQ(actual.vertexCount, expected.vertexCount);
    EXPECT_EQ(actual.fitted, expected.fitted);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(actual.originalBoundsMin[axis], expected.originalBoundsMin[axis]) << axis;
        EXPECT_EQ(actual.originalBoundsMax[axis], expected.originalBoundsMax[axis]) << axis;
    }
    EXPECT_EQ(actual.originalDataMin, expected.originalDataMin);
    EXPECT_EQ(actual.originalDataMax, expected.originalDataMax);
    EXPECT_EQ(actual.loadWarnings, expected.loadWarnings);
    EXPECT_EQ(actual.valueNames, expected.valueNames);
    EXPECT_EQ(actual.valueName, expected.valueName);
}

void expectSameDataset(const LineDataset& actual, const LineDataset& expected) {
    EXPECT_EQ(actual.fileName, expected.fileName);
    // Comparing with an empty string makes a failure print the first difference.
    EXPECT_EQ(describeDifference(actual.polylines, expected.polylines), "");
    // Timings must match exactly, so this suits a dataset carried over with its timings, not one
    // timed anew.
    EXPECT_EQ(actual.loadingTime, expected.loadingTime);
    EXPECT_EQ(actual.preprocessTime, expected.preprocessTime);
    expectSameFigures(actual, expected);
}
