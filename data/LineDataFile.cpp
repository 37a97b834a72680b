#include "data/LineDataFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "data/CsvReader.h"
#include "data/FileBuffer.h"
#include "data/LineParser.h"
#include "data/RealUnitLines.h"
#include "data/TckReader.h"
#include "data/TrkReader.h"
#include "data/VtkReader.h"

namespace fs = std::filesystem;

namespace {

// What a reader needs besides the file's bytes.
struct ReadRequest {
    fs::path path;
    std::string fileName;
    std::string valueName;
};

using ReadFunction = void (*)(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines);

struct FittedReader {
    LineFileType type;
    ReadFunction read;
};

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

// A whole file's bytes.
struct FileBytes {
    FileBuffer data;
    size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

// The whole file in one read. A pipe would block until a writer comes, so it fails like a file
// that cannot be opened; a directory opens but fails the size query.
FileBytes readFileBytes(const fs::path& path, const std::string& fileName, fs::file_type type) {
    std::ifstream stream;
    if (type != fs::file_type::fifo) {
        stream.open(path, std::ios::in | std::ios::binary);
    }
    if (!stream.is_open()) {
        throw std::runtime_error("failed to load file " + fileName);
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        throw fs::filesystem_error("file_size", path, error);
    }
    FileBytes bytes{allocateFileBuffer(static_cast<size_t>(size)), 0};
    stream.read(bytes.data.get(), static_cast<std::streamsize>(size));
    // A file that shrank while being read is read as far as it goes.
    bytes.size = static_cast<size_t>(stream.gcount());
    return bytes;
}

void readVtk(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    readVtkLines(bytes, request.fileName, request.valueName, lines);
}

void readTrk(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    readTrkLines(bytes, request.fileName, request.valueName, lines);
}

void readCsv(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    readCsvLines(bytes, request.fileName, request.valueName, lines);
}

// The values of a ".tck" file live in the ".tsf" file of the same name, when there is one.
void readTck(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    const fs::path valuesPath = fs::path(request.path).replace_extension(".tsf");
    const TckNames names{request.fileName, valuesPath.filename().string()};
    std::error_code error;
    if (fs::status(valuesPath, error).type() == fs::file_type::not_found) {
        readTckLines(bytes, std::nullopt, names, lines);
        return;
    }
    const FileBytes values = readFileBytes(valuesPath, names.values, checkExists(valuesPath, names.values));
    readTckLines(bytes, values.view(), names, lines);
}

const FittedReader kFittedReaders[] = {
    {{".vtk", "Legacy VTK polydata"}, readVtk},
    {{".tck", "MRtrix tracks"}, readTck},
    {{".trk", "TrackVis tracks"}, readTrk},
    {{".csv", "CSV table of vertices"}, readCsv},
};

const FittedReader* readerFor(const std::string& extension) {
    for (const FittedReader& reader : kFittedReaders) {
        if (extension == reader.type.extension) {
            return &reader;
        }
    }
    return nullptr;
}

float secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}

}  // namespace

const std::vector<LineFileType>& lineFileTypes() {
    static const std::vector<LineFileType> types = [] {
        std::vector<LineFileType> list{{".obj", "Line data"}};
        for (const FittedReader& reader : kFittedReaders) {
            list.push_back(reader.type);
        }
        return list;
    }();
    return types;
}

void loadLineDataFile(LineDataset& dataset, const std::string& path, const std::string& valueName) {
    const fs::path filePath(path);
    const std::string extension = filePath.extension().string();
    if (extension == ".obj") {
        loadLineFile(dataset, path);
        return;
    }
    resetStatistics(dataset);
    const auto start = std::chrono::steady_clock::now();
    const FittedReader* reader = readerFor(extension);
    if (reader == nullptr) {
        throw std::runtime_error("extension error: " + extension);
    }
    const ReadRequest request{filePath, filePath.filename().string(), valueName};
    const fs::file_type type = checkExists(filePath, request.fileName);
    dataset.fileName = request.fileName;

    RealUnitLines lines;
    {
        // The bytes are freed before preprocessing.
        const FileBytes bytes = readFileBytes(filePath, request.fileName, type);
        reader->read(request, bytes.view(), lines);
    }
    lines.moveFittedInto(dataset);
    dataset.loadingTime = secondsSince(start);
    preprocessLines(dataset);
}
