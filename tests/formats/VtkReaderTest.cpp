// Legacy VTK polydata: ASCII and binary, both cell layouts, files cut short, lying counts, wrong
// headers, non-finite positions, empty and skipped cells, and the data array chosen by name.

#include <gtest/gtest.h>

#include "ReadOutcome.h"
#include "formats/VtkReader.h"
#include "tools/RealUnitWriters.h"

namespace {

// Two lines through four points: 0-1 and 1-2-3, data 1 2 3 4.
const std::string kAscii =
    "# vtk DataFile Version 4.2\nlines\nASCII\nDATASET POLYDATA\n"
    "POINTS 4 float\n0 0 0\n2 0 0\n2 1 0\n0 1 1\n"
    "LINES 2 7\n2 0 1\n3 1 2 3\n"
    "POINT_DATA 4\nSCALARS speed float\nLOOKUP_TABLE default\n1 2 3 4\n";

// The same in the version 5.1 shape: lower-case keywords, double points, a METADATA block,
// OFFSETS and CONNECTIVITY, an empty first cell, a component count on the SCALARS line.
const std::string kAsciiOffsets =
    "# vtk DataFile Version 5.1\nlines\nascii\ndataset polydata\n"
    "points 4 double\n0 0 0 2 0 0 2 1 0 0 1 1\nMETADATA\nINFORMATION 0\n\n"
    "lines 4 5\noffsets vtktypeint64\n0 0 2 5\nconnectivity vtktypeint64\n0 1 1 2 3\n"
    "point_data 4\nscalars speed float 1\nlookup_table default\n1 2 3 4\n";

std::string cut(std::string bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Where the binary numbers after a keyword line begin.
size_t numbersAfter(const std::string& bytes, const std::string& keywordLine) {
    return bytes.find(keywordLine) + keywordLine.size();
}

std::string cutMessage(size_t size, const char* section, const std::string& outcome) {
    return "t.vtk: byte " + std::to_string(size) + ": the file ends inside " + section + ", without data values; " +
           outcome;
}

ReadOutcome readVtk(const std::string& bytes, const std::string& valueName = {}) {
    return readWith([&](RealUnitLines& lines) { readVtkLines(bytes, "t.vtk", valueName, lines); });
}

TEST(VtkReader, GoodAndMalformedFiles) {
    const std::string binary = vtkFileBytes(twoPolylines(), VtkWriteOptions{});
    const std::string legacy = vtkFileBytes(twoPolylines(), VtkWriteOptions{true, false, false});
    const size_t points = numbersAfter(binary, "POINTS 5 float\n");
    const size_t connectivity = numbersAfter(binary, "CONNECTIVITY vtktypeint64\n");
    const size_t scalars = numbersAfter(binary, "LOOKUP_TABLE default\n");
    const size_t legacyCells = numbersAfter(legacy, "LINES 2 7\n");

    const struct {
        const char* name;
        std::string bytes;
        ReadExpectation expected;
    } cases[] = {
        {"ASCII", kAscii, {"", {2, 3}, ""}},
        {"ASCII, offsets and connectivity", kAsciiOffsets, {"", {2, 3}, ""}},
        {"binary, offsets and connectivity", binary, {"", {2, 3}, ""}},
        {"binary, counts and ids", legacy, {"", {2, 3}, ""}},
        {"binary cut inside POINTS", cut(binary, points + 30),
         {cutMessage(points + 30, "POINTS", "no complete polyline before the cut")}},
        {"binary cut inside the ids of line 2", cut(binary, connectivity + 20),
         {"", {2}, cutMessage(connectivity + 20, "LINES", "1 complete polylines loaded")}},
        {"binary cut inside line 2 of counts and ids", cut(legacy, legacyCells + 20),
         {"", {2}, cutMessage(legacyCells + 20, "LINES", "1 complete polylines loaded")}},
        {"binary cut inside SCALARS", cut(binary, scalars + 6),
         {"", {2, 3}, cutMessage(scalars + 6, "SCALARS", "2 complete polylines loaded")}},
        {"binary POINTS count beyond the file", replaced(binary, "POINTS 5 ", "POINTS 5000000 "),
         {"t.vtk: byte " + std::to_string(binary.size() + 6) + ": the file ends inside POINTS"}},
        {"ASCII POINTS count too large", replaced(kAscii, "POINTS 4 ", "POINTS 4000 "),
         {"t.vtk: line 10: 'LINES' is not a number"}},
        {"ASCII LINES size too large", replaced(kAscii, "LINES 2 7", "LINES 2 9"),
         {"t.vtk: line 13: 'POINT_DATA' is not a number"}},
        {"ASCII file ends early", kAscii.substr(0, kAscii.find("3 1 2 3")),
         {"t.vtk: line 12: the file ends after 3 of 7 numbers"}},
        {"NaN in a position", replaced(kAscii, "2 0 0\n", "nan 0 0\n"),
         {"t.vtk: line 5: point 1: position (nan, 0, 0) is not finite or lies beyond the float range"}},
        {"empty line cell", replaced(kAscii, "LINES 2 7\n", "LINES 3 8\n0\n"), {"", {2, 3}, ""}},
        {"polygons skipped", replaced(kAscii, "LINES", "POLYGONS 1 4\n3 0 1 2\nLINES"),
         {"", {2, 3}, "t.vtk: line 10: 1 POLYGONS cells skipped; only LINES are drawn"}},
        {"point id beyond POINTS", replaced(kAscii, "3 1 2 3", "3 1 2 4"),
         {"t.vtk: line 10: cell 1 names point 4, not one of the 4 POINTS"}},
        {"negative point id", replaced(kAscii, "3 1 2 3", "3 1 -2 3"),
         {"t.vtk: line 10: cell 1 names point -2, not one of the 4 POINTS"}},
        {"fractional point id", replaced(kAscii, "3 1 2 3", "3 1 2.5 3"),
         {"t.vtk: line 10: cell 1 names point 2.5, not one of the 4 POINTS"}},
        {"wrong first line", replaced(kAscii, "# vtk", "# VTK"),
         {"t.vtk: line 1: not a legacy VTK file: the first line does not start with \"# vtk DataFile Version\""}},
        {"other dataset", replaced(kAscii, "POLYDATA", "STRUCTURED_POINTS"),
         {"t.vtk: line 4: DATASET STRUCTURED_POINTS is not read; only POLYDATA"}},
        {"unknown keyword", kAscii + "SPLINES 1\n", {"t.vtk: line 17: unknown keyword 'SPLINES'"}},
        {"bit array", replaced(kAscii, "speed float", "speed bit"),
         {"t.vtk: line 14: arrays of type 'bit' are not read"}},
        {"fewer values than points", replaced(replaced(kAscii, "POINT_DATA 4", "POINT_DATA 3"), "1 2 3 4", "1 2 3"),
         {"t.vtk: line 14: the data array has 3 values for 4 points"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(readVtk(c.bytes), c.expected);
    }
}

// The first SCALARS array is the data value, its first component when it has several; a name
// picks another SCALARS or FIELD array of POINT_DATA. Each array is fitted to [0, 1] on its own:
// speed 1 2 3 4, heat 4 3 2 1, age 10 30 20 40. A missing name fails where reading ended.
TEST(VtkReader, DataArrayChosenByName) {
    // Neither the FIELD array of another length nor the CELL_DATA array can give point values.
    const std::string twoArrays = kAscii +
                                  "SCALARS heat float 3\nLOOKUP_TABLE default\n4 0 0 3 0 0 2 0 0 1 0 0\n"
                                  "FIELD extra 2\nage 1 4 double\n10 30 20 40\nodd 1 2 float\n1 2\n"
                                  "CELL_DATA 2\nSCALARS cellular float\nLOOKUP_TABLE default\n1 2\n";
    const struct {
        const char* valueName;
        float middle;  // the vertex of point 2, in the middle of line 2
        float last;    // the vertex of point 3, at its end
    } cases[] = {{"", 2.0f / 3, 1.0f}, {"speed", 2.0f / 3, 1.0f}, {"heat", 1.0f / 3, 0.0f}, {"age", 1.0f / 3, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valueName);
        const ReadOutcome outcome = readVtk(twoArrays, c.valueName);
        ASSERT_EQ(outcome.error, "");
        EXPECT_NEAR(outcome.dataset.polylines[1][1].data, c.middle, 1e-6f);
        EXPECT_NEAR(outcome.dataset.polylines[1][2].data, c.last, 1e-6f);
        EXPECT_EQ(outcome.dataset.valueNames, (std::vector<std::string>{"speed", "heat", "age"}));
        EXPECT_EQ(outcome.dataset.valueName, *c.valueName == '\0' ? "speed" : c.valueName);
    }
    const ReadOutcome none = readVtk(kAscii.substr(0, kAscii.find("POINT_DATA")));
    EXPECT_TRUE(none.dataset.valueNames.empty());
    EXPECT_EQ(none.dataset.valueName, "");
    expectOutcome(readVtk(twoArrays, "pressure"),
                  {"t.vtk: line 29: no POINT_DATA SCALARS or FIELD array named pressure (SCALARS: speed, heat; "
                   "FIELD arrays: age)"});
}

}  // namespace
