// Choosing the shown polylines by length, value and spheres, in the file's own units, and the
// index list of the shown ones.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/LineGeometry.h"
#include "data/PolylineSelection.h"
#include "formats/WrittenLines.h"

namespace {

// A generated polyline in the file's own units, as the brute-force check reads it.
struct RawPolyline {
    // Entry v of both lists belongs to the same vertex, so the lists must stay equally long.
    std::vector<std::array<double, 3>> positions;
    std::vector<double> values;
};

// The real-unit file these tests pretend to have loaded: unit-cube positions times 100 from
// (-50, 10, 0), unit values times 8 from -3.
constexpr double fileOffset[3] = {-50.0, 10.0, 0.0};
// One scale serves all three axes: the unit point (0.5, 0.5, 0.5) lies at (0, 60, 50) in the file.
constexpr double fileScale = 100.0;
constexpr double valueOffset = -3.0;
constexpr double valueScale = 8.0;

// Random walks in the unit cube with random values, fitted the way the loader fits a file in its
// own units; raw holds the same polylines in file units.
LineDataset generatedDataset(std::vector<RawPolyline>& raw) {
    // The fixed seed repeats the same draws in each run. An added or moved draw below changes the
    // whole dataset, and with it what the cases select.
    std::mt19937 random(18);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> step(-0.08f, 0.08f);
    LineDataset dataset;
    for (int p = 0; p < 400; ++p) {
        Polyline polyline;
        RawPolyline& file = raw.emplace_back();
        float point[3] = {unit(random), unit(random), unit(random)};
        // The product is cut to a whole number: a draw of 0.05 gives 0.6, so 1 vertex, and 0.99
        // gives 11.88, so 12. The one-vertex polylines are needed, as PolylineRanges expects a
        // shortest length of 0.
        const int count = 1 + int(unit(random) * 12.0f);
        for (int v = 0; v < count; ++v) {
            // The clamp keeps the walk in the unit cube; one step moves a coordinate by at most 8
            // file units.
            for (float& coordinate : point) coordinate = std::fmin(1.0f, std::fmax(0.0f, coordinate + step(random)));
            const float value = unit(random);
            polyline.push_back(LineVertex{{point[0], point[1], point[2]}, value, -1.0f});
            // File units are worked out in double from the very floats stored in the dataset, so
            // the two copies describe the same points.
            file.positions.push_back({fileOffset[0] + point[0] * fileScale, fileOffset[1] + point[1] * fileScale,
                                      fileOffset[2] + point[2] * fileScale});
            file.values.push_back(valueOffset + double(value) * valueScale);
        }
        dataset.polylines.push_back(polyline);
    }
    preprocessLines(dataset);
    dataset.fitted = true;
    for (int axis = 0; axis < 3; ++axis) {
        dataset.originalBoundsMin[axis] = fileOffset[axis];
        // The x side is the longest, 100, and the others are 50, yet raw uses 100 on each axis: a
        // mapping that scaled each axis by its own side would disagree with it.
        dataset.originalBoundsMax[axis] = fileOffset[axis] + (axis == 0 ? fileScale : fileScale / 2);
    }
    dataset.originalDataMin = valueOffset;
    dataset.originalDataMax = valueOffset + valueScale;
    return dataset;
}

// A vertex exactly on the surface counts as inside.
bool bruteForceInside(const SelectionSphere& sphere, const std::array<double, 3>& position) {
    const double dx = position[0] - sphere.center[0], dy = position[1] - sphere.center[1],
                 dz = position[2] - sphere.center[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= sphere.radius;
}

// The reference answer for selectPolylines, computed in file units from the raw vertices. The
// polyline needs at least one vertex, because the mean divides by their number.
bool bruteForceShown(const RawPolyline& polyline, const PolylineCriteria& criteria) {
    double length = 0.0, sum = 0.0;
    bool everyValue = true;
    for (size_t v = 0; v < polyline.positions.size(); ++v) {
        if (v > 0) {
            const auto& a = polyline.positions[v - 1];
            const auto& b = polyline.positions[v];
            length += std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        }
        sum += polyline.values[v];
        everyValue = everyValue && polyline.values[v] >= criteria.minValue && polyline.values[v] <= criteria.maxValue;
    }
    const double mean = sum / double(polyline.values.size());
    // All bounds are inclusive, and the mean is checked even when each vertex must be in range as
    // well.
    if (length < criteria.minLength || length > criteria.maxLength || mean < criteria.minValue ||
        mean > criteria.maxValue || (criteria.everyVertexInValueRange && !everyValue))
        return false;
    // Each include sphere needs at least one vertex, and different spheres may be met by different
    // vertices. For the exclude spheres below, a single vertex in one of them hides the polyline.
    // Empty lists change nothing.
    for (const SelectionSphere& sphere : criteria.include) {
        bool any = false;
        for (const auto& position : polyline.positions) any = any || bruteForceInside(sphere, position);
        if (!any) return false;
    }
    for (const SelectionSphere& sphere : criteria.exclude) {
        for (const auto& position : polyline.positions)
            if (bruteForceInside(sphere, position)) return false;
    }
    return true;
}

struct SelectionCase {
    const char* name;
    PolylineCriteria criteria;
};

// Criteria that this helper does not set keep their defaults; the same goes for the two helpers
// below.
PolylineCriteria lengthRange(double low, double high) {
    PolylineCriteria criteria;
    criteria.minLength = low;
    criteria.maxLength = high;
    return criteria;
}

PolylineCriteria valueRange(double low, double high, bool everyVertex) {
    PolylineCriteria criteria;
    criteria.minValue = low;
    criteria.maxValue = high;
    criteria.everyVertexInValueRange = everyVertex;
    return criteria;
}

PolylineCriteria spheres(std::vector<SelectionSphere> include, std::vector<SelectionSphere> exclude) {
    PolylineCriteria criteria;
    criteria.include = std::move(include);
    criteria.exclude = std::move(exclude);
    return criteria;
}

// In unit coordinates left is centred at (0.3, 0.3, 0.5) with radius 0.25. The centres of left and
// right are about 44.7 apart and their radii add up to 50, so the spheres overlap a little and one
// vertex can lie in both.
const SelectionSphere left{{-20.0, 40.0, 50.0}, 25.0};
const SelectionSphere right{{20.0, 60.0, 50.0}, 25.0};
const SelectionSphere middle{{0.0, 50.0, 50.0}, 15.0};

class SelectPolylines : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectPolylines, MatchesBruteForceOverTheVertices) {
    std::vector<RawPolyline> raw;
    const LineDataset dataset = generatedDataset(raw);
    const PolylineCriteria& criteria = GetParam().criteria;
    // One thread and several split the work differently; both must give the same answer.
    for (unsigned threads : {1u, 3u}) {
        const std::vector<uint8_t> shown = selectPolylines(dataset, criteria, threads);
        // Ends the test on a mismatch, since the loop below reads shown at the index of each raw
        // polyline.
        ASSERT_EQ(shown.size(), raw.size());
        size_t count = 0;
        for (size_t p = 0; p < raw.size(); ++p) {
            EXPECT_EQ(shown[p] != 0, bruteForceShown(raw[p], criteria)) << "polyline " << p << ", threads " << threads;
            count += shown[p];
        }
        // A case that keeps everything or nothing would not tell the criteria apart.
        if (!criteria.selectsEverything()) {
            EXPECT_GT(count, 0u);
            EXPECT_LT(count, raw.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, SelectPolylines,
    testing::Values(SelectionCase{"Everything", {}}, SelectionCase{"MinLength", lengthRange(40.0, INFINITY)},
                    SelectionCase{"LengthRange", lengthRange(20.0, 60.0)},
                    SelectionCase{"MeanValue", valueRange(0.0, 2.0, false)},
                    SelectionCase{"EveryValue", valueRange(-2.0, 4.0, true)},
                    SelectionCase{"OneInclude", spheres({left}, {})},
                    SelectionCase{"TwoIncludes", spheres({left, right}, {})},
                    SelectionCase{"OneExclude", spheres({}, {middle})},
                    SelectionCase{"IncludeAndExclude", spheres({left}, {middle})},
                    SelectionCase{"AllTogether", [] {
                                      // The helpers each set one group of criteria, so the lambda
                                      // adds a length and a value bound to the spheres. The two
                                      // spheres overlap, and a vertex in the shared part rules its
                                      // polyline out.
                                      PolylineCriteria criteria = spheres({right}, {left});
                                      criteria.minLength = 10.0;
                                      criteria.maxValue = 2.0;
                                      return criteria;
                                  }()}),
    [](const testing::TestParamInfo<SelectionCase>& param) { return std::string(param.param.name); });

// A dataset of unit-cube polylines (an ".obj" file), kept as given: no preprocessing.
LineDataset unitDataset(const std::vector<std::vector<std::array<float, 3>>>& polylines) {
    // fitted is not set here, unlike in generatedDataset, so spheres and lengths are given in
    // unit-cube coordinates.
    LineDataset dataset;
    for (const auto& points : polylines) {
        Polyline polyline;
        for (const auto& point : points) polyline.push_back(LineVertex{{point[0], point[1], point[2]}, 0.5f, -1.0f});
        dataset.polylines.push_back(polyline);
        dataset.vertexCount += int32_t(points.size());
    }
    dataset.dataMin = 0.0f;
    dataset.dataMax = 1.0f;
    return dataset;
}

// The coordinates are sums of powers of two, which floats hold exactly, so rounding does not blur
// "on the surface" or "equal to the bound". The first polyline's vertices are 0.25 from the
// centre, twice the radius of 0.125.
TEST(SelectPolylines, OnlyVerticesCountForSpheresAndBoundsAreInclusive) {
    const LineDataset dataset = unitDataset({
        {{0.25f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f}},                     // crosses the sphere between its vertices
        {{0.25f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f}},  // has its middle vertex inside
        {{0.5f, 0.625f, 0.5f}, {0.5f, 1.0f, 0.5f}},                      // first vertex exactly on the surface
        {},                                                              // empty: never shown
    });
    const std::vector<uint8_t> shown = selectPolylines(dataset, spheres({{{0.5, 0.5, 0.5}, 0.125}}, {}));
    EXPECT_EQ(shown, (std::vector<uint8_t>{0, 1, 1, 0}));
    // With radius 0.1 the third polyline, 0.125 away, is out of reach and kept; the empty one is
    // still not shown, although no vertex of it is excluded.
    const std::vector<uint8_t> kept = selectPolylines(dataset, spheres({}, {{{0.5, 0.5, 0.5}, 0.1}}));
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 0, 1, 0}));

    // Lengths of exactly 0.5 and 0.375 lie on the bounds.
    EXPECT_EQ(selectPolylines(dataset, lengthRange(0.5, 0.5)), (std::vector<uint8_t>{1, 1, 0, 0}));
    EXPECT_EQ(selectPolylines(dataset, lengthRange(0.375, 0.375)), (std::vector<uint8_t>{0, 0, 1, 0}));

    // shown still holds the first sphere selection: the second polyline with 3 vertices and the
    // third with 2.
    const ShownCounts counts = countShown(dataset, shown);
    EXPECT_EQ(counts.polylines, 2);
    EXPECT_EQ(counts.vertices, 5);
}

TEST(PolylineRanges, SpanTheFileUnitLengthsAndMeans) {
    std::vector<RawPolyline> raw;
    const LineDataset dataset = generatedDataset(raw);
    // The measured bounds are fed back as criteria, so measuring and selecting must arrive at the
    // very same length and mean; a difference in the last digit could drop the polyline at the
    // edge.
    const PolylineRanges ranges = measurePolylineRanges(dataset);
    // The narrowest range that holds every polyline keeps every polyline.
    PolylineCriteria criteria = lengthRange(ranges.minLength, ranges.maxLength);
    criteria.minValue = ranges.minValue;
    criteria.maxValue = ranges.maxValue;
    const std::vector<uint8_t> shown = selectPolylines(dataset, criteria);
    EXPECT_EQ(countShown(dataset, shown).polylines, int64_t(raw.size()));
    EXPECT_EQ(ranges.minLength, 0.0);  // the one-vertex polylines
    EXPECT_GT(ranges.maxLength, 10.0);
    EXPECT_LT(ranges.minValue, ranges.maxValue);
}

TEST(ShownPolylineIndices, KeepTheRunsOfTheShownPolylinesIntoTheWholeVertexList) {
    const LineDataset dataset = unitDataset({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                             {},
                                             {{0, 0, 0}, {0, 0, 0}},
                                             {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    // The stale 9 must be gone afterwards: the call replaces the contents instead of adding to
    // them.
    std::vector<uint32_t> indices = {9};
    shownPolylineIndices(dataset, {1, 1, 1, 1}, indices);
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> all;
    flattenPolylines(dataset, vertices, all);
    EXPECT_EQ(indices, all);

    // Each shown polyline's run, in the order polylines are drawn.
    const std::vector<std::vector<uint32_t>> runs = {{1, 1, 2, 2}, {}, {5, 4}, {7, 7, 7}};
    // The runs point into the full vertex list: the polylines own vertices 0 to 3, none, 4 to 5
    // and 6 to 8, and hiding one does not renumber the others. The draw order is taken over all
    // four polylines and the hidden ones are then skipped.
    const auto shownRuns = [&runs](const std::vector<uint8_t>& shown) {
        std::vector<uint32_t> expected;
        for (const uint32_t polyline : polylineDrawOrder(runs.size()))
            if (shown[polyline] != 0)
                expected.insert(expected.end(), runs[polyline].begin(), runs[polyline].end());
        return expected;
    };
    // Polyline 1 is shown but empty and adds no index, so just the run of polyline 3 is left.
    shownPolylineIndices(dataset, {0, 1, 0, 1}, indices);
    EXPECT_EQ(indices, (std::vector<uint32_t>{7, 7, 7}));
    shownPolylineIndices(dataset, {1, 0, 1, 0}, indices);
    EXPECT_EQ(indices, shownRuns({1, 0, 1, 0}));
    shownPolylineIndices(dataset, {1, 0, 1, 1}, indices);
    EXPECT_EQ(indices, shownRuns({1, 0, 1, 1}));
    shownPolylineIndices(dataset, {0, 0, 0, 0}, indices);
    EXPECT_TRUE(indices.empty());
}

TEST(WrittenLines, KeepOnlyTheShownPolylines) {
    std::vector<RawPolyline> raw;
    const LineDataset dataset = generatedDataset(raw);
    const std::vector<uint8_t> shown = selectPolylines(dataset, spheres({left}, {}));
    const WrittenLines lines = writtenLinesOf(dataset, shown);
    // next counts the written polylines and p the generated ones: a hidden polyline advances p
    // alone.
    size_t next = 0;
    for (size_t p = 0; p < raw.size(); ++p) {
        if (shown[p] == 0) continue;
        ASSERT_LT(next, lines.polylines.size());
        const WrittenPolyline& written = lines.polylines[next++];
        ASSERT_EQ(written.size(), raw[p].positions.size());
        for (size_t v = 0; v < written.size(); ++v) {
            // Floats near 100 lie about 0.000008 apart, so the tolerance leaves room for rounding
            // on the way through unit coordinates.
            for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(written[v].position[axis], raw[p].positions[v][axis], 1e-4);
            EXPECT_NEAR(written[v].value, raw[p].values[v], 1e-5);
        }
    }
    // Catches surplus polylines at the end, which the loop would not notice.
    EXPECT_EQ(next, lines.polylines.size());
}

}  // namespace
