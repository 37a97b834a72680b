#pragma once
// Reader of ".obj" line-data files ("v", "vt" and "l" records).

#include <string>

#include "data/LineDataset.h"

// Loads the file at path into dataset and preprocesses it.
// Throws std::runtime_error ("extension error: ...", "file ... does not exist",
// "failed to load file ...") or std::filesystem::filesystem_error before the polylines are
// replaced; the statistics are reset in every case. Number conversion errors inside the file are
// written to stderr with their line number and parsing goes on.
void loadLineFile(LineDataset& dataset, std::string path);
