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

// Progress and cancellation of one load, shared with another thread (for example a user
// interface that shows a progress bar). The loader writes the two counts; any thread may set
// cancelRequested.
struct LoadProgress {
    std::atomic<uint64_t> fileSize{0};        // bytes to read; set before the first block is read
    std::atomic<uint64_t> bytesProcessed{0};  // bytes read and parsed so far, in file order; grows
                                              // block by block up to fileSize (less if the file
                                              // shrank while it was read)
    std::atomic<bool> cancelRequested{false};  // checked before each block is read or joined
};

// Thrown when a load stops because LoadProgress::cancelRequested was set.
class LoadCancelled : public std::runtime_error {
public:
    LoadCancelled() : std::runtime_error("loading cancelled") {}
};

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
