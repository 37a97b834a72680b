// TRX files: zipped (stored and deflated) and as a folder, float16 positions, offsets with and
// without the sentinel, per-vertex and per-polyline values, groups, empty streamlines, half
// floats' special values, and malformed archives.

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>

#include "ReadOutcome.h"
#include "TestFolder.h"
#include "data/LineFileReader.h"
#include "formats/LineDataFile.h"
#include "formats/TrxReader.h"

namespace {

using Entries = std::map<std::string, std::string>;

// The bits of a half-precision number that value is exactly (a normal number or 0).
uint16_t halfBits(float value) {
    // Copying the bytes is the defined way to look at a float's bits; reading them through a cast
    // pointer would break the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Moves the sign from bit 31 to bit 15, its place in a half.
    const uint16_t sign = static_cast<uint16_t>(bits >> 16 & 0x8000);
    // Zero has an exponent field of 0, which the new bias below would turn into a negative number,
    // wrapping in unsigned arithmetic. It is returned with its sign alone, so -0 stays -0.
    if (value == 0.0f) {
        return sign;
    }
    // The exponent bias changes from 127 to 15. Nothing is clamped, so value must lie in the range
    // of normal halves. 100 is 1.5625 * 2^6: its field 133 becomes 21.
    const uint32_t exponent = ((bits >> 23) & 0xff) - 127 + 15;
    // A float has 23 mantissa bits and a half 10, so the lowest 13 are dropped without rounding;
    // value must have zeros there. 100 keeps 0.5625 * 1024 = 0x240 and gives 21 << 10 | 0x240 =
    // 0x5640.
    return static_cast<uint16_t>(sign | exponent << 10 | (bits >> 13 & 0x3ff));
}

// The raw bytes of an array as a TRX entry holds them, with no count or padding: the length of the
// entry must tell how many values there are. T must be the exact type that the entry's name ends
// in.
template <typename T>
std::string littleEndian(const std::vector<T>& values) {
    std::string bytes(values.size() * sizeof(T), '\0');
    std::memcpy(&bytes[0], values.data(), bytes.size());  // the test machine is little-endian
    return bytes;
}

// Two bytes a coordinate, so vertex v starts at byte 6 * v. The malformed cases count on this when
// they patch one coordinate or hold a single vertex.
std::string halfPositions(const std::vector<float>& coordinates) {
    std::vector<uint16_t> bits;
    for (const float coordinate : coordinates) {
        bits.push_back(halfBits(coordinate));
    }
    return littleEndian(bits);
}

// Four streamlines of 3, 0, 2 and 1 vertices.
const std::vector<float> kCoordinates = {1, 2, 3,  1.5f, 2, 3,  2, 2.5f, 3,
                                         -4, 0.5f, 8,  -4, 1, 8,
                                         0.25f, 0.75f, 100};
// One value per vertex in file order: the four streamlines own 0.1 to 0.3, none, 0.4 to 0.5, and
// 0.6.
const std::vector<float> kFa = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

// A fresh map on each call, so a test may erase or replace entries freely. The name of an array
// ends in its type, with the component count before it when there is one. The offsets end in the
// sentinel 6, equal to NB_VERTICES, and the repeated 3 makes streamline 1 empty. All arrays must
// keep agreeing with the two header counts: 18 colour bytes are 6 vertices of 3.
Entries goodEntries() {
    return {
        {"header.json", R"({"DIMENSIONS": [10, 10, 10], "NB_STREAMLINES": 4, "NB_VERTICES": 6,
                           "VOXEL_TO_RASMM": [[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]})"},
        {"positions.3.float16", halfPositions(kCoordinates)},
        {"offsets.uint64", littleEndian(std::vector<uint64_t>{0, 3, 3, 5, 6})},
        {"dpv/weight.float64", littleEndian(std::vector<double>{6, 5, 4, 3, 2, 1})},
        {"dpv/fa.float32", littleEndian(kFa)},
        {"dpv/color.3.uint8", std::string(18, '\x7f')},
        {"dps/length.float32", littleEndian(std::vector<float>{10, 20, 30, 40})},
        {"groups/right.uint32", littleEndian(std::vector<uint32_t>{2, 3})},
        {"groups/left.uint32", littleEndian(std::vector<uint32_t>{0, 1})},
        {"dpg/left/mean_fa.float32", littleEndian(std::vector<float>{0.2f})},
    };
}

// A zip archive of the entries, each stored or deflated.
std::string zipBytes(const Entries& entries, bool deflate) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer in memory that libzip grows as it writes, so no file is needed.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot make a zip archive");
    }
    // zip_close gives up the archive's reference to target. This extra one keeps the buffer alive,
    // so that the finished bytes can be read afterwards.
    zip_source_keep(target);
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the bytes with the caller: libzip reads them from the map
        // itself, which must stay unchanged until zip_close.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // The method is set for each entry by its index, so it must follow zip_file_add.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // Compression and writing happen here; before this call target holds no archive.
    zip_close(archive);
    zip_source_open(target);
    // The size is found by seeking to the end; the position must go back to the start before
    // reading.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    zip_source_read(target, &bytes[0], static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    // Drops the reference taken by zip_source_keep.
    zip_source_free(target);
    return bytes;
}

// Reads the entries as a deflated archive from memory, without a file. The outcome holds either
// the dataset or the error text, so tests can compare failures like results. The name t.trx is
// what the expected messages start with.
ReadOutcome readZip(const Entries& entries, const std::string& valueName = {}, const TrxReadOptions& options = {}) {
    const std::string bytes = zipBytes(entries, true);
    return readWith([&](RealUnitLines& lines) {
        readTrxLines(TrxArchive::openZipBytes(bytes, "t.trx"), valueName, lines, nullptr, options);
    });
}

// A vertex of a loaded, preprocessed dataset in the file's own units.
void expectOriginal(const LineDataset& dataset, const LineVertex& vertex, const float* position, float value) {
    // One scale serves all three axes, the longest side of the bounds, so that proportions are
    // kept. For kCoordinates the sides are 6, 2 and 97, so an x of 1 is loaded as (1 - -4) / 97 =
    // 0.0515 and comes back as -4 + 0.0515 * 97 = 1.
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        longest = std::max(longest, dataset.originalBoundsMax[axis] - dataset.originalBoundsMin[axis]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        // x carries the polyline-end mark in its sign.
        const double unit = axis == 0 ? std::fabs(vertex.position[0]) : vertex.position[axis];
        // The tolerance grows with the scale, as the rounding error of a unit coordinate is
        // multiplied by it too.
        EXPECT_NEAR(dataset.originalBoundsMin[axis] + unit * longest, position[axis], 1e-5 * longest);
    }
    EXPECT_NEAR(originalDataValue(dataset, vertex.data), value, 1e-6);
}

// Tests that go through loadLineDataFile and real paths. The packaging and number types may
// differ, but each good variant holds the same streamlines and so must pass the one check in
// expectGoodDataset.
class TrxLoad : public TestFolder {
protected:
    void expectGoodDataset(const std::string& path) {
        LineDataset dataset;
        loadLineDataFile(dataset, path);
        // The sizes are asserted before elements are indexed. A failed ASSERT leaves only this
        // helper; the calling test goes on with its next file.
        ASSERT_EQ(dataset.polylines.size(), 3u);  // the empty streamline is left out
        EXPECT_EQ(dataset.vertexCount, 6);
        // Per-vertex arrays come before per-polyline ones, and with no name asked for the first
        // one is the data value.
        EXPECT_EQ(dataset.valueNames, (std::vector<std::string>{"fa", "weight", "length"}));
        EXPECT_EQ(dataset.valueName, "fa");
        // Runs on across polylines. The omitted streamline has no vertices, so loaded order and
        // file order still agree.
        size_t vertex = 0;
        for (const ConstPolylineView polyline : dataset.polylines) {
            for (const LineVertex& loaded : polyline) {
                expectOriginal(dataset, loaded, &kCoordinates[vertex * 3], kFa[vertex]);
                ++vertex;
            }
        }
        ASSERT_EQ(dataset.polylineValues.size(), 1u);
        EXPECT_EQ(dataset.polylineValues[0].name, "length");
        // The 20 of the empty streamline goes with it, keeping one value for each loaded polyline.
        EXPECT_EQ(dataset.polylineValues[0].values, (std::vector<float>{10, 30, 40}));
        ASSERT_EQ(dataset.groups.size(), 2u);
        EXPECT_EQ(dataset.groups[0].name, "left");
        // Members are renumbered to loaded polylines: streamlines 0, 2 and 3 become 0, 1 and 2.
        // The file's left group {0, 1} loses the empty streamline 1 and keeps {0}; right {2, 3}
        // becomes {1, 2}.
        EXPECT_EQ(dataset.groups[0].polylines, (std::vector<uint32_t>{0}));
        EXPECT_EQ(dataset.groups[1].name, "right");
        EXPECT_EQ(dataset.groups[1].polylines, (std::vector<uint32_t>{1, 2}));
        // The colour array has three components: not a value array, said once.
        EXPECT_EQ(dataset.loadWarnings,
                  (std::vector<std::string>{dataset.fileName + ": dpv/color.3.uint8: 3 components per item are not read; skipped"}));
    }

    std::string writeFolder(const std::string& name, const Entries& entries) {
        for (const auto& [entry, bytes] : entries) {
            // Entry names contain folders, so dpv/fa.float32 needs dpv first. A folder that
            // already exists is no error here.
            std::filesystem::create_directories((directory / name / entry).parent_path());
            writeFile(name + "/" + entry, bytes);
        }
        return (directory / name).string();
    }
};

// The extension is matched in upper case too, and a folder needs none when it holds the entries.
// With a trailing slash the path has an empty last component, which must not change the result.
TEST_F(TrxLoad, ZippedStoredDeflatedAndAsFolder) {
    expectGoodDataset(writeFile("deflated.trx", zipBytes(goodEntries(), true)));
    expectGoodDataset(writeFile("stored.TRX", zipBytes(goodEntries(), false)));
    const std::string folder = writeFolder("unzipped", goodEntries());
    expectGoodDataset(folder);
    expectGoodDataset(folder + "/");
}

TEST_F(TrxLoad, OffsetsWithoutSentinelAndOtherTypes) {
    Entries entries = goodEntries();
    // The old entries must go, or the archive would hold two arrays of offsets and two of
    // positions.
    entries.erase("offsets.uint64");
    entries.erase("positions.3.float16");
    // Four offsets for four streamlines: without a sentinel, the last streamline runs from 5 to
    // NB_VERTICES, 6, and keeps its one vertex.
    entries["offsets.uint32"] = littleEndian(std::vector<uint32_t>{0, 3, 3, 5});
    std::vector<double> coordinates(kCoordinates.begin(), kCoordinates.end());
    entries["positions.3.float64"] = littleEndian(coordinates);
    expectGoodDataset(writeFile("t.trx", zipBytes(entries, true)));
}

TEST_F(TrxLoad, ValueChosenByNameProgressAndOtherFolders) {
    LineDataset dataset;
    LoadProgress progress;
    const std::string zipped = zipBytes(goodEntries(), true);
    loadLineDataFile(dataset, writeFile("t.trx", zipped), "weight", &progress);
    EXPECT_EQ(dataset.valueName, "weight");
    EXPECT_NEAR(originalDataValue(dataset, dataset.polylines[0][0].data), 6.0, 1e-6);
    // The entries read, uncompressed: header, offsets, length, both groups, positions, weight.
    const Entries entries = goodEntries();
    // The sum covers only what this load needs. Choosing weight leaves dpv/fa, the colours and the
    // dpg entry unread, and they must not count, or progress would never reach its total.
    size_t read = 0;
    for (const char* name : {"header.json", "offsets.uint64", "dps/length.float32", "groups/left.uint32",
                             "groups/right.uint32", "positions.3.float16", "dpv/weight.float64"}) {
        read += entries.at(name).size();
    }
    EXPECT_EQ(progress.fileSize.load(), read);
    EXPECT_EQ(progress.bytesProcessed.load(), read);

    // A per-polyline array as the value: every vertex takes its polyline's value (the empty
    // streamline's 20 is left out with it).
    LineDataset byPolyline;
    loadLineDataFile(byPolyline, writeFile("t.trx", zipped), "length");
    EXPECT_EQ(byPolyline.valueName, "length");
    const double lengths[] = {10.0, 30.0, 40.0};
    ASSERT_EQ(byPolyline.polylines.size(), 3u);
    for (size_t polyline = 0; polyline < 3; ++polyline) {
        for (const LineVertex& vertex : byPolyline.polylines[polyline]) {
            EXPECT_NEAR(originalDataValue(byPolyline, vertex.data), lengths[polyline], 1e-5) << "polyline " << polyline;
        }
    }

    // Other folders are refused as before.
    for (const auto& [name, message] : {std::pair<std::string, std::string>{"plain", "extension error: "},
                                        {"empty.trx", "empty.trx is a directory"}}) {
        std::filesystem::create_directories(directory / name);
        // A load that succeeds reaches ADD_FAILURE. An exception of another type passes the
        // handler and fails the test. The folder without an extension gives a message with nothing
        // after the colon.
        try {
            loadLineDataFile(dataset, (directory / name).string());
            ADD_FAILURE() << name << " loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// The finite cases sit at the edges of the format: 0x7bff is the largest number, 0x0400 the
// smallest normal one, 0x03ff and 0x0001 the largest and smallest subnormal ones. 0x3555 has
// exponent field 13 and mantissa 341: (1 + 341 / 1024) / 4 = 0.333251953125.
TEST(HalfToFloat, SpecialAndOrdinaryValues) {
    const struct {
        uint16_t bits;
        float value;
    } cases[] = {
        {0x0000, 0.0f},           {0x3c00, 1.0f},           {0xc000, -2.0f},
        {0x3555, 0.333251953125f}, {0x7bff, 65504.0f},      {0x0400, 6.103515625e-05f},
        {0x0001, 5.9604644775390625e-08f},                  {0x03ff, 6.097555160522461e-05f},
        {0x7c00, std::numeric_limits<float>::infinity()},   {0xfc00, -std::numeric_limits<float>::infinity()},
    };
    // Exact comparison is right, as a float can hold each half without rounding.
    for (const auto& c : cases) {
        EXPECT_EQ(halfToFloat(c.bits), c.value) << std::hex << c.bits;
    }
    // -0 equals 0 in a comparison, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    EXPECT_EQ(halfToFloat(0x8000), 0.0f);
    // NaN is unequal even to itself and cannot stand in the table. The two patterns differ in sign
    // and mantissa; an exponent field of all ones with a mantissa other than 0 is enough.
    EXPECT_TRUE(std::isnan(halfToFloat(0x7e00)));
    EXPECT_TRUE(std::isnan(halfToFloat(0xfd01)));
}

// Blocks of vertices are converted by threads at once, a round of blocks at a time; a block may
// start inside a streamline or after an empty one, hold the first finite value or a bad position.
// Whatever the blocks and threads, the outcome is that of the vertices added one by one in file
// order, as RealUnitLines::addVertex takes them.
TEST(TrxReader, BlocksAndThreadsGiveTheOutcomeOfOnePass) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first finite value is the one of vertex 3; a double offset from it keeps digits that one
    // offset from 0 loses.
    const std::vector<double> lateWeights = {nan, nan, nan, 1e6 + 0.1234567, 1e6 + 0.2345678, 1e6 + 0.3456789};
    std::vector<float> badLate = kCoordinates;
    // Index 13 is 4 * 3 + 1, the y of vertex 4.
    badLate[13] = std::numeric_limits<float>::infinity();  // vertex 4
    std::vector<float> badTwice = badLate;
    // Copied from badLate, so both vertices are bad. The error must name vertex 1 even when a
    // thread meets vertex 4 first.
    badTwice[5] = nan;  // vertex 1
    const std::vector<uint64_t> offsets = {0, 3, 3, 5, 6};
    const std::vector<float> lengths = {10, 20, 30, 40};
    // Without the array of several components, whose warning the vertices added one by one lack.
    Entries base = goodEntries();
    base.erase("dpv/color.3.uint8");
    const auto withEntry = [&](const std::string& name, const std::string& bytes) {
        Entries entries = base;
        entries[name] = bytes;
        return entries;
    };
    // halfBits takes only normal numbers and 0, so positions with infinity or NaN are stored as
    // float32. The float16 entry is erased to leave one positions array.
    const auto float32Positions = [&](const std::vector<float>& coordinates) {
        Entries entries = withEntry("positions.3.float32", littleEndian(coordinates));
        entries.erase("positions.3.float16");
        return entries;
    };
    const struct {
        const char* name;
        Entries entries;
        std::string valueName;
        std::vector<double> values;  // per vertex, as addVertex is given them; empty for a failure
        std::string error;
    } cases[] = {
        {"per-vertex values", base, "", {kFa.begin(), kFa.end()}, ""},
        {"per-polyline values", base, "length", {10, 10, 10, 30, 30, 40}, ""},
        {"first finite value at vertex 3", withEntry("dpv/weight.float64", littleEndian(lateWeights)), "weight",
         lateWeights, ""},
        {"bad position at vertex 4", float32Positions(badLate), "", {},
         "t.trx: positions.3.float32: vertex 4: position (-4, inf, 8)"},
        {"bad positions at vertices 1 and 4", float32Positions(badTwice), "", {},
         "t.trx: positions.3.float32: vertex 1: position (1.5, 2, nan)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2^17 vertices per block are far more than the 6 in the file, so one thread converts
        // them in one block.
        const ReadOutcome onePass = readZip(c.entries, c.valueName, {uint64_t(1) << 17, 1});
        // Only the start of the message is compared. An empty expected error matches anything, so
        // the cases that should load are checked by the comparison with added.
        EXPECT_EQ(onePass.error.substr(0, c.error.size()), c.error);
        if (!c.values.empty()) {
            // The reference result, built without the TRX reader's conversion. The value names,
            // the choice and the per-polyline arrays are taken from onePass, so what this compares
            // independently is the vertices and their values.
            const ReadOutcome added = readWith([&](RealUnitLines& lines) {
                lines.setValueChoice(onePass.dataset.valueNames, onePass.dataset.valueName);
                // The sentinel is only an end, never a start. Streamline 1 has equal offsets and
                // starts a polyline that gets no vertices.
                for (size_t streamline = 0; streamline + 1 < offsets.size(); ++streamline) {
                    const size_t index = lines.startPolyline(0);
                    for (uint64_t vertex = offsets[streamline]; vertex < offsets[streamline + 1]; ++vertex) {
                        const float* position = &kCoordinates[vertex * 3];
                        lines.addVertex(index, position[0], position[1], position[2], c.values[vertex]);
                    }
                }
                for (const PolylineValues& array : onePass.dataset.polylineValues) {
                    lines.addPolylineValues(array.name, array.values);
                }
            });
            expectSameOutcome(onePass, added);
        }
        // Blocks of 1 and 4 start inside streamlines: with 4, the second block begins at vertex 4,
        // the second vertex of streamline 2. With 2, the block of vertices 2 and 3 spans the empty
        // streamline.
        for (uint64_t perBlock : {1, 2, 4}) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(std::to_string(perBlock) + " vertices per block, " + std::to_string(threads) + " threads");
                expectSameOutcome(readZip(c.entries, c.valueName, {perBlock, threads}), onePass);
            }
        }
    }
}

TEST(TrxReader, MalformedArchives) {
    // Starts from good entries, so a case fails for its own change alone. Entries are removed
    // first and changes applied after. A change under a new name is added beside the good ones, so
    // a case that gives an array another type must also remove the old entry if only one may
    // exist.
    const auto with = [](std::map<std::string, std::string> changes, std::vector<std::string> removed = {}) {
        Entries entries = goodEntries();
        for (const std::string& name : removed) {
            entries.erase(name);
        }
        for (auto& [name, bytes] : changes) {
            entries[name] = bytes;
        }
        return entries;
    };
    const std::string header = R"({"NB_STREAMLINES": 4, "NB_VERTICES": 6})";
    // In the last case byte 6 is the x of vertex 1, and the bytes 00 7e are the half 0x7e00, a
    // NaN. The explicit length 2 is needed because the first byte is 0 and would end a C string.
    const struct {
        const char* name;
        Entries entries;
        std::string valueName;
        std::string error;
    } cases[] = {
        {"no header", with({}, {"header.json"}), "", "t.trx: archive: no header.json entry"},
        {"header not JSON", with({{"header.json", "{NB_STREAMLINES: 4"}}), "", "t.trx: header.json: not a JSON object"},
        {"no vertex count", with({{"header.json", R"({"NB_STREAMLINES": 4})"}}), "",
         "t.trx: header.json: no NB_VERTICES count"},
        {"negative count", with({{"header.json", R"({"NB_STREAMLINES": -4, "NB_VERTICES": 6})"}}), "",
         "t.trx: header.json: no NB_STREAMLINES count"},
        {"count beyond the offsets", with({{"header.json", R"({"NB_STREAMLINES": 5000000000, "NB_VERTICES": 6})"}}),
         "", "t.trx: header.json: more streamlines"},
        {"no positions", with({}, {"positions.3.float16"}), "", "t.trx: archive: no positions entry"},
        {"positions of two components", with({{"positions.2.float16", std::string(24, '\0')}}, {"positions.3.float16"}),
         "", "t.trx: positions.2.float16: positions are 3 components"},
        {"positions one vertex short", with({{"positions.3.float16", halfPositions({1, 2, 3})}}), "",
         "t.trx: positions.3.float16: 6 bytes are not 6 vertices of 3 float16"},
        {"unknown type", with({{"positions.3.float128", ""}}, {"positions.3.float16"}), "",
         "t.trx: positions.3.float128: the name does not end in a type"},
        {"no offsets", with({}, {"offsets.uint64"}), "", "t.trx: archive: no offsets entry"},
        {"offsets of floats", with({{"offsets.float32", littleEndian(std::vector<float>{0, 3, 3, 5})}}, {"offsets.uint64"}),
         "", "t.trx: offsets.float32: not NB_STREAMLINES (4) or one more"},
        {"offsets decrease", with({{"offsets.uint64", littleEndian(std::vector<uint64_t>{0, 3, 2, 5})}}), "",
         "t.trx: offsets.uint64: offset 2 (2) does not lie between"},
        {"first offset not 0", with({{"offsets.uint64", littleEndian(std::vector<uint64_t>{1, 3, 3, 5})}}), "",
         "t.trx: offsets.uint64: offset 0 (1)"},
        {"offset past the vertices", with({{"offsets.uint64", littleEndian(std::vector<uint64_t>{0, 3, 3, 7})}}), "",
         "t.trx: offsets.uint64: offset 3 (7)"},
        {"wrong sentinel", with({{"offsets.uint64", littleEndian(std::vector<uint64_t>{0, 3, 3, 5, 5})}}), "",
         "t.trx: offsets.uint64: the last offset is not NB_VERTICES"},
        {"group member beyond the streamlines", with({{"groups/left.uint32", littleEndian(std::vector<uint32_t>{0, 4})}}),
         "", "t.trx: groups/left.uint32: member 4 is no streamline"},
        {"group of negative members", with({{"groups/left.int16", littleEndian(std::vector<int16_t>{-1})}}), "",
         "t.trx: groups/left.int16: holds int16 numbers where indices are needed"},
        {"per-polyline values one short", with({{"dps/length.float32", littleEndian(std::vector<float>{1, 2, 3})}}), "",
         "t.trx: dps/length.float32: 12 bytes are not 4 values"},
        {"chosen values one short", with({{"dpv/fa.float32", littleEndian(std::vector<float>{1, 2})}}), "",
         "t.trx: dpv/fa.float32: 8 bytes are not 6 values"},
        {"unknown value name", goodEntries(), "md", "t.trx: no values named md (dpv and dps: fa, weight, length)"},
        {"position not finite", with({{"positions.3.float16", halfPositions(kCoordinates).replace(6, 2, "\x00\x7e", 2)}}),
         "", "t.trx: positions.3.float16: vertex 1: position (nan, 2, 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = readZip(c.entries, c.valueName);
        // The expected text is a prefix, so the reader may add detail after it; a failure prints
        // the whole message.
        EXPECT_EQ(outcome.error.substr(0, c.error.size()), c.error) << outcome.error;
    }
    // Neither a zip archive nor one that is cut.
    const std::string zipped = zipBytes(goodEntries(), true);
    // The first has the signature of an entry but no archive behind it. The second lacks the
    // central directory, which a zip file keeps at its end.
    for (const std::string& bytes : {std::string("PK\x03\x04 nothing more"), zipped.substr(0, zipped.size() / 2)}) {
        RealUnitLines lines;
        // Opening is inside the expectation together with reading, so either may be the step that
        // throws.
        EXPECT_THROW(readTrxLines(TrxArchive::openZipBytes(bytes, "t.trx"), "", lines), std::runtime_error);
    }
}

}  // namespace
