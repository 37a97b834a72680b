#pragma once
// Reader of legacy VTK files (".vtk") holding POLYDATA.
//
// The first line starts with "# vtk DataFile Version", the second is a title, the third says
// ASCII or BINARY (binary numbers are big-endian). Then come keyword sections, keywords in any
// case: DATASET POLYDATA first, then POINTS, the cell arrays VERTICES, LINES, POLYGONS and
// TRIANGLE_STRIPS, and the attributes of POINT_DATA and CELL_DATA (SCALARS, COLOR_SCALARS,
// LOOKUP_TABLE, VECTORS, NORMALS, TEXTURE_COORDINATES, TENSORS, TENSORS6, GLOBAL_IDS,
// PEDIGREE_IDS, FIELD) and METADATA blocks. Cell arrays come in both layouts: "n size" followed by
// per-cell counts and point ids (versions up to 4.x), or OFFSETS and CONNECTIVITY arrays (5.x).
// Numbers of every numeric type are read; "bit" and string arrays are not.
//
// Each LINES cell becomes one polyline through its points, in file order; the other cell kinds
// are skipped with a warning. The value arrays are the POINT_DATA SCALARS arrays and the arrays of
// POINT_DATA FIELDs with one tuple per point, in file order. The data value of a point is the
// first component of the first POINT_DATA SCALARS array, or of the value array named by the
// caller; 0 without one.

#include <string>
#include <string_view>

#include "data/RealUnitLines.h"

// Reads `bytes` into lines, and the value arrays and the chosen one into lines.setValueChoice.
// Throws std::runtime_error "<fileName>: <where>: <what>", where is "line N" in ASCII files and
// "byte N" in binary ones, for a wrong first line, a DATASET other than POLYDATA, an unknown
// keyword, unsupported or malformed numbers, counts that disagree, point ids outside POINTS,
// positions that are not finite, and a valueName that names no value array (the message lists
// the SCALARS and FIELD arrays there are). Counts are never used to allocate more than the rest of
// the file can hold. A binary file that ends early loads the LINES cells complete before the cut
// and lines.reportCut says so; when the chosen array is cut, the data values are all 0 and no
// array is chosen.
// Peak memory: the file's bytes, the polylines, and in ASCII files 8 bytes per number of POINTS
// and of the chosen array (at most 4 times their text); binary arrays and all cell arrays are read
// where they stand in the file, and nothing per cell is kept.
void readVtkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines);
