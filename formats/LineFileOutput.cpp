/*
 * Turns polylines into the bytes of one or more output files, with the writer chosen by the path's
 * extension. lineFileOutputs lowers the extension, finds its row in kWriters and calls that row's
 * function with a Request; the function returns each output path paired with its contents. Nothing
 * here opens a file, so storing the results is left to the caller. The extension list and the
 * error text are both built from kWriters, so a new type needs only a function and a row.
 */
#include "formats/LineFileOutput.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "formats/ObjWriter.h"
#include "formats/TckWriter.h"
#include "formats/TrkWriter.h"
#include "formats/TrxWriter.h"
#include "formats/VtkWriter.h"
#include "formats/VtpWriter.h"

namespace fs = std::filesystem;

namespace {

// Holds references to the lines and the grid, so it must not outlive the call it is built for.
struct Request {
    fs::path path;
    const WrittenLines& lines;
    const TrkGrid& trkReference;
};

using WriteFunction = std::vector<OutputFile> (*)(const Request& request);

struct Writer {
    const char* extension;
    WriteFunction write;
};

std::vector<OutputFile> writeTck(const Request& request) {
    TckFileBytes files = tckFileBytes(request.lines, TckDatatype::Float32LE);
    // Only the last extension is replaced and the rest of the path keeps its case: "a/B.TCK" is
    // written as given, with its values in "a/B.tsf".
    return {{request.path.string(), std::move(files.tracks)},
            {fs::path(request.path).replace_extension(".tsf").string(), std::move(files.values)}};
}

std::vector<OutputFile> writeTrk(const Request& request) {
    return {{request.path.string(), trkFileBytes(request.lines, request.trkReference, ByteOrder::Little)}};
}

std::vector<OutputFile> writeTrx(const Request& request) {
    return {{request.path.string(), trxFileBytes(request.lines)}};
}

std::vector<OutputFile> writeVtk(const Request& request) {
    return {{request.path.string(), vtkFileBytes(request.lines, VtkWriteOptions{})}};
}

std::vector<OutputFile> writeVtp(const Request& request) {
    return {{request.path.string(), vtpFileBytes(request.lines)}};
}

std::vector<OutputFile> writeObj(const Request& request) {
    return {{request.path.string(), objFileBytes(request.lines)}};
}

// The extensions must be lower case and include the dot, because they are compared with an already
// lowered extension.
const Writer kWriters[] = {
    {".tck", writeTck}, {".trk", writeTrk}, {".trx", writeTrx},
    {".vtk", writeVtk}, {".vtp", writeVtp}, {".obj", writeObj},
};

std::string lowerCase(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

const std::vector<std::string>& writableLineFileExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> list;
        for (const Writer& writer : kWriters) {
            list.push_back(writer.extension);
        }
        return list;
    }();
    return extensions;
}

std::vector<OutputFile> lineFileOutputs(const std::string& path, const WrittenLines& lines,
                                        const TrkGrid& trkReference) {
    const fs::path filePath(path);
    // Only the part from the last dot counts: "x.old.trk" gives ".trk". A name without a dot, or
    // just ".trk", has an empty extension and ends in the exception below.
    const std::string extension = lowerCase(filePath.extension().string());
    for (const Writer& writer : kWriters) {
        if (extension == writer.extension) {
            return writer.write(Request{filePath, lines, trkReference});
        }
    }
    std::string known;
    for (const std::string& each : writableLineFileExtensions()) {
        known += (known.empty() ? "" : ", ") + each;
    }
    throw std::invalid_argument(path + ": cannot write this type; the output must end in one of " + known);
}
