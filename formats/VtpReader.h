#pragma once
// Reader of VTK XML PolyData files (".vtp").
//
// The root element is <VTKFile type="PolyData">, with byte_order (LittleEndian or BigEndian),
// header_type (UInt32, the default, or UInt64) and compressor (none, or vtkZLibDataCompressor).
// Each <Piece> of <PolyData> gives its NumberOfPoints, its <Points> (one DataArray of three
// components), its <Lines> (DataArrays "connectivity", the point ids of all cells one after
// another, and "offsets", where each cell ends in connectivity) and its <PointData> arrays. A
// DataArray's numbers (Int8 to Int64, UInt8 to UInt64, Float32, Float64) are text (format
// "ascii"), base64 inside the element ("binary") or in the <AppendedData> section at the
// DataArray's offset ("appended": raw bytes, or base64 with encoding="base64"). Binary and
// appended numbers come after a header of the header type: their byte count, or, compressed, the
// block count, the block size, the size of the last block and each block's compressed size, then
// the zlib blocks.
//
// Each Lines cell becomes one polyline through its points, the pieces one after another. Vertex,
// strip and polygon cells are skipped with a warning. The value arrays are the numeric PointData
// arrays of the first piece, in file order; the data value of a point is the first component of
// the array named by the caller, else of the PointData's active Scalars array, else of the first
// array; 0 without one.

#include <string>
#include <string_view>

#include "data/RealUnitLines.h"

// True when bytes begin like a VTK XML file: an optional byte order mark, XML declaration,
// comments and white space, then "<VTKFile".
bool looksLikeVtkXml(std::string_view bytes);

// Reads `bytes` into lines, with the value arrays and the chosen one. Throws std::runtime_error
// "<fileName>: line N: <what>" (N where the element concerned starts) for XML that is not well
// formed before the appended data, a root other than VTKFile type="PolyData", an unknown byte
// order, header type, compressor, number type or format, base64 or zlib data that do not decode,
// data that end early or do not hold the counts the piece gives, point ids outside the piece's
// points, offsets that decrease, positions that are not finite, and a valueName that names no
// PointData array (the message lists those there are). Sizes in headers are checked against the
// bytes that hold them before anything is allocated by them.
// Peak memory: the file's bytes, the polylines, the text of inline arrays and their decoded bytes
// (8 bytes per number for ASCII arrays), and the inflated bytes of compressed arrays; raw
// uncompressed appended arrays are read where they stand in the file.
void readVtpLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines);
