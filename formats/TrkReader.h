#pragma once
// Reader of TrackVis track files (".trk").
//
// A 1000-byte header, then the tracks one after another: a 32-bit point count n, n points of
// 3 + n_scalars 32-bit floats (x, y, z, then the scalars), and n_properties floats for the track.
// The byte order is that in which the header's last field, hdr_size, reads 1000. Fields read from
// the header: id_string (must start with "TRACK"), n_scalars (offset 36), scalar_name (38, ten
// names of 20 bytes), n_properties (238), property_name (240, ten names of 20 bytes), n_count (988,
// 0 when unknown), hdr_size (996) and the fields that place the positions (see TrkSpace.h:
// dim, voxel_size, vox_to_ras, voxel_order, version). Positions are stored in TrackVis "voxmm"
// space and read in RAS+ millimetres, as nibabel.streamlines.load gives them; a header that
// places no positions (version not 1 to 3, a voxel size of 0, a voxel_order or vox_to_ras
// without three axes) is refused. Tracks without a point are left out.
//
// The value arrays: scalar_name (property_name) names the scalars (properties) in order. A name
// field that holds "name\0<count>", the count in decimal digits, names count consecutive values
// (a colour of 3, say); other bytes after the first NUL are ignored, so a name stands for one
// value. An empty name field stands for one value and is called "scalar N" ("property N"), N
// counting the values from 1, and so is each value past the names' end. A name whose count is 0
// is skipped.
//
// The tracks are read in runs of whole tracks: a first pass hops from point count to point count
// (reading only the bytes around each count) to find the runs, where the tracks end and how many
// points come before each run, then threads convert the runs at once, each straight into the
// place of its points, and the calling thread appends the tracks in file order. Whatever the runs and threads, the tracks, the messages and the failure are
// those of one pass over the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/LineFileReader.h"
#include "data/LoadSteps.h"
#include "data/RealUnitLines.h"
#include "formats/TrkSpace.h"

struct TrkReadOptions {
    // A run ends at the first track end past this many bytes; fewer when the runs of all threads
    // would hold more than kMostBlockBytesAtOnce (WorkerThreads.h).
    uint64_t bytesPerBlock = uint64_t(1) << 22;
    unsigned threadCount = 0;                    // 0: one per core the process may use
};

// Reads the tracks of `bytes` into lines. The data value of a point is the first value of the
// scalar named valueName, or of the property named valueName (the same for every point of a
// track); with an empty valueName the first scalar of one value, or 0 when there is none. The
// value names are every scalar, then every property (RealUnitLines::setValueChoice). Throws
// std::runtime_error "<fileName>: <where>: <what>" for a short header, a wrong id_string, a
// hdr_size that is 1000 in neither byte order, a header that places no positions, negative
// counts, names whose counts run past n_scalars (n_properties), a valueName the header does not
// name, and a position that is not finite (named as stored). A file that ends inside a track loads
// the tracks before it (lines.reportCut); n_count is never used to allocate, and when it disagrees
// with the tracks found a warning says so, as does a header without vox_to_ras or voxel_order.
// The failure is the first one in file order. Peak memory: the polylines (20 bytes per vertex and
// 4 per track, PolylineList.h), 4 bytes per track more until the runs are joined, and a few bytes
// per value name, besides the bytes given.
void readTrkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines, const TrkReadOptions& options = {});

// The same for the open file, read in runs, so that the file is never held whole: peak memory is
// the polylines, 4 bytes per track and one run of the file per thread (32 MiB at most in all, but
// a run holds a single track when that is longer). Adds the file's size to progress->fileSize at
// the start and the bytes of each run converted to bytesProcessed; a cancellation is seen while the point counts are read and before each run,
// and throws LoadCancelled once the running runs are done. A file that shrinks while it is read
// fails with "<fileName>: byte N: the file ended while it was read".
void readTrkFile(const InputFile& file, const std::string& fileName, const std::string& valueName,
                 RealUnitLines& lines, LoadProgress* progress, const TrkReadOptions& options = {});

// The fields of the header at the start of `bytes` that place the positions, as they stand.
// Throws as readTrkLines does for a short header, a wrong id_string and a wrong hdr_size.
TrkGrid readTrkGrid(std::string_view bytes, const std::string& fileName);
