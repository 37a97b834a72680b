// Every vertex and value of nibabel's own tractography test files, as loadLineDataFile loads them,
// against what nibabel.streamlines.load reads from them (RAS+ millimetres), and nibabel's
// malformed files refused. Skipped with a message where Debian's python3-nibabel is missing.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "formats/LineDataFile.h"

namespace fs = std::filesystem;

namespace {

// Applied to each axis by itself. Positions are stored as floats fitted to the unit cube, so
// undoing the fit multiplies their rounding by the longest extent: about 3e-8 near 1 becomes 6e-6
// for an extent of 200, still well below this bound.
constexpr double kToleranceMm = 1e-4;

struct Point {
    double x, y, z;
};

// One file as nibabel reads it.
struct NibabelFile {
    std::vector<std::vector<Point>> streamlines;
    // Each list runs on across streamline boundaries, so its index counts points over the entire
    // file. The key is also the value name handed to loadLineDataFile.
    std::map<std::string, std::vector<double>> values;  // first component, per point in order
};

std::string nibabelScript() {
    return std::string(FILUMEN_TESTS_FORMATS_DIR) + "/nibabel_streamlines.py";
}

// nibabel's test-data folder; empty, with the reason in `problem`, when nibabel cannot be imported.
std::string nibabelDataFolder(std::string& problem) {
    // A script that exits with an error and a program run that throws both end as an empty folder
    // name with the reason in `problem`, so callers test only the returned string.
    try {
        const ProgramResult result =
            runProgram(FILUMEN_NIBABEL_PYTHON, {nibabelScript(), "datadir"});
        if (result.exitStatus == 0) {
            return result.out.substr(0, result.out.find('\n'));
        }
        problem = result.err;
    } catch (const std::runtime_error& error) {
        problem = error.what();
    }
    return {};
}

// The script writes plain text to a scratch file, and the first word of a line says what follows.
// The lines "file a.trk", "streamline", "1 2 3", "values fa", "0.5" give one streamline holding
// the point (1, 2, 3) and values["fa"] = {0.5}. A "file" line has to come before all others, and a
// "streamline" line before its points.
std::map<std::string, NibabelFile> readWithNibabel(const std::string& folder, const std::vector<std::string>& names) {
    const std::string out = scratchPath("nibabel-streamlines.txt");
    std::vector<std::string> arguments = {nibabelScript(), out};
    for (const std::string& name : names) {
        arguments.push_back(folder + "/" + name);
    }
    const ProgramResult result = runProgram(FILUMEN_NIBABEL_PYTHON, arguments);
    if (result.exitStatus != 0) {
        throw std::runtime_error("nibabel failed: " + result.err);
    }
    std::istringstream text(readWholeFile(out));
    fs::remove(out);
    std::map<std::string, NibabelFile> files;
    // Both pointers reach into `files`. They stay valid while further files and value names are
    // added, because std::map never moves its elements.
    NibabelFile* file = nullptr;
    std::vector<double>* values = nullptr;
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "file") {
            std::string name;
            fields >> name;
            file = &files[name];
            // Without this reset the points of the next file would be appended to the last value
            // list of the previous one. Nothing else ends a value list, so the streamlines of a
            // file must come before its values.
            values = nullptr;
        } else if (word == "streamline") {
            file->streamlines.emplace_back();
        } else if (word == "values") {
            std::string name;
            fields >> name;
            values = &file->values[name];
        } else if (values != nullptr) {
            // Just the first word is used, which drops the further components of a value with
            // several.
            values->push_back(std::stod(word));
        } else {
            Point point{std::stod(word), 0, 0};
            fields >> point.y >> point.z;
            file->streamlines.back().push_back(point);
        }
    }
    return files;
}

// A vertex of a loaded file in the file's own units: the fitting undone (preprocessing marks
// polyline ends by negating x, which the absolute value undoes in the unit cube).
Point originalPosition(const LineDataset& dataset, const LineVertex& vertex) {
    // One scale serves all three axes, the longest side of the bounds. With bounds from (10, 0, 5)
    // to (30, 10, 5) it is 20, and the vertex (-0.5, 0.25, 0) goes back to (20, 5, 5).
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        longest = std::max(longest, dataset.originalBoundsMax[axis] - dataset.originalBoundsMin[axis]);
    }
    // Bounds without extent, as of a single point, would give a scale of 0.
    const double scale = longest > 0.0 ? longest : 1.0;
    return {dataset.originalBoundsMin[0] + std::fabs(vertex.position[0]) * scale,
            dataset.originalBoundsMin[1] + vertex.position[1] * scale,
            dataset.originalBoundsMin[2] + vertex.position[2] * scale};
}

void expectSamePositions(const LineDataset& dataset, const NibabelFile& expected) {
    // The size checks come before the indexing they protect. A failed ASSERT leaves only this
    // function, so the calling test still goes on to the values.
    ASSERT_EQ(dataset.polylines.size(), expected.streamlines.size());
    for (size_t s = 0; s < expected.streamlines.size(); ++s) {
        ASSERT_EQ(dataset.polylines[s].size(), expected.streamlines[s].size()) << "streamline " << s;
        for (size_t p = 0; p < expected.streamlines[s].size(); ++p) {
            const Point got = originalPosition(dataset, dataset.polylines[s][p]);
            const Point& want = expected.streamlines[s][p];
            EXPECT_NEAR(got.x, want.x, kToleranceMm) << "streamline " << s << " point " << p;
            EXPECT_NEAR(got.y, want.y, kToleranceMm) << "streamline " << s << " point " << p;
            EXPECT_NEAR(got.z, want.z, kToleranceMm) << "streamline " << s << " point " << p;
        }
    }
}

void expectSameValues(const LineDataset& dataset, const std::vector<double>& expected) {
    size_t index = 0;
    for (const ConstPolylineView polyline : dataset.polylines) {
        for (const LineVertex& vertex : polyline) {
            // Stops before reading past the end when the dataset has more points than nibabel; the
            // check after the loops catches the opposite case.
            ASSERT_LT(index, expected.size());
            EXPECT_NEAR(originalDataValue(dataset, vertex.data), expected[index], 1e-6) << "point " << index;
            ++index;
        }
    }
    EXPECT_EQ(index, expected.size());
}

class NibabelComparison : public testing::Test {
protected:
    // Runs before every test, so the script is asked for the folder each time. A skip here keeps
    // the test body from running, which lets the tests rely on a folder that is not empty.
    void SetUp() override {
        std::string problem;
        folder = nibabelDataFolder(problem);
        if (folder.empty()) {
            GTEST_SKIP() << "python3-nibabel is not installed for " << FILUMEN_NIBABEL_PYTHON
                         << " (scripts/install-deps.sh test installs it): " << problem;
        }
    }
    std::string folder;
};

TEST_F(NibabelComparison, EveryVertexAndValueIsWhereNibabelPutsIt) {
    const std::vector<std::string> names = {
        "standard.trk", "standard.LPS.trk", "standard.tck", "complex.trk", "complex_big_endian.trk",
        "simple.trk", "simple.tck", "simple_big_endian.tck", "matlab_nan.tck", "multiline_header_field.tck"};
    const std::map<std::string, NibabelFile> expected = readWithNibabel(folder, names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const NibabelFile& file = expected.at(name);
        // Two empty results would agree with each other and prove nothing.
        ASSERT_FALSE(file.streamlines.empty());
        LineDataset dataset;
        loadLineDataFile(dataset, folder + "/" + name);
        expectSamePositions(dataset, file);
        // A dataset holds the values of one name at a time, so each name needs its own load. Files
        // without values are compared by position alone.
        for (const auto& [valueName, values] : file.values) {
            SCOPED_TRACE(valueName);
            LineDataset chosen;
            loadLineDataFile(chosen, folder + "/" + name, valueName);
            expectSameValues(chosen, values);
        }
    }
}

// The same tracts in RAS+ voxel order, in LPS voxel order and as MRtrix tracks.
TEST_F(NibabelComparison, TheThreeStandardFilesLieOnTopOfEachOther) {
    LineDataset ras, lps, tck;
    loadLineDataFile(ras, folder + "/standard.trk");
    loadLineDataFile(lps, folder + "/standard.LPS.trk");
    loadLineDataFile(tck, folder + "/standard.tck");
    // The fixed count keeps the loops below from passing on empty datasets.
    ASSERT_EQ(ras.polylines.size(), 120u);
    for (const LineDataset* other : {&lps, &tck}) {
        ASSERT_EQ(other->polylines.size(), ras.polylines.size());
        for (size_t s = 0; s < ras.polylines.size(); ++s) {
            ASSERT_EQ(other->polylines[s].size(), ras.polylines[s].size());
            for (size_t p = 0; p < ras.polylines[s].size(); ++p) {
                // Each dataset is fitted to its own bounds, so positions are compared in file
                // units and not in the unit cube.
                const Point a = originalPosition(ras, ras.polylines[s][p]);
                const Point b = originalPosition(*other, other->polylines[s][p]);
                EXPECT_NEAR(a.x, b.x, kToleranceMm);
                EXPECT_NEAR(a.y, b.y, kToleranceMm);
                EXPECT_NEAR(a.z, b.z, kToleranceMm);
            }
        }
    }
}

TEST_F(NibabelComparison, EmptyFilesLoadNoPolylineAndMalformedOnesAreRefused) {
    for (const char* name : {"empty.trk", "empty.tck"}) {
        SCOPED_TRACE(name);
        // The lookup throws for a name that is absent, so the script must write a "file" line even
        // for a file without streamlines.
        ASSERT_TRUE(readWithNibabel(folder, {name}).at(name).streamlines.empty());
        LineDataset dataset;
        loadLineDataFile(dataset, folder + "/" + name);
        EXPECT_EQ(dataset.vertexCount, 0);
        EXPECT_TRUE(dataset.polylines.empty());
    }
    const struct {
        const char* name;
        const char* message;
    } malformed[] = {
        {"no_header_end.tck", "no_header_end.tck: line 5: the header ends without an END line"},
        {"no_header_end_eof.tck", "no_header_end_eof.tck: line 4: the header ends without an END line"},
        {"no_magic_number.tck", "no_magic_number.tck: line 1: not an MRtrix file"},
    };
    for (const auto& file : malformed) {
        SCOPED_TRACE(file.name);
        LineDataset dataset;
        try {
            loadLineDataFile(dataset, folder + "/" + file.name);
            // Reached only when the load did not throw. It records the failure without leaving the
            // loop, so the remaining files are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix and leaves the rest of the message free.
            EXPECT_EQ(std::string(error.what()).rfind(file.message, 0), 0u) << error.what();
        }
    }
}

}  // namespace
