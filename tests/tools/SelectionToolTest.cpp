// filumen-info's shown polylines: the length, value and sphere options, the shown counts and
// --save-shown, run as a program.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/PolylineSelection.h"
#include "formats/LineDataFile.h"
#include "formats/WrittenLines.h"
#include "JsonReader.h"
#include "ProgramRunner.h"

namespace {

// 100 short polylines (length 1, value 1) at x in [0.5, 9.5] and 100 long ones (length 10) at x
// in [20.5, 29.5], the first 50 long ones with value 5, the others 9. Millimetres, as a CSV table.
std::string shortAndLongCsv() {
    std::string text = "x,y,z,line_id,value\n";
    int id = 0;
    // Adds one polyline parallel to z, so its length is (vertices - 1) * step: 5 vertices at 0.25
    // give 1, 11 at 1.0 give 10.
    auto add = [&](double x, double y, int vertices, double step, int value) {
        for (int k = 0; k < vertices; ++k)
            text += std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(k * step) + "," +
                    std::to_string(id) + "," + std::to_string(value) + "\n";
        ++id;
    };
    // i % 10 picks the column and the integer division i / 10 the row, so i = 37 stands at x =
    // 7.5, y = 3. Neighbours are 1 apart, which the sphere radii in the tests rely on.
    for (int i = 0; i < 100; ++i) add(0.5 + i % 10, i / 10, 5, 0.25, 1);
    for (int i = 0; i < 100; ++i) add(20.5 + i % 10, i / 10, 11, 1.0, i < 50 ? 5 : 9);
    return text;
}

// Each call writes the same path again, so every test starts from the same table.
std::string writeFixture() {
    const std::string path = scratchPath("short-and-long.csv");
    writeWholeFile(path, shortAndLongCsv());
    return path;
}

TEST(SelectionTool, OptionsShowTheExpectedPolylines) {
    const std::string path = writeFixture();
    // Vertex counts follow from 5 per short and 11 per long polyline. The sphere of radius 10
    // around (25, 5, 5) reaches all the long ones and no short one, whose nearest x is 15.5 away;
    // the tiny excluded sphere then sits on the first vertex of the last long one, which leaves 99
    // * 11 = 1089.
    const struct {
        std::vector<std::string> options;
        long long polylines;
        long long vertices;
    } cases[] = {
        {{"--min-length", "5"}, 100, 1100},
        {{"--max-length", "5"}, 100, 500},
        {{"--min-length", "0.999", "--max-length", "1.001"}, 100, 500},
        {{"--min-value", "4", "--max-value", "6"}, 50, 550},
        {{"--min-value", "5"}, 100, 1100},
        {{"--include", "20.5,0,0,0.5"}, 1, 11},
        {{"--include", "25,5,5,10", "--exclude", "29.5,9,0,0.001"}, 99, 1089},
        {{"--include", "0.5,0,0,1", "--include", "1.5,0,0,1"}, 2, 10},  // inside both spheres
        {{"--min-length", "20"}, 0, 0},
        // Clipping is a view: the long ones shown, whatever the planes cut away.
        {{"--min-length", "5", "--clip", "x,10", "--slab", "y,0,0"}, 100, 1100},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--json", path});
        const ProgramResult run = runProgram(FILUMEN_INFO_PATH, arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const JsonValue json = parseJson(run.out);
        EXPECT_EQ(json["shownPolylineCount"].text, std::to_string(c.polylines)) << c.options[0] << c.options[1];
        EXPECT_EQ(json["shownVertexCount"].text, std::to_string(c.vertices)) << c.options[0] << c.options[1];
        // The total stays 200 whatever is selected: the options change the shown counts alone.
        EXPECT_EQ(json["polylineCount"].text, "200");
    }
    // Without a selection option the output has no shown counts.
    const ProgramResult plain = runProgram(FILUMEN_INFO_PATH, {"--json", path});
    // Both count keys begin with "shown", so one search covers them.
    EXPECT_EQ(plain.out.find("shown"), std::string::npos);
}

TEST(SelectionTool, BadValuesAreABadCommandLine) {
    const std::string path = writeFixture();
    // Each list starts with the offending option, because the loop looks for arguments[0] in the
    // error text. The cases are a sphere without a radius, a negative radius, a word and a nan for
    // a number, an unknown axis and a negative slab value.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--include", "1,2,3", path}, {"--exclude", "1,2,3,-1", path},
          {"--min-length", "five", path}, {"--max-value", "nan", path}, {"--clip", "w,1", path},
          {"--slab", "x,0,-1", path}}) {
        const ProgramResult run = runProgram(FILUMEN_INFO_PATH, arguments);
        // Status 2 stands for a refused command line, unlike the 1 given when the output file
        // already exists.
        EXPECT_EQ(run.exitStatus, 2) << arguments[0] << " " << arguments[1];
        EXPECT_NE(run.err.find(arguments[0]), std::string::npos) << run.err;
    }
}

TEST(SelectionTool, SavedShownPolylinesLoadAsTheSelection) {
    const std::string path = writeFixture();
    const std::string out = scratchPath("shown.tck");
    const ProgramResult run =
        runProgram(FILUMEN_INFO_PATH, {"--min-value", "4", "--include", "25,5,5,4", "--save-shown", out, path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    LineDataset original;
    loadLineDataFile(original, path);
    // These criteria must mirror the options passed to the program above; the selection made here
    // in the test process is the reference for the saved file.
    PolylineCriteria criteria;
    criteria.minValue = 4.0;
    criteria.include.push_back({{25.0, 5.0, 5.0}, 4.0});
    const WrittenLines expected = writtenLinesOf(original, selectPolylines(original, criteria));
    LineDataset saved;
    loadLineDataFile(saved, out);
    const WrittenLines actual = writtenLinesOf(saved);
    // Keeps the comparison below from passing on an empty or nearly empty selection.
    ASSERT_GT(expected.polylines.size(), 5u);
    ASSERT_EQ(actual.polylines.size(), expected.polylines.size());
    // Polylines and vertices are matched by index, so the saved file must keep their order as well
    // as their number.
    for (size_t p = 0; p < expected.polylines.size(); ++p) {
        ASSERT_EQ(actual.polylines[p].size(), expected.polylines[p].size());
        for (size_t v = 0; v < expected.polylines[p].size(); ++v) {
            const WrittenVertex& a = actual.polylines[p][v];
            const WrittenVertex& e = expected.polylines[p][v];
            // The saved lines have been through a second file format, so they are compared within
            // a tolerance instead of exactly.
            for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(a.position[axis], e.position[axis], 1e-4);
            EXPECT_NEAR(a.value, e.value, 1e-5);
        }
    }
}

TEST(SelectionTool, AnExistingOutputIsReplacedOnlyWithForce) {
    const std::string path = writeFixture();
    const std::string out = scratchPath("kept.tck");
    // A recognisable text that is no track file, so that any write to it by the refused run would
    // show.
    writeWholeFile(out, "mine");
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--min-length", "5", "--save-shown", out, path});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
    EXPECT_EQ(readWholeFile(out), "mine");
    // The refusal concerns the saving alone: the report is still printed, with the selection
    // counted.
    EXPECT_NE(run.out.find("Shown-Polylines:  100 of 200"), std::string::npos) << run.out;

    run = runProgram(FILUMEN_INFO_PATH, {"--min-length", "5", "--save-shown", out, "--force", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    LineDataset saved;
    loadLineDataFile(saved, out);
    EXPECT_EQ(saved.polylines.size(), 100u);
    // 100 long polylines of 11 vertices each.
    EXPECT_EQ(saved.vertexCount, 1100);
}

}  // namespace
