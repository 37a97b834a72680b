#include "formats/LineDataFile.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "formats/CsvReader.h"
#include "data/FileBuffer.h"
#include "data/LineParser.h"
#include "data/LoadSteps.h"
#include "data/RealUnitLines.h"
#include "formats/TckReader.h"
#include "formats/TrkReader.h"
#include "formats/TrxReader.h"
#include "formats/VtkReader.h"
#include "formats/VtpReader.h"

namespace fs = std::filesystem;

namespace {

// Pieces small enough for progress to move smoothly and a cancellation to be seen soon.
constexpr uint64_t kReadPieceSize = uint64_t(1) << 20;

// What a reader needs besides the file's bytes.
struct ReadRequest {
    fs::path path;
    std::string fileName;
    std::string valueName;
    LoadProgress* progress;  // may be null
};

using ReadFunction = void (*)(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines);
// For a type whose reader reads the file (or folder) itself.
using PathReadFunction = void (*)(const ReadRequest& request, RealUnitLines& lines);

struct FittedReader {
    LineFileType type;
    ReadFunction read;
    const char* signature;  // the bytes every file of the type starts with; null when it has none
    PathReadFunction readPath = nullptr;  // used instead of read when given
};

// Enough of a file's start to tell the types that have a signature.
constexpr size_t kSignatureSize = 512;

// A whole file's bytes.
struct FileBytes {
    FileBuffer data;
    size_t size = 0;

    std::string_view view() const { return {data.get(), size}; }
};

// The whole file, read in pieces so that progress grows as it is read and a cancellation is seen
// between them. Adds the file's size to progress->fileSize.
FileBytes readFileBytes(const fs::path& path, const std::string& fileName, LoadProgress* progress) {
    InputFile file(path, fileName);
    const uint64_t size = file.size();
    if (progress != nullptr) {
        progress->fileSize += size;
    }
    FileBytes bytes{allocateFileBuffer(static_cast<size_t>(size)), 0};
    while (bytes.size < size) {
        throwIfCancelled(progress);
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(kReadPieceSize, size - bytes.size));
        // A file that shrank while being read is read as far as it goes.
        const size_t got = file.read(bytes.data.get() + bytes.size, piece);
        bytes.size += got;
        if (progress != nullptr) {
            progress->bytesProcessed += got;
        }
        if (got < piece) {
            break;
        }
    }
    return bytes;
}

void readVtk(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    readVtkLines(bytes, request.fileName, request.valueName, lines);
}

void readCsv(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    readCsvLines(bytes, request.fileName, request.valueName, lines);
}

fs::path valuesPathOf(const fs::path& tracksPath) {
    return fs::path(tracksPath).replace_extension(".tsf");
}

bool haveValuesFile(const fs::path& tracksPath) {
    std::error_code error;
    return fs::status(valuesPathOf(tracksPath), error).type() != fs::file_type::not_found;
}

// The one value array of a ".tck" file is the ".tsf" file beside it, chosen by its file name.
void checkTckValueName(const ReadRequest& request) {
    const fs::path valuesPath = valuesPathOf(request.path);
    const std::string valuesName = valuesPath.filename().string();
    const bool haveValues = haveValuesFile(request.path);
    if (request.valueName.empty() || (haveValues && request.valueName == valuesName)) {
        return;
    }
    throw std::runtime_error(request.fileName + ": no values named " + request.valueName + " (" +
                             (haveValues ? "the values come from " + valuesName : "no " + valuesName + " beside it") +
                             ")");
}

void readVtp(const ReadRequest& request, std::string_view bytes, RealUnitLines& lines) {
    readVtpLines(bytes, request.fileName, request.valueName, lines);
}

void readTck(const ReadRequest& request, RealUnitLines& lines);
void readTrk(const ReadRequest& request, RealUnitLines& lines);
void readTrx(const ReadRequest& request, RealUnitLines& lines);

const FittedReader kFittedReaders[] = {
    {{".vtk", "Legacy VTK polydata"}, readVtk, "# vtk DataFile"},
    {{".tck", "MRtrix tracks"}, nullptr, "mrtrix tracks\n", readTck},
    {{".trk", "TrackVis tracks"}, nullptr, "TRACK", readTrk},
    {{".csv", "CSV table of vertices"}, readCsv, nullptr},
    {{".trx", "TRX tractography"}, nullptr, "PK\x03\x04", readTrx},
    // Its signature, "<VTKFile", comes after the XML declaration: see looksLikeVtkXml.
    {{".vtp", "VTK XML polydata"}, readVtp, nullptr},
};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The reader of an extension, compared without regard to ASCII case.
const FittedReader* readerFor(const std::string& extension) {
    const std::string lower = lowerCase(extension);
    for (const FittedReader& reader : kFittedReaders) {
        if (lower == reader.type.extension) {
            return &reader;
        }
    }
    return nullptr;
}

bool startsWith(std::string_view bytes, const char* signature) {
    return signature != nullptr && bytes.substr(0, std::char_traits<char>::length(signature)) == signature;
}

bool hasSignatureOf(const FittedReader& reader, std::string_view bytes) {
    return reader.read == readVtp ? looksLikeVtkXml(bytes.substr(0, kSignatureSize))
                                  : startsWith(bytes, reader.signature);
}

// A file whose extension names one type and whose first bytes are another type's signature is
// refused with both named, rather than with the first reader's complaint about the bytes.
void checkContentMatches(const FittedReader& reader, std::string_view bytes, const std::string& fileName) {
    if (hasSignatureOf(reader, bytes)) {
        return;
    }
    for (const FittedReader& other : kFittedReaders) {
        if (&other != &reader && hasSignatureOf(other, bytes)) {
            throw std::runtime_error(fileName + ": byte 0: the extension says " + reader.type.name + " (" +
                                     reader.type.extension + ") but the content is " + other.type.name + " (" +
                                     other.type.extension + ")");
        }
    }
}

// checkContentMatches for a reader that reads the open file itself.
void checkStartMatches(const FittedReader& reader, const InputFile& file, const std::string& fileName) {
    std::string start(kSignatureSize, '\0');
    start.resize(file.readAt(&start[0], start.size(), 0));
    checkContentMatches(reader, start, fileName);
}

// The values of a ".tck" file live in the ".tsf" file of the same name, when there is one. Both
// are read in blocks, never held whole.
void readTck(const ReadRequest& request, RealUnitLines& lines) {
    const InputFile file(request.path, request.fileName);
    checkStartMatches(*readerFor(".tck"), file, request.fileName);
    const fs::path valuesPath = valuesPathOf(request.path);
    const TckNames names{request.fileName, valuesPath.filename().string()};
    if (!haveValuesFile(request.path)) {
        readTckFiles(file, nullptr, names, lines, request.progress);
        return;
    }
    checkExists(valuesPath, names.values);
    const InputFile values(valuesPath, names.values);
    readTckFiles(file, &values, names, lines, request.progress);
    lines.setValueChoice({names.values}, names.values);
}

// Read in runs of whole tracks, never held whole.
void readTrk(const ReadRequest& request, RealUnitLines& lines) {
    const InputFile file(request.path, request.fileName);
    checkStartMatches(*readerFor(".trk"), file, request.fileName);
    readTrkFile(file, request.fileName, request.valueName, lines, request.progress);
}

// A TRX folder is read as it is; a TRX file must be a zip archive.
void readTrx(const ReadRequest& request, RealUnitLines& lines) {
    if (isTrxFolder(request.path)) {
        readTrxLines(TrxArchive::openFolder(request.path, request.fileName), request.valueName, lines,
                     request.progress);
        return;
    }
    std::string start(kSignatureSize, '\0');
    {
        InputFile file(request.path, request.fileName);
        start.resize(file.read(&start[0], start.size()));
    }
    checkContentMatches(*readerFor(".trx"), start, request.fileName);
    readTrxLines(TrxArchive::openZipFile(request.path, request.fileName), request.valueName, lines,
                 request.progress);
}

void readAndMeasure(LineDataset& dataset, const FittedReader& reader, const ReadRequest& request,
                    std::chrono::steady_clock::time_point start) {
    RealUnitLines lines;
    if (reader.readPath != nullptr) {
        reader.readPath(request, lines);
    } else {
        // The bytes are freed before preprocessing.
        const FileBytes bytes = readFileBytes(request.path, request.fileName, request.progress);
        checkContentMatches(reader, bytes.view(), request.fileName);
        reader.read(request, bytes.view(), lines);
    }
    throwIfCancelled(request.progress);
    setLoadPhase(request.progress, LoadPhase::Measuring);
    lines.moveFittedInto(dataset);
    dataset.loadingTime = secondsSince(start);
    preprocessLines(dataset);
}

void loadFitted(LineDataset& dataset, const std::string& extension, const ReadRequest& request) {
    resetStatistics(dataset);
    const auto start = std::chrono::steady_clock::now();
    const FittedReader* reader = readerFor(extension);
    if (reader == nullptr) {
        throw std::runtime_error("extension error: " + extension);
    }
    checkExists(request.path, request.fileName);
    dataset.fileName = request.fileName;
    if (reader->readPath == readTck) {
        checkTckValueName(request);
    }
    try {
        readAndMeasure(dataset, *reader, request, start);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("not enough memory to load file " + request.fileName);
    }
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

std::vector<std::string> lineFileTypeFilters() {
    std::vector<std::string> filters(1);
    for (const LineFileType& type : lineFileTypes()) {
        filters[0] += (filters[0].empty() ? "" : ";") + std::string(type.extension);
        filters.push_back(type.extension);
    }
    return filters;
}

void loadLineDataFile(LineDataset& dataset, const std::string& path, const std::string& valueName,
                      LoadProgress* progress) {
    fs::path filePath(path);
    const bool trxFolder = isTrxFolder(filePath);
    if (trxFolder && !filePath.has_filename()) {
        filePath = filePath.parent_path();  // "tracts.trx/" is named tracts.trx
    }
    // A folder holding a TRX file's entries reads as ".trx", whatever its name.
    const std::string extension = trxFolder ? ".trx" : filePath.extension().string();
    if (extension == ".obj") {
        loadLineFile(dataset, path, progress);
        return;
    }
    if (progress != nullptr) {
        progress->fileSize = 0;
        progress->bytesProcessed = 0;
        progress->phase = LoadPhase::Reading;
    }
    const ReadRequest request{filePath, filePath.filename().string(), valueName, progress};
    keepDatasetOnCancel(dataset, [&] { loadFitted(dataset, extension, request); });
}
