#pragma once
// Reader of ".obj" line-data files ("v", "vt" and "l" records).

#include <cstddef>
#include <string>
#include <vector>

#include "data/LineDataset.h"
#include "data/LineFileReader.h"

// Loads the file at path into dataset and preprocesses it (see preprocessLines).
// Throws std::runtime_error ("extension error: ...", "file ... does not exist", "... is a
// directory", "... is not a regular file", "failed to load file ...", "not enough memory to load
// file ...") or std::filesystem::filesystem_error ("exists") before the polylines are replaced;
// the statistics are reset in every case, fileName is replaced once the file was found. Number
// conversion errors inside the file are written to stderr with their line number and parsing goes
// on. Any bytes load without reading outside the file's text: number tokens of up to 64 characters
// convert whole, longer ones fail; a "vt" value before any complete "v" record gets position
// (0, 0, 0); an "l" record ends its line, whatever its index list holds.
// The file is read in blocks and parsed on all cores (see readLineText), with the result of
// parseLineText on the whole text. progress, when given, is updated as blocks are parsed (phase
// Reading, then Measuring for the preprocessing) and may cancel the load: LoadCancelled is then
// thrown and dataset is left exactly as it was passed in; once reading is done the load completes.
// Peak memory: the new polylines (20 bytes a vertex plus list overhead) and a few blocks, on top of
// the previous polylines, which are freed when they are replaced.
void loadLineFile(LineDataset& dataset, std::string path, LoadProgress* progress = nullptr);

// The single-pass parse of a whole text, the reference that the block-wise reading reproduces;
// exposed for tests and tools. Reads text[0] .. text[size - 1]. Returns the closed polylines in
// file order with the values as written (not preprocessed) and a negative curvature; vertices
// after the last "l" record are dropped. Conversion failures are written to stderr as
// loadLineFile does.
std::vector<Polyline> parseLineText(const char* text, size_t size);
