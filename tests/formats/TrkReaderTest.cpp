// TrackVis track files: both byte orders, files cut short, lying counts, wrong headers,
// non-finite positions, empty tracks, and the scalar chosen by name.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "ReadOutcome.h"
#include "data/LoadSteps.h"
#include "formats/TrkReader.h"
#include "tools/RealUnitWriters.h"

namespace {

// A little-endian file with the given scalar and property name fields (written as they stand,
// NULs and counts included) and counts, and two tracks of two points. Scalar i of point p of
// track t is 10 * t + p + i / 10 (t and p counted from 0); property i of track t is 100 * t + i.
std::string trkWithNames(const std::vector<std::string>& scalarNames, int16_t scalarCount,
                         const std::vector<std::string>& propertyNames, int16_t propertyCount) {
    std::string bytes(1000, '\0');
    bytes.replace(0, 6, std::string("TRACK\0", 6));
    // A grid of 1 mm voxels in RAS+ order; the positions lie half a voxel off the stored ones.
    const float voxelSize = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        std::memcpy(&bytes[12 + 4 * axis], &voxelSize, 4);
        std::memcpy(&bytes[440 + 20 * axis], &voxelSize, 4);
    }
    std::memcpy(&bytes[440 + 60], &voxelSize, 4);
    bytes.replace(948, 3, "RAS");
    const int32_t version = 2;
    std::memcpy(&bytes[992], &version, 4);
    std::memcpy(&bytes[36], &scalarCount, 2);
    std::memcpy(&bytes[238], &propertyCount, 2);
    for (size_t i = 0; i < scalarNames.size(); ++i) {
        bytes.replace(38 + 20 * i, scalarNames[i].size(), scalarNames[i]);
    }
    for (size_t i = 0; i < propertyNames.size(); ++i) {
        bytes.replace(240 + 20 * i, propertyNames[i].size(), propertyNames[i]);
    }
    const int32_t headerSize = 1000;
    std::memcpy(&bytes[996], &headerSize, 4);
    const auto append = [&bytes](auto number) { bytes.append(reinterpret_cast<const char*>(&number), sizeof number); };
    for (int track = 0; track < 2; ++track) {
        append(int32_t{2});
        for (int point = 0; point < 2; ++point) {
            for (float coordinate : {float(track), float(point), 0.0f}) {
                append(coordinate);
            }
            for (int i = 0; i < scalarCount; ++i) {
                append(float(10 * track + point) + float(i) / 10);
            }
        }
        for (int i = 0; i < propertyCount; ++i) {
            append(float(100 * track + i));
        }
    }
    return bytes;
}

// Track 1 starts at byte 1000 with its point count and 2 points of 16 bytes (x, y, z, data);
// track 2 starts at 1036 and holds 3 points; the file ends at 1088.
constexpr size_t kTrack2 = 1036;

std::string cut(std::string bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

template <typename Number>
std::string withNumberAt(std::string bytes, size_t offset, Number value) {
    std::memcpy(&bytes[offset], &value, sizeof value);
    return bytes;
}

std::string byteAt(size_t offset) {
    return "t.trk: byte " + std::to_string(offset) + ": ";
}

ReadOutcome readTrk(const std::string& bytes, const std::string& valueName = {}) {
    return readWith([&](RealUnitLines& lines) { readTrkLines(bytes, "t.trk", valueName, lines); });
}

ReadOutcome readTrkInBlocks(const std::string& bytes, const std::string& valueName, const TrkReadOptions& options) {
    return readWith([&](RealUnitLines& lines) { readTrkLines(bytes, "t.trk", valueName, lines, options); });
}

// The same bytes read from a file, as a load reads them.
ReadOutcome readTrkFromFile(const std::string& bytes, const std::string& valueName, const TrkReadOptions& options) {
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "blocks.trk";
    std::ofstream(path, std::ios::binary) << bytes;
    const InputFile file(path, "t.trk");
    return readWith([&](RealUnitLines& lines) { readTrkFile(file, "t.trk", valueName, lines, nullptr, options); });
}

TEST(TrkReader, GoodAndMalformedFiles) {
    const std::string file = trkFileBytes(twoPolylines(), ByteOrder::Little);
    ASSERT_EQ(file.size(), 1088u);
    // An empty track as the second of three, n_count saying so.
    std::string emptyTrack = withNumberAt<int32_t>(file, 988, 3);
    emptyTrack.insert(kTrack2, std::string(4, '\0'));

    const struct {
        const char* name;
        std::string bytes;
        ReadExpectation expected;
    } cases[] = {
        {"whole file", file, {"", {2, 3}, ""}},
        {"big-endian file", trkFileBytes(twoPolylines(), ByteOrder::Big), {"", {2, 3}, ""}},
        {"cut inside track 2", cut(file, 1060),
         {"", {2}, byteAt(kTrack2) + "the file ends inside track 2 (3 points need 52 bytes, 24 are left); "
                                     "1 complete polylines loaded"}},
        {"cut inside the point count of track 2", cut(file, kTrack2 + 2),
         {"", {2}, byteAt(kTrack2) + "the file ends inside the point count of track 2; 1 complete polylines loaded"}},
        {"cut inside track 1", cut(file, 1020),
         {byteAt(1000) + "the file ends inside track 1 (2 points need 36 bytes, 20 are left); "
                         "no complete polyline before the cut"}},
        {"cut inside the header", cut(file, 500), {byteAt(500) + "the file ends inside the 1000-byte header"}},
        {"version 0", withNumberAt<int32_t>(file, 992, 0),
         {byteAt(0) + "the header places no positions: version 0 is not 1 or 2"}},
        {"version 1: no matrix", withNumberAt<int32_t>(file, 992, 1),
         {"", {2, 3}, "t.trk: vox_to_ras is not recorded; it is taken as the identity"}},
        {"matrix not recorded", withNumberAt<float>(file, 440 + 60, 0.0f),
         {"", {2, 3}, "t.trk: vox_to_ras is not recorded; it is taken as the identity"}},
        {"voxel order not given", replaced(file, "RAS", std::string(3, '\0')),
         {"", {2, 3}, "t.trk: voxel_order is not given; it is taken as LPS"}},
        {"voxel size 0", withNumberAt<float>(file, 16, 0.0f),
         {byteAt(0) + "the header places no positions: voxel_size 1 is 0.000000, not a size"}},
        {"voxel order of two axes", replaced(file, "RAS", "RRS"),
         {byteAt(0) + "the header places no positions: voxel_order \"RRS\" is not three distinct axes of L/R, P/A, I/S"}},
        {"singular matrix", withNumberAt<float>(file, 440 + 40, 0.0f),
         {byteAt(0) + "the header places no positions: vox_to_ras is singular or not finite"}},
        {"n_count too large", withNumberAt<int32_t>(file, 988, 1000000),
         {"", {2, 3}, byteAt(988) + "n_count says 1000000 tracks, the file holds 2"}},
        {"n_count unknown", withNumberAt<int32_t>(file, 988, 0), {"", {2, 3}, ""}},
        {"point count too large", withNumberAt<int32_t>(file, kTrack2, 1000000000),
         {"", {2}, byteAt(kTrack2) + "the file ends inside track 2 (1000000000 points need 16000000004 bytes, "
                                     "52 are left); 1 complete polylines loaded"}},
        {"negative point count", withNumberAt<int32_t>(file, kTrack2, -1),
         {byteAt(kTrack2) + "track 2 has a negative point count (-1)"}},
        {"empty track between", emptyTrack, {"", {2, 3}, ""}},
        {"NaN in a position", withNumberAt(file, 1008, std::numeric_limits<float>::quiet_NaN()),
         {byteAt(1004) + "position (-44.5, nan, -29.5) is not finite or lies beyond the float range"}},
        {"wrong id string", replaced(file, "TRACK", "TRACX"),
         {byteAt(0) + "not a TrackVis file: it does not start with \"TRACK\""}},
        {"hdr_size not 1000", withNumberAt<int32_t>(file, 996, 999),
         {byteAt(996) + "hdr_size is not 1000 in either byte order"}},
        {"negative n_scalars", withNumberAt<int16_t>(file, 36, -1), {byteAt(36) + "n_scalars is negative (-1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(readTrk(c.bytes), c.expected);
    }
}

// Runs of tracks are converted by threads at once; a run may end anywhere between tracks and hold
// an empty track, a bad position or the last track before a cut or a negative count. Whatever the
// runs and threads, from memory or from a file, the outcome is that of one run on one thread,
// which the first rows also spell out.
TEST(TrkReader, BlocksAndThreadsGiveTheOutcomeOfOnePass) {
    const std::string file = trkFileBytes(twoPolylines(), ByteOrder::Little);
    const std::string tracks = file.substr(1000);
    // Tracks at 1000, 1036, 1088 (empty), 1092, 1128, 1180 and 1216; the file ends at 1268.
    std::string seven = file + tracks + tracks;
    seven.insert(1088, std::string(4, '\0'));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The scalars of tracks 1 and 2 (at 1016, 1032 and 1052, 1068, 1084) are not finite: the
    // values are offset from the first finite one, as a single pass takes it.
    std::string lateValues = seven;
    for (size_t offset : {1016, 1032, 1052, 1068, 1084}) {
        lateValues = withNumberAt(lateValues, offset, offset == 1052 ? std::numeric_limits<float>::infinity() : nan);
    }
    const std::string negativeCount = withNumberAt<int32_t>(seven, 1180, -1);
    const std::string badThenNegative = withNumberAt(negativeCount, 1100, nan);
    const struct {
        const char* name;
        std::string bytes;
        std::string valueName;
        std::optional<ReadExpectation> expected;  // spelled out where no other test does
    } cases[] = {
        {"seven tracks, one empty", seven, "",
         ReadExpectation{"", {2, 3, 2, 3, 2, 3}, byteAt(988) + "n_count says 2 tracks, the file holds 7"}},
        {"bad position before a negative count", badThenNegative, "",
         ReadExpectation{byteAt(1096) + "position (-44.5, nan, -29.5) is not finite or lies beyond the float range"}},
        {"negative count in track 6", negativeCount, "",
         ReadExpectation{byteAt(1180) + "track 6 has a negative point count (-1)"}},
        {"first finite value in track 2", lateValues, "", std::nullopt},
        {"big-endian file", trkFileBytes(twoPolylines(), ByteOrder::Big), "", std::nullopt},
        {"a property as the value", trkWithNames({"fa"}, 1, {"length"}, 1), "length", std::nullopt},
        {"cut inside the last track", cut(seven, seven.size() - 10), "", std::nullopt},
        {"cut inside a point count", seven + "\1\0", "", std::nullopt},
        {"cut inside track 1", cut(file, 1020), "", std::nullopt},
        {"cut inside the header", cut(file, 500), "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome onePass = readTrkInBlocks(c.bytes, c.valueName, {uint64_t(1) << 30, 1});
        if (c.expected) {
            expectOutcome(onePass, *c.expected);
        }
        for (uint64_t bytesPerBlock : {1, 40, 100}) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(std::to_string(bytesPerBlock) + " bytes per block, " + std::to_string(threads) +
                             " threads");
                expectSameOutcome(readTrkInBlocks(c.bytes, c.valueName, {bytesPerBlock, threads}), onePass);
                expectSameOutcome(readTrkFromFile(c.bytes, c.valueName, {bytesPerBlock, threads}), onePass);
            }
        }
    }
}

// The first scalar is the data value; a name picks another one, and a name the header does not
// give fails. Without scalars every value is 0.
TEST(TrkReader, ScalarChosenByName) {
    const std::string file = trkFileBytes(twoPolylines(), ByteOrder::Little);
    const ReadOutcome first = readTrk(file);
    const ReadOutcome named = readTrk(file, "data");
    EXPECT_NEAR(first.dataset.polylines[0][0].data, 0.8f, 1e-6f);
    EXPECT_EQ(named.dataset.polylines[0][0].data, first.dataset.polylines[0][0].data);
    expectOutcome(readTrk(file, "heat"),
                  {byteAt(38) + "no scalar or property named heat (scalars: data; properties: none)"});

    // Without scalars the points are 12 bytes: the file reads as the same tracks, data 0. The data
    // values stand at 1016, 1032 (track 1) and 1052, 1068, 1084 (track 2).
    std::string positionsOnly = withNumberAt<int16_t>(file, 36, 0);
    for (size_t dataOffset : {1084, 1068, 1052, 1032, 1016}) {
        positionsOnly.erase(dataOffset, 4);
    }
    const ReadOutcome none = readTrk(positionsOnly);
    ASSERT_EQ(polylineSizes(none.dataset), (std::vector<size_t>{2, 3})) << none.error;
    EXPECT_EQ(none.dataset.polylines[1][2].data, 0.0f);
}

// A name field "name\0<count>" names count consecutive values. The default value is the first
// scalar of one value; a name picks any scalar (its first value) or property (the track's value
// at every point). Empty name fields and values past the names are "scalar N" / "property N".
TEST(TrkReader, ValueArraysFollowTheNamesAndTheirCounts) {
    using Names = std::vector<std::string>;
    const std::string colours("colors\0" "3", 8);
    const struct {
        const char* name;
        std::string bytes;
        std::string valueName;
        Names valueNames;
        std::string chosen;
        float firstValue;  // of the first point, in the file's units; NaN: every value is 0
    } cases[] = {
        {"colour then fa", trkWithNames({colours, "fa"}, 4, {}, 0), "", {"colors", "fa"}, "fa", 0.3f},
        {"colour chosen", trkWithNames({colours, "fa"}, 4, {}, 0), "colors", {"colors", "fa"}, "colors", 0.0f},
        {"only a colour", trkWithNames({colours}, 3, {}, 0), "", {"colors"}, "", std::nanf("")},
        {"no names", trkWithNames({}, 2, {}, 0), "", {"scalar 1", "scalar 2"}, "scalar 1", 0.0f},
        {"empty name between", trkWithNames({"a", "", "b"}, 3, {}, 0), "b", {"a", "scalar 2", "b"}, "b", 0.2f},
        {"bytes after the NUL that are no count", trkWithNames({std::string("fa\0x1", 5)}, 1, {}, 0), "", {"fa"},
         "fa", 0.0f},
        {"count 0 skipped", trkWithNames({std::string("gone\0" "0", 6), "fa"}, 1, {}, 0), "", {"fa"}, "fa", 0.0f},
        {"property chosen", trkWithNames({"fa"}, 1, {std::string("mean\0" "2", 6), "length"}, 4), "length",
         {"fa", "mean", "length", "property 4"}, "length", 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = readTrk(c.bytes, c.valueName);
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.dataset.valueNames, c.valueNames);
        EXPECT_EQ(outcome.dataset.valueName, c.chosen);
        if (std::isnan(c.firstValue)) {
            EXPECT_EQ(outcome.dataset.originalDataMax, 0.0);
        } else {
            EXPECT_NEAR(outcome.dataset.originalDataMin, c.firstValue, 1e-6);
        }
    }
    expectOutcome(readTrk(trkWithNames({std::string("big\0" "9", 5)}, 3, {}, 0)),
                  {byteAt(38) + "scalar_name 0 (big) names 9 values, but n_scalars leaves 3"});
    expectOutcome(readTrk(trkWithNames({"fa"}, 1, {"length"}, 1), "md"),
                  {byteAt(38) + "no scalar or property named md (scalars: fa; properties: length)"});
}

// nibabel's files with a colour of three values per point and per track: the values are read as
// nibabel reads them (its figures below, floats written to the files).
TEST(TrkReader, NibabelFilesWithMultiValueArrays) {
    const float fa[8] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0.7f, 0.8f};
    const float meanCurvature[3] = {1.11f, 2.11f, 3.11f};
    for (const char* file : {"complex.trk", "complex_big_endian.trk"}) {
        SCOPED_TRACE(file);
        std::ifstream stream(std::string(FILUMEN_NIBABEL_DATA_DIR) + "/" + file, std::ios::binary);
        ASSERT_TRUE(stream) << "python3-nibabel is not installed (scripts/install-deps.sh test)";
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        const ReadOutcome byDefault = readTrk(bytes.str());
        ASSERT_EQ(byDefault.error, "");
        EXPECT_EQ(byDefault.dataset.valueNames,
                  (std::vector<std::string>{"colors", "fa", "mean_colors", "mean_curvature", "mean_torsion"}));
        EXPECT_EQ(byDefault.dataset.valueName, "fa");
        ASSERT_EQ(polylineSizes(byDefault.dataset), (std::vector<size_t>{1, 2, 5}));
        // Within the float rounding of the offsets the range is kept in (RealUnitLines).
        EXPECT_NEAR(byDefault.dataset.originalDataMin, fa[0], 1e-7);
        EXPECT_NEAR(byDefault.dataset.originalDataMax, fa[7], 1e-7);
        size_t point = 0;
        for (const ConstPolylineView polyline : byDefault.dataset.polylines) {
            for (const LineVertex& vertex : polyline) {
                EXPECT_NEAR(vertex.data, (fa[point] - fa[0]) / (fa[7] - fa[0]), 1e-6f) << point;
                ++point;
            }
        }
        const ReadOutcome curvature = readTrk(bytes.str(), "mean_curvature");
        ASSERT_EQ(curvature.error, "");
        EXPECT_NEAR(curvature.dataset.originalDataMin, meanCurvature[0], 1e-6);
        EXPECT_NEAR(curvature.dataset.originalDataMax, meanCurvature[2], 1e-6);
        EXPECT_EQ(curvature.dataset.polylines[2][4].data, 1.0f);
    }
}

}  // namespace
