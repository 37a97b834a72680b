// CSV tables of vertices: line ids, the value column, quoting and line ends, and malformed rows.

#include <gtest/gtest.h>

#include "ReadOutcome.h"
#include "formats/CsvReader.h"

namespace {

ReadOutcome readCsv(const std::string& text, const std::string& valueName = {}) {
    return readWith([&](RealUnitLines& lines) { readCsvLines(text, "t.csv", valueName, lines); });
}

// Rows of one id form one polyline in file order, wherever they stand; polylines follow the first
// row of their id.
TEST(CsvReader, RowsOfOneIdFormOnePolyline) {
    const ReadOutcome outcome = readCsv("track,x,y,z\nb,0,0,0\na,4,0,0\nb,2,0,0\nb,2,2,0\n");
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(polylineSizes(outcome.dataset), (std::vector<size_t>{3, 1}));
    const float expected[4][3] = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}};
    const LineVertex* vertices[4] = {&outcome.dataset.polylines[0][0], &outcome.dataset.polylines[0][1],
                                     &outcome.dataset.polylines[0][2], &outcome.dataset.polylines[1][0]};
    for (int v = 0; v < 4; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(vertices[v]->position[axis], expected[v][axis]) << v << " " << axis;
        }
    }
}

TEST(CsvReader, GoodAndMalformedTables) {
    const struct {
        const char* name;
        std::string text;
        ReadExpectation expected;
    } cases[] = {
        {"no line id: one polyline", "x,y,z\n0,0,0\n1,0,0\n1,1,0\n", {"", {3}, ""}},
        {"quoted header, CR LF, byte order mark, blank lines",
         "\xEF\xBB\xBF\"X\", \"Y\" ,\"Z\",\"Line_ID\"\r\n\r\n1,2,3,\"a,\"\"b\"\"\"\r\n4,5,6,\"a,\"\"b\"\"\"\r\n"
         "7,8,9,a\r\n",
         {"", {2, 1}, ""}},
        {"header without z", "x,y,speed\n0,0,1\n", {"t.csv: line 1: the header names no column z (columns x, y "
                                                    "and z are needed)"}},
        {"row cut short", "x,y,z,speed\n0,0,0,1\n1,1", {"t.csv: line 3: 2 fields where the header has 4"}},
        {"text for a number", "x,y,z\n0,abc,0\n", {"t.csv: line 2: column y: 'abc' is not a number"}},
        {"NaN in a position", "id,x,y,z\n7,1,nan,2\n",
         {"t.csv: line 2: position (1, nan, 2) is not finite or lies beyond the float range"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(readCsv(c.text), c.expected);
    }
}

// The value column: the one named, else the first that is neither a coordinate nor the line id,
// else none (value 0). Values 10 and 30 fit to 0 and 1.
TEST(CsvReader, ValueColumn) {
    const std::string table = "id,x,y,z,speed,heat\n1,0,0,0,10,7\n1,1,0,0,30,5\n";
    const struct {
        const char* valueName;
        float first;
    } cases[] = {{"", 0.0f}, {"speed", 0.0f}, {"HEAT", 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valueName);
        const ReadOutcome outcome = readCsv(table, c.valueName);
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.dataset.polylines[0][0].data, c.first);
        EXPECT_EQ(outcome.dataset.polylines[0][1].data, 1.0f - c.first);
    }
    expectOutcome(readCsv(table, "pressure"), {"t.csv: line 1: the header names no column pressure"});
    const ReadOutcome positionsOnly = readCsv("id,x,y,z\n1,0,0,0\n1,1,0,0\n");
    EXPECT_EQ(positionsOnly.dataset.polylines[0][1].data, 0.0f);
}

// RFC 4180 quoting (separators, quotes and line ends inside quoted fields), a leading "+", and
// semicolons or tabs as separators, found from the header line. Line numbers count the line ends
// inside quoted fields.
TEST(CsvReader, QuotingSignsAndSeparators) {
    const struct {
        const char* name;
        std::string text;
        ReadExpectation expected;
    } cases[] = {
        {"quoted fields over several lines", "id,x,y,z,note\n\"a\nb\",1,2,3,\"x\"\"\r\ny\"\n\"a\nb\",4,5,6,\"\"\nc,+7,8,9,z\n",
         {"", {2, 1}, ""}},
        {"line after a field over several lines", "id,x,y,z,note\n1,0,0,0,\"a\nb\nc\"\n1,0,q,0,d\n",
         {"t.csv: line 5: column y: 'q' is not a number"}},
        {"semicolons", "x;y;z;speed\n1;2;3;+4\n1;2;4;5\n", {"", {2}, ""}},
        {"semicolons in a quoted comma table", "x,y,z,\"a;b;c\"\n1,2,3,4\n", {"", {1}, ""}},
        {"tabs, empty fields around", "x\ty\tz\tname\n1\t2\t3\t\n 4\t 5 \t6\tb c\n", {"", {2}, ""}},
        {"a quote never closed", "x,y,z\n1,2,3\n\"4,5,6\n7,8,9\n",
         {"t.csv: line 3: a quoted field is not closed before the end of the file"}},
        {"two signs", "x,y,z\n+-1,0,0\n", {"t.csv: line 2: column x: '+-1' is not a number"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(readCsv(c.text), c.expected);
    }
    const ReadOutcome quoted = readCsv("id,x,y,z\n\"a\"\"\nb\",1,0,0\n\"a\"\"\nb\",3,0,0\n\"a\"\"b\",2,0,0\n");
    ASSERT_EQ(polylineSizes(quoted.dataset), (std::vector<size_t>{2, 1}));
    EXPECT_EQ(quoted.dataset.polylines[0][1].position[0], 1.0f);
}

// The value arrays are the other columns whose first field is a number; the default value is the
// first of them, and a text column before it no longer refuses the file. Without one every value
// is 0 and none is chosen; a name picks any column.
TEST(CsvReader, ValueArraysAreTheNumericColumns) {
    using Names = std::vector<std::string>;
    const struct {
        const char* name;
        std::string text;
        std::string valueName;
        Names valueNames;
        std::string chosen;
        double dataMax;  // the original data range's top
    } cases[] = {
        {"text column first", "track,x,y,z,Label,fa,md\n1,0,0,0,left,0.5,7\n1,1,0,0,right,0.75,8\n", "",
         {"fa", "md"}, "fa", 0.75},
        {"named column", "track,x,y,z,Label,fa,md\n1,0,0,0,left,0.5,7\n1,1,0,0,right,0.75,8\n", "MD", {"fa", "md"},
         "md", 8.0},
        {"only text", "x;y;z;label\n0;0;0;a\n1;0;0;b\n", "", {}, "", 0.0},
        {"quoted number", "x,y,z,\"heat, \"\"max\"\"\"\n0,0,0,\"+3\"\n1,0,0,4\n", "", {"heat, \"max\""},
         "heat, \"max\"", 4.0},
        {"header only", "x,y,z,fa\n", "", {}, "", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = readCsv(c.text, c.valueName);
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.dataset.valueNames, c.valueNames);
        EXPECT_EQ(outcome.dataset.valueName, c.chosen);
        if (!outcome.dataset.polylines.empty()) {
            EXPECT_EQ(outcome.dataset.originalDataMax, c.dataMax);
        }
    }
    expectOutcome(readCsv("x,y,z,label,fa\n0,0,0,a,1\n", "label"), {"t.csv: line 2: column label: 'a' is not a number"});
    expectOutcome(readCsv("x,y,z,fa\n0,0,0,1\n0,0,0,high\n"), {"t.csv: line 3: column fa: 'high' is not a number"});
}

}  // namespace
