#include "data/LoadSteps.h"

#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "data/LineFileReader.h"

namespace fs = std::filesystem;

fs::file_type checkExists(const fs::path& path, const std::string& fileName) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        throw std::runtime_error("file " + fileName + " does not exist");
    }
    if (error) {
        throw fs::filesystem_error("exists", path, error);
    }
    return status.type();
}

std::ifstream openForReading(const fs::path& path, const std::string& fileName, fs::file_type type) {
    std::ifstream stream;
    if (type != fs::file_type::fifo) {
        stream.open(path, std::ios::in | std::ios::binary);
    }
    if (!stream.is_open()) {
        throw std::runtime_error("failed to load file " + fileName);
    }
    return stream;
}

uint64_t fileSizeOf(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        throw fs::filesystem_error("file_size", path, error);
    }
    return size;
}

float secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}

void keepDatasetOnCancel(LineDataset& dataset, const std::function<void()>& load) {
    // Everything but the polylines, which a cancelled load never touches, is copied for a
    // cancellation to put back.
    std::vector<Polyline> polylines = std::move(dataset.polylines);
    LineDataset before = dataset;
    dataset.polylines = std::move(polylines);
    try {
        load();
    } catch (const LoadCancelled&) {
        before.polylines = std::move(dataset.polylines);
        dataset = std::move(before);
        throw;
    }
}
