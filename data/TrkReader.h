#pragma once
// Reader of TrackVis track files (".trk").
//
// A 1000-byte header, then the tracks one after another: a 32-bit point count n, n points of
// 3 + n_scalars 32-bit floats (x, y, z, then the scalars), and n_properties floats for the track.
// The byte order is that in which the header's last field, hdr_size, reads 1000. Fields read from
// the header: id_string (must start with "TRACK"), n_scalars (offset 36), scalar_name (38, ten
// names of 20 bytes), n_properties (238), n_count (988, 0 when unknown) and hdr_size (996).
// Positions are taken as stored (TrackVis "voxmm" space). Tracks without a point are left out.

#include <string>
#include <string_view>

#include "data/RealUnitLines.h"

// Reads the tracks of `bytes` into lines. The data value of a point is the scalar named
// valueName, or the first scalar when valueName is empty, or 0 when there are none. Throws
// std::runtime_error "<fileName>: <where>: <what>" for a short header, a wrong id_string, a
// hdr_size that is 1000 in neither byte order, negative counts, a valueName the header does not
// name, and a position that is not finite. A file that ends inside a track loads the tracks
// before it (lines.reportCut); n_count is never used to allocate, and when it disagrees with the
// tracks found a warning says so.
void readTrkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines);
