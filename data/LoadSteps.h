#pragma once
// The steps that every line-data loader takes the same way (loadLineFile for ".obj" files,
// loadLineDataFile for the others): finding and opening the file, its size, the timing, and
// putting the dataset back when a load is cancelled.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "data/LineDataset.h"

// The type of the file at path. Throws std::runtime_error "file <fileName> does not exist", or
// std::filesystem::filesystem_error ("exists") when the file system refuses the query.
std::filesystem::file_type checkExists(const std::filesystem::path& path, const std::string& fileName);

// Opens the file at path (of the type checkExists gave) for binary reading. Throws
// std::runtime_error "failed to load file <fileName>" when it cannot be opened. Opening a named
// pipe waits for a writer, which would freeze the viewer, so a pipe fails the same way; a
// directory opens, and fileSizeOf rejects it.
std::ifstream openForReading(const std::filesystem::path& path, const std::string& fileName,
                             std::filesystem::file_type type);

// Throws std::filesystem::filesystem_error ("file_size"), for example for a directory.
uint64_t fileSizeOf(const std::filesystem::path& path);

float secondsSince(std::chrono::steady_clock::time_point start);

// Runs load on dataset. When it throws LoadCancelled (LineFileReader.h), dataset is put back
// exactly as it was passed in and the exception goes on; any other failure leaves dataset as load
// left it. load must not touch dataset.polylines unless it completes.
void keepDatasetOnCancel(LineDataset& dataset, const std::function<void()>& load);
