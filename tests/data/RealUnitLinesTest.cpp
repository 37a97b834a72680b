// Fitting real units into the unit cube: one scale for all axes, the bounds' corner at the
// origin, the data range mapped to [0, 1], and the file's own figures kept beside.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/RealUnitLines.h"

namespace {

struct RealVertex {
    double x, y, z, value;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(RealUnitLines, FitsIntoTheUnitCube) {
    const struct {
        const char* name;
        std::vector<RealVertex> vertices;  // one polyline
        std::vector<RealVertex> fitted;    // position and data after fitting
        double originalMin[4];             // x, y, z, data
        double originalMax[4];
    } cases[] = {
        {"x is the longest side",
         {{10, 20, 30, 5}, {14, 20, 30, 7}, {10, 22, 31, 9}},
         {{0, 0, 0, 0}, {1, 0, 0, 0.5}, {0, 0.5, 0.25, 1}},
         {10, 20, 30, 5},
         {14, 22, 31, 9}},
        // Floats hold 5e7 only to 4 and 1e9 only to 64: the steps survive because the fit works
        // on distances from the first vertex.
        {"coordinates and values far from zero",
         {{5e7, -7e6, 0, 1e9}, {5e7 + 0.5, -7e6, 0, 1e9 + 1}, {5e7 + 1, -7e6 + 0.25, 0, 1e9 + 2}},
         {{0, 0, 0, 0}, {0.5, 0, 0, 0.5}, {1, 0.25, 0, 1}},
         {5e7, -7e6, 0, 1e9},
         {5e7 + 1, -7e6 + 0.25, 0, 1e9 + 2}},
        {"equal values map to 0", {{0, 0, 0, 3}, {2, 0, 0, 3}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {0, 0, 0, 3},
         {2, 0, 0, 3}},
        {"a single point sits at the origin", {{7, 8, 9, 1}}, {{0, 0, 0, 0}}, {7, 8, 9, 1}, {7, 8, 9, 1}},
        {"values that are not finite stay out of the range",
         {{0, 0, 0, kNaN}, {1, 0, 0, 2}, {2, 0, 0, kInfinity}, {3, 0, 0, 4}},
         {{0, 0, 0, kNaN}, {1.0 / 3, 0, 0, 0}, {2.0 / 3, 0, 0, kInfinity}, {1, 0, 0, 1}},
         {0, 0, 0, 2},
         {3, 0, 0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RealUnitLines lines;
        lines.startPolyline();  // an empty polyline, left out by the fit
        const size_t polyline = lines.startPolyline();
        for (const RealVertex& v : c.vertices) {
            ASSERT_TRUE(lines.addVertex(polyline, v.x, v.y, v.z, v.value));
        }
        LineDataset dataset;
        lines.moveFittedInto(dataset);
        EXPECT_TRUE(dataset.fitted);
        ASSERT_EQ(dataset.polylines.size(), 1u);
        ASSERT_EQ(dataset.polylines[0].size(), c.fitted.size());
        for (size_t i = 0; i < c.fitted.size(); ++i) {
            const LineVertex& vertex = dataset.polylines[0][i];
            const RealVertex& expected = c.fitted[i];
            EXPECT_FLOAT_EQ(vertex.position[0], static_cast<float>(expected.x)) << i;
            EXPECT_FLOAT_EQ(vertex.position[1], static_cast<float>(expected.y)) << i;
            EXPECT_FLOAT_EQ(vertex.position[2], static_cast<float>(expected.z)) << i;
            if (std::isnan(expected.value)) {
                EXPECT_TRUE(std::isnan(vertex.data)) << i;
            } else {
                EXPECT_FLOAT_EQ(vertex.data, static_cast<float>(expected.value)) << i;
            }
            EXPECT_LT(vertex.curvature, 0.0f) << "no angle computed yet";
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(dataset.originalBoundsMin[axis], c.originalMin[axis]) << axis;
            EXPECT_EQ(dataset.originalBoundsMax[axis], c.originalMax[axis]) << axis;
        }
        EXPECT_EQ(dataset.originalDataMin, c.originalMin[3]);
        EXPECT_EQ(dataset.originalDataMax, c.originalMax[3]);
    }
}

// Positions that cannot be drawn are refused, also as the first vertex, which would otherwise
// become the reference of all the others.
TEST(RealUnitLines, RefusesPositionsThatAreNotFinite) {
    RealUnitLines lines;
    const size_t polyline = lines.startPolyline();
    EXPECT_FALSE(lines.addVertex(polyline, kNaN, 0, 0, 1));
    EXPECT_FALSE(lines.addVertex(polyline, 0, kInfinity, 0, 1));
    EXPECT_TRUE(lines.addVertex(polyline, 1, 2, 3, 1));
    EXPECT_FALSE(lines.addVertex(polyline, 1, 2, -kInfinity, 1));
    EXPECT_FALSE(lines.addVertex(polyline, 1e39, 2, 3, 1)) << "beyond the float range";
    EXPECT_TRUE(lines.addVertex(polyline, 2, 2, 3, 1));
    LineDataset dataset;
    lines.moveFittedInto(dataset);
    ASSERT_EQ(dataset.polylines.size(), 1u);
    EXPECT_EQ(dataset.polylines[0].size(), 2u);
    EXPECT_EQ(dataset.originalBoundsMin[0], 1.0);
    EXPECT_EQ(dataset.originalBoundsMax[0], 2.0);
}

}  // namespace

namespace {

// Three polylines in millimetres, the middle one empty; groups and per-polyline values by the
// indices of all three.
LineDataset datasetWithGroups() {
    RealUnitLines lines;
    const std::vector<std::vector<RealVertex>> polylines = {
        {{10, 20, 30, 1}, {12, 20, 30, 2}},
        {},
        {{100, 50, 30, 3}, {100, 54, 30, 5}, {101, 54, 31, 4}},
    };
    for (const std::vector<RealVertex>& polyline : polylines) {
        const size_t index = lines.startPolyline();
        for (const RealVertex& vertex : polyline) {
            EXPECT_TRUE(lines.addVertex(index, vertex.x, vertex.y, vertex.z, vertex.value));
        }
    }
    lines.addPolylineValues("length", {2, 99, 5});
    lines.addGroup("far", {2});
    lines.addGroup("all", {0, 1, 2});
    lines.setValueChoice({"fa"}, "fa");
    LineDataset dataset;
    dataset.fileName = "t.trx";
    lines.moveFittedInto(dataset);
    preprocessLines(dataset);
    return dataset;
}

}  // namespace

TEST(RealUnitLines, EmptyPolylinesLeaveTheirValuesAndGroupPlaces) {
    const LineDataset dataset = datasetWithGroups();
    ASSERT_EQ(dataset.polylines.size(), 2u);
    ASSERT_EQ(dataset.polylineValues.size(), 1u);
    EXPECT_EQ(dataset.polylineValues[0].values, (std::vector<float>{2, 5}));
    ASSERT_EQ(dataset.groups.size(), 2u);
    EXPECT_EQ(dataset.groups[0].polylines, (std::vector<uint32_t>{1}));
    EXPECT_EQ(dataset.groups[1].polylines, (std::vector<uint32_t>{0, 1}));
}

TEST(RealUnitLines, AGroupBecomesADatasetOfItsOwn) {
    const LineDataset group = groupDataset(datasetWithGroups(), 0);
    EXPECT_EQ(group.fileName, "t.trx: far");
    ASSERT_EQ(group.polylines.size(), 1u);
    EXPECT_EQ(group.vertexCount, 3);
    // Fitted anew to the group's own extent: y, 4 mm, is the longest side.
    const double boundsMin[3] = {100, 50, 30};
    const double boundsMax[3] = {101, 54, 31};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(group.originalBoundsMin[axis], boundsMin[axis], 1e-4) << axis;
        EXPECT_NEAR(group.originalBoundsMax[axis], boundsMax[axis], 1e-4) << axis;
    }
    EXPECT_NEAR(group.originalDataMin, 3.0, 1e-5);
    EXPECT_NEAR(group.originalDataMax, 5.0, 1e-5);
    const LineVertex& middle = group.polylines[0][1];
    EXPECT_NEAR(middle.position[1], 1.0f, 1e-5f);
    EXPECT_NEAR(middle.data, 1.0f, 1e-5f);
    EXPECT_EQ(group.polylineValues[0].values, (std::vector<float>{5}));
    EXPECT_EQ(group.valueNames, std::vector<std::string>{"fa"});
    EXPECT_TRUE(group.groups.empty());
}
