#pragma once
// Reader of ".obj" line-data files ("v", "vt" and "l" records).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/LineDataset.h"

// Progress and cancellation of one load, shared with another thread (for example a user
// interface that shows a progress bar). The loader writes the two counts; any thread may set
// cancelRequested.
struct LoadProgress {
    std::atomic<uint64_t> fileSize{0};         // bytes to read; set before the file is read
    std::atomic<uint64_t> bytesProcessed{0};   // bytes read and parsed so far, up to fileSize
    std::atomic<bool> cancelRequested{false};  // checked before the file is read and parsed
};

// Thrown when a load stops because LoadProgress::cancelRequested was set.
class LoadCancelled : public std::runtime_error {
public:
    LoadCancelled() : std::runtime_error("loading cancelled") {}
};

// Loads the file at path into dataset and preprocesses it (see preprocessLines).
// Throws std::runtime_error ("extension error: ...", "file ... does not exist",
// "failed to load file ...") or std::filesystem::filesystem_error ("exists", "file_size") before
// the polylines are replaced; the statistics are reset in every case, fileName is replaced once
// the file was found. Number conversion errors inside the file are written to stderr with their
// line number and parsing goes on. Any bytes load without reading outside the file's text:
// number tokens of up to 64 characters convert whole, longer ones fail; a "vt" value before any
// complete "v" record gets position (0, 0, 0); an "l" record's jump past the end ends the parse.
// progress, when given, is updated as the file is read and parsed and may cancel the load:
// LoadCancelled is then thrown before the polylines are replaced; once parsing is done the load
// completes.
// Peak memory: the file's size plus the new vertices (20 bytes each, with list overhead), on top
// of the previous polylines, which are freed when they are replaced.
void loadLineFile(LineDataset& dataset, std::string path, LoadProgress* progress = nullptr);

// The character-driven parse that loadLineFile runs over the file's bytes, exposed for tests and
// tools. Reads text[0] .. text[size]; text[size] must be NUL. Returns the closed polylines in file
// order with the values as written (not preprocessed) and a negative curvature; vertices after the
// last "l" record are dropped. Conversion failures are written to stderr as loadLineFile does.
std::vector<Polyline> parseLineText(const char* text, size_t size);
