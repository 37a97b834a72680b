// The entry point for every line-data type: which reader each extension reaches, ".obj" files
// unchanged, the ".tsf" file beside a ".tck" file, the failures and what a failed or cut load
// leaves in the dataset.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "ReadOutcome.h"
#include "TestFolder.h"
#include "TestVertices.h"
#include "formats/LineDataFile.h"
#include "formats/TrxWriter.h"
#include "formats/VtpWriter.h"
#include "data/LineParser.h"
#include "tools/RealUnitWriters.h"

namespace fs = std::filesystem;

namespace {

// The two polylines of twoPolylines() in every type; in ".obj" they need no fitting.
const std::string kObjText = "v 0.1 0.2 0.3\nvt 0.5\nv 0.2 0.2 0.3\nvt 0.6\nl 1 2\n"
                             "v 0.5 0.5 0.5\nvt 0.1\nv 0.6 0.5 0.5\nvt 0.2\nv 0.7 0.6 0.5\nvt 0.3\nl 3 4 5\n";

using LoadLineDataFile = TestFolder;

std::string runtimeErrorOf(LineDataset& dataset, const std::string& path, const std::string& valueName = {}) {
    try {
        loadLineDataFile(dataset, path, valueName);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no exception";
}

std::map<std::string, std::string> twoPolylinesByExtension() {
    return {{".obj", kObjText},
            {".vtk", vtkFileBytes(twoPolylines(), VtkWriteOptions{})},
            {".tck", tckFileBytes(twoPolylines(), TckDatatype::Float32LE).tracks},
            {".trk", trkFileBytes(twoPolylines(), ByteOrder::Little)},
            {".csv", csvFileBytes(twoPolylines())},
            {".trx", trxFileBytes(sceneInFileUnits(twoPolylines()))},
            {".vtp", vtpFileBytes(sceneInFileUnits(twoPolylines()))}};
}

// Every listed type reaches a reader that loads it, and only ".obj" files are not fitted.
TEST_F(LoadLineDataFile, EveryListedTypeLoads) {
    std::map<std::string, std::string> files = twoPolylinesByExtension();
    for (const LineFileType& type : lineFileTypes()) {
        SCOPED_TRACE(type.extension);
        EXPECT_NE(std::string(type.name), "");
        ASSERT_EQ(files.count(type.extension), 1u) << "no file of this type to load";
        LineDataset dataset;
        testing::internal::CaptureStderr();
        loadLineDataFile(dataset, writeFile(std::string("lines") + type.extension, files[type.extension]));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(polylineSizes(dataset), (std::vector<size_t>{2, 3}));
        EXPECT_EQ(dataset.vertexCount, 5) << "preprocessed";
        EXPECT_EQ(dataset.fitted, type.extension != std::string(".obj"));
        files.erase(type.extension);
    }
    EXPECT_TRUE(files.empty()) << files.begin()->first << " is not listed";
}

// Every name a load lists loads again as the value it names, as the viewer's choice of value does;
// ".obj" files list none.
TEST_F(LoadLineDataFile, EveryListedValueNameLoads) {
    writeFile("lines.tsf", tckFileBytes(twoPolylines(), TckDatatype::Float32LE).values);
    std::map<std::string, std::string> files = twoPolylinesByExtension();
    files[".vtk"] = "# vtk DataFile Version 4.2\nt\nASCII\nDATASET POLYDATA\nPOINTS 3 float\n0 0 0 1 0 0 1 1 0\n"
                    "LINES 1 4\n3 0 1 2\nPOINT_DATA 3\nSCALARS data float\nLOOKUP_TABLE default\n1 2 3\n"
                    "FIELD more 1\nrank 1 3 int\n3 2 1\n";
    const std::map<std::string, std::vector<std::string>> expected = {
        {".obj", {}}, {".vtk", {"data", "rank"}}, {".tck", {"lines.tsf"}}, {".trk", {"data"}}, {".csv", {"data"}},
        {".trx", {"data"}}, {".vtp", {"data"}}};
    for (const auto& [extension, bytes] : files) {
        SCOPED_TRACE(extension);
        const std::string path = writeFile("lines" + extension, bytes);
        LineDataset dataset;
        loadLineDataFile(dataset, path);
        EXPECT_EQ(dataset.valueNames, expected.at(extension));
        EXPECT_EQ(dataset.valueName, dataset.valueNames.empty() ? "" : dataset.valueNames[0]);
        for (const std::string& name : expected.at(extension)) {
            LineDataset chosen;
            loadLineDataFile(chosen, path, name);
            EXPECT_EQ(chosen.valueName, name);
            EXPECT_EQ(chosen.valueNames, dataset.valueNames);
        }
    }
}

// ".obj" files take the path they always took: positions clamped, not fitted.
TEST_F(LoadLineDataFile, ObjFilesLoadAsBefore) {
    const std::string text = "v -1 0.5 2\nvt 0.25\nv 0.5 0.5 0.5\nvt 0.75\nl 1 2\n";
    LineDataset expected;
    loadLineFile(expected, writeFile("expected.obj", text));
    LineDataset dataset;
    loadLineDataFile(dataset, writeFile("lines.obj", text), "ignored");
    EXPECT_EQ(describeDifference(dataset.polylines, expected.polylines), "");
    EXPECT_EQ(dataset.boundsMin[0], 0.0f);
    EXPECT_EQ(dataset.boundsMax[2], 1.0f);
    EXPECT_FALSE(dataset.fitted);
}

// With the ".tsf" file beside it a ".tck" file has data values; without it every value is 0,
// so the data range is empty and, as for ".obj" files of equal values, normalises to 0 / 0.
TEST_F(LoadLineDataFile, TrackValuesComeFromTheFileBeside) {
    const TckFileBytes files = tckFileBytes(twoPolylines(), TckDatatype::Float32LE);
    const std::string tracks = writeFile("fibres.tck", files.tracks);
    LineDataset dataset;
    loadLineDataFile(dataset, tracks);
    EXPECT_EQ(dataset.originalDataMin, 0.0);
    EXPECT_EQ(dataset.originalDataMax, 0.0);
    EXPECT_TRUE(std::isnan(dataset.polylines[0][0].data));
    EXPECT_TRUE(dataset.valueNames.empty());
    EXPECT_EQ(dataset.valueName, "");
    EXPECT_EQ(runtimeErrorOf(dataset, tracks, "fibres.tsf"),
              "fibres.tck: no values named fibres.tsf (no fibres.tsf beside it)");

    writeFile("fibres.tsf", files.values);
    loadLineDataFile(dataset, tracks);
    EXPECT_NEAR(dataset.originalDataMin, 0.55, 1e-6);
    EXPECT_NEAR(dataset.originalDataMax, 1.8, 1e-6);
    EXPECT_NEAR(dataset.polylines[0][0].data, 0.8f, 1e-6f);
    EXPECT_EQ(dataset.valueNames, std::vector<std::string>{"fibres.tsf"});
    EXPECT_EQ(dataset.valueName, "fibres.tsf");
    EXPECT_EQ(runtimeErrorOf(dataset, tracks, "fa"), "fibres.tck: no values named fa (the values come from fibres.tsf)");

    writeFile("fibres.tsf", files.tracks);
    EXPECT_EQ(runtimeErrorOf(dataset, tracks),
              "fibres.tsf: line 1: not an MRtrix file: the first line is not \"mrtrix track scalars\"");
}

TEST_F(LoadLineDataFile, RejectsOtherExtensionsAndMissingFiles) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"upper.OBJ", "extension error: .OBJ"},
        {"values.tsf", "extension error: .tsf"},
        {"notes.txt", "extension error: .txt"},
        {"noextension", "extension error: "},
        {"missing.trk", "file missing.trk does not exist"},
        {"missing.csv", "file missing.csv does not exist"},
    };
    for (const auto& c : cases) {
        LineDataset dataset;
        EXPECT_EQ(runtimeErrorOf(dataset, (directory / c.name).string()), c.message) << c.name;
        EXPECT_EQ(dataset.fileName, "") << c.name;
    }
}

// The real-unit types' extensions are compared without regard to case, and a file whose content
// starts as another type does is refused with both types named.
TEST_F(LoadLineDataFile, ExtensionsOfAnyCaseAndContentThatDisagrees) {
    std::map<std::string, std::string> files = twoPolylinesByExtension();
    for (const char* name : {"upper.TRK", "mixed.Tck", "upper.VTK", "upper.CSV"}) {
        SCOPED_TRACE(name);
        std::string extension = fs::path(name).extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        LineDataset dataset;
        loadLineDataFile(dataset, writeFile(name, files[extension]));
        EXPECT_EQ(polylineSizes(dataset), (std::vector<size_t>{2, 3}));
    }
    const struct {
        const char* name;
        const char* content;
        std::string message;
    } mismatches[] = {
        {"tracks.tck", ".trk", "tracks.tck: byte 0: the extension says MRtrix tracks (.tck) but the content is TrackVis tracks (.trk)"},
        {"tracks.trk", ".vtk", "tracks.trk: byte 0: the extension says TrackVis tracks (.trk) but the content is Legacy VTK polydata (.vtk)"},
        {"table.csv", ".tck", "table.csv: byte 0: the extension says CSV table of vertices (.csv) but the content is MRtrix tracks (.tck)"},
    };
    for (const auto& c : mismatches) {
        LineDataset dataset;
        EXPECT_EQ(runtimeErrorOf(dataset, writeFile(c.name, files[c.content])), c.message);
    }
}

// A failed load resets the statistics, the fitting figures and the warnings, and keeps the
// polylines; the file name changes once the file was found. A file cut short loads with a warning.
TEST_F(LoadLineDataFile, FailedAndCutLoads) {
    const std::string trk = trkFileBytes(twoPolylines(), ByteOrder::Little);
    LineDataset dataset;
    testing::internal::CaptureStderr();
    loadLineDataFile(dataset, writeFile("cut.trk", trk.substr(0, 1060)));
    const std::string warning =
        "cut.trk: byte 1036: the file ends inside track 2 (3 points need 52 bytes, 24 are left); "
        "1 complete polylines loaded";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning + "\n");
    EXPECT_EQ(dataset.loadWarnings, std::vector<std::string>{warning});
    EXPECT_EQ(dataset.valueNames, std::vector<std::string>{"data"});
    EXPECT_EQ(polylineSizes(dataset), std::vector<size_t>{2});
    const PolylineList loaded = dataset.polylines;

    const std::string pipe = (directory / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    fs::create_directory(directory / "folder.trk");
    const struct {
        std::string path;
        std::string message;
        const char* fileName;
    } failures[] = {
        {writeFile("bad.csv", "a,b\n1,2\n"), "bad.csv: line 1: the header names no column x (columns x, y and z are "
                                             "needed)", "bad.csv"},
        {pipe, "pipe.csv is not a regular file", "pipe.csv"},
        {(directory / "folder.trk").string(), "folder.trk is a directory", "folder.trk"},
        {(directory / "missing.vtk").string(), "file missing.vtk does not exist", "folder.trk"},
    };
    for (const auto& failure : failures) {
        EXPECT_EQ(runtimeErrorOf(dataset, failure.path), failure.message);
        EXPECT_EQ(dataset.fileName, failure.fileName);
        EXPECT_EQ(describeDifference(dataset.polylines, loaded), "");
        EXPECT_FALSE(dataset.fitted);
        EXPECT_TRUE(dataset.loadWarnings.empty());
        EXPECT_TRUE(dataset.valueNames.empty());
        EXPECT_EQ(dataset.valueName, "");
        EXPECT_EQ(dataset.vertexCount, 0);
        EXPECT_EQ(dataset.originalDataMax, LineDataset().originalDataMax);
    }
}

// Progress covers every byte loaded, the ".tsf" file's too; a cancelled load of any type leaves
// the dataset exactly as the previous load left it.
TEST_F(LoadLineDataFile, ProgressCoversTheFilesAndCancelKeepsTheDataset) {
    const TckFileBytes tck = tckFileBytes(twoPolylines(), TckDatatype::Float32LE);
    writeFile("lines.tsf", tck.values);
    const std::map<std::string, std::string> files = twoPolylinesByExtension();
    // A previous load with every kind of figure: fitted, with a warning.
    LineDataset dataset;
    testing::internal::CaptureStderr();
    const std::string trk = trkFileBytes(twoPolylines(), ByteOrder::Little);
    loadLineDataFile(dataset, writeFile("cut.trk", trk.substr(0, 1060)));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(dataset.loadWarnings.size(), 1u);
    for (const auto& [extension, bytes] : files) {
        SCOPED_TRACE(extension);
        const std::string path = writeFile("lines" + extension, bytes);
        const uint64_t expectedSize = bytes.size() + (extension == ".tck" ? tck.values.size() : 0);
        LineDataset loaded;
        LoadProgress progress;
        progress.phase = LoadPhase::Uploading;  // left by a previous load
        loadLineDataFile(loaded, path, {}, &progress);
        EXPECT_EQ(progress.phase.load(), LoadPhase::Measuring);
        if (extension == ".trx") {
            // A TRX file counts the bytes of the entries it reads, inflated, not the archive's.
            EXPECT_GT(progress.fileSize.load(), 0u);
            EXPECT_EQ(progress.bytesProcessed.load(), progress.fileSize.load());
        } else {
            EXPECT_EQ(progress.fileSize.load(), expectedSize);
            EXPECT_EQ(progress.bytesProcessed.load(), expectedSize);
        }
        EXPECT_EQ(polylineSizes(loaded), (std::vector<size_t>{2, 3}));

        const LineDataset before = dataset;
        LoadProgress cancelled;
        cancelled.cancelRequested = true;
        cancelled.phase = LoadPhase::Uploading;
        EXPECT_THROW(loadLineDataFile(dataset, path, {}, &cancelled), LoadCancelled);
        EXPECT_EQ(cancelled.phase.load(), LoadPhase::Reading);
        expectSameDataset(dataset, before);
    }
    EXPECT_STREQ(loadPhaseLabel(LoadPhase::Reading), "Reading");
    EXPECT_STREQ(loadPhaseLabel(LoadPhase::Measuring), "Measuring");
    EXPECT_STREQ(loadPhaseLabel(LoadPhase::Uploading), "Uploading");
}

}  // namespace
