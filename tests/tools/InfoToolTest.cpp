#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <regex>

#include "JsonReader.h"
#include "ProgramRunner.h"
#include "data/AddressSanitizer.h"
#include "formats/LineDataFile.h"
#include "data/LineDataset.h"
#include "data/LineGeometry.h"
#include "ui/DisplayName.h"

namespace {

// Two polylines around an empty one, and a bad "v" record after the last "l" (line 16).
const char* const mixedText =
    "v 0 0.5 0.25\nvt 0.2\n"
    "v 0.5 0.5 0.25\nvt 0.6\n"
    "v 0.75 0.8 0.25\nvt 0.4\n"
    "v 1 0.5 0.9\nvt 1\n"
    "l 1 2 3 4\n"
    "l\n"
    "v 0.3 0.1 0.1\nvt 0.5\n"
    "v 0.3 0.2 0.1\nvt 0.5\n"
    "l 5 6\n"
    "v 0.1 +0.2 0.3\n";

// Three evenly spaced collinear vertices with equal data: both the data range and the angle
// range are empty, so data and curvature normalise to 0 / 0.
const char* const straightText = "v 0 0.5 0.5\nvt 0.5\nv 0.5 0.5 0.5\nvt 0.5\nv 1 0.5 0.5\nvt 0.5\nl 1 2 3\n";

// One line in millimetres drawn twice, as a polygon (skipped with a warning in line 9) and as a
// line, with two data arrays; the second, "heat", runs from 9 down to 7.
const char* const walkVtk =
    "# vtk DataFile Version 4.2\nwalk\nASCII\nDATASET POLYDATA\n"
    "POINTS 3 float\n100 -20 5\n140 -20 5\n120 0 15\n"
    "POLYGONS 1 4\n3 0 1 2\n"
    "LINES 1 4\n3 0 1 2\n"
    "POINT_DATA 3\nSCALARS speed float\nLOOKUP_TABLE default\n3 5 4\n"
    "SCALARS heat float 1\nLOOKUP_TABLE default\n9 8 7\n";

const char* const statisticKeys[] = {"fileName",      "loadingTime",      "preprocessTime",
                                     "boundsMin",     "boundsMax",        "dataMin",
                                     "dataMax",       "lineCount",        "vertexCount",
                                     "polylineCount", "maxSegmentLength", "maxNeighbourLengthSum",
                                     "fitted"};

struct Fixture {
    std::string path;
    std::string fileName;
    LineDataset dataset;  // the same file loaded in this process
};

Fixture makeFixture(const std::string& name, const char* text, const std::string& valueName = {}) {
    Fixture fixture;
    fixture.path = scratchPath(name);
    fixture.fileName = fixture.path.substr(fixture.path.rfind('/') + 1);
    writeWholeFile(fixture.path, text);
    testing::internal::CaptureStderr();
    loadLineDataFile(fixture.dataset, fixture.path, valueName);
    testing::internal::GetCapturedStderr();
    return fixture;
}

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A float as a JSON consumer reads it back: a number through strtof, or one of the three strings.
void expectSameFloat(const JsonValue& value, float expected, const std::string& where) {
    if (std::isnan(expected)) {
        EXPECT_EQ(value.kind, JsonValue::Kind::String) << where;
        EXPECT_EQ(value.text, "nan") << where;
    } else if (std::isinf(expected)) {
        EXPECT_EQ(value.kind, JsonValue::Kind::String) << where;
        EXPECT_EQ(value.text, expected > 0 ? "inf" : "-inf") << where;
    } else {
        ASSERT_EQ(value.kind, JsonValue::Kind::Number) << where;
        EXPECT_EQ(bitsOf(std::strtof(value.text.c_str(), nullptr)), bitsOf(expected))
            << where << ": " << value.text;
    }
}

void expectFloatArray(const JsonValue& value, const float* expected, size_t count, const std::string& where) {
    ASSERT_EQ(value.kind, JsonValue::Kind::Array) << where;
    ASSERT_EQ(value.items.size(), count) << where;
    for (size_t i = 0; i < count; ++i) {
        expectSameFloat(value.items[i], expected[i], where + "[" + std::to_string(i) + "]");
    }
}

void expectSameInteger(const JsonValue& value, int64_t expected, const char* where) {
    ASSERT_EQ(value.kind, JsonValue::Kind::Number) << where;
    EXPECT_EQ(value.text, std::to_string(expected)) << where;
}

void expectStatistics(const JsonValue& json, const Fixture& fixture) {
    const LineDataset& dataset = fixture.dataset;
    ASSERT_EQ(json["fileName"].kind, JsonValue::Kind::String);
    EXPECT_EQ(json["fileName"].text, fixture.fileName);
    for (const char* timing : {"loadingTime", "preprocessTime"}) {
        ASSERT_EQ(json[timing].kind, JsonValue::Kind::Number) << timing;
        EXPECT_GE(std::strtof(json[timing].text.c_str(), nullptr), 0.0f) << timing;
    }
    expectFloatArray(json["boundsMin"], dataset.boundsMin, 3, "boundsMin");
    expectFloatArray(json["boundsMax"], dataset.boundsMax, 3, "boundsMax");
    expectSameFloat(json["dataMin"], dataset.dataMin, "dataMin");
    expectSameFloat(json["dataMax"], dataset.dataMax, "dataMax");
    expectSameInteger(json["lineCount"], dataset.lineCount, "lineCount");
    expectSameInteger(json["vertexCount"], dataset.vertexCount, "vertexCount");
    expectSameInteger(json["polylineCount"], static_cast<int64_t>(dataset.polylines.size()), "polylineCount");
    expectSameFloat(json["maxSegmentLength"], dataset.maxSegmentLength, "maxSegmentLength");
    expectSameFloat(json["maxNeighbourLengthSum"], dataset.maxNeighbourLengthSum, "maxNeighbourLengthSum");
}

void expectPolylines(const JsonValue& json, const LineDataset& dataset) {
    const JsonValue& polylines = json["polylines"];
    ASSERT_EQ(polylines.kind, JsonValue::Kind::Array);
    ASSERT_EQ(polylines.items.size(), dataset.polylines.size());
    for (size_t p = 0; p < dataset.polylines.size(); ++p) {
        ASSERT_EQ(polylines.items[p].items.size(), dataset.polylines[p].size()) << "polyline " << p;
        for (size_t v = 0; v < dataset.polylines[p].size(); ++v) {
            const LineVertex& vertex = dataset.polylines[p][v];
            const float fields[5] = {vertex.position[0], vertex.position[1], vertex.position[2], vertex.data,
                                     vertex.curvature};
            expectFloatArray(polylines.items[p].items[v], fields, 5,
                             "vertex " + std::to_string(p) + "/" + std::to_string(v));
        }
    }
}

void expectIndices(const JsonValue& json, const LineDataset& dataset) {
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    const JsonValue& listed = json["indices"];
    ASSERT_EQ(listed.kind, JsonValue::Kind::Array);
    ASSERT_EQ(listed.items.size(), indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(listed.items[i].text, std::to_string(indices[i])) << i;
    }
}

// The statistics keys in their printed order, followed by extra; for fitted files the original
// figures come between "fitted" and "warnings".
std::vector<std::string> statisticKeysAnd(std::initializer_list<const char*> extra, bool fitted = false) {
    std::vector<std::string> keys(std::begin(statisticKeys), std::end(statisticKeys));
    if (fitted) {
        keys.insert(keys.end(), {"originalBoundsMin", "originalBoundsMax", "originalDataMin", "originalDataMax",
                                 "valueNames", "valueName"});
    }
    keys.push_back("warnings");
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
}

std::vector<std::string> keysOf(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.members) keys.push_back(member.first);
    return keys;
}

TEST(InfoTool, JsonWithVerticesAndIndicesMatchesTheLoader) {
    const Fixture fixture = makeFixture("mixed.obj", mixedText);
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--json", "--vertices", "--indices", fixture.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "float parsing failure of v-string '+0.2' for component 1 in line 16\n");

    const JsonValue json = parseJson(run.out);
    EXPECT_EQ(keysOf(json), statisticKeysAnd({"polylines", "indices"}));
    expectStatistics(json, fixture);
    expectPolylines(json, fixture.dataset);
    expectIndices(json, fixture.dataset);

    // The first vertex sits at x = 0 and is negated as a polyline end: the sign must survive.
    EXPECT_EQ(json["polylines"].items[0].items[0].items[0].text, "-0");
    EXPECT_TRUE(json["polylines"].items[1].items.empty());
    std::remove(fixture.path.c_str());
}

TEST(InfoTool, NonFiniteValuesBecomeStrings) {
    const Fixture fixture = makeFixture("straight.obj", straightText);
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--vertices", fixture.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const JsonValue json = parseJson(run.out);
    EXPECT_EQ(keysOf(json), statisticKeysAnd({"polylines"}));
    expectPolylines(json, fixture.dataset);
    const JsonValue& middle = json["polylines"].items[0].items[1];
    EXPECT_EQ(middle.items[3].text, "nan");
    EXPECT_EQ(middle.items[4].text, "nan");
    std::remove(fixture.path.c_str());
}

TEST(InfoTool, PlainJsonHasExactlyTheStatistics) {
    const Fixture fixture = makeFixture("plain.obj", mixedText);
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {fixture.path, "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const JsonValue json = parseJson(run.out);
    EXPECT_EQ(keysOf(json), statisticKeysAnd({}));
    expectStatistics(json, fixture);
    std::remove(fixture.path.c_str());
}

TEST(InfoTool, TextShowsTheStatisticsWindowFigures) {
    const Fixture fixture = makeFixture("text.obj", mixedText);
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {fixture.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::regex expected("File:             " + fixture.fileName + "\n" +
                              "Line-Count:       1\n"
                              "Polyline-Count:   3\n"
                              "Vertex-Count:     6\n"
                              "\n"
                              "Dimensions:       1\\.0 x 0\\.7 x 0\\.8\n"
                              "Data-Bounds:  0\\.20000 - 1\\.00000\n"
                              "\n"
                              "Loading-Time:     [0-9]+\\.[0-9]{3} s\n"
                              "Preprocess-Time:  [0-9]+\\.[0-9]{3} s\n");
    EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
    std::remove(fixture.path.c_str());
}

TEST(InfoTool, FittedFileReportsItsOriginalBoundsAndDataRange) {
    const Fixture fixture = makeFixture("walk.vtk", walkVtk, "heat");
    const std::string warning = fixture.fileName + ": line 9: 1 POLYGONS cells skipped; only LINES are drawn";
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--json", "--vertices", "--value", "heat", fixture.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, warning + "\n");

    const JsonValue json = parseJson(run.out);
    EXPECT_EQ(keysOf(json), statisticKeysAnd({"polylines"}, true));
    expectStatistics(json, fixture);
    expectPolylines(json, fixture.dataset);
    EXPECT_EQ(json["fitted"].text, "true");
    const char* const originalBounds[2][3] = {{"100", "-20", "5"}, {"140", "0", "15"}};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(json["originalBoundsMin"].items[axis].text, originalBounds[0][axis]) << axis;
        EXPECT_EQ(json["originalBoundsMax"].items[axis].text, originalBounds[1][axis]) << axis;
    }
    EXPECT_EQ(json["originalDataMin"].text, "7");
    EXPECT_EQ(json["originalDataMax"].text, "9");
    ASSERT_EQ(json["valueNames"].items.size(), 2u);
    EXPECT_EQ(json["valueNames"].items[0].text, "speed");
    EXPECT_EQ(json["valueNames"].items[1].text, "heat");
    EXPECT_EQ(json["valueName"].text, "heat");
    ASSERT_EQ(json["warnings"].items.size(), 1u);
    EXPECT_EQ(json["warnings"].items[0].text, warning);
    // Fitted: the longest side, x, spans [0, 1]; heat 9 at the first vertex is the top of the range.
    EXPECT_EQ(json["polylines"].items[0].items[0].items[0].text, "-0");
    EXPECT_EQ(json["polylines"].items[0].items[0].items[3].text, "1");

    run = runProgram(FILUMEN_INFO_PATH, {"--value", "heat", fixture.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Data-Bounds:  0.00000 - 1.00000\n"
                           "Original-Bounds:  (100, -20, 5) - (140, 0, 15)\n"
                           "Original-Data:    7 - 9\n"
                           "Data-Value:       heat\n"
                           "Value-Names:      speed, heat\n"),
              std::string::npos)
        << run.out;
    std::remove(fixture.path.c_str());
}

// A TRX file unzipped into a folder: two streamlines of float32 positions, one per-polyline array
// and two groups.
std::string writeTrxFolder() {
    const std::string folder = scratchPath("groups.trx");
    std::filesystem::create_directories(folder + "/groups");
    std::filesystem::create_directories(folder + "/dps");
    writeWholeFile(folder + "/header.json", R"({"NB_STREAMLINES": 2, "NB_VERTICES": 4})");
    const float positions[] = {0, 0, 0, 1, 0, 0, 5, 5, 5, 6, 5, 5};
    const uint32_t offsets[] = {0, 2};
    const float lengths[] = {1, 1};
    const uint32_t both[] = {0, 1};
    const uint32_t second[] = {1};
    const auto bytesOf = [](const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); };
    writeWholeFile(folder + "/positions.3.float32", bytesOf(positions, sizeof positions));
    writeWholeFile(folder + "/offsets.uint32", bytesOf(offsets, sizeof offsets));
    writeWholeFile(folder + "/dps/length.float32", bytesOf(lengths, sizeof lengths));
    writeWholeFile(folder + "/groups/all.uint32", bytesOf(both, sizeof both));
    writeWholeFile(folder + "/groups/far.uint32", bytesOf(second, sizeof second));
    return folder;
}

TEST(InfoTool, TrxFolderListsItsGroupsAndTheirSizes) {
    const std::string folder = writeTrxFolder();
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--json", folder});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const JsonValue json = parseJson(run.out);
    std::vector<std::string> keys = statisticKeysAnd({}, true);
    keys.insert(keys.end() - 1, {"polylineValueNames", "groups"});
    EXPECT_EQ(keysOf(json), keys);
    EXPECT_EQ(json["fileName"].text, std::filesystem::path(folder).filename().string());
    ASSERT_EQ(json["polylineValueNames"].items.size(), 1u);
    EXPECT_EQ(json["polylineValueNames"].items[0].text, "length");
    const JsonValue& groups = json["groups"];
    ASSERT_EQ(groups.items.size(), 2u);
    EXPECT_EQ(groups.items[0]["name"].text, "all");
    EXPECT_EQ(groups.items[0]["polylineCount"].text, "2");
    EXPECT_EQ(groups.items[1]["name"].text, "far");
    EXPECT_EQ(groups.items[1]["polylineCount"].text, "1");

    run = runProgram(FILUMEN_INFO_PATH, {folder});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("Group:            all (2 polylines)\nGroup:            far (1 polylines)\n"),
              std::string::npos)
        << run.out;
    std::filesystem::remove_all(folder);
}

TEST(InfoTool, FailuresGoToStderrWithAnErrorStatus) {
    const std::string missing = scratchPath("missing.obj");
    const std::string missingName = missing.substr(missing.rfind('/') + 1);
    const std::string badTable = scratchPath("bad.csv");
    const std::string badTableName = badTable.substr(badTable.rfind('/') + 1);
    writeWholeFile(badTable, "a,b\n1,2\n");
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    } cases[] = {
        {{missing}, 1, "file " + missingName + " does not exist\n"},
        {{"--json", scratchPath("notes.txt")}, 1, "extension error: .txt\n"},
        {{}, 2, "filumen-info: no FILE given\n"},
        {{"--bogus", missing}, 2, "filumen-info: unknown option --bogus\n"},
        {{missing, "--value"}, 2, "filumen-info: missing value after --value\n"},
        {{"--value", "heat", badTable}, 1,
         badTableName + ": line 1: the header names no column x (columns x, y and z are needed)\n"},
    };
    for (const auto& c : cases) {
        ProgramResult run = runProgram(FILUMEN_INFO_PATH, c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.message;
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(run.out, "");
    }
    std::remove(badTable.c_str());
}

TEST(InfoTool, HelpGoesToStdout) {
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out.rfind("Usage: filumen-info [--json] [--vertices] [--indices] [--value NAME] FILE...\n", 0), 0u)
        << run.out;
    EXPECT_EQ(run.err, "");
}

// The timings are the only figures that differ from one run to the next.
std::string withoutTimings(const std::string& text) {
    return std::regex_replace(text, std::regex("(Loading|Preprocess)-Time: +[0-9.]+ s"), "$1-Time");
}

// Several files print one block each in order, or one JSON object holding each file's object as
// one file prints it, and the union of their bounds in their own units. A file that fails is named
// on stderr, the others still print, and the status is 1.
TEST(InfoTool, SeveralFilesPrintInOrderWithTheUnionOfTheirBounds) {
    const Fixture lines = makeFixture("several.obj", mixedText);
    const Fixture walk = makeFixture("several.vtk", walkVtk);
    const std::string missing = scratchPath("gone.csv");
    const std::string missingName = missing.substr(missing.rfind('/') + 1);

    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {lines.path, missing, walk.path});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("file " + missingName + " does not exist\n"), std::string::npos) << run.err;
    const ProgramResult first = runProgram(FILUMEN_INFO_PATH, {lines.path});
    const ProgramResult second = runProgram(FILUMEN_INFO_PATH, {walk.path});
    EXPECT_EQ(withoutTimings(run.out), withoutTimings(first.out + "\n" + second.out));

    run = runProgram(FILUMEN_INFO_PATH, {"--json", lines.path, missing, walk.path});
    EXPECT_EQ(run.exitStatus, 1);
    const JsonValue json = parseJson(run.out);
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"files", "unionBoundsMin", "unionBoundsMax"}));
    ASSERT_EQ(json["files"].items.size(), 2u);
    EXPECT_EQ(keysOf(json["files"].items[0]), statisticKeysAnd({}));
    EXPECT_EQ(keysOf(json["files"].items[1]), statisticKeysAnd({}, true));
    expectStatistics(json["files"].items[0], lines);
    expectStatistics(json["files"].items[1], walk);
    // The line file's bounds lie inside [0, 1], the VTK file's in (100, -20, 5) - (140, 0, 15).
    const double expectedMin[3] = {lines.dataset.boundsMin[0], -20, lines.dataset.boundsMin[2]};
    const double expectedMax[3] = {140, lines.dataset.boundsMax[1], 15};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(std::strtod(json["unionBoundsMin"].items[axis].text.c_str(), nullptr), expectedMin[axis]) << axis;
        EXPECT_EQ(std::strtod(json["unionBoundsMax"].items[axis].text.c_str(), nullptr), expectedMax[axis]) << axis;
    }

    run = runProgram(FILUMEN_INFO_PATH, {"--json", missing, missing});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    for (const Fixture* fixture : {&lines, &walk}) std::remove(fixture->path.c_str());
}

// A file without polylines fails as in the viewer, whatever its type.
TEST(InfoTool, AFileWithoutPolylinesFails) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"points.obj", "v 0.1 0.2 0.3\nvt 0.5\n"}, {"header.csv", "x,y,z,fa\n"}};
    for (const auto& c : cases) {
        const std::string path = scratchPath(c.name);
        writeWholeFile(path, c.text);
        for (const bool json : {true, false}) {
            ProgramResult run = runProgram(FILUMEN_INFO_PATH, json ? std::vector<std::string>{"--json", path}
                                                                   : std::vector<std::string>{path});
            EXPECT_EQ(run.exitStatus, 1) << c.name;
            EXPECT_EQ(run.err, "file " + path.substr(path.rfind('/') + 1) + " holds no polylines\n");
            EXPECT_EQ(run.out, "");
        }
        std::remove(path.c_str());
    }
}

// A file name that is not UTF-8 is still valid JSON: each ill-formed part becomes U+FFFD.
TEST(InfoTool, JsonOfANameThatIsNotUtf8IsValid) {
    const Fixture fixture = makeFixture("caf\xE9\xFF.obj", mixedText);
    ProgramResult run = runProgram(FILUMEN_INFO_PATH, {"--json", fixture.path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(validUtf8(run.out), run.out);
    const std::string shown = fixture.fileName.substr(0, fixture.fileName.size() - 9) + "caf\xEF\xBF\xBD\xEF\xBF\xBD.obj";
    EXPECT_EQ(parseJson(run.out)["fileName"].text, shown);
    std::remove(fixture.path.c_str());
}

// Memory running out is named as the viewer names it, for every type.
TEST(InfoTool, MemoryRunningOutIsNamed) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit leaves";
#endif
    // 3M rows of one id each: about 170 MB of polylines, far beyond the limit.
    std::string table = "id,x,y,z\n";
    for (int row = 0; row < 3000000; ++row) table += std::to_string(row) + ",0,0,0\n";
    const std::string path = scratchPath("many.csv");
    writeWholeFile(path, table);
    table = std::string();
    ProgramResult run = runProgram("/usr/bin/prlimit", {"--as=150000000", FILUMEN_INFO_PATH, path});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "not enough memory to load file " + path.substr(path.rfind('/') + 1) + "\n");
    std::remove(path.c_str());
}

// The files that cost a reader the most memory for their size, about `size` bytes each.
std::string worstCaseFile(const std::string& name, size_t size) {
    std::string bytes;
    const auto repeat = [&bytes, size](const std::string& piece) {
        while (bytes.size() + piece.size() <= size) bytes += piece;
    };
    const std::string vtkHead = "# vtk DataFile Version 4.2\nx\nASCII\nDATASET POLYDATA\nPOINTS 1 float\n0 0 0\n";
    if (name == "header.csv") {  // one header line of many columns
        bytes = "x,y,z";
        repeat(",a");
    } else if (name == "wide.csv") {  // as many columns, each a value array
        std::string header = "x,y,z";
        std::string row = "\n0,0,0";
        while (header.size() + row.size() + 4 <= size) {
            header += ",a";
            row += ",1";
        }
        bytes = header + row + "\n";
    } else if (name == "empty.trk") {  // tracks without points
        bytes.assign(1000, '\0');
        bytes.replace(0, 5, "TRACK");
        const float one = 1.0f;  // 1 mm voxels, vox_to_ras the identity
        for (size_t offset : {12, 16, 20, 440, 460, 480, 500}) std::memcpy(&bytes[offset], &one, 4);
        bytes.replace(948, 3, "RAS");
        bytes[992] = 2;  // version 2
        bytes[996] = static_cast<char>(0xE8);  // hdr_size 1000, little-endian
        bytes[997] = 3;
        repeat(std::string(4, '\0'));
    } else if (name == "empty.tck") {  // track ends only
        bytes = "mrtrix tracks\ndatatype: Float32LE\nfile: . 64\nEND\n";
        bytes.resize(64, '\0');
        const float nan = std::nanf("");
        repeat(std::string(reinterpret_cast<const char*>(&nan), 4) + std::string(reinterpret_cast<const char*>(&nan), 4) +
               std::string(reinterpret_cast<const char*>(&nan), 4));
    } else if (name == "emptycells.vtk" || name == "onepoint.vtk") {  // cells of no point or of one
        const std::string cell = name == "onepoint.vtk" ? "1 0\n" : "0\n";
        const size_t count = (size - vtkHead.size() - 40) / cell.size();
        const size_t numbers = count * (cell.size() / 2);
        bytes = vtkHead + "LINES " + std::to_string(count) + " " + std::to_string(numbers) + "\n";
        for (size_t i = 0; i < count; ++i) bytes += cell;
    } else if (name == "ids.csv") {  // a line id for every row
        bytes = "id,x,y,z\n";
        for (size_t id = 0; bytes.size() < size; ++id) bytes += std::to_string(id) + "," + std::to_string(id % 7) + ",0,0\n";
    }
    return bytes;
}

// filumen-info's peak memory (maximum resident set) loading path, in KiB; its status is exitStatus.
long peakMemoryKiB(const std::string& path, int& exitStatus) {
    const ProgramResult run = runProgram(FILUMEN_PEAK_MEMORY_PATH, {FILUMEN_INFO_PATH, path});
    exitStatus = run.exitStatus;
    const std::string key = "peak-resident-kib ";
    const size_t at = run.err.rfind(key);
    EXPECT_NE(at, std::string::npos) << run.err;
    return at == std::string::npos ? 0 : std::atol(run.err.c_str() + at + key.size());
}

// The files whose readers once took tens of times their size (a one-line header, tracks without
// points, one-point cells, a table of unique ids), scaled down: what each reader holds beyond the
// program's own start is the file and what it loads. The limits are multiples of the file's size.
TEST(InfoTool, WorstCaseFilesTakeMemoryInProportion) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are no measure of the readers'";
#endif
    constexpr size_t kSize = size_t(4) << 20;
    const std::string tiny = scratchPath("tiny.csv");
    writeWholeFile(tiny, "x,y,z\n0,0,0\n1,1,1\n");
    int exitStatus = 0;
    const long startKiB = peakMemoryKiB(tiny, exitStatus);
    std::remove(tiny.c_str());
    const struct {
        const char* name;
        double limit;  // peak memory beyond the start, in multiples of the file's size
    } cases[] = {
        {"header.csv", 2},      // the file, and no polyline nor value name
        {"empty.trk", 2},
        {"empty.tck", 2},
        {"emptycells.vtk", 2},
        {"wide.csv", 10},       // a value name of 32 bytes for every 4 bytes of the file
        {"ids.csv", 10},        // 24 bytes of polyline and up to 40 of id table for 9 bytes of row
        {"onepoint.vtk", 10},   // 24 bytes of polyline for each cell of 4 bytes, and the cell list
    };
    for (const auto& c : cases) {
        const std::string path = scratchPath(c.name);
        writeWholeFile(path, worstCaseFile(c.name, kSize));
        const long peakKiB = peakMemoryKiB(path, exitStatus);
        // The files without a point hold no polylines.
        const bool empty = std::string(c.name).find("empty") == 0 || std::string(c.name) == "header.csv";
        EXPECT_EQ(exitStatus, empty ? 1 : 0) << c.name;
        const double multiple = static_cast<double>(peakKiB - startKiB) * 1024 / kSize;
        EXPECT_LT(multiple, c.limit) << c.name;
        std::printf("%-16s peak %ld KiB, %.1f times its size beyond the start (%ld KiB)\n", c.name, peakKiB,
                    multiple, startKiB);
        std::remove(path.c_str());
    }
}

// filumen-info keeps at most 24 bytes per vertex and 64 MiB besides, whatever the file's size: a
// ".tck" file and its ".tsf" file (16 bytes per vertex) are read in blocks, never held whole
// beside the 20-byte vertices. 8M vertices: holding the files would take 96 MiB too many.
TEST(InfoTool, TrackFilesTakeAtMost24BytesPerVertexAnd64MiB) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are no measure of the readers'";
#endif
    const std::string path = scratchPath("brain-8M.tck");
    const ProgramResult made =
        runProgram(FILUMEN_GENERATE_PATH, {"--polylines", "64000", "--seed", "2", "brain", path});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const size_t vertexCount = std::stoul(made.out.substr(made.out.find("polylines, ") + 11));
    int exitStatus = 0;
    const long peakKiB = peakMemoryKiB(path, exitStatus);
    EXPECT_EQ(exitStatus, 0);
    const double boundKiB = (24.0 * static_cast<double>(vertexCount) + (64 << 20)) / 1024;
    EXPECT_LT(peakKiB, boundKiB);
    std::printf("%zu vertices: peak %ld KiB, %.1f bytes per vertex beyond 64 MiB (bound 24)\n", vertexCount, peakKiB,
                (static_cast<double>(peakKiB) * 1024 - (64 << 20)) / static_cast<double>(vertexCount));
    std::remove(path.c_str());
    std::remove(scratchPath("brain-8M.tsf").c_str());
}

}  // namespace
