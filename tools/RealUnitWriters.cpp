/*
 * Turns generated polylines into the millimetre and data units of the real-unit file types and
 * picks the writer from the path's extension. The .vtk, .tck and .trk bytes come from the writers
 * in formats/, fed through sceneInFileUnits or polylineInFileUnits, while the CSV text is built
 * here; both ways convert vertices with inFileUnits, so the types agree. Scenes for .obj and .tck
 * are streamed as they are generated; the others are first collected whole.
 */
#include "tools/RealUnitWriters.h"

#include <filesystem>
#include <stdexcept>

#include "formats/ByteOutput.h"
#include "formats/TrkWriter.h"

namespace {

// With these numbers the unit cube covers -60 to 90 in x, 20 to 170 in y and -75 to 75 in z. A new
// scale or offset can need more decimals than the two counts below allow.
constexpr double kMillimetresPerUnit = 150.0;
constexpr double kOriginMillimetres[3] = {-60.0, 20.0, -75.0};
constexpr double kValueScale = 2.5;
constexpr double kValueOffset = 0.3;
// Six written decimals times 150 (or 2.5) plus a whole (or one-decimal) offset: the exact decimal
// value of a position has at most 5 decimals, that of a data value at most 7. Text files print
// exactly these, so they read back as the nearest double to the exact value.
constexpr int kPositionDecimals = 5;
// For example 0.123457 as x becomes 18.51855 - 60 = -41.48145, five decimals, and as a data value
// 0.3086425 + 0.3 = 0.6086425, seven.
constexpr int kValueDecimals = 7;

struct FileVertex {
    double position[3];
    double value;
};

// Rounds before scaling; scaling first would magnify the digits that the .obj text drops and the
// files would no longer match it.
FileVertex inFileUnits(const GeneratedVertex& vertex) {
    return {{asWritten(vertex.x) * kMillimetresPerUnit + kOriginMillimetres[0],
             asWritten(vertex.y) * kMillimetresPerUnit + kOriginMillimetres[1],
             asWritten(vertex.z) * kMillimetresPerUnit + kOriginMillimetres[2]},
            asWritten(vertex.data) * kValueScale + kValueOffset};
}

std::vector<GeneratedPolyline> generateAll(const SceneOptions& options) {
    std::vector<GeneratedPolyline> polylines;
    // The callback only lends the polyline, so a copy is kept.
    generateScene(options, [&](const GeneratedPolyline& polyline) { polylines.push_back(polyline); });
    return polylines;
}

WrittenPolyline polylineInFileUnits(const GeneratedPolyline& polyline) {
    WrittenPolyline written;
    for (const GeneratedVertex& generated : polyline) {
        const FileVertex vertex = inFileUnits(generated);
        written.push_back({{vertex.position[0], vertex.position[1], vertex.position[2]}, vertex.value});
    }
    return written;
}

}  // namespace

WrittenLines sceneInFileUnits(const std::vector<GeneratedPolyline>& polylines) {
    WrittenLines lines;
    lines.valueName = "data";
    for (const GeneratedPolyline& polyline : polylines) {
        lines.polylines.push_back(polylineInFileUnits(polyline));
    }
    return lines;
}

std::string vtkFileBytes(const std::vector<GeneratedPolyline>& polylines, const VtkWriteOptions& options) {
    // The WrittenLines argument selects the overload from formats/, so this is no recursion; the
    // two functions below work the same way.
    return vtkFileBytes(sceneInFileUnits(polylines), options);
}

TckFileBytes tckFileBytes(const std::vector<GeneratedPolyline>& polylines, TckDatatype datatype) {
    return tckFileBytes(sceneInFileUnits(polylines), datatype);
}

std::string trkFileBytes(const std::vector<GeneratedPolyline>& polylines, ByteOrder order) {
    return trkFileBytes(sceneInFileUnits(polylines), identityTrkGrid(), order);
}

// One row per vertex, with the polyline's 0-based index in the first column. An empty polyline
// gives no row but still uses up its index, so the column can skip numbers.
std::string csvFileBytes(const std::vector<GeneratedPolyline>& polylines) {
    std::string out = "line,x,y,z,data\n";
    for (size_t line = 0; line < polylines.size(); ++line) {
        for (const GeneratedVertex& generated : polylines[line]) {
            const FileVertex vertex = inFileUnits(generated);
            appendDecimal(out, static_cast<double>(line), 0);
            for (double coordinate : vertex.position) {
                out += ',';
                appendDecimal(out, coordinate, kPositionDecimals);
            }
            out += ',';
            appendDecimal(out, vertex.value, kValueDecimals);
            out += '\n';
        }
    }
    return out;
}

namespace {

// Track by track: the whole-brain benchmark file of 10^8 vertices would take gigabytes built whole.
LineFileSummary writeTckScene(const std::string& path, const SceneOptions& options) {
    constexpr size_t kFlushSize = size_t(1) << 20;
    constexpr TckDatatype kDatatype = TckDatatype::Float32LE;
    StreamedFile tracks(path);
    // The values go beside the tracks under the same name: brain.tck gets brain.tsf.
    StreamedFile values(std::filesystem::path(path).replace_extension(".tsf").string());
    // Every scene gives exactly polylineCount polylines.
    TckFileBytes files = tckHeaders(options.polylineCount, kDatatype);
    LineFileSummary summary;
    // Empties both buffers together, so tracks and values stay in step on disk.
    const auto flush = [&] {
        tracks.write(files.tracks);
        values.write(files.values);
        summary.byteCount += files.tracks.size();
        files = TckFileBytes();
    };
    generateScene(options, [&](const GeneratedPolyline& polyline) {
        appendTckTrack(files, polylineInFileUnits(polyline), kDatatype);
        summary.polylineCount += 1;
        summary.vertexCount += polyline.size();
        if (files.tracks.size() >= kFlushSize) {
            flush();
        }
    });
    // The end marks must follow the last track, and the flush after them also writes whatever
    // stayed below the threshold.
    appendTckEnd(files, kDatatype);
    flush();
    // Closed explicitly so that a failure to write the last bytes throws; the destructors would
    // swallow it.
    tracks.close();
    values.close();
    return summary;
}

}  // namespace

LineFileSummary writeSceneFile(const std::string& path, const SceneOptions& options) {
    // The comparison is case-sensitive, so .VTK is refused. A file named just .vtk has no
    // extension for std::filesystem and is refused too.
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".obj") {
        return writeLineFile(path, options);
    }
    const bool known = extension == ".vtk" || extension == ".tck" || extension == ".trk" || extension == ".csv";
    // Refused before generateAll, so that a mistyped name costs no scene generation and creates no
    // file.
    if (!known) {
        throw std::invalid_argument("FILE must end in .obj, .vtk, .tck, .trk or .csv: " + path);
    }
    if (extension == ".tck") {
        return writeTckScene(path, options);
    }
    const std::vector<GeneratedPolyline> polylines = generateAll(options);
    LineFileSummary summary;
    summary.polylineCount = polylines.size();
    for (const GeneratedPolyline& polyline : polylines) {
        summary.vertexCount += polyline.size();
    }
    std::string bytes;
    if (extension == ".vtk") {
        bytes = vtkFileBytes(polylines, VtkWriteOptions());
    } else if (extension == ".trk") {
        bytes = trkFileBytes(polylines, ByteOrder::Little);
    } else {
        bytes = csvFileBytes(polylines);
    }
    writeBytesToFile(path, bytes);
    summary.byteCount = bytes.size();
    return summary;
}
