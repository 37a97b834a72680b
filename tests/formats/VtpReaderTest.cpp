// VTK XML PolyData: files written by VTK itself in every encoding (ASCII, base64, appended raw and
// base64, zlib or not, 32- and 64-bit headers) load the vertices VTK was given; hand-made files
// cover several pieces, big-endian data, the content checks of the dispatch and malformed input.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ProgramRunner.h"
#include "ReadOutcome.h"
#include "TestFolder.h"
#include "formats/LineDataFile.h"
#include "formats/VtpReader.h"

namespace {

// Two polylines, "x y z value" per vertex.
const std::vector<std::vector<double>> kPolylines = {
    {0, 0, 0, 1.5, 1, 0.5, 0.25, 2, 2, 1, -3, 3.5},
    {10.125, 20.5, 30, 4, 11.25, 21.75, 31, 5},
};

// The input for the script that writes the VTK files: one polyline per line, four numbers per
// vertex. std::to_string prints six decimals, which is exact for the numbers in kPolylines; a
// value with more decimals would reach VTK rounded and no longer match.
std::string polylinesText() {
    std::string text;
    for (const std::vector<double>& polyline : kPolylines) {
        for (const double number : polyline) {
            text += std::to_string(number) + " ";
        }
        text += "\n";
    }
    return text;
}

// Compares a loaded dataset with kPolylines after undoing the scaling to the unit range. valueSign
// is 1 for the values as listed and -1 for the array that holds them negated.
void expectVerticesOf(const LineDataset& dataset, double valueSign) {
    // An ASSERT rather than an EXPECT, because the loops below index the dataset by the sizes of
    // kPolylines.
    ASSERT_EQ(dataset.polylines.size(), kPolylines.size());
    double longest = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        // The bounds are 11.25, 21.75 and 34 long, so each axis is scaled by 34. A z of 30 is
        // stored as (30 + 3) / 34, and -3 plus that times 34 gives 30 again.
        longest = std::max(longest, dataset.originalBoundsMax[axis] - dataset.originalBoundsMin[axis]);
    }
    for (size_t p = 0; p < kPolylines.size(); ++p) {
        ASSERT_EQ(dataset.polylines[p].size() * 4, kPolylines[p].size());
        for (size_t v = 0; v < dataset.polylines[p].size(); ++v) {
            const LineVertex& vertex = dataset.polylines[p][v];
            const double* expected = &kPolylines[p][v * 4];
            for (int axis = 0; axis < 3; ++axis) {
                // The sign of x marks the end of a polyline and is no part of the coordinate, so
                // it is removed before scaling back.
                const double unit = axis == 0 ? std::fabs(vertex.position[0]) : vertex.position[axis];
                EXPECT_NEAR(dataset.originalBoundsMin[axis] + unit * longest, expected[axis], 1e-6 * longest);
            }
            EXPECT_NEAR(originalDataValue(dataset, vertex.data), valueSign * expected[3], 1e-5);
        }
    }
}

class VtpFromVtk : public TestFolder {};

TEST_F(VtpFromVtk, EveryEncodingLoadsTheSameVertices) {
    // The input lies in the same folder as the files that the script writes, which is why the loop
    // below passes over anything that is not a .vtp file.
    const std::string input = writeFile("polylines.txt", polylinesText());
    const ProgramResult written = runProgram("/usr/bin/python3", {FILUMEN_WRITE_VTP_SCRIPT,
                                                                  input, directory.string()});
    // Stops here when the script fails and shows what it wrote to its error stream; the loop would
    // otherwise have no complete set of files to check.
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    // Counted so that the test cannot pass on an empty folder or with an encoding missing.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() != ".vtp") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        LineDataset dataset;
        loadLineDataFile(dataset, entry.path().string());
        EXPECT_EQ(dataset.valueNames, (std::vector<std::string>{"cold", "temperature"}));
        EXPECT_EQ(dataset.valueName, "temperature");  // the active scalars, though not the first
        // Each file also holds one cell that is not a line, and loading has to go on past it with
        // exactly this one warning.
        EXPECT_EQ(dataset.loadWarnings,
                  std::vector<std::string>{entry.path().filename().string() +
                                           ": 1 vertex, strip and polygon cells skipped; only Lines are read"});
        expectVerticesOf(dataset, 1.0);
        // Loads into the dataset that already holds the first result. The check on the number of
        // polylines then also shows that a load replaces the old contents instead of adding to
        // them.
        loadLineDataFile(dataset, entry.path().string(), "cold");
        expectVerticesOf(dataset, -1.0);
    }
    // ascii, binary, appended raw and base64; each with and without zlib and with both headers.
    EXPECT_EQ(files, 16u);
}

// A document around one piece of three points and one line through them.
const std::string kPointData =
    R"(<PointData Scalars="v"><DataArray type="Float32" Name="v" format="ascii">1 2 3</DataArray></PointData>)";
// Three points, (0,0,0), (1,0,0) and (1,1,0). The cases below replace this whole string or short
// pieces of its text, so a change here has to be carried over to their search strings.
const std::string kPoints =
    R"(<Points><DataArray type="Float64" NumberOfComponents="3" format="ascii">0 0 0 1 0 0 1 1 0</DataArray></Points>)";
// An offset in VTK XML is the end of a line within connectivity, with no leading 0: the single 3
// means that the line takes entries 0 to 2.
const std::string kLines =
    R"(<Lines><DataArray type="Int32" Name="connectivity" format="ascii">0 1 2</DataArray>)"
    R"(<DataArray type="Int32" Name="offsets" format="ascii">3</DataArray></Lines>)";
// Joined from the three constants above so that a case can swap one section and leave the rest
// valid. They have to stay defined before it, as constants in one source file are initialised in
// the order of their definitions.
const std::string kPiece = R"(<Piece NumberOfPoints="3" NumberOfLines="1">)" + kPointData + kPoints + kLines + "</Piece>";

std::string document(const std::string& pieces, const std::string& rootAttributes = "",
                     const std::string& appended = "") {
    return R"(<?xml version="1.0"?>)" "\n" R"(<!-- made by hand --><VTKFile type="PolyData" version="1.0")" +
           rootAttributes + "><PolyData>" + pieces + "</PolyData>" + appended + "</VTKFile>";
}

// Reads from memory under the label t.vtp, without the checks of extension and content that
// loadLineDataFile makes; those have their own test below.
ReadOutcome readVtp(const std::string& bytes, const std::string& valueName = {}) {
    return readWith([&](RealUnitLines& lines) { readVtpLines(bytes, "t.vtp", valueName, lines); });
}

// Raw appended data: the header's numbers and the data bytes, as written into a std::string.
std::string bytes(const char* text, size_t size) {
    // The length is passed on because the data contain zero bytes, at which a string made from the
    // pointer alone would end.
    return std::string(text, size);
}

TEST(VtpReader, GoodAndMalformedFiles) {
    const std::string good = document(kPiece);
    // Points as big-endian Float32 in raw appended data: 36 bytes after a UInt32 header of 36.
    const std::string bigEndianPoints =
        bytes("\0\0\0\x24" "\0\0\0\0\0\0\0\0\0\0\0\0" "\x3f\x80\0\0\0\0\0\0\0\0\0\0" "\x3f\x80\0\0\x3f\x80\0\0\0\0\0\0", 40);
    // byte_order applies to the size header as well as to the numbers: the bytes 0 0 0 0x24 are
    // 36, three points of three 4-byte floats. The data, and offset 0, begin right after the
    // underscore. The ASCII arrays of the piece are not affected by the byte order.
    const std::string bigEndian =
        document(replaced(kPiece, kPoints,
                          R"(<Points><DataArray type="Float32" NumberOfComponents="3" format="appended" offset="0"/></Points>)"),
                 R"( byte_order="BigEndian")", "<AppendedData encoding=\"raw\">\n_" + bigEndianPoints + "\n</AppendedData>");
    // The header is four little-endian UInt32 numbers: one block, a block size of 72, a last block
    // of 72 and a compressed size of 4. The 72 bytes match nine Float64 coordinates, so the sizes
    // are consistent and the failure comes from abcd, which is no zlib stream.
    const std::string compressedGarbage = document(
        replaced(kPiece, kPoints, R"(<Points><DataArray type="Float64" NumberOfComponents="3" format="appended" offset="0"/></Points>)"),
        R"( compressor="vtkZLibDataCompressor")",
        "<AppendedData encoding=\"raw\">_" + bytes("\1\0\0\0\x48\0\0\0\x48\0\0\0\4\0\0\0abcd", 20) + "</AppendedData>");
    // Left open on purpose: the cases that use it add their own base64 text and the closing tags.
    const std::string binaryPoints = R"(<Points><DataArray type="Float64" NumberOfComponents="3" format="binary">)";

    // In the case with two pieces the second again uses ids 0 to 2, so they must count from that
    // piece's own points. For decreasing offsets NumberOfLines is raised to 2 as well, so that the
    // two offsets 2 and 1 fit the count and the order is what fails. The header beyond the data
    // promises 100 bytes, while the four characters after it can hold no more than three.
    const struct {
        const char* name;
        std::string bytes;
        // The error, the number of vertices of each polyline, and the warning. A case that gives
        // just the error expects the read to fail.
        ReadExpectation expected;
    } cases[] = {
        {"ASCII", good, {"", {3}, ""}},
        {"two pieces, ids of each their own", document(kPiece + kPiece), {"", {3, 3}, ""}},
        {"big-endian raw appended points", bigEndian, {"", {3}, ""}},
        // The inner piece is no piece of the file: the points' text goes on around it.
        {"a piece inside an array", replaced(good, "0 0 0 1 0 0", R"(0 0 0 <PolyData><Piece NumberOfPoints="1"/></PolyData> 1 0 0)"),
         {"", {3}, ""}},
        {"no lines", document(R"(<Piece NumberOfPoints="3" NumberOfLines="0">)" + kPoints + "</Piece>"), {"", {}, ""}},
        {"not XML", "hello", {"t.vtp: line 1: not well-formed XML"}},
        {"another root", "<VTKFileX/>", {"t.vtp: line 1: not a VTK XML file: the root element is VTKFileX"}},
        {"another data set", replaced(good, "PolyData\"", "UnstructuredGrid\""),
         {"t.vtp: line 2: not VTK XML PolyData (type \"UnstructuredGrid\")"}},
        {"16-bit header", document(kPiece, R"( header_type="UInt16")"),
         {"t.vtp: line 2: header_type \"UInt16\" is not UInt32 or UInt64"}},
        {"LZ4", document(kPiece, R"( compressor="vtkLZ4DataCompressor")"),
         {"t.vtp: line 2: compressor vtkLZ4DataCompressor is not read"}},
        {"unknown number type", replaced(good, "Float64", "Float16"),
         {"t.vtp: line 2: DataArray: type \"Float16\" is not one of"}},
        {"a word among the numbers", replaced(good, "1 1 0", "1 one 0"), {"t.vtp: line 2: DataArray: \"one\" is not a number"}},
        {"position not finite", replaced(good, "1 1 0", "1 nan 0"), {"t.vtp: line 2: point 2: position (1, nan, 0)"}},
        {"point id beyond the points", replaced(good, "0 1 2<", "0 1 3<"),
         {"t.vtp: line 2: DataArray connectivity: entry 2 (3) is not a whole number from 0 to 2"}},
        {"offsets decrease", replaced(replaced(good, ">3<", ">2 1<"), "NumberOfLines=\"1\"", "NumberOfLines=\"2\""),
         {"t.vtp: line 2: offset 1 is smaller than the one before"}},
        {"points of two components", replaced(good, "NumberOfComponents=\"3\"", "NumberOfComponents=\"2\""),
         {"t.vtp: line 2: Points do not have 3 components"}},
        {"a point short", replaced(good, "1 1 0<", "1 1<"), {"t.vtp: line 2: DataArray holds 8 numbers, not 3 points of 3"}},
        {"lines without points", replaced(good, kPoints, ""), {"t.vtp: line 2: the Piece has lines but not its Points"}},
        {"not base64", replaced(good, kPoints, binaryPoints + "ZA*AAA==</DataArray></Points>"),
         {"t.vtp: line 2: the base64 data hold a character that is not base64"}},
        {"header beyond the data", replaced(good, kPoints, binaryPoints + "ZAAAAA==AAAA</DataArray></Points>"),
         {"t.vtp: line 2: DataArray: the data end before the 100 bytes their header gives"}},
        {"offset beyond the appended data",
         document(replaced(kPiece, kPoints,
                           R"(<Points><DataArray type="Float64" NumberOfComponents="3" format="appended" offset="1000"/></Points>)"),
                  "", "<AppendedData encoding=\"raw\">_abc</AppendedData>"),
         {"t.vtp: line 2: DataArray: the offset 1000 lies outside the appended data"}},
        {"compressed block of garbage", compressedGarbage,
         {"t.vtp: line 2: DataArray: compressed block 0 does not inflate to its size"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(readVtp(c.bytes), c.expected);
    }
    // Kept out of the table because it is the one read here that passes a value name. The message
    // lists the arrays that could have been chosen.
    EXPECT_EQ(readVtp(good, "w").error, "t.vtp: no PointData array named w (PointData: v)");
    // The table checks vertex counts, and those come out right even with the bytes in the wrong
    // order. The bounds show the difference: 3f 80 00 00 is 1.0 as big-endian and a tiny number
    // close to 0 the other way round.
    const ReadOutcome bigEndianOutcome = readVtp(bigEndian);
    EXPECT_DOUBLE_EQ(bigEndianOutcome.dataset.originalBoundsMax[0], 1.0);
    EXPECT_DOUBLE_EQ(bigEndianOutcome.dataset.originalBoundsMax[1], 1.0);
}

TEST(VtpReader, RecognisedByItsStart) {
    // A byte order mark, the XML declaration and comments may come before the root element. The
    // arrow inside the comment has a > that must not be taken for the comment's end.
    EXPECT_TRUE(looksLikeVtkXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a -> b --> <VTKFile type=\"PolyData\">"));
    EXPECT_TRUE(looksLikeVtkXml("<VTKFile"));
    EXPECT_FALSE(looksLikeVtkXml("<?xml version=\"1.0\"?><Other/>"));
    // The tag lies inside a comment that does not end, so it does not count as the root element.
    EXPECT_FALSE(looksLikeVtkXml("<!-- never closed <VTKFile"));
    EXPECT_FALSE(looksLikeVtkXml("# vtk DataFile Version 4.2\n"));
}

class VtpDispatch : public TestFolder {};

// Covers the path through loadLineDataFile, where the extension, in any case, names a format and
// the start of the content can contradict it. A disagreement is an error instead of a silent
// switch to the other reader.
TEST_F(VtpDispatch, ExtensionsInAnyCaseAndContentThatDisagrees) {
    LineDataset dataset;
    loadLineDataFile(dataset, writeFile("upper.VTP", document(kPiece)));
    EXPECT_EQ(dataset.polylines.size(), 1u);

    // The contents need no more than a recognisable start, as the mismatch is reported at byte 0.
    // An empty file matches no other format, so empty.Trx gets as far as the zip reader; its
    // expected text stops at the bracket, and what follows is not compared.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;  // how the message starts
    } cases[] = {
        {"xml.vtk", document(kPiece),
         "xml.vtk: byte 0: the extension says Legacy VTK polydata (.vtk) but the content is VTK XML polydata (.vtp)"},
        {"zip.csv", "PK\x03\x04rest",
         "zip.csv: byte 0: the extension says CSV table of vertices (.csv) but the content is TRX tractography (.trx)"},
        {"legacy.vtp", "# vtk DataFile Version 4.2\n",
         "legacy.vtp: byte 0: the extension says VTK XML polydata (.vtp) but the content is Legacy VTK polydata (.vtk)"},
        {"xml.trx", document(kPiece),
         "xml.trx: byte 0: the extension says TRX tractography (.trx) but the content is VTK XML polydata (.vtp)"},
        {"empty.Trx", "", "empty.Trx: not a readable zip archive ("},
    };
    for (const auto& c : cases) {
        try {
            loadLineDataFile(dataset, writeFile(c.name, c.bytes));
            // ADD_FAILURE records the failure and lets the loop go on, so one wrong case does not
            // hide the ones after it.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const std::runtime_error& error) {
            // The messages begin with the bare file name and not the folder, so the expected texts
            // do not depend on where the test folder lies.
            EXPECT_EQ(std::string(error.what()).substr(0, c.error.size()), c.error);
        }
    }
}

}  // namespace
