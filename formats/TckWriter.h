#pragma once
// Writer of MRtrix track files (".tck") and the ".tsf" file of their values: the header
// ("count", "datatype", "file: . OFFSET", "END"), then x y z per vertex, a NaN triplet after each
// track and an infinite triplet at the end; the ".tsf" file holds one value per vertex, with NaN
// and infinity at the same places. Positions as given (RAS+ millimetres).

#include <string>

#include "formats/WrittenLines.h"

enum class TckDatatype { Float32LE, Float32BE, Float64LE, Float64BE };

struct TckFileBytes {
    std::string tracks;  // the ".tck" file
    std::string values;  // the ".tsf" file
};

TckFileBytes tckFileBytes(const WrittenLines& lines, TckDatatype datatype);

// The same bytes piece by piece, for files too large to build whole: the headers (their "count"
// is trackCount), then each track, then the end markers.
TckFileBytes tckHeaders(size_t trackCount, TckDatatype datatype);
void appendTckTrack(TckFileBytes& files, const WrittenPolyline& track, TckDatatype datatype);
void appendTckEnd(TckFileBytes& files, TckDatatype datatype);
