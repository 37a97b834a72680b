// TrackVis track files: both byte orders, files cut short, lying counts, wrong headers,
// non-finite positions, empty tracks, and the scalar chosen by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "ReadOutcome.h"
#include "data/TrkReader.h"
#include "tools/RealUnitWriters.h"

namespace {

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
         {byteAt(1004) + "position (-45, nan, -30) is not finite or lies beyond the float range"}},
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

}  // namespace
