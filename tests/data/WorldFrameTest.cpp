// The common frame of several datasets: the union of the real-unit datasets' bounds fitted into
// the unit view volume, each dataset placed at its true place in it, ".obj" datasets as they are,
// one range of data values for all, and the exact identity for a dataset alone.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/RealUnitLines.h"
#include "data/WorldFrame.h"

namespace {

struct RealVertex {
    double x, y, z, value;
};
using RealPolyline = std::vector<RealVertex>;

// The polylines as a reader of a real-unit file hands them over: fitted, then preprocessed.
LineDataset realUnitDataset(const std::vector<RealPolyline>& polylines) {
    RealUnitLines lines;
    for (const RealPolyline& polyline : polylines) {
        const size_t index = lines.startPolyline();
        for (const RealVertex& v : polyline)
            EXPECT_TRUE(lines.addVertex(index, v.x, v.y, v.z, v.value));
    }
    LineDataset dataset;
    lines.moveFittedInto(dataset);
    preprocessLines(dataset);
    return dataset;
}

// An ".obj" dataset: positions and values already in [0, 1].
LineDataset unitCubeDataset(const RealPolyline& polyline) {
    Polyline vertices;
    for (const RealVertex& v : polyline)
        vertices.push_back(LineVertex{{float(v.x), float(v.y), float(v.z)}, float(v.value), -1.0f});
    LineDataset dataset;
    dataset.polylines.push_back(vertices);
    preprocessLines(dataset);
    return dataset;
}

// Where the vertex shader puts a stored vertex: the end-of-polyline sign taken off x, then placed.
double placedCoordinate(const LineVertex& vertex, const DatasetPlacement& placement, int axis) {
    const float stored = axis == 0 ? std::fabs(vertex.position[0]) : vertex.position[axis];
    return double(stored * placement.scale + placement.offset[axis]);
}

WorldFrame frameOf(const std::vector<const LineDataset*>& datasets) { return makeWorldFrame(datasets); }

// Every vertex of dataset, placed, lies where its original position lies in the frame whose
// corner is frameLow and whose longest side is frameSide; likewise its mapped data value, unless
// the dataset has no range of values (checkValues false).
void expectTruePlaces(const LineDataset& dataset, const RealPolyline& original, const DatasetPlacement& placement,
                      const double frameLow[3], double frameSide, double valueLow, double valueWidth,
                      bool checkValues = true) {
    ASSERT_EQ(dataset.polylines.size(), 1u);
    const ConstPolylineView stored = dataset.polylines[0];
    ASSERT_EQ(stored.size(), original.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const double originalPosition[3] = {original[i].x, original[i].y, original[i].z};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(placedCoordinate(stored[i], placement, axis),
                        (originalPosition[axis] - frameLow[axis]) / frameSide, 1e-6)
                << "axis " << axis;
        }
        if (checkValues) {
            EXPECT_NEAR(stored[i].data * placement.dataScale + placement.dataOffset,
                        (original[i].value - valueLow) / valueWidth, 1e-6);
        }
    }
}

const RealPolyline nearOrigin = {{0, 0, 0, 2}, {4, 1, 0.5, 3}, {10, 2, 1, 4}};
const RealPolyline farAlongX = {{90, 5, -3, -1}, {95, 7, -1, 0}, {100, 6, 0, 3}};

}  // namespace

TEST(WorldFrame, TwoRealUnitDatasetsKeepTheirTrueRelativePlaces) {
    const LineDataset near = realUnitDataset({nearOrigin});
    const LineDataset far = realUnitDataset({farAlongX});
    const WorldFrame frame = frameOf({&near, &far});
    const double low[3] = {0, 0, -3};
    const double high[3] = {100, 7, 1};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(frame.unionBoundsMin[axis], low[axis]);
        EXPECT_EQ(frame.unionBoundsMax[axis], high[axis]);
    }
    EXPECT_EQ(frame.unionValues.low, -1.0);
    EXPECT_EQ(frame.unionValues.high, 4.0);

    const DatasetPlacement nearPlace = placeInFrame(near, frame);
    const DatasetPlacement farPlace = placeInFrame(far, frame);
    EXPECT_FLOAT_EQ(nearPlace.scale, 0.1f);
    EXPECT_FLOAT_EQ(farPlace.scale, 0.1f);
    {
        SCOPED_TRACE("near the origin");
        expectTruePlaces(near, nearOrigin, nearPlace, low, 100.0, -1.0, 5.0);
    }
    {
        SCOPED_TRACE("far along x");
        expectTruePlaces(far, farAlongX, farPlace, low, 100.0, -1.0, 5.0);
    }

    // The placed bounds are the datasets' own bounds in the frame; the order of the datasets
    // changes nothing.
    float placedLow[3], placedHigh[3];
    placedBounds(far, farPlace, placedLow, placedHigh);
    EXPECT_NEAR(placedLow[0], 0.9, 1e-6);
    EXPECT_NEAR(placedHigh[0], 1.0, 1e-6);
    EXPECT_NEAR(placedLow[1], 0.05, 1e-6);
    EXPECT_NEAR(placedHigh[2], 0.03, 1e-6);
    const DatasetPlacement swapped = placeInFrame(far, frameOf({&far, &near}));
    EXPECT_EQ(swapped.scale, farPlace.scale);
    EXPECT_EQ(swapped.offset[0], farPlace.offset[0]);
    EXPECT_EQ(swapped.dataOffset, farPlace.dataOffset);
}

// ".obj" datasets are in the unit view volume already: they take no part in the union of bounds
// and are drawn as they are, whatever else is loaded; their values still join the common range.
TEST(WorldFrame, ObjDatasetsAreDrawnAsTheyAreBesideRealUnitOnes) {
    const LineDataset obj = unitCubeDataset({{0.2, 0.2, 0.2, 0.25}, {0.8, 0.6, 0.4, 0.75}});
    const LineDataset near = realUnitDataset({nearOrigin});
    const LineDataset far = realUnitDataset({farAlongX});
    const WorldFrame frame = frameOf({&obj, &near, &far});
    EXPECT_EQ(frame.unionBoundsMin[2], -3.0);
    EXPECT_EQ(frame.unionBoundsMax[0], 100.0);
    EXPECT_EQ(frame.unionValues.low, -1.0);
    EXPECT_EQ(frame.unionValues.high, 4.0);

    const DatasetPlacement objPlace = placeInFrame(obj, frame);
    EXPECT_EQ(objPlace.scale, 1.0f);
    for (float offset : objPlace.offset)
        EXPECT_EQ(offset, 0.0f);
    EXPECT_NEAR(placedCoordinate(obj.polylines[0][1], objPlace, 1), 0.6, 1e-6);
    // The ".obj" values 0.25 .. 0.75 in the range -1 .. 4.
    EXPECT_NEAR(obj.polylines[0][0].data * objPlace.dataScale + objPlace.dataOffset, 1.25 / 5, 1e-6);
    EXPECT_NEAR(obj.polylines[0][1].data * objPlace.dataScale + objPlace.dataOffset, 1.75 / 5, 1e-6);

    // The real-unit datasets are placed as without the ".obj" one.
    const DatasetPlacement alone = placeInFrame(far, frameOf({&near, &far}));
    const DatasetPlacement beside = placeInFrame(far, frame);
    EXPECT_EQ(beside.scale, alone.scale);
    EXPECT_EQ(beside.offset[0], alone.offset[0]);
    EXPECT_EQ(beside.offset[2], alone.offset[2]);
}

// A single file is drawn exactly as it was fitted at load: the placement is the identity, not
// merely close to it, whatever its numbers are.
TEST(WorldFrame, ADatasetAloneIsPlacedByTheExactIdentity) {
    const struct {
        const char* name;
        LineDataset dataset;
    } cases[] = {
        {"real units", realUnitDataset({{{-1234.567, 0.001, 3e5, -7.25}, {-1200.1, 9.9, 3e5 + 17.3, 1e4 / 3}},
                                        {{-1219.0, 4.4, 3e5 + 2, 0.1}}})},
        {"two polylines far apart", realUnitDataset({nearOrigin, farAlongX})},
        {"an .obj file", unitCubeDataset({{0.1, 0.3, 0.7, 0.2}, {0.6, 0.35, 0.1, 0.9}})},
        {"constant values", realUnitDataset({{{0, 0, 0, 5}, {3, 1, 0, 5}}})},
        {"a single point", realUnitDataset({{{7, 8, 9, 1}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DatasetPlacement placement = placeInFrame(c.dataset, frameOf({&c.dataset}));
        EXPECT_EQ(placement.scale, 1.0f);
        EXPECT_EQ(placement.offset[0], 0.0f);
        EXPECT_EQ(placement.offset[1], 0.0f);
        EXPECT_EQ(placement.offset[2], 0.0f);
        EXPECT_EQ(placement.dataScale, 1.0f);
        EXPECT_EQ(placement.dataOffset, 0.0f);
    }
}

// A dataset whose values are all one number has no range of its own; beside others its values
// sit at that number's place in the common range, not at its low end.
TEST(WorldFrame, AConstantValuedDatasetSitsAtItsValueInTheCommonRange) {
    const LineDataset constant = realUnitDataset({{{0, 0, 0, 5}, {10, 0, 0, 5}}});
    const LineDataset varying = realUnitDataset({{{0, 1, 0, 0}, {10, 1, 0, 10}}});
    const ValueRange own = originalValueRange(constant);
    EXPECT_EQ(own.low, 5.0);
    EXPECT_EQ(own.high, 5.0);
    const WorldFrame frame = frameOf({&constant, &varying});
    EXPECT_EQ(frame.unionValues.low, 0.0);
    EXPECT_EQ(frame.unionValues.high, 10.0);
    const DatasetPlacement placement = placeInFrame(constant, frame);
    EXPECT_EQ(placement.dataScale, 0.0f);
    EXPECT_FLOAT_EQ(placement.dataOffset, 0.5f);
}

// A dataset of one point (or of points at one place) has no extent to scale by, but it still has
// a place: beside others it is drawn there, not at the corner of the frame.
TEST(WorldFrame, APointDatasetIsPlacedWhereItLies) {
    const RealPolyline point = {{50, 3, 0.5, 2}};
    const LineDataset single = realUnitDataset({point});
    const LineDataset near = realUnitDataset({nearOrigin});
    const LineDataset far = realUnitDataset({farAlongX});
    const WorldFrame frame = frameOf({&near, &single, &far});
    const double low[3] = {0, 0, -3};
    expectTruePlaces(single, point, placeInFrame(single, frame), low, 100.0, -1.0, 5.0, false);
    float placedLow[3], placedHigh[3];
    placedBounds(single, placeInFrame(single, frame), placedLow, placedHigh);
    EXPECT_NEAR(placedLow[0], 0.5, 1e-6);
    EXPECT_NEAR(placedHigh[0], 0.5, 1e-6);
    EXPECT_NEAR(placedLow[2], 0.035, 1e-6);
}

// Datasets without a vertex (or without a finite value) add nothing to the frame.
TEST(WorldFrame, DatasetsWithoutVerticesAddNothing) {
    const LineDataset empty = realUnitDataset({});
    const LineDataset far = realUnitDataset({farAlongX});
    const WorldFrame frame = frameOf({&empty, &far});
    EXPECT_EQ(frame.unionBoundsMin[0], 90.0);
    EXPECT_EQ(frame.unionBoundsMax[0], 100.0);
    EXPECT_EQ(frame.unionValues.low, -1.0);
    const DatasetPlacement placement = placeInFrame(far, frame);
    EXPECT_EQ(placement.scale, 1.0f);
    EXPECT_EQ(placement.offset[0], 0.0f);
    EXPECT_TRUE(frameOf({&empty}).unionValues.empty());
    EXPECT_TRUE(frameOf({}).unionValues.empty());
}

namespace {

// The scene's own units map an original position to where the placed vertex lies: with two
// real-unit datasets (beside an ".obj" one, which does not count), with one alone, and with only
// ".obj" datasets (the unit cube as it is).
TEST(WorldFrame, SceneUnitsCarryOriginalPositionsWhereTheirVerticesArePlaced) {
    const RealPolyline left = {{-40.0, 10.0, 5.0, 1.0}, {-10.0, 30.0, 25.0, 2.0}};
    const RealPolyline right = {{20.0, -5.0, 0.0, 3.0}, {60.0, 15.0, 12.0, 4.0}};
    const RealPolyline unit = {{0.2, 0.3, 0.4, 0.5}, {0.6, 0.7, 0.8, 0.1}};
    const LineDataset leftSet = realUnitDataset({left});
    const LineDataset rightSet = realUnitDataset({right});
    const LineDataset unitSet = unitCubeDataset(unit);
    struct Case {
        const char* name;
        std::vector<const LineDataset*> scene;
        const LineDataset* checked;
        const RealPolyline* original;
    };
    const Case cases[] = {
        {"two real-unit files and an .obj", {&leftSet, &unitSet, &rightSet}, &rightSet, &right},
        {"one real-unit file", {&leftSet}, &leftSet, &left},
        {"only .obj files", {&unitSet}, &unitSet, &unit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WorldFrame frame = frameOf(c.scene);
        const SceneUnits units = sceneUnits(frame);
        const DatasetPlacement placement = placeInFrame(*c.checked, frame);
        const ConstPolylineView vertices = c.checked->polylines[0];
        for (size_t index = 0; index < vertices.size(); ++index) {
            const double original[3] = {(*c.original)[index].x, (*c.original)[index].y, (*c.original)[index].z};
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(original[axis] * units.scale + units.offset[axis],
                            placedCoordinate(vertices[index], placement, axis), 1e-6)
                    << "vertex " << index << " axis " << axis;
            }
        }
    }
    const SceneUnits both = sceneUnits(frameOf({&leftSet, &unitSet, &rightSet}));
    EXPECT_EQ(both.low[0], -40.0);
    EXPECT_EQ(both.high[0], 60.0);
    EXPECT_EQ(both.low[1], -5.0);
    EXPECT_EQ(both.high[2], 25.0);
}

}  // namespace
