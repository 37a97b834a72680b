// Preprocessing: clamping, bounds, lengths, angles turned into curvature, data normalisation,
// the polyline-end marks and the counts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "TestVertices.h"
#include "data/LineDataset.h"

namespace {

// Builds small polylines by hand, runs preprocessLines on them and compares the changed vertices
// and the dataset's figures with values worked out beforehand. The fixtures return fresh
// polylines, preprocessed() puts them into a dataset, and curvatures() flattens the result so that
// a whole dataset can be compared with one list. Preprocessing writes into the polylines of its
// dataset, so each run has to start from raw vertices. The last part compares runs split into
// ranges with a single pass, using infinite coordinates to make the result depend on the order.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes the polylines by value, so a fixture that a test passes in keeps its raw vertices while
// the dataset's own are clamped, marked and normalised.
LineDataset preprocessed(std::vector<Polyline> polylines) {
    LineDataset dataset;
    dataset.polylines = std::move(polylines);
    preprocessLines(dataset);
    return dataset;
}

// The coordinates and data are exact in binary, which lets results be compared with EXPECT_EQ. The
// middle angle is 180 degrees.
Polyline straightRun() {
    return {parsedVertex(0.0f, 0.0f, 0.0f, 0.25f), parsedVertex(0.5f, 0.0f, 0.0f, 0.5f),
            parsedVertex(1.0f, 0.0f, 0.0f, 0.75f)};
}

// Two legs of length 0.5 meet at 90 degrees in the middle vertex. Together with straightRun this
// spans the angles 90 to 180 degrees, so the corner normalises to 1 and the straight middle to 0.
Polyline rightAngle() {
    return {parsedVertex(0.0f, 0.0f, 0.0f, 0.2f), parsedVertex(0.5f, 0.0f, 0.0f, 0.4f),
            parsedVertex(0.5f, 0.5f, 0.0f, 0.6f)};
}

// The ends are listed too, so an expected list needs one number per vertex, in dataset order. NaN
// equals nothing, not even itself, so comparing this list also fails if a curvature is NaN.
std::vector<float> curvatures(const LineDataset& dataset) {
    std::vector<float> values;
    for (const ConstPolylineView polyline : dataset.polylines) {
        for (const LineVertex& vertex : polyline) {
            values.push_back(vertex.curvature);
        }
    }
    return values;
}

// The single angle is both the smallest and the largest, so the range has zero width and
// normalising yields NaN, for the ends as well as for the middle.
TEST(PreprocessLines, StraightRunAloneHasNoCurvatureRange) {
    const LineDataset dataset = preprocessed({straightRun()});
    const ConstPolylineView line = dataset.polylines[0];
    for (const LineVertex& vertex : line) {
        EXPECT_TRUE(std::isnan(vertex.curvature));
    }
    // The mark on an x of 0 is nothing but the sign bit. EXPECT_EQ holds 0.0 and -0.0 equal and
    // could not see it.
    EXPECT_TRUE(sameFloat(line[0].position[0], -0.0f));
    EXPECT_EQ(line[1].position[0], 0.5f);
    EXPECT_EQ(line[2].position[0], -1.0f);
    EXPECT_EQ(line[0].data, 0.0f);
    // (0.5 - 0.25) / (0.75 - 0.25) = 0.5.
    EXPECT_EQ(line[1].data, 0.5f);
    EXPECT_EQ(line[2].data, 1.0f);
    EXPECT_EQ(dataset.maxSegmentLength, 0.5f);
    // Reached at the middle vertex: 0.5 to its predecessor plus 0.5 to its successor.
    EXPECT_EQ(dataset.maxNeighbourLengthSum, 1.0f);
    EXPECT_EQ(dataset.lineCount, 0);
    EXPECT_EQ(dataset.vertexCount, 3);
}

// The sharpest angle of the dataset maps to 1, the straightest to 0; vertices without an angle
// (ends, or a neighbour on top of them) count as the sharpest.
TEST(PreprocessLines, CurvatureNormalisedOverAngleRange) {
    // The middle vertex lies on its predecessor, so one of its two directions has length zero and
    // no angle can be formed.
    const Polyline coincident = {parsedVertex(0.2f, 0.2f, 0.2f, 0.5f),
                                 parsedVertex(0.2f, 0.2f, 0.2f, 0.5f),
                                 parsedVertex(0.4f, 0.2f, 0.2f, 0.5f)};
    const LineDataset dataset = preprocessed({rightAngle(), straightRun(), coincident});
    // Three numbers per polyline: the corner gives 1, the straight middle is the only 0, and the
    // middle of the coincident one gives 1 for want of an angle.
    const std::vector<float> expected = {1, 1, 1, 1, 0, 1, 1, 1, 1};
    EXPECT_EQ(curvatures(dataset), expected);
}

TEST(PreprocessLines, WithoutAnyAngleEveryCurvatureIsOne) {
    const Polyline coincident = {parsedVertex(0.2f, 0.2f, 0.2f, 0.1f),
                                 parsedVertex(0.2f, 0.2f, 0.2f, 0.5f),
                                 parsedVertex(0.4f, 0.2f, 0.2f, 0.9f)};
    const Polyline pair = {parsedVertex(0.1f, 0.1f, 0.1f, 0.3f),
                           parsedVertex(0.3f, 0.1f, 0.1f, 0.3f)};
    // None of the 3 + 2 + 1 = 6 vertices has two distinct neighbours, so no angle range arises.
    // The result is 1 here and not the NaN of a range with zero width.
    const LineDataset dataset = preprocessed({coincident, pair, {parsedVertex(0, 0, 0, 0.5f)}});
    EXPECT_EQ(curvatures(dataset), std::vector<float>(6, 1.0f));
}

// In single precision the cosine of this nearly straight run comes out just below -1. Unclamped
// its angle would be NaN and wipe out the range set by the right angle.
TEST(PreprocessLines, NearlyStraightRunCountsAsStraight) {
    const Polyline nearlyStraight = {parsedVertex(0.2f, 0.75f, 0.05f, 0.5f),
                                     parsedVertex(0.3f, 0.81f, 0.13f, 0.5f),
                                     parsedVertex(0.4f, 0.87f, 0.21f, 0.5f)};
    // Repeats the cosine of the middle vertex in float on the raw positions. Rounding is the
    // point, so a wider type would defeat the check.
    float dot = 0.0f;
    float g = 0.0f;
    float h = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float toPrevious = nearlyStraight[0].position[axis] - nearlyStraight[1].position[axis];
        const float toNext = nearlyStraight[2].position[axis] - nearlyStraight[1].position[axis];
        dot += toNext * toPrevious;
        g += toPrevious * toPrevious;
        h += toNext * toNext;
    }
    // Guards the fixture: if the cosine stayed within -1, the test would pass without the clamp
    // being needed.
    ASSERT_LT(dot / (std::sqrt(h) * std::sqrt(g)), -1.0f) << "fixture no longer rounds past -1";

    const LineDataset dataset = preprocessed({rightAngle(), nearlyStraight});
    // Clamped to -1 the cosine gives 180 degrees, the straightest angle, hence the 0 for the fifth
    // vertex. The corner keeps its 1 because the range stayed intact.
    const std::vector<float> expected = {1, 1, 1, 1, 0, 1};
    EXPECT_EQ(curvatures(dataset), expected);
}

TEST(PreprocessLines, ClampsPositionsAndDataNaNBecomesZero) {
    const LineDataset dataset = preprocessed({{parsedVertex(0.25f, 0.5f, kNaN, 7.0f),
                                               parsedVertex(2.0f, -1.0f, 0.5f, -3.0f),
                                               parsedVertex(0.75f, 0.5f, 0.5f, kNaN)}});
    // The data 7, -3 and NaN become 1, 0 and 0, a range that normalising leaves unchanged. The
    // negative x values are the end marks. The curvature entries are placeholders that the loop
    // below does not compare.
    const std::vector<Polyline> expected = {{LineVertex{{-0.25f, 0.5f, 0.0f}, 1.0f, 0.0f},
                                             LineVertex{{1.0f, 0.0f, 0.5f}, 0.0f, 0.0f},
                                             LineVertex{{-0.75f, 0.5f, 0.5f}, 0.0f, 0.0f}}};
    for (size_t i = 0; i < 3; ++i) {
        const LineVertex& vertex = dataset.polylines[0][i];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(sameFloat(vertex.position[axis], expected[0][i].position[axis]))
                << "vertex " << i << " axis " << axis << ": " << vertex.position[axis];
        }
        EXPECT_TRUE(sameFloat(vertex.data, expected[0][i].data)) << "vertex " << i;
    }
    // The bounds cover the clamped positions without the end marks: the smallest x is 0.25, not
    // the stored -0.75.
    const float boundsMin[3] = {0.25f, 0.0f, 0.0f};
    const float boundsMax[3] = {1.0f, 0.5f, 0.5f};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dataset.boundsMin[axis], boundsMin[axis]);
        EXPECT_EQ(dataset.boundsMax[axis], boundsMax[axis]);
    }
    EXPECT_EQ(dataset.dataMin, 0.0f);
    EXPECT_EQ(dataset.dataMax, 1.0f);
}

// The successor enters the lengths before its own clamping.
TEST(PreprocessLines, SuccessorLengthUsesUnclampedPosition) {
    const LineDataset dataset = preprocessed({{parsedVertex(0.0f, 0.0f, 0.0f, 0.1f),
                                               parsedVertex(0.5f, 0.0f, 0.0f, 0.2f),
                                               parsedVertex(3.0f, 0.0f, 0.0f, 0.3f)}});
    // At the middle vertex the predecessor is 0.5 away and the raw successor 3.0 - 0.5 = 2.5,
    // together 3.0. With the successor clamped to 1.0 the sum would be only 1.0.
    EXPECT_EQ(dataset.maxNeighbourLengthSum, 3.0f);
    // The segment length does use the clamped end: 1.0 - 0.5 = 0.5.
    EXPECT_EQ(dataset.maxSegmentLength, 0.5f);
    EXPECT_EQ(dataset.polylines[0][2].position[0], -1.0f);
}

TEST(PreprocessLines, EndsOfPolylineCarryNegativeX) {
    // With two vertices both are ends and both get the sign. A polyline of one vertex stays
    // unmarked, so its x keeps a positive sign, even at 0.
    const struct {
        Polyline polyline;
        float firstX;
        float lastX;
    } cases[] = {
        {{parsedVertex(0.25f, 0, 0, 0), parsedVertex(0.5f, 0, 0, 1)}, -0.25f, -0.5f},
        {{parsedVertex(0.0f, 0, 0, 0), parsedVertex(0.0f, 1, 0, 1)}, -0.0f, -0.0f},
        {{parsedVertex(0.25f, 0, 0, 0)}, 0.25f, 0.25f},
        {{parsedVertex(0.0f, 0, 0, 0)}, 0.0f, 0.0f},
    };
    for (const auto& testCase : cases) {
        const LineDataset dataset = preprocessed({testCase.polyline});
        const ConstPolylineView line = dataset.polylines[0];
        EXPECT_TRUE(sameFloat(line.front().position[0], testCase.firstX))
            << line.front().position[0] << " expected " << testCase.firstX;
        EXPECT_TRUE(sameFloat(line.back().position[0], testCase.lastX))
            << line.back().position[0] << " expected " << testCase.lastX;
    }
}

TEST(PreprocessLines, EqualDataValuesNormaliseToNaN) {
    const LineDataset dataset = preprocessed({rightAngle(), straightRun()});
    for (const ConstPolylineView polyline : dataset.polylines) {
        for (const LineVertex& vertex : polyline) {
            EXPECT_FALSE(std::isnan(vertex.data));
        }
    }
    // All data equal makes the normalisation 0 / 0. The two fixtures above, with data from 0.2 to
    // 0.75, show the ordinary case without NaN.
    Polyline flat = rightAngle();
    for (LineVertex& vertex : flat) {
        vertex.data = 0.4f;
    }
    const LineDataset flatData = preprocessed({flat});
    for (const LineVertex& vertex : flatData.polylines[0]) {
        EXPECT_TRUE(std::isnan(vertex.data));
    }
    // The range is kept as found before normalising, so the common value can still be read from
    // it.
    EXPECT_EQ(flatData.dataMin, 0.4f);
    EXPECT_EQ(flatData.dataMax, 0.4f);
}

TEST(PreprocessLines, CountsPerPolylineLength) {
    // Each entry is n / 2 - 1 in integer division: 5 vertices give 1, and a single vertex gives
    // -1.
    const int expectedLineCount[] = {-1, 0, 0, 1, 1, 2};
    for (int n = 1; n <= 6; ++n) {
        Polyline polyline;
        for (int i = 0; i < n; ++i) {
            polyline.push_back(parsedVertex(0.1f * static_cast<float>(i), 0, 0, 0.5f));
        }
        const LineDataset dataset = preprocessed({polyline});
        EXPECT_EQ(dataset.lineCount, expectedLineCount[n - 1]) << n << " vertices";
        EXPECT_EQ(dataset.vertexCount, n);
    }
    const Polyline pair = {parsedVertex(0, 0, 0, 0), parsedVertex(0.5f, 0, 0, 1)};
    // The counts are added per polyline: 0 + 0 + 0. Taking all 8 vertices as one polyline would
    // give 3.
    EXPECT_EQ(preprocessed({straightRun(), pair, straightRun()}).lineCount, 0);
}

// Empty polylines count as polylines but add nothing to the statistics.
TEST(PreprocessLines, SkipsEmptyPolylines) {
    const LineDataset onlyEmpty = preprocessed({{}, {}});
    EXPECT_EQ(onlyEmpty.lineCount, 0);
    EXPECT_EQ(onlyEmpty.vertexCount, 0);
    // With no vertex to narrow them the bounds keep their inverted start, minimum 1 and maximum 0.
    EXPECT_EQ(onlyEmpty.boundsMin[0], 1.0f);
    EXPECT_EQ(onlyEmpty.boundsMax[0], 0.0f);

    const LineDataset mixed = preprocessed({{}, rightAngle(), {}, straightRun(), {}});
    EXPECT_EQ(mixed.lineCount, 0);
    EXPECT_EQ(mixed.vertexCount, 6);
    const std::vector<float> expected = {1, 1, 1, 1, 0, 1};
    EXPECT_EQ(curvatures(mixed), expected);
    EXPECT_EQ(mixed.dataMin, 0.2f);
    EXPECT_EQ(mixed.polylines.size(), 5u);
}

}  // namespace

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The successor of a vertex is measured before it is clamped: an infinite one makes the angle NaN,
// which resets the running angle range of a pass in order.
Polyline nanAngle() {
    // At the middle vertex the dot product and the length to the successor are both infinite, and
    // their quotient is NaN. Clamping turns the last x into 1 only afterwards.
    return {parsedVertex(0.0f, 0.0f, 0.0f, 0.3f), parsedVertex(0.5f, 0.0f, 0.0f, 0.1f),
            parsedVertex(kInf, 0.0f, 0.0f, 0.9f)};
}

// The height sets the angle at the second vertex and changes the one at the third, so different
// heights bring different angles into the range. The NaN data value at the end counts as 0.
Polyline zigzag(float height) {
    return {parsedVertex(0.1f, 0.1f, 0.1f, 0.5f), parsedVertex(0.2f, height, 0.1f, 0.6f),
            parsedVertex(0.3f, 0.1f, 0.1f, 0.7f), parsedVertex(0.4f, 0.9f, 0.2f, kNaN)};
}

// Split into runs on several threads, preprocessing gives the result of the single pass in order,
// also where NaN angles make that pass's angle range depend on the order.
TEST(PreprocessLinesSplit, SameAsSinglePass) {
    // The NaN angle comes first, in the middle, last, several times or not at all, so a range may
    // have to drop what earlier ones found or pass on a reset. Empty and single-vertex polylines
    // add ranges without an angle.
    const std::vector<std::vector<Polyline>> cases = {
        {rightAngle(), zigzag(0.3f), straightRun(), zigzag(0.8f)},
        {nanAngle(), rightAngle(), zigzag(0.3f)},
        {rightAngle(), nanAngle(), zigzag(0.3f), {}, zigzag(0.2f)},
        {zigzag(0.3f), rightAngle(), nanAngle()},
        {zigzag(0.3f), nanAngle(), {}, {parsedVertex(0.5f, 0.5f, 0.5f, 0.5f)}, straightRun()},
        {nanAngle(), nanAngle(), zigzag(0.4f), nanAngle(), rightAngle()},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        LineDataset singlePass;
        singlePass.polylines = cases[c];
        preprocessLines(singlePass, {1, SIZE_MAX});
        for (const PreprocessSplit split : {PreprocessSplit{3, 1}, PreprocessSplit{2, 4}}) {
            SCOPED_TRACE("case " + std::to_string(c) + ", " + std::to_string(split.verticesPerRange) +
                         " vertices per range");
            LineDataset dataset;
            // Starts again from the raw polylines: on preprocessed ones the negative x of the ends
            // would be clamped to 0.
            dataset.polylines = cases[c];
            preprocessLines(dataset, split);
            EXPECT_EQ(describeDifference(dataset.polylines, singlePass.polylines), "");
            expectSameFigures(dataset, singlePass);
        }
    }
}

}  // namespace
