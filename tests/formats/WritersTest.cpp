// The writers whose files no reader of ours reads back yet: the TRX archive's members and the VTP
// document's arrays hold the polylines as given.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "formats/TrxWriter.h"
#include "formats/VtpWriter.h"

namespace {

// Two polylines of 2 and 1 vertices in millimetres, values named "fa".
WrittenLines threeVertices() {
    WrittenLines lines;
    lines.valueName = "fa";
    // The lengths 2 and 1 keep polyline starts (0 and 2) apart from ends (2 and 3), so a mix-up of
    // the two shows. Coordinates and values are multiples of 1/8, which float holds exactly and
    // decimal text writes in few digits, so the tests can compare without a tolerance.
    lines.polylines = {{{{-45.25, 50.5, -30.0}, 0.5}, {{-30.0, 50.5, -30.125}, 0.75}}, {{{15.0, 95.0, 0.0}, 0.25}}};
    return lines;
}

// Every member of the archive, by name.
std::vector<std::pair<std::string, std::string>> zipMembers(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the buffer with the caller: libzip reads from the string in place,
    // so the string has to outlive the archive, which is closed before the return.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // This check does not stop the function. After a failed open the loop and the close are
    // skipped, and the caller gets an empty list.
    EXPECT_NE(archive, nullptr) << zip_error_strerror(&error);
    std::vector<std::pair<std::string, std::string>> members;
    for (zip_int64_t i = 0; archive != nullptr && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // A compressed member would read back just as well below, so only this check notices one
        // that is not stored plainly.
        EXPECT_EQ(stat.comp_method, ZIP_CM_STORE) << stat.name;
        std::string data(static_cast<size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(file, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
        zip_fclose(file);
        members.emplace_back(stat.name, data);
    }
    if (archive != nullptr) {
        zip_close(archive);
    }
    return members;
}

template <typename Number>
std::vector<Number> numbersOf(const std::string& bytes) {
    // The division rounds down, so leftover bytes are dropped: 13 bytes read as float give 3
    // numbers. The bytes are copied because a string's buffer need not be aligned for Number.
    std::vector<Number> numbers(bytes.size() / sizeof(Number));
    std::memcpy(numbers.data(), bytes.data(), numbers.size() * sizeof(Number));
    return numbers;
}

TEST(TrxWriter, TheArchiveHoldsHeaderPositionsOffsetsAndValues) {
    const auto members = zipMembers(trxFileBytes(threeVertices()));
    // Stops the test here on a wrong count, since the lines below index members 0 to 3. The order
    // of the members is checked along with their names.
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].first, "header.json");
    const nlohmann::json header = nlohmann::json::parse(members[0].second);
    EXPECT_EQ(header["NB_VERTICES"], 3);
    EXPECT_EQ(header["NB_STREAMLINES"], 2);
    EXPECT_EQ(header["DIMENSIONS"], nlohmann::json({1, 1, 1}));
    EXPECT_EQ(header["VOXEL_TO_RASMM"][3], nlohmann::json({0, 0, 0, 1}));
    EXPECT_EQ(members[1].first, "positions.3.float32");
    EXPECT_EQ(numbersOf<float>(members[1].second),
              (std::vector<float>{-45.25f, 50.5f, -30.0f, -30.0f, 50.5f, -30.125f, 15.0f, 95.0f, 0.0f}));
    EXPECT_EQ(members[2].first, "offsets.uint64");
    // Each offset is the index of a polyline's first vertex: 0, then 0 + 2 = 2. There is no
    // closing entry with the total of 3.
    EXPECT_EQ(numbersOf<uint64_t>(members[2].second), (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(members[3].first, "dpv/fa.float32");
    EXPECT_EQ(numbersOf<float>(members[3].second), (std::vector<float>{0.5f, 0.75f, 0.25f}));
}

TEST(VtpWriter, TheDocumentHoldsPointsLinesAndValues) {
    WrittenLines lines = threeVertices();
    lines.valueName = "a<b";
    const std::string text = vtpFileBytes(lines);
    // Each part is searched for on its own, so their order in the document is not checked. The
    // offsets here are ends, not starts as in the TRX archive: 2, then 2 + 1 = 3. The name a<b has
    // to appear escaped in both attributes.
    for (const char* part : {
             "<Piece NumberOfPoints=\"3\" NumberOfVerts=\"0\" NumberOfLines=\"2\"",
             "<PointData Scalars=\"a&lt;b\">\n<DataArray type=\"Float64\" Name=\"a&lt;b\" format=\"ascii\">\n0.5\n0.75\n0.25\n</DataArray>",
             "NumberOfComponents=\"3\" format=\"ascii\">\n-45.25 50.5 -30\n-30 50.5 -30.125\n15 95 0\n</DataArray>",
             "Name=\"connectivity\" format=\"ascii\">\n0\n1\n2\n</DataArray>",
             "Name=\"offsets\" format=\"ascii\">\n2\n3\n</DataArray>",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

}  // namespace
