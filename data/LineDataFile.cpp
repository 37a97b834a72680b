/*
 * Loads a line file by its extension: ".obj" goes to loadLineFile, while the other types are read
 * whole into memory, parsed by the reader paired with the extension in kFittedReaders, moved into
 * the dataset and preprocessed. The same table feeds the lists of types and filters. Statistics
 * are reset first, because preprocessLines expects their initial values.
 */
#include "data/LineDataFile.h"

#include <algorithm>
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
#include "data/LoadSteps.h"
#include "data/RealUnitLines.h"
#include "data/TckReader.h"
#include "data/TrkReader.h"
#include "data/VtkReader.h"

namespace fs = std::filesystem;

namespace {

// Pieces small enough for progress to move smoothly and a cancellation to be seen soon.
constexpr uint64_t kReadPieceSize = uint64_t(1) << 20;

// What a reader needs besides the file's bytes.
struct ReadRequest {
    fs::path path;
    std::string fileName;
    // Not used by readTck, whose values can only come from the ".tsf" file.
    std::string valueName;
    LoadProgress* progress;  // may be null
};

using ReadFunction = void (*)(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines);

struct FittedReader {
    LineFileType type;
    ReadFunction read;
};

// A whole file's bytes.
struct FileBytes {
    FileBuffer data;
    // Bytes read so far, so that view() leaves out the uncleared rest of the buffer.
    size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

// The whole file, read in pieces so that progress grows as it is read and a cancellation is seen
// between them. Adds the file's size to progress->fileSize.
FileBytes readFileBytes(const fs::path& path, const std::string& fileName, fs::file_type type,
                        LoadProgress* progress) {
    std::ifstream stream = openForReading(path, fileName, type);
    const uint64_t size = fileSizeOf(path);
    if (progress != nullptr) {
        // Added, not set: a ".tck" load comes here again for its ".tsf" file, so 5 MB of tracks
        // and 1 MB of values end at 6 MB.
        progress->fileSize += size;
    }
    FileBytes bytes{allocateFileBuffer(static_cast<size_t>(size)), 0};
    while (bytes.size < size && stream) {
        throwIfCancelled(progress);
        // The last piece is only what is left: 2.5 MiB is read as 1, 1 and 0.5 MiB. Bytes appended
        // after the size was taken are left out, and an empty file skips the loop.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(kReadPieceSize, size - bytes.size));
        stream.read(bytes.data.get() + bytes.size, static_cast<std::streamsize>(piece));
        // A file that shrank while being read is read as far as it goes.
        const auto got = static_cast<size_t>(stream.gcount());
        bytes.size += got;
        if (progress != nullptr) {
            progress->bytesProcessed += got;
        }
    }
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
    // Only a file reported as absent means no values. On other errors, such as denied access,
    // status returns another type instead of throwing, and the load goes on to checkExists.
    if (fs::status(valuesPath, error).type() == fs::file_type::not_found) {
        readTckLines(bytes, std::nullopt, names, lines);
        return;
    }
    const FileBytes values = readFileBytes(valuesPath, names.values,
                                           checkExists(valuesPath, names.values), request.progress);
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
        // The match is exact, case included: ".VTK" finds no reader.
        if (extension == reader.type.extension) {
            return &reader;
        }
    }
    return nullptr;
}

void loadFitted(LineDataset& dataset, const std::string& extension, const ReadRequest& request) {
    resetStatistics(dataset);
    const auto start = std::chrono::steady_clock::now();
    const FittedReader* reader = readerFor(extension);
    if (reader == nullptr) {
        throw std::runtime_error("extension error: " + extension);
    }
    // Comes after the extension check, so an unknown type fails before the file is touched and
    // fileName keeps its old value.
    const fs::file_type type = checkExists(request.path, request.fileName);
    dataset.fileName = request.fileName;

    // Outlives bytes, so it must keep no view into them.
    RealUnitLines lines;
    {
        // The bytes are freed before preprocessing.
        const FileBytes bytes = readFileBytes(request.path, request.fileName, type, request.progress);
        reader->read(request, bytes.view(), lines);
    }
    // Last check before the dataset's polylines are replaced; preprocessLines looks for no
    // cancellation.
    throwIfCancelled(request.progress);
    lines.moveFittedInto(dataset);
    // Taken before preprocessLines, which times itself into preprocessTime.
    dataset.loadingTime = secondsSince(start);
    preprocessLines(dataset);
}

}  // namespace

const std::vector<LineFileType>& lineFileTypes() {
    static const std::vector<LineFileType> types = [] {
        // ".obj" has no row in the table, so it is put in by hand, ahead of the others.
        std::vector<LineFileType> list{{".obj", "Line data"}};
        for (const FittedReader& reader : kFittedReaders) {
            list.push_back(reader.type);
        }
        return list;
    }();
    return types;
}

std::vector<std::string> lineFileTypeFilters() {
    std::vector<std::string> filters(1);
    for (const LineFileType& type : lineFileTypes()) {
        // Entry 0 joins the types as ".obj;.vtk;.tck;.trk;.csv"; each type then follows alone, six
        // entries in total.
        filters[0] += (filters[0].empty() ? "" : ";") + std::string(type.extension);
        filters.push_back(type.extension);
    }
    return filters;
}

void loadLineDataFile(LineDataset& dataset, const std::string& path, const std::string& valueName,
                      LoadProgress* progress) {
    const fs::path filePath(path);
    const std::string extension = filePath.extension().string();
    // valueName has no effect on these files.
    if (extension == ".obj") {
        loadLineFile(dataset, path, progress);
        return;
    }
    if (progress != nullptr) {
        // readFileBytes only adds to these counters, so an earlier load's figures must be cleared
        // first.
        progress->fileSize = 0;
        progress->bytesProcessed = 0;
    }
    const ReadRequest request{filePath, filePath.filename().string(), valueName, progress};
    keepDatasetOnCancel(dataset, [&] { loadFitted(dataset, extension, request); });
}
