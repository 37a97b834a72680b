#pragma once
// Reads line-data text in blocks and parses the blocks on all cores, with the result of the
// single-pass parse (parseLineText): the same polylines, bit for bit, and the same messages on
// stderr in the same order with the same line numbers.
//
// How: blocks are read one after another into a few reused buffers; each ends at its last LF, and
// what follows is carried to the next block. Each block is parsed ahead, by a helper thread (or by
// the calling thread when none runs), as if it began in the state a well-formed file has at a line
// start. The calling thread takes the blocks in file order: a block whose assumption held is joined
// to what came before (its messages written with their line numbers offset, its first vertices
// given the position the text before it left); any other block (a line longer than a block, a "v"
// record left incomplete, a "vt" value still being sought, too many messages) is parsed again from
// the exact state. Peak memory: the polylines plus (helpers + 2) blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <vector>

#include "data/LineDataset.h"

// What a load is doing, for a progress display: reading and parsing the file, measuring it (the
// fitting into the unit cube and the preprocessing), putting it on the GPU.
enum class LoadPhase { Reading, Measuring, Uploading };

// "Reading", "Measuring", "Uploading".
const char* loadPhaseLabel(LoadPhase phase);

// Progress and cancellation of one load (loadLineDataFile, loadLineFile, readLineText), shared
// with another thread, for example a user interface that shows a progress bar or a loader thread.
// The loader writes the two counts and the phase; any thread may set cancelRequested. A cancelled
// load throws LoadCancelled and leaves the dataset as it was passed in.
struct LoadProgress {
    // Bytes to read: set before the first byte is read. A ".tck" load adds the size of its ".tsf"
    // file when it comes to read it.
    std::atomic<uint64_t> fileSize{0};
    // Bytes handled so far, in file order, growing up to fileSize (less if a file shrank while it
    // was read). ".obj" text and ".tck" data count once their block is read and parsed (".tck"
    // blocks, read on several threads at once, count as they finish); the other types count as
    // they are read, and are parsed once the whole file is in memory.
    std::atomic<uint64_t> bytesProcessed{0};
    // ".obj": checked before each block is read or joined; once reading is done the load
    // completes. ".tck": checked before each block is read. Other types: checked before each
    // 1 MiB piece is read. All: once more before the dataset is built.
    std::atomic<bool> cancelRequested{false};
    // loadLineDataFile and loadLineFile set Reading when they start and Measuring once the
    // polylines are read. Uploading is the phase of the GPU upload that follows, which the viewer
    // reports in its own figures.
    std::atomic<LoadPhase> phase{LoadPhase::Reading};
};

// Sets progress->phase when progress is given.
void setLoadPhase(LoadProgress* progress, LoadPhase phase);

// Thrown when a load stops because LoadProgress::cancelRequested was set.
class LoadCancelled : public std::runtime_error {
public:
    LoadCancelled() : std::runtime_error("loading cancelled") {}
};

// Throws LoadCancelled when progress is given and asks for it.
void throwIfCancelled(const LoadProgress* progress);

struct LineReadOptions {
    size_t blockSize = size_t(1) << 20;  // bytes per block, at least 1
    // Helper threads that parse blocks ahead while the calling thread reads; with 0 the calling
    // thread parses every block. None start for a text of one block, fewer when the system
    // refuses threads.
    unsigned helperCount = 0;
};

// Helpers for a load on this machine: one per hardware thread.
LineReadOptions defaultReadOptions();

// Reads up to size bytes from stream (fewer if it ends first) and parses them. Returns the closed
// polylines in file order, not preprocessed, as parseLineText does for the same bytes; conversion
// failures go to std::cerr in file order. Throws LoadCancelled when progress asks for it, and
// std::bad_alloc when memory runs out; the stream's read errors end the text early.
std::vector<Polyline> readLineText(std::istream& stream, uint64_t size,
                                   const LineReadOptions& options, LoadProgress* progress);
