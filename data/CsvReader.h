#pragma once
// Reader of comma-separated tables of line vertices (".csv").
//
// The first line that is not empty names the columns. Names are compared without regard to ASCII
// case, after spaces and enclosing double quotes are taken off. Columns "x", "y" and "z" are
// required. The line id column is the first one named "line_id", "line", "track_id", "track",
// "polyline" or "id"; without one, all rows form a single polyline. The data value column is the
// one named by the caller, or else the first column that is neither a coordinate nor the line
// id; without one, every data value is 0. Other columns are ignored.
//
// Every further line that is not empty is one vertex. Fields are separated by commas; a field in
// double quotes may hold commas, and "" stands for a quote inside it. Numbers are decimal ("."
// as decimal point, exponents, "nan" and "inf" accepted); ids are compared as text. Rows of one
// id form one polyline, in file order; polylines are ordered by the first row of their id. CR LF
// line ends and a UTF-8 byte order mark are accepted.

#include <string>
#include <string_view>

#include "data/RealUnitLines.h"

// Reads the table in `text` into lines. Throws std::runtime_error "<fileName>: line N: <what>"
// for a header without x, y or z, a valueName it does not name, a row whose field count differs
// from the header's, a coordinate or value that is not a number, and a position that is not
// finite.
void readCsvLines(std::string_view text, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines);
