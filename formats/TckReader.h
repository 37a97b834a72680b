#pragma once
// Reader of MRtrix track files (".tck") and their per-vertex values (".tsf").
//
// Both start with a text header: the line "mrtrix tracks" (".tsf": "mrtrix track scalars"), then
// "key: value" lines up to a line "END". Two keys are read: "datatype" (Float32LE, Float32BE,
// Float64LE or Float64BE) and "file" (". OFFSET": the data start OFFSET bytes into this file);
// "count" and the others are not needed and not trusted. The data are triplets x y z per vertex
// (".tsf": one value per vertex); a triplet of NaNs ends a track and a triplet of infinities ends
// the file. Tracks without a vertex are left out. Positions are taken as stored (scanner space,
// millimetres).

#include <optional>
#include <string>
#include <string_view>

#include "data/RealUnitLines.h"

// The files' own names, used in messages.
struct TckNames {
    std::string tracks;  // the ".tck" file
    std::string values;  // the ".tsf" file; only used when values are given
};

// Reads the tracks of `tracks` into lines, each vertex with the matching value of `values`, or 0
// without values (no ".tsf" file). Throws std::runtime_error "<file>: <where>: <what>" for a
// bad header (first line, missing or unknown datatype, data in another file or outside this one,
// no END line), a triplet mixing finite and non-finite numbers, and a ".tsf" file whose tracks do
// not have the lengths of the ".tck" tracks. When either file's data end before the end marker,
// the tracks complete in both load and lines.reportCut says so. Peak memory: both files' bytes
// and the polylines, whose lists may hold room for as many vertices as the track before them.
void readTckLines(std::string_view tracks, std::optional<std::string_view> values,
                  const TckNames& names, RealUnitLines& lines);
