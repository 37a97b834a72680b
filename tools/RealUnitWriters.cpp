#include "tools/RealUnitWriters.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

constexpr double kMillimetresPerUnit = 150.0;
constexpr double kOriginMillimetres[3] = {-60.0, 20.0, -75.0};
constexpr double kValueScale = 2.5;
constexpr double kValueOffset = 0.3;
// Six written decimals times 150 (or 2.5) plus a whole (or one-decimal) offset: the exact decimal
// value of a position has at most 5 decimals, that of a data value at most 7. Text files print
// exactly these, so they read back as the nearest double to the exact value.
constexpr int kPositionDecimals = 5;
constexpr int kValueDecimals = 7;

struct FileVertex {
    double position[3];
    double value;
};

FileVertex inFileUnits(const GeneratedVertex& vertex) {
    return {{asWritten(vertex.x) * kMillimetresPerUnit + kOriginMillimetres[0],
             asWritten(vertex.y) * kMillimetresPerUnit + kOriginMillimetres[1],
             asWritten(vertex.z) * kMillimetresPerUnit + kOriginMillimetres[2]},
            asWritten(vertex.data) * kValueScale + kValueOffset};
}

void appendOrdered(std::string& out, uint64_t bits, size_t width, ByteOrder order) {
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = 8 * (order == ByteOrder::Big ? width - 1 - i : i);
        out += static_cast<char>((bits >> shift) & 0xFF);
    }
}

void appendFloat32(std::string& out, double value, ByteOrder order) {
    const float single = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    appendOrdered(out, bits, 4, order);
}

void appendFloat64(std::string& out, double value, ByteOrder order) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendOrdered(out, bits, 8, order);
}

void appendInt32(std::string& out, int64_t value, ByteOrder order) {
    appendOrdered(out, static_cast<uint32_t>(value), 4, order);
}

// value with the given number of decimals; whole numbers, such as ids, with none.
void appendDecimal(std::string& out, double value, int decimals) {
    char buffer[400];  // room for any double in fixed notation
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr);
}

std::vector<FileVertex> fileVerticesOf(const std::vector<GeneratedPolyline>& polylines) {
    std::vector<FileVertex> vertices;
    for (const GeneratedPolyline& polyline : polylines) {
        for (const GeneratedVertex& vertex : polyline) {
            vertices.push_back(inFileUnits(vertex));
        }
    }
    return vertices;
}

// One VTK number array: big-endian binary followed by a line end, or text with one tuple a line.
enum class VtkNumber { Float32, Float64, Int32, Int64 };

struct VtkArray {
    std::string& out;
    bool binary;
    VtkNumber type;
    int decimals;  // in ASCII files

    void add(double value) {
        if (!binary) {
            appendDecimal(out, value, decimals);
            out += ' ';
        } else if (type == VtkNumber::Float32) {
            appendFloat32(out, value, ByteOrder::Big);
        } else if (type == VtkNumber::Float64) {
            appendFloat64(out, value, ByteOrder::Big);
        } else if (type == VtkNumber::Int32) {
            appendInt32(out, static_cast<int64_t>(value), ByteOrder::Big);
        } else {
            appendOrdered(out, static_cast<uint64_t>(value), 8, ByteOrder::Big);
        }
    }
    void endTuple() {
        if (!binary) {
            out.back() = '\n';
        }
    }
    void end() {
        if (binary) {
            out += '\n';
        }
    }
};

void appendVtkPoints(std::string& out, const std::vector<FileVertex>& vertices, const VtkWriteOptions& options) {
    out += "POINTS " + std::to_string(vertices.size()) + (options.doublePoints ? " double\n" : " float\n");
    VtkArray points{out, options.binary, options.doublePoints ? VtkNumber::Float64 : VtkNumber::Float32,
                    kPositionDecimals};
    for (const FileVertex& vertex : vertices) {
        for (double coordinate : vertex.position) {
            points.add(coordinate);
        }
        points.endTuple();
    }
    points.end();
}

void appendVtkLines(std::string& out, const std::vector<GeneratedPolyline>& polylines, size_t vertexCount,
                    const VtkWriteOptions& options) {
    const size_t cellCount = polylines.size();
    if (!options.offsetsLayout) {
        out += "LINES " + std::to_string(cellCount) + " " + std::to_string(cellCount + vertexCount) + "\n";
        VtkArray cells{out, options.binary, VtkNumber::Int32, 0};
        uint64_t next = 0;
        for (const GeneratedPolyline& polyline : polylines) {
            cells.add(static_cast<double>(polyline.size()));
            for (size_t k = 0; k < polyline.size(); ++k) {
                cells.add(static_cast<double>(next++));
            }
            cells.endTuple();
        }
        cells.end();
        return;
    }
    out += "LINES " + std::to_string(cellCount + 1) + " " + std::to_string(vertexCount) + "\n";
    out += "OFFSETS vtktypeint64\n";
    VtkArray offsets{out, options.binary, VtkNumber::Int64, 0};
    uint64_t offset = 0;
    offsets.add(0.0);
    for (const GeneratedPolyline& polyline : polylines) {
        offset += polyline.size();
        offsets.add(static_cast<double>(offset));
    }
    offsets.endTuple();
    offsets.end();
    out += "CONNECTIVITY vtktypeint64\n";
    VtkArray connectivity{out, options.binary, VtkNumber::Int64, 0};
    for (uint64_t id = 0; id < vertexCount; ++id) {
        connectivity.add(static_cast<double>(id));
    }
    if (vertexCount > 0) {
        connectivity.endTuple();
    }
    connectivity.end();
}

void appendVtkValues(std::string& out, const std::vector<FileVertex>& vertices, bool binary) {
    out += "POINT_DATA " + std::to_string(vertices.size()) + "\nSCALARS data float 1\nLOOKUP_TABLE default\n";
    VtkArray values{out, binary, VtkNumber::Float32, kValueDecimals};
    for (const FileVertex& vertex : vertices) {
        values.add(vertex.value);
        values.endTuple();
    }
    values.end();
}

// MRtrix header: the data start right after it, and the offset's own digits count.
std::string mrtrixHeader(const char* firstLine, size_t count, const char* datatype) {
    const std::string start = std::string(firstLine) + "\ncount: " + std::to_string(count) +
                              "\ndatatype: " + datatype + "\nfile: . ";
    const std::string end = "\nEND\n";
    size_t offset = start.size() + end.size();
    while (start.size() + std::to_string(offset).size() + end.size() != offset) {
        offset = start.size() + std::to_string(offset).size() + end.size();
    }
    return start + std::to_string(offset) + end;
}

struct TckLayout {
    const char* name;
    bool doublePrecision;
    ByteOrder order;
};

TckLayout tckLayoutOf(TckDatatype datatype) {
    switch (datatype) {
    case TckDatatype::Float32LE: return {"Float32LE", false, ByteOrder::Little};
    case TckDatatype::Float32BE: return {"Float32BE", false, ByteOrder::Big};
    case TckDatatype::Float64LE: return {"Float64LE", true, ByteOrder::Little};
    case TckDatatype::Float64BE: return {"Float64BE", true, ByteOrder::Big};
    }
    return {"Float32LE", false, ByteOrder::Little};
}

void appendTckNumbers(std::string& out, const TckLayout& layout, std::initializer_list<double> numbers) {
    for (double number : numbers) {
        if (layout.doublePrecision) {
            appendFloat64(out, number, layout.order);
        } else {
            appendFloat32(out, number, layout.order);
        }
    }
}

void appendTrkHeader(std::string& out, size_t trackCount, ByteOrder order) {
    std::string header(1000, '\0');
    std::memcpy(&header[0], "TRACK", 5);
    std::string fields;
    for (int axis = 0; axis < 3; ++axis) appendOrdered(fields, 1, 2, order);           // dim
    for (int axis = 0; axis < 3; ++axis) appendFloat32(fields, 1.0, order);            // voxel_size
    header.replace(6, fields.size(), fields);
    fields.clear();
    appendOrdered(fields, 1, 2, order);  // n_scalars
    header.replace(36, 2, fields);
    std::memcpy(&header[38], "data", 4);  // scalar_name[0]
    fields.clear();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            appendFloat32(fields, row == column ? 1.0 : 0.0, order);  // vox_to_ras: the identity
        }
    }
    header.replace(440, fields.size(), fields);
    std::memcpy(&header[948], "RAS", 3);  // voxel_order
    fields.clear();
    appendInt32(fields, static_cast<int64_t>(trackCount), order);  // n_count
    appendInt32(fields, 2, order);                                 // version
    appendInt32(fields, 1000, order);                              // hdr_size
    header.replace(988, 12, fields);
    out += header;
}

std::vector<GeneratedPolyline> generateAll(const SceneOptions& options) {
    std::vector<GeneratedPolyline> polylines;
    generateScene(options, [&](const GeneratedPolyline& polyline) { polylines.push_back(polyline); });
    return polylines;
}

}  // namespace

std::string vtkFileBytes(const std::vector<GeneratedPolyline>& polylines, const VtkWriteOptions& options) {
    const std::vector<FileVertex> vertices = fileVerticesOf(polylines);
    std::string out = std::string("# vtk DataFile Version ") + (options.offsetsLayout ? "5.1" : "4.2") +
                      "\nFilumen scene in millimetres\n" + (options.binary ? "BINARY" : "ASCII") +
                      "\nDATASET POLYDATA\n";
    appendVtkPoints(out, vertices, options);
    appendVtkLines(out, polylines, vertices.size(), options);
    appendVtkValues(out, vertices, options.binary);
    return out;
}

TckFileBytes tckFileBytes(const std::vector<GeneratedPolyline>& polylines, TckDatatype datatype) {
    const TckLayout layout = tckLayoutOf(datatype);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    std::string tracks = mrtrixHeader("mrtrix tracks", polylines.size(), layout.name);
    std::string values = mrtrixHeader("mrtrix track scalars", polylines.size(), layout.name);
    for (const GeneratedPolyline& polyline : polylines) {
        for (const GeneratedVertex& generated : polyline) {
            const FileVertex vertex = inFileUnits(generated);
            appendTckNumbers(tracks, layout, {vertex.position[0], vertex.position[1], vertex.position[2]});
            appendTckNumbers(values, layout, {vertex.value});
        }
        appendTckNumbers(tracks, layout, {nan, nan, nan});
        appendTckNumbers(values, layout, {nan});
    }
    appendTckNumbers(tracks, layout, {infinity, infinity, infinity});
    appendTckNumbers(values, layout, {infinity});
    return {tracks, values};
}

std::string trkFileBytes(const std::vector<GeneratedPolyline>& polylines, ByteOrder order) {
    std::string out;
    appendTrkHeader(out, polylines.size(), order);
    for (const GeneratedPolyline& polyline : polylines) {
        appendInt32(out, static_cast<int64_t>(polyline.size()), order);
        for (const GeneratedVertex& generated : polyline) {
            const FileVertex vertex = inFileUnits(generated);
            // Positions are stored from the corner of the first 1 mm voxel, the RAS+ origin being
            // its centre.
            for (double number : {vertex.position[0] + 0.5, vertex.position[1] + 0.5, vertex.position[2] + 0.5,
                                  vertex.value}) {
                appendFloat32(out, number, order);
            }
        }
    }
    return out;
}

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

LineFileSummary writeSceneFile(const std::string& path, const SceneOptions& options) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".obj") {
        return writeLineFile(path, options);
    }
    const bool known = extension == ".vtk" || extension == ".tck" || extension == ".trk" || extension == ".csv";
    if (!known) {
        throw std::invalid_argument("FILE must end in .obj, .vtk, .tck, .trk or .csv: " + path);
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
    } else if (extension == ".tck") {
        TckFileBytes files = tckFileBytes(polylines, TckDatatype::Float32LE);
        writeBytesToFile(std::filesystem::path(path).replace_extension(".tsf").string(), files.values);
        bytes = std::move(files.tracks);
    } else if (extension == ".trk") {
        bytes = trkFileBytes(polylines, ByteOrder::Little);
    } else {
        bytes = csvFileBytes(polylines);
    }
    writeBytesToFile(path, bytes);
    summary.byteCount = bytes.size();
    return summary;
}
