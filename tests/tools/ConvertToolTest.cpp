// filumen-convert run as a program: round trips among the types it writes and reads keep every
// vertex and value, a .trk and its .tck conversion load on top of each other, and outputs that
// exist or inputs without polylines end with status 1.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "formats/LineDataFile.h"
#include "formats/WrittenLines.h"

namespace fs = std::filesystem;

namespace {

WrittenLines loaded(const std::string& path) {
    LineDataset dataset;
    loadLineDataFile(dataset, path);
    return writtenLinesOf(dataset);
}

// Same polylines within float rounding of the positions' extent, and the same values.
void expectSameLines(const WrittenLines& got, const WrittenLines& want, double positionTolerance) {
    ASSERT_EQ(got.polylines.size(), want.polylines.size());
    for (size_t p = 0; p < want.polylines.size(); ++p) {
        ASSERT_EQ(got.polylines[p].size(), want.polylines[p].size()) << "polyline " << p;
        for (size_t v = 0; v < want.polylines[p].size(); ++v) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(got.polylines[p][v].position[axis], want.polylines[p][v].position[axis], positionTolerance)
                    << "polyline " << p << " vertex " << v;
            }
            EXPECT_NEAR(got.polylines[p][v].value, want.polylines[p][v].value, 1e-5) << "polyline " << p << " vertex " << v;
        }
    }
}

std::string samplePath(const char* name) {
    return std::string(FILUMEN_SAMPLES_DIR) + "/" + name;
}

// Round trips through each type that both filumen-convert writes and loadLineDataFile reads, from
// the swirl in millimetres, chained through all five real-unit types: .trk -> .tck -> .trx -> .vtp
// -> .vtk -> .trk, and .TRK in upper case.
TEST(ConvertTool, RoundTripsKeepEveryVertexAndValue) {
    const WrittenLines original = loaded(samplePath("swirl.trk"));
    std::string input = samplePath("swirl.trk");
    for (const char* type : {".tck", ".trx", ".vtp", ".vtk", ".trk", ".TRK"}) {
        SCOPED_TRACE(type);
        const std::string output = scratchPath(std::string("convert") + type);
        const ProgramResult run = runProgram(FILUMEN_CONVERT_PATH, {input, output});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // Float positions of up to 150 mm, fitted in float twice on the way.
        expectSameLines(loaded(output), original, 1e-4);
        input = output;
    }
    for (const char* type : {".tck", ".trx", ".vtp", ".vtk", ".trk", ".TRK"}) {
        fs::remove(scratchPath(std::string("convert") + type));
    }
    fs::remove(scratchPath("convert.tsf"));
}

// The .obj output is the polylines as the viewer fits them into the unit cube, values in [0, 1].
TEST(ConvertTool, ObjOutputIsFittedIntoTheUnitCube) {
    const std::string output = scratchPath("convert.obj");
    const ProgramResult run = runProgram(FILUMEN_CONVERT_PATH, {samplePath("swirl.tck"), output});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    LineDataset obj, tck;
    loadLineDataFile(obj, output);
    loadLineDataFile(tck, samplePath("swirl.tck"));
    EXPECT_FALSE(obj.fitted);
    ASSERT_EQ(obj.polylines.size(), tck.polylines.size());
    for (size_t p = 0; p < tck.polylines.size(); ++p) {
        ASSERT_EQ(obj.polylines[p].size(), tck.polylines[p].size());
        for (size_t v = 0; v < tck.polylines[p].size(); ++v) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(obj.polylines[p][v].position[axis], tck.polylines[p][v].position[axis], 2e-6);
            }
            EXPECT_NEAR(obj.polylines[p][v].data, tck.polylines[p][v].data, 2e-6);
        }
    }
    fs::remove(output);
}

// A .trk file and its .tck conversion placed in one world give identical vertices.
TEST(ConvertTool, TrkAndItsTckConversionLieOnTopOfEachOther) {
    const std::string output = scratchPath("overlay.tck");
    const ProgramResult run = runProgram(FILUMEN_CONVERT_PATH, {samplePath("swirl.trk"), output});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    LineDataset trk, tck;
    loadLineDataFile(trk, samplePath("swirl.trk"));
    loadLineDataFile(tck, output);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(trk.originalBoundsMin[axis], tck.originalBoundsMin[axis], 1e-5);
        EXPECT_NEAR(trk.originalBoundsMax[axis], tck.originalBoundsMax[axis], 1e-5);
    }
    ASSERT_EQ(trk.polylines.size(), tck.polylines.size());
    for (size_t p = 0; p < trk.polylines.size(); ++p) {
        ASSERT_EQ(trk.polylines[p].size(), tck.polylines[p].size());
        for (size_t v = 0; v < trk.polylines[p].size(); ++v) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(trk.polylines[p][v].position[axis], tck.polylines[p][v].position[axis], 1e-6);
            }
        }
    }
    fs::remove(output);
    fs::remove(scratchPath("overlay.tsf"));
}

TEST(ConvertTool, ExistingOutputsAndEmptyInputsEndWithStatus1) {
    const std::string output = scratchPath("exists.vtk");
    writeWholeFile(output, "keep");
    ProgramResult run = runProgram(FILUMEN_CONVERT_PATH, {samplePath("swirl.trk"), output});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "filumen-convert: " + output + " exists; --force replaces it\n");
    EXPECT_EQ(readWholeFile(output), "keep");
    run = runProgram(FILUMEN_CONVERT_PATH, {"--force", samplePath("swirl.trk"), output});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(loaded(output).polylines.size(), 100u);
    fs::remove(output);

    const std::string tsf = scratchPath("values.tsf");
    writeWholeFile(tsf, "keep");
    run = runProgram(FILUMEN_CONVERT_PATH, {samplePath("swirl.trk"), scratchPath("values.tck")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_FALSE(fs::exists(scratchPath("values.tck")));
    EXPECT_EQ(readWholeFile(tsf), "keep");
    fs::remove(tsf);

    const std::string empty = scratchPath("empty.tck");
    const std::string infinity("\0\0\x80\x7f", 4);  // Float32LE: the end marker alone
    writeWholeFile(empty, "mrtrix tracks\ndatatype: Float32LE\nfile: . 49\nEND\n" + infinity + infinity + infinity);
    run = runProgram(FILUMEN_CONVERT_PATH, {empty, scratchPath("never.trk")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "filumen-convert: " + empty + " holds no polylines\n");
    EXPECT_FALSE(fs::exists(scratchPath("never.trk")));
    fs::remove(empty);

    run = runProgram(FILUMEN_CONVERT_PATH, {samplePath("swirl.trk"), scratchPath("out.ply")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("the output must end in one of .tck, .trk, .trx, .vtk, .vtp, .obj"), std::string::npos) << run.err;
}

}  // namespace
