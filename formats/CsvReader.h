#pragma once
// Reader of tables of line vertices (".csv"), as RFC 4180 writes them, with commas, semicolons or
// tabs between the fields.
//
// The first record that is not empty is the header and names the columns. Its separator is the one
// of comma, semicolon and tab that it holds most often outside double quotes (the earlier in that
// list on a tie), and it separates the fields of every record. A field in double quotes may hold
// separators and line ends, and "" stands for a quote inside it; anything between its closing
// quote and the next separator is ignored. Other fields are taken off spaces (and tabs, unless they
// separate), and a CR before a line end is dropped. Names are compared without regard to ASCII
// case. Columns "x", "y" and "z" are required. The line id column is the first one named
// "line_id", "line", "track_id", "track", "polyline" or "id"; without one, all rows form a single
// polyline.
//
// The value arrays are the columns other than x, y, z and the line id whose field in the first
// row is a number, in file order. The data value column is the one named by the caller (any
// column), or else the first value array; without one, every data value is 0 and no column is
// named.
//
// Every further record that is not empty is one vertex. Numbers are decimal ("." as decimal
// point, a leading "+" or "-", exponents, "nan" and "inf" accepted); ids are compared as text.
// Rows of one id form one polyline, in file order; polylines are ordered by the first row of
// their id. A UTF-8 byte order mark is accepted.

#include <string>
#include <string_view>

#include "data/RealUnitLines.h"

// Reads the table in `text` into lines, and the value arrays and the chosen one into
// lines.setValueChoice (the names as written, unquoted). Throws std::runtime_error
// "<fileName>: line N: <what>" for a header without x, y or z, a valueName it does not name, a
// quoted field that is never closed, a row whose field count differs from the header's, a
// coordinate or value that is not a number, and a position that is not finite; N is the line a
// record starts in. Peak memory: the text, the polylines, 24 to 40 bytes per line id and the value
// names; no copy of other fields is kept.
void readCsvLines(std::string_view text, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines);
