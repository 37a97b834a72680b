// Every line-data type holding one scene loads as the ".obj" file of that scene: the samples in
// samples/, and files of every layout, precision and byte order the writers produce.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "ProgramRunner.h"
#include "formats/LineDataFile.h"
#include "tools/RealUnitWriters.h"

namespace {

// Positions and data values come out of different arithmetic in the two paths (text to float for
// ".obj"; fitting in double, then float, for the others): a few ulps of 1 apart at most. Data
// values are normalised twice on the fitted path. The curvature is an arccos of the positions,
// which magnifies their rounding where a polyline runs nearly straight.
constexpr float kPositionTolerance = 2 * FLT_EPSILON;
constexpr float kDataTolerance = 4 * FLT_EPSILON;
constexpr float kCurvatureTolerance = 2e-3f;

void expectSameVertices(const LineDataset& actual, const LineDataset& expected) {
    ASSERT_EQ(actual.polylines.size(), expected.polylines.size());
    EXPECT_EQ(actual.vertexCount, expected.vertexCount);
    EXPECT_EQ(actual.lineCount, expected.lineCount);
    for (size_t p = 0; p < expected.polylines.size(); ++p) {
        ASSERT_EQ(actual.polylines[p].size(), expected.polylines[p].size()) << "polyline " << p;
        for (size_t v = 0; v < expected.polylines[p].size(); ++v) {
            const LineVertex& a = actual.polylines[p][v];
            const LineVertex& e = expected.polylines[p][v];
            for (int axis = 0; axis < 3; ++axis) {
                ASSERT_NEAR(a.position[axis], e.position[axis], kPositionTolerance) << p << "/" << v << " axis " << axis;
            }
            ASSERT_NEAR(a.data, e.data, kDataTolerance) << p << "/" << v;
            ASSERT_NEAR(a.curvature, e.curvature, kCurvatureTolerance) << p << "/" << v;
        }
    }
}

LineDataset load(const std::string& path) {
    LineDataset dataset;
    testing::internal::CaptureStderr();
    loadLineDataFile(dataset, path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
    return dataset;
}

TEST(FileTypes, SamplesOfEveryTypeMatchTheObjSample) {
    const std::string samples = FILUMEN_SAMPLES_DIR;
    const LineDataset expected = load(samples + "/swirl.obj");
    ASSERT_GT(expected.vertexCount, 20000);
    for (const char* type : {"vtk", "tck", "trk", "csv"}) {
        SCOPED_TRACE(type);
        const LineDataset dataset = load(samples + "/swirl." + type);
        EXPECT_TRUE(dataset.fitted);
        expectSameVertices(dataset, expected);
    }
}

TEST(FileTypes, EveryLayoutPrecisionAndByteOrderMatchesTheObjFile) {
    const SceneOptions scene{SceneKind::Swirl, 12, 80, 5};
    std::vector<GeneratedPolyline> polylines;
    generateScene(scene, [&](const GeneratedPolyline& polyline) { polylines.push_back(polyline); });
    const std::string objPath = scratchPath("variants.obj");
    writeLineFile(objPath, scene);
    const LineDataset expected = load(objPath);

    const TckFileBytes tck32be = tckFileBytes(polylines, TckDatatype::Float32BE);
    const TckFileBytes tck64le = tckFileBytes(polylines, TckDatatype::Float64LE);
    const TckFileBytes tck64be = tckFileBytes(polylines, TckDatatype::Float64BE);
    const struct {
        const char* name;
        std::string bytes;
        std::string values;  // of a ".tck" file
    } files[] = {
        {"binary-offsets-float.vtk", vtkFileBytes(polylines, {true, true, false}), ""},
        {"binary-offsets-double.vtk", vtkFileBytes(polylines, {true, true, true}), ""},
        {"binary-counts-float.vtk", vtkFileBytes(polylines, {true, false, false}), ""},
        {"ascii-offsets-double.vtk", vtkFileBytes(polylines, {false, true, true}), ""},
        {"ascii-counts-float.vtk", vtkFileBytes(polylines, {false, false, false}), ""},
        {"float32be.tck", tck32be.tracks, tck32be.values},
        {"float64le.tck", tck64le.tracks, tck64le.values},
        {"float64be.tck", tck64be.tracks, tck64be.values},
        {"big-endian.trk", trkFileBytes(polylines, ByteOrder::Big), ""},
        {"little-endian.trk", trkFileBytes(polylines, ByteOrder::Little), ""},
        {"table.csv", csvFileBytes(polylines), ""},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = scratchPath(file.name);
        writeWholeFile(path, file.bytes);
        const std::string valuesPath = path.substr(0, path.size() - 4) + ".tsf";
        if (!file.values.empty()) {
            writeWholeFile(valuesPath, file.values);
        }
        expectSameVertices(load(path), expected);
        std::remove(path.c_str());
        std::remove(valuesPath.c_str());
    }
    std::remove(objPath.c_str());
}

}  // namespace
