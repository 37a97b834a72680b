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
//
// The data are read in blocks of whole tuples, which threads convert at once, each vertex straight
// into a slot of its own (one per triplet of the file, so a track crossing blocks lies in
// consecutive slots), each block noting where its track ends lie; the calling thread then joins
// the blocks in file order, moving each track down next to the one before. Whatever the blocks
// and threads, the tracks, the messages and the failure are those of one pass over the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/LineFileReader.h"
#include "data/LoadSteps.h"
#include "data/RealUnitLines.h"

// The files' own names, used in messages.
struct TckNames {
    std::string tracks;  // the ".tck" file
    std::string values;  // the ".tsf" file; only used when values are given
};

struct TckReadOptions {
    // At least 1; 12 MiB of Float32 triplets. Fewer when the blocks of all threads would hold more
    // than kMostBlockBytesAtOnce (WorkerThreads.h).
    uint64_t tuplesPerBlock = uint64_t(1) << 20;
    unsigned threadCount = 0;                     // 0: one per core the process may use
};

// Reads the tracks of `tracks` into lines, each vertex with the matching value of `values`, or 0
// without values (no ".tsf" file). Throws std::runtime_error "<file>: <where>: <what>" for a
// bad header (first line, missing or unknown datatype, data in another file or outside this one,
// no END line), a triplet mixing finite and non-finite numbers, and a ".tsf" file whose tracks do
// not have the lengths of the ".tck" tracks; the failure is the first one in file order before
// the end marker. When either file's data end before the end marker, the tracks complete in both
// load and lines.reportCut says so. Peak memory: the polylines (20 bytes per vertex and 4 per track,
// PolylineList.h) and 8 bytes per track end until the blocks are joined, besides the bytes given;
// the slots take address space for a vertex per triplet, memory only where vertices fill them.
void readTckLines(std::string_view tracks, std::optional<std::string_view> values,
                  const TckNames& names, RealUnitLines& lines, const TckReadOptions& options = {});

// The same for the open files, read in blocks, so that the files are never held whole: peak
// memory is the polylines (20 bytes per vertex and 4 per track) and 8 bytes per track end until
// the blocks are joined, plus one block of each file per thread (32 MiB at most in all). Adds the files' sizes to progress->fileSize at the start and the bytes of each block
// converted to bytesProcessed; a cancellation is seen before each block, and throws LoadCancelled
// once the running blocks are done. A file that shrinks while it is read fails with "<file>: byte
// N: the file ended while it was read".
void readTckFiles(const InputFile& tracks, const InputFile* values, const TckNames& names, RealUnitLines& lines,
                  LoadProgress* progress, const TckReadOptions& options = {});
