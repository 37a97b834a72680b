#include "data/LineParser.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "data/LineStateMachine.h"

namespace fs = std::filesystem;

std::vector<Polyline> parseLineText(const char* text, size_t size) {
    LineParser parser;
    parseLineChunk(parser, text, text + size);
    return std::move(parser.polylineList);
}

namespace {

void checkExtension(const fs::path& filePath) {
    const std::string extension = filePath.extension().string();
    if (extension != ".obj") {
        throw std::runtime_error("extension error: " + extension);
    }
}

fs::file_type checkExists(const fs::path& filePath, const std::string& fileName) {
    std::error_code error;
    const fs::file_status status = fs::status(filePath, error);
    if (status.type() == fs::file_type::not_found) {
        throw std::runtime_error("file " + fileName + " does not exist");
    }
    if (error) {
        throw fs::filesystem_error("exists", filePath, error);
    }
    return status.type();
}

uint64_t fileSizeOf(const fs::path& filePath) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(filePath, error);
    if (error) {
        throw fs::filesystem_error("file_size", filePath, error);
    }
    return size;
}

float secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}

void loadUncancelled(LineDataset& dataset, const std::string& path, LoadProgress* progress) {
    resetStatistics(dataset);
    const auto start = std::chrono::steady_clock::now();

    const fs::path filePath(path);
    const std::string fileName = filePath.filename().string();
    checkExtension(filePath);
    const fs::file_type type = checkExists(filePath, fileName);
    dataset.fileName = fileName;

    // Opening a named pipe waits for a writer, which would freeze the viewer; such files fail like
    // any file that cannot be opened. Directories go on to the size query, which rejects them.
    const bool mayBlock = type == fs::file_type::fifo;
    std::ifstream stream;
    if (!mayBlock) {
        stream.open(filePath, std::ios::in | std::ios::binary);
    }
    if (mayBlock || !stream) {
        throw std::runtime_error("failed to load file " + fileName);
    }
    const uint64_t size = fileSizeOf(filePath);
    std::vector<Polyline> polylines;
    try {
        polylines = readLineText(stream, size, defaultReadOptions(), progress);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory to load file " + fileName);
    }

    dataset.loadingTime = secondsSince(start);
    dataset.polylines = std::move(polylines);
    preprocessLines(dataset);
}

}  // namespace

void loadLineFile(LineDataset& dataset, std::string path, LoadProgress* progress) {
    // Everything but the polylines, which a cancelled load never touches, is kept for a
    // cancellation to put back.
    std::vector<Polyline> polylines = std::move(dataset.polylines);
    LineDataset before = dataset;
    dataset.polylines = std::move(polylines);
    try {
        loadUncancelled(dataset, path, progress);
    } catch (const LoadCancelled&) {
        before.polylines = std::move(dataset.polylines);
        dataset = std::move(before);
        throw;
    }
}
