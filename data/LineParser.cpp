/*
 * Loads an ".obj" line file into a dataset: checks on the path, then the block-wise read, then the
 * join and preprocessing. The new polylines stay in a local list until reading has succeeded, so a
 * failed read leaves the old ones in place.
 */
#include "data/LineParser.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <new>
#include <stdexcept>
#include <utility>

#include "data/LineStateMachine.h"
#include "data/LoadSteps.h"

namespace fs = std::filesystem;

std::vector<Polyline> parseLineText(const char* text, size_t size) {
    LineParser parser;
    // A token still open when the text ends, with no separator after it, is neither converted nor
    // reported.
    parseLineChunk(parser, text, text + size);
    return std::move(parser.polylineList);
}

namespace {

// Case counts, and only the last suffix is compared: "a.obj.txt" fails with ".txt", "A.OBJ" with
// ".OBJ".
void checkExtension(const fs::path& filePath) {
    const std::string extension = filePath.extension().string();
    if (extension != ".obj") {
        throw std::runtime_error("extension error: " + extension);
    }
}

void loadUncancelled(LineDataset& dataset, const std::string& path, LoadProgress* progress) {
    resetStatistics(dataset);
    const auto start = std::chrono::steady_clock::now();

    const fs::path filePath(path);
    const std::string fileName = filePath.filename().string();
    checkExtension(filePath);
    checkExists(filePath, fileName);
    dataset.fileName = fileName;

    InputFile file(filePath, fileName);
    InputFileBuffer buffer(file);
    std::istream stream(&buffer);
    std::vector<Polyline> polylines;
    try {
        polylines = readLineText(stream, file.size(), defaultReadOptions(), progress);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory to load file " + fileName);
    }

    // Taken before the join, so the time covers the path checks and the read but not the
    // preprocessing.
    dataset.loadingTime = secondsSince(start);
    dataset.polylines = joinPolylines(std::move(polylines));
    setLoadPhase(progress, LoadPhase::Measuring);
    preprocessLines(dataset);
}

}  // namespace

void loadLineFile(LineDataset& dataset, std::string path, LoadProgress* progress) {
    setLoadPhase(progress, LoadPhase::Reading);
    keepDatasetOnCancel(dataset, [&] { loadUncancelled(dataset, path, progress); });
}
