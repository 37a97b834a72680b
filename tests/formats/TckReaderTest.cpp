// MRtrix track files with and without their values: good files, files cut short, lying and wrong
// headers, non-finite positions, empty tracks, and value files that do not fit the tracks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "ReadOutcome.h"
#include "formats/TckReader.h"
#include "tools/RealUnitWriters.h"

namespace {

const TckNames kNames{"t.tck", "t.tsf"};

size_t dataStart(const std::string& bytes) {
    return bytes.find("END\n") + 4;
}

std::string cut(std::string bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

std::string withFloatAt(std::string bytes, size_t offset, float value) {
    std::memcpy(&bytes[offset], &value, sizeof value);
    return bytes;
}

std::string byteAt(size_t offset) {
    return "t.tck: byte " + std::to_string(offset) + ": ";
}

ReadOutcome readTck(const std::string& tracks, const std::optional<std::string>& values,
                    const TckReadOptions& options = {}) {
    return readWith([&](RealUnitLines& lines) {
        readTckLines(tracks, values ? std::optional<std::string_view>(*values) : std::nullopt, kNames, lines,
                     options);
    });
}

// Track 1 holds 2 vertices (24 bytes), then a NaN triplet; track 2 starts 36 bytes into the data,
// holds 3 vertices and its NaN triplet; the Inf triplet follows 84 bytes in. The values file has
// one float per triplet.
TEST(TckReader, GoodAndMalformedFiles) {
    const TckFileBytes file = tckFileBytes(twoPolylines(), TckDatatype::Float32LE);
    const std::string& tracks = file.tracks;
    const size_t start = dataStart(tracks);
    const size_t valuesStart = dataStart(file.values);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::string emptyTrack = tracks;
    emptyTrack.insert(start + 36, tracks.substr(start + 24, 12));
    std::string shortValues = file.values;
    shortValues.erase(valuesStart + 4, 4);
    const std::string offsetEntry = "file: . " + std::to_string(start);
    const std::string earlyOffset = "file: . " + std::string(std::to_string(start).size(), '1');

    const struct {
        const char* name;
        std::string tracks;
        std::optional<std::string> values;
        ReadExpectation expected;
    } cases[] = {
        {"whole file", tracks, std::nullopt, {"", {2, 3}, ""}},
        {"with its values", tracks, file.values, {"", {2, 3}, ""}},
        {"cut inside track 2", cut(tracks, start + 50), std::nullopt,
         {"", {2}, byteAt(start + 50) + "the data end without the end marker; 1 complete polylines loaded"}},
        {"cut before the end marker", cut(tracks, start + 84), std::nullopt,
         {"", {2, 3}, byteAt(start + 84) + "the data end without the end marker; 2 complete polylines loaded"}},
        {"cut inside track 1", cut(tracks, start + 10), std::nullopt,
         {byteAt(start + 10) + "the data end without the end marker; no complete polyline before the cut"}},
        {"lying count", replaced(tracks, "count: 2\n", "count: 9\n"), std::nullopt, {"", {2, 3}, ""}},
        {"empty track between", emptyTrack, std::nullopt, {"", {2, 3}, ""}},
        {"NaN in a position", withFloatAt(tracks, start + 4, nan), std::nullopt,
         {byteAt(start) + "position (-45, nan, -30) is not finite or lies beyond the float range"}},
        {"wrong first line", replaced(tracks, "mrtrix tracks", "mrtrix TRACKS"), std::nullopt,
         {"t.tck: line 1: not an MRtrix file: the first line is not \"mrtrix tracks\""}},
        {"no END line", tracks.substr(0, tracks.find("END")), std::nullopt,
         {"t.tck: line 5: the header ends without an END line"}},
        {"no datatype", replaced(tracks, "datatype:", "datatyp_:"), std::nullopt,
         {"t.tck: line 5: the header has no datatype entry"}},
        {"unknown datatype", replaced(tracks, "Float32LE", "Float16LE"), std::nullopt,
         {"t.tck: line 3: datatype Float16LE is not one of Float32LE, Float32BE, Float64LE, Float64BE"}},
        {"data in another file", replaced(tracks, "file: . ", "file: x "), std::nullopt,
         {"t.tck: line 4: the data are in another file (file: x " + std::to_string(start) + "), which is not read"}},
        {"data offset inside the header", replaced(tracks, offsetEntry, earlyOffset), std::nullopt,
         {"t.tck: line 4: file entry \"" + earlyOffset.substr(6) + "\" does not give an offset between the end of "
          "the header (" + std::to_string(start) + ") and the end of the file (" + std::to_string(tracks.size()) + ")"}},
        {"values cut inside track 2", tracks, cut(file.values, valuesStart + 14),
         {"", {2}, "t.tsf: byte " + std::to_string(valuesStart + 14) +
                       ": the data end without the end marker; 1 complete polylines loaded"}},
        {"values of a shorter track", tracks, shortValues,
         {"t.tsf: byte " + std::to_string(valuesStart + 4) + ": the values do not follow the tracks of t.tck (track 1)"}},
        {"a track file as values", tracks, tracks,
         {"t.tsf: line 1: not an MRtrix file: the first line is not \"mrtrix track scalars\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(readTck(c.tracks, c.values), c.expected);
    }
}

// The fitting spans exactly the loaded vertices: the smallest coordinate on each axis is 0 and the
// largest on the longest side is 1, so no vertex dropped by a cut took part in it.
void expectFittedToItsVertices(const LineDataset& dataset) {
    if (dataset.polylines.vertexCount() < 2) {
        return;
    }
    float lowest[3] = {1.0f, 1.0f, 1.0f};
    float highest = 0.0f;
    for (const LineVertex& vertex : dataset.polylines.vertices()) {
        for (int axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], vertex.position[axis]);
            highest = std::max(highest, vertex.position[axis]);
        }
    }
    EXPECT_EQ(lowest[0], 0.0f);
    EXPECT_EQ(lowest[1], 0.0f);
    EXPECT_EQ(lowest[2], 0.0f);
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

// Tracks cross the blocks that threads read at once, and a block may hold the file's end, a cut or
// a failure, or lie after the end marker: whatever the blocks and threads, the outcome is that of
// one block on one thread, which the first rows also spell out, and is fitted to the vertices
// loaded.
TEST(TckReader, BlocksAndThreadsGiveTheOutcomeOfOnePass) {
    const TckFileBytes file = tckFileBytes(twoPolylines(), TckDatatype::Float32LE);
    const TckFileBytes doubles = tckFileBytes(twoPolylines(), TckDatatype::Float64BE);
    const std::string& tracks = file.tracks;
    const size_t start = dataStart(tracks);
    const size_t valuesStart = dataStart(file.values);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Track 2 without its track end: its vertices run into the end marker.
    std::string unended = tracks;
    unended.erase(start + 72, 12);
    std::string unendedValues = file.values;
    unendedValues.erase(valuesStart + 24, 4);
    // Bytes after the end marker, even a mixed triplet, are never read as data.
    const std::string trailing = tracks + tracks.substr(start, 12) + std::string(12, '\0');
    std::string mixedAfterEnd = withFloatAt(trailing, start + 96, nan);
    // A triplet past the first track that mixes numbers and infinity.
    const std::string mixedLate = withFloatAt(tracks, start + 48, infinity);
    std::string mismatchLate = file.values;
    mismatchLate = withFloatAt(mismatchLate, valuesStart + 16, nan);
    const struct {
        const char* name;
        std::string tracks;
        std::optional<std::string> values;
        std::optional<ReadExpectation> expected;  // spelled out where no other test does
    } cases[] = {
        {"unended last track", unended, unendedValues, ReadExpectation{"", {2, 3}, ""}},
        {"bytes after the end marker", mixedAfterEnd, file.values, ReadExpectation{"", {2, 3}, ""}},
        {"mixed triplet in track 2", mixedLate, std::nullopt,
         ReadExpectation{byteAt(start + 48) + "position (inf, 95, 0) is not finite or lies beyond the float range"}},
        {"values end track 2 early", tracks, mismatchLate,
         ReadExpectation{"t.tsf: byte " + std::to_string(valuesStart + 16) +
                         ": the values do not follow the tracks of t.tck (track 2)"}},
        {"whole file", tracks, file.values, std::nullopt},
        {"Float64BE", doubles.tracks, doubles.values, std::nullopt},
        {"cut inside track 2", cut(tracks, start + 50), std::nullopt, std::nullopt},
        {"cut before the end marker", cut(tracks, start + 84), std::nullopt, std::nullopt},
        {"cut inside track 1", cut(tracks, start + 10), std::nullopt, std::nullopt},
        {"values cut inside track 2", tracks, cut(file.values, valuesStart + 14), std::nullopt},
        {"NaN in the first position", withFloatAt(tracks, start + 4, nan), std::nullopt, std::nullopt},
        {"only the end marker", tracks.substr(0, start) + tracks.substr(start + 84), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome onePass = readTck(c.tracks, c.values, {uint64_t(1) << 20, 1});
        if (c.expected) {
            expectOutcome(onePass, *c.expected);
        }
        expectFittedToItsVertices(onePass.dataset);
        for (uint64_t tuplesPerBlock : {1, 2, 3, 5}) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(std::to_string(tuplesPerBlock) + " tuples per block, " + std::to_string(threads) +
                             " threads");
                expectSameOutcome(readTck(c.tracks, c.values, {tuplesPerBlock, threads}), onePass);
            }
        }
    }
}

// Every datatype, a header whose entries run over several lines (a key repeated, as MRtrix
// writes a long command history) and track ends of any NaN bit pattern load the same vertices
// and values.
TEST(TckReader, DatatypesHeaderLinesAndNanPatternsLoadTheSameTracks) {
    const TckFileBytes little = tckFileBytes(twoPolylines(), TckDatatype::Float32LE);
    const ReadOutcome reference = readTck(little.tracks, little.values);
    const size_t start = dataStart(little.tracks);
    const std::string history = "command_history: tckgen a.mif: b.tck\ncommand_history: tckedit\n";
    std::string longHeader = replaced(little.tracks, "mrtrix tracks\n", "mrtrix tracks\n" + history);
    // The data move by the history and by the offset's own extra digits.
    size_t newStart = start + history.size();
    newStart += std::to_string(newStart).size() - std::to_string(start).size();
    longHeader = replaced(longHeader, "file: . " + std::to_string(start), "file: . " + std::to_string(newStart));
    std::vector<std::pair<std::string, TckFileBytes>> files;
    for (TckDatatype datatype : {TckDatatype::Float32BE, TckDatatype::Float64LE, TckDatatype::Float64BE}) {
        files.push_back({"datatype " + std::to_string(int(datatype)), tckFileBytes(twoPolylines(), datatype)});
    }
    files.push_back({"header over several lines", {longHeader, little.values}});
    for (uint32_t nanBits : {0xFFC00000u, 0x7F800001u, 0x7FC12345u, 0xFFFFFFFFu}) {
        float otherNan;
        std::memcpy(&otherNan, &nanBits, sizeof otherNan);
        std::string tracks = little.tracks;
        for (size_t component = 0; component < 3; ++component) {
            tracks = withFloatAt(tracks, start + 24 + 4 * component, otherNan);  // the end of track 1
        }
        files.push_back({"NaN bits " + std::to_string(nanBits), {tracks, little.values}});
    }
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const ReadOutcome outcome = readTck(file.tracks, file.values);
        ASSERT_EQ(outcome.error, "");
        ASSERT_EQ(polylineSizes(outcome.dataset), polylineSizes(reference.dataset));
        for (size_t p = 0; p < reference.dataset.polylines.size(); ++p) {
            for (size_t v = 0; v < reference.dataset.polylines[p].size(); ++v) {
                const LineVertex& got = outcome.dataset.polylines[p][v];
                const LineVertex& want = reference.dataset.polylines[p][v];
                EXPECT_EQ(std::vector<float>(got.position, got.position + 3),
                          std::vector<float>(want.position, want.position + 3));
                EXPECT_FLOAT_EQ(got.data, want.data);
            }
        }
        EXPECT_EQ(outcome.dataset.originalBoundsMin[0], reference.dataset.originalBoundsMin[0]);
    }
}

// The values file gives each vertex its value (1.55 1.8 | 0.55 0.8 1.05, fitted to [0, 1]);
// without it every value is 0.
TEST(TckReader, ValuesComeFromTheValuesFile) {
    const TckFileBytes file = tckFileBytes(twoPolylines(), TckDatatype::Float32LE);
    const ReadOutcome withValues = readTck(file.tracks, file.values);
    ASSERT_EQ(polylineSizes(withValues.dataset), (std::vector<size_t>{2, 3}));
    EXPECT_NEAR(withValues.dataset.polylines[0][0].data, 0.8f, 1e-6f);
    EXPECT_NEAR(withValues.dataset.polylines[0][1].data, 1.0f, 1e-6f);
    EXPECT_NEAR(withValues.dataset.polylines[1][2].data, 0.4f, 1e-6f);
    EXPECT_NEAR(withValues.dataset.originalDataMin, 0.55, 1e-6);
    EXPECT_NEAR(withValues.dataset.originalDataMax, 1.8, 1e-6);

    const ReadOutcome withoutValues = readTck(file.tracks, std::nullopt);
    for (const ConstPolylineView polyline : withoutValues.dataset.polylines) {
        for (const LineVertex& vertex : polyline) {
            EXPECT_EQ(vertex.data, 0.0f);
        }
    }
}

}  // namespace
