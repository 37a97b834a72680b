/*
 * Checks generated scenes against the files made of them, and checks the files' exact form. The
 * expected polylines are generated inside the test, while the files come from the generator
 * program or from the writer functions. The two sides agree only when scene kind, counts and seed
 * are the same, so these must be changed together. Other tests measure the geometry in memory,
 * read the text records one by one, or compare the program's exit status and messages. Files go to
 * scratch paths and are removed by the test that made them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ProgramRunner.h"
#include "data/LineDataset.h"
#include "data/LineParser.h"
#include "tools/LineFileWriter.h"
#include "tools/RealUnitWriters.h"
#include "tools/SceneGenerator.h"

namespace {

// Collects a whole scene in memory. The generator hands over one polyline at a time by reference,
// so each is copied into the result, in the order it is made.
std::vector<GeneratedPolyline> generate(const SceneOptions& options) {
    std::vector<GeneratedPolyline> polylines;
    generateScene(options, [&](const GeneratedPolyline& polyline) { polylines.push_back(polyline); });
    return polylines;
}

// Where the data of an MRtrix file start: right after its END line.
size_t dataOffsetOf(const std::string& bytes) { return bytes.find("\nEND\n") + 5; }

// Limits a generated coordinate to [0, 1] before it is compared with a loaded one: -0.2 becomes 0
// and 1.3 becomes 1.
double clampUnit(double value) { return std::min(1.0, std::max(0.0, value)); }

// The program writes each scene so that the loader reads back exactly the generated polylines:
// the same counts, no conversion messages, and the positions to the six written decimals.
TEST(Generator, WrittenFilesLoadAsGenerated) {
    const struct {
        const char* scene;
        uint32_t polylines;
        uint32_t vertices;
    } cases[] = {{"helices", 5, 40}, {"swirl", 7, 300}, {"bundle", 6, 30}, {"synthetic", 12, 11},
                 {"brain", 9, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        SceneKind kind;
        ASSERT_TRUE(parseSceneKind(c.scene, kind));
        const std::vector<GeneratedPolyline> expected = generate({kind, c.polylines, c.vertices, 3});
        // Summed over the polylines because the requested vertex count is not reached by every
        // scene: swirl streamlines may end early, so 7 times 300 is only an upper limit there.
        size_t expectedVertices = 0;
        for (const GeneratedPolyline& polyline : expected) expectedVertices += polyline.size();

        const std::string path = scratchPath(std::string(c.scene) + ".obj");
        // The seed and both counts must equal those passed to generate above, or the program
        // writes a different scene from the expected one.
        ProgramResult run = runProgram(FILUMEN_GENERATE_PATH,
                                       {"--polylines", std::to_string(c.polylines), "--vertices-per-polyline",
                                        std::to_string(c.vertices), "--seed", "3", c.scene, path});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        std::ostringstream summary;
        summary << c.polylines << " polylines, " << expectedVertices << " vertices";
        EXPECT_NE(run.out.find(summary.str()), std::string::npos) << run.out;

        LineDataset dataset;
        // Captures what the loader prints to stderr, so that a conversion message fails the test.
        // The capture must be ended before the next case starts a new one.
        testing::internal::CaptureStderr();
        loadLineFile(dataset, path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(dataset.polylines.size(), expected.size());
        EXPECT_EQ(dataset.vertexCount, static_cast<int32_t>(expectedVertices));
        for (size_t p = 0; p < expected.size(); ++p) {
            ASSERT_EQ(dataset.polylines[p].size(), expected[p].size()) << "polyline " << p;
            for (size_t v = 0; v < expected[p].size(); ++v) {
                const LineVertex& loaded = dataset.polylines[p][v];
                // The loader negates x at the polyline ends.
                EXPECT_NEAR(std::fabs(loaded.position[0]), clampUnit(expected[p][v].x), 1e-6);
                // Six written decimals are off by at most 0.0000005, which leaves the other half
                // of the tolerance for rounding to float.
                EXPECT_NEAR(loaded.position[1], clampUnit(expected[p][v].y), 1e-6);
                EXPECT_NEAR(loaded.position[2], clampUnit(expected[p][v].z), 1e-6);
            }
        }
        std::remove(path.c_str());
    }
}

// Streamlines end where they leave the cube, so their lengths vary; they never leave it.
TEST(Generator, SwirlStreamlinesStayInsideTheCube) {
    size_t shortest = SIZE_MAX;
    size_t longest = 0;
    for (const GeneratedPolyline& polyline : generate(defaultSceneOptions(SceneKind::Swirl))) {
        shortest = std::min(shortest, polyline.size());
        longest = std::max(longest, polyline.size());
        for (const GeneratedVertex& v : polyline) {
            ASSERT_TRUE(v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= 0 && v.z <= 1);
            ASSERT_TRUE(v.data >= 0 && v.data <= 1);
        }
    }
    // Fewer than two vertices would leave a streamline without a segment. The last check below
    // fails if all streamlines have the same length, which would mean none was cut short at a face
    // of the cube.
    EXPECT_GE(shortest, 2u);
    EXPECT_LE(longest, defaultSceneOptions(SceneKind::Swirl).verticesPerPolyline);
    EXPECT_LT(shortest, longest);
}

// Exactly the records the parser expects: "v x y z", "vt d", and "l" with the consecutive
// 1-based indices of the polyline's vertices in the whole file (digit counts changing on the
// way), single spaces, LF line ends.
TEST(Generator, RecordsHaveTheShapeTheParserExpects) {
    const std::string path = scratchPath("shape.obj");
    // 15 polylines of 9 vertices give the 135 vertices expected below, enough for the indices to
    // grow from one digit to three.
    LineFileSummary summary = writeLineFile(path, {SceneKind::Synthetic, 15, 9, 5});
    const std::string text = readWholeFile(path);
    std::remove(path.c_str());
    EXPECT_EQ(summary.byteCount, text.size());
    EXPECT_EQ(summary.vertexCount, 135u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // True when strtod consumes the whole token: for "0.5x" it stops at the x, so the token is
    // refused. An empty token needs its own check because the end pointer then also rests on the
    // terminator. A leading plus is refused separately because strtod accepts it.
    auto isNumber = [](const std::string& token) {
        char* end = nullptr;
        std::strtod(token.c_str(), &end);
        return !token.empty() && token[0] != '+' && *end == '\0';
    };
    std::istringstream lines(text);
    std::string line;
    // Runs on through the whole file and is not reset at a polyline, while the pending count
    // starts again after each "l" record.
    uint64_t nextIndex = 1;
    uint64_t pendingVertices = 0;
    // True between a "v" record and its "vt" record, which forces the two to alternate.
    bool expectData = false;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        // Splits at every single space and keeps empty fields, so stray spaces are noticed. "v 0.1
        // 0.2 0.3" with a doubled space gives five fields and fails the count of four. Reading
        // with the stream operator would hide the extra space.
        for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1) {
            fields.push_back(line.substr(start, space - start));
        }
        fields.push_back(line.substr(start));
        if (fields[0] == "v") {
            ASSERT_FALSE(expectData) << line;
            ASSERT_EQ(fields.size(), 4u) << line;
            for (int i = 1; i < 4; ++i) EXPECT_TRUE(isNumber(fields[i])) << line;
            expectData = true;
        } else if (fields[0] == "vt") {
            ASSERT_TRUE(expectData) << line;
            ASSERT_EQ(fields.size(), 2u) << line;
            EXPECT_TRUE(isNumber(fields[1])) << line;
            expectData = false;
            ++pendingVertices;
        } else {
            ASSERT_EQ(fields[0], "l") << line;
            // One field more than the vertices since the last "l" record, for the "l" itself.
            ASSERT_EQ(fields.size(), pendingVertices + 1) << line;
            for (size_t i = 1; i < fields.size(); ++i) {
                ASSERT_EQ(fields[i], std::to_string(nextIndex++)) << line;
            }
            pendingVertices = 0;
        }
    }
    // After 135 vertices the next index is 136, and no vertices may be left over without an "l"
    // record to close them.
    EXPECT_EQ(nextIndex, 136u);
    EXPECT_EQ(pendingVertices, 0u);
}

TEST(Generator, LineRecordOfEmptyAndOffsetPolylines) {
    std::string text;
    // A polyline without vertices still gives an "l" record, with no indices. The second call
    // appends to the same text.
    appendPolylineRecords(text, {}, 1);
    // Starting at 99 gives the indices 99 and 100, so the number of digits changes inside one
    // record. The tiny negative z rounds to zero but keeps its sign in the text.
    appendPolylineRecords(text, {{0.5, 0.25, 0.125, 1.0}, {0.0, 1.0, -0.0000004, 0.0}}, 99);
    EXPECT_EQ(text,
              "l\n"
              "v 0.500000 0.250000 0.125000\nvt 1.000000\n"
              "v 0.000000 1.000000 -0.000000\nvt 0.000000\n"
              "l 99 100\n");
}

// Turn at b, in radians, between the segments from a to b and from b to c: 0 when they run
// straight on. The points (0,0,0), (1,0,0), (1,1,0) give a dot product of 0 and so about 1.571, a
// right angle. Neighbouring points must differ, since a segment of length zero makes the division
// 0/0. The clamp is needed because rounding can push the cosine of a straight run just above 1,
// where acos gives NaN.
double angleBetween(const GeneratedVertex& a, const GeneratedVertex& b, const GeneratedVertex& c) {
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double v[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    const double dotProduct = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double lengths = std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    return std::acos(std::clamp(dotProduct / lengths, -1.0, 1.0));
}

// A whole-brain tractogram, roughly: smooth streamlines of 50 to 200 points inside a brain-shaped
// volume, in bundles that run in every direction and so cross, with data values that vary.
TEST(Generator, BrainStreamlinesAreSmoothAndRunInEveryDirection) {
    SceneOptions options = defaultSceneOptions(SceneKind::Brain);
    options.polylineCount = 3000;
    const std::vector<GeneratedPolyline> polylines = generate(options);
    ASSERT_EQ(polylines.size(), 3000u);
    size_t shortest = SIZE_MAX;
    size_t longest = 0;
    double sharpestTurn = 0.0;
    double dataMin = 1.0;
    double dataMax = 0.0;
    size_t alongAxis[3] = {0, 0, 0};  // streamlines whose ends lie furthest apart along x, y, z
    for (const GeneratedPolyline& polyline : polylines) {
        shortest = std::min(shortest, polyline.size());
        longest = std::max(longest, polyline.size());
        for (size_t v = 0; v < polyline.size(); ++v) {
            const GeneratedVertex& vertex = polyline[v];
            // Strict bounds, unlike the swirl test: no point may even touch a face of the cube.
            ASSERT_TRUE(vertex.x > 0 && vertex.x < 1 && vertex.y > 0 && vertex.y < 1 && vertex.z > 0 && vertex.z < 1);
            dataMin = std::min(dataMin, vertex.data);
            dataMax = std::max(dataMax, vertex.data);
            // A turn needs three points, so the first one is measured when the third vertex is
            // reached.
            if (v >= 2) sharpestTurn = std::max(sharpestTurn, angleBetween(polyline[v - 2], polyline[v - 1], vertex));
        }
        const double extent[3] = {std::fabs(polyline.back().x - polyline.front().x),
                                  std::fabs(polyline.back().y - polyline.front().y),
                                  std::fabs(polyline.back().z - polyline.front().z)};
        // The position of the largest extent is the axis number: {0.1, 0.4, 0.2} gives 1 and
        // counts the streamline for y. Only the two ends matter, not the path between them.
        ++alongAxis[std::max_element(extent, extent + 3) - extent];
    }
    // Exact limits, not just bounds: among the 3000 streamlines at least one must have 50 points
    // and one 200.
    EXPECT_EQ(shortest, 50u);
    EXPECT_EQ(longest, 200u);
    // 0.35 radians is about 20 degrees, and it holds for the sharpest single turn of all
    // streamlines, not for an average.
    EXPECT_LT(sharpestTurn, 0.35) << "radians between neighbouring segments";
    // Each axis must be the main direction of more than 300 of the 3000 streamlines.
    for (size_t count : alongAxis) EXPECT_GT(count, polylines.size() / 10);
    EXPECT_GE(dataMin, 0.0);
    EXPECT_LE(dataMax, 1.0);
    EXPECT_GT(dataMax - dataMin, 0.5);
}

// A ".tck" file and its ".tsf" file are written track by track, as the bytes the writer makes of
// the whole scene at once.
TEST(Generator, TrackFilesAreWrittenTrackByTrack) {
    const std::string path = scratchPath("brain.tck");
    const std::string valuesPath = scratchPath("brain.tsf");
    ProgramResult run = runProgram(FILUMEN_GENERATE_PATH, {"--polylines", "2000", "--seed", "5", "brain", path});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The command line above gives no vertex count, so the 200 here has to match what the program
    // uses for this scene by default.
    const TckFileBytes expected = tckFileBytes(generate({SceneKind::Brain, 2000, 200, 5}), TckDatatype::Float32LE);
    // Guards the test itself: a scene of 2 MiB or less might be written in one go and leave the
    // writing in pieces untried.
    EXPECT_GT(expected.tracks.size(), size_t(2) << 20) << "more than one piece is written";
    // Compared inside EXPECT_TRUE so that a difference does not print megabytes of binary data.
    EXPECT_TRUE(readWholeFile(path) == expected.tracks);
    EXPECT_TRUE(readWholeFile(valuesPath) == expected.values);
    std::ostringstream summary;
    // Derives the vertex count from the values file. After its text header, each value takes 4
    // bytes, and 2001 of them are no vertices: one separator after each of the 2000 tracks and one
    // end marker. With 200000 vertices there would be 202001 values in 808004 bytes, and 808004 /
    // 4 - 2001 gives 200000 again.
    summary << "2000 polylines, " << (expected.values.size() - dataOffsetOf(expected.values)) / 4 - 2001
            << " vertices, " << expected.tracks.size() << " bytes";
    EXPECT_NE(run.out.find(summary.str()), std::string::npos) << run.out;
    std::remove(path.c_str());
    std::remove(valuesPath.c_str());
}

TEST(Generator, SameOptionsGiveTheSameFile) {
    const std::string first = scratchPath("first.obj");
    const std::string second = scratchPath("second.obj");
    const std::string other = scratchPath("other.obj");
    // The third file differs from the first two only in its seed, 8 instead of 7, so a difference
    // in the bytes can come only from the seed.
    writeLineFile(first, {SceneKind::Bundle, 20, 30, 7});
    writeLineFile(second, {SceneKind::Bundle, 20, 30, 7});
    writeLineFile(other, {SceneKind::Bundle, 20, 30, 8});
    EXPECT_EQ(readWholeFile(first), readWholeFile(second));
    EXPECT_NE(readWholeFile(first), readWholeFile(other));
    for (const std::string& path : {first, second, other}) std::remove(path.c_str());
}

TEST(Generator, CommandLineErrors) {
    // Status 2 stands for arguments the program refuses, including an unknown file ending, and
    // status 1 for a well-formed command whose file cannot be written.
    const struct {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* message;
    } cases[] = {
        {{"spiral", scratchPath("x.obj")}, 2, "unknown scene spiral"},
        {{"--vertices-per-polyline", "0", "helices", scratchPath("x.obj")}, 2, "invalid value '0'"},
        {{"--polylines", "12x", "helices", scratchPath("x.obj")}, 2, "invalid value '12x'"},
        {{"--seed"}, 2, "missing value after --seed"},
        {{"helices"}, 2, "expected SCENE and FILE"},
        {{"helices", scratchPath("no-such-directory/x.obj")}, 1, "cannot write"},
        {{"helices", scratchPath("x.txt")}, 2, "FILE must end in .obj, .vtk, .tck, .trk or .csv"},
    };
    for (const auto& c : cases) {
        ProgramResult run = runProgram(FILUMEN_GENERATE_PATH, c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Error text belongs on stderr alone, so stdout must stay empty.
        EXPECT_EQ(run.out, "");
    }
    // Several cases name this file. Removing it is harmless when none was written, as the result
    // of the call is ignored.
    std::remove(scratchPath("x.obj").c_str());
}

}  // namespace
