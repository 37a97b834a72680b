/*
 * Builds the bytes of a legacy VTK polydata file in one string. vtkFileBytes writes the header,
 * then the points, the cells in one of two layouts, and the point values. Points are written
 * polyline after polyline without sharing, so a point's id is its running position in that walk.
 * The sections must go through the polylines in the same order, or ids and values would belong to
 * other points. VtkArray hides the difference between text and binary from the section writers.
 */
#include "formats/VtkWriter.h"

#include <algorithm>

#include "formats/ByteOutput.h"

namespace {

// One VTK number array: big-endian binary followed by a line end, or text with one tuple a line.
enum class VtkNumber { Float32, Float64, Int32, Int64 };

struct VtkArray {
    std::string& out;
    bool binary;
    VtkNumber type;

    // Numbers arrive as double whatever their type, so ids and counts are exact up to 2^53. Text
    // ignores the type and leaves a space behind the number for endTuple to replace.
    void add(double value) {
        if (!binary) {
            appendShortest(out, value);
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
            // Overwrites the space left by the last add, so a tuple needs at least one number
            // before it is ended.
            out.back() = '\n';
        }
    }
    void end() {
        if (binary) {
            out += '\n';
        }
    }
};

void appendPoints(std::string& out, const WrittenLines& lines, size_t vertexCount, const VtkWriteOptions& options) {
    out += "POINTS " + std::to_string(vertexCount) + (options.doublePoints ? " double\n" : " float\n");
    VtkArray points{out, options.binary, options.doublePoints ? VtkNumber::Float64 : VtkNumber::Float32};
    for (const WrittenPolyline& polyline : lines.polylines) {
        for (const WrittenVertex& vertex : polyline) {
            for (double coordinate : vertex.position) {
                // Float points hold what a float holds, in text as well.
                points.add(options.doublePoints ? coordinate : double(static_cast<float>(coordinate)));
            }
            points.endTuple();
        }
    }
    points.end();
}

void appendCountsAndIds(std::string& out, const WrittenLines& lines, size_t vertexCount, bool binary) {
    const size_t cellCount = lines.polylines.size();
    out += "LINES " + std::to_string(cellCount) + " " + std::to_string(cellCount + vertexCount) + "\n";
    VtkArray cells{out, binary, VtkNumber::Int32};
    uint64_t next = 0;
    for (const WrittenPolyline& polyline : lines.polylines) {
        cells.add(static_cast<double>(polyline.size()));
        for (size_t k = 0; k < polyline.size(); ++k) {
            cells.add(static_cast<double>(next++));
        }
        cells.endTuple();
    }
    cells.end();
}

void appendOffsetsAndConnectivity(std::string& out, const WrittenLines& lines, size_t vertexCount, bool binary) {
    out += "LINES " + std::to_string(lines.polylines.size() + 1) + " " + std::to_string(vertexCount) + "\n";
    out += "OFFSETS vtktypeint64\n";
    VtkArray offsets{out, binary, VtkNumber::Int64};
    uint64_t offset = 0;
    offsets.add(0.0);
    for (const WrittenPolyline& polyline : lines.polylines) {
        offset += polyline.size();
        offsets.add(static_cast<double>(offset));
    }
    offsets.endTuple();
    offsets.end();
    out += "CONNECTIVITY vtktypeint64\n";
    VtkArray connectivity{out, binary, VtkNumber::Int64};
    for (uint64_t id = 0; id < vertexCount; ++id) {
        connectivity.add(static_cast<double>(id));
    }
    if (vertexCount > 0) {
        connectivity.endTuple();
    }
    connectivity.end();
}

void appendValues(std::string& out, const WrittenLines& lines, size_t vertexCount, bool binary) {
    std::string name = valueNameOf(lines);
    // White space inside the name would split the SCALARS line into extra words.
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }, '_');
    out += "POINT_DATA " + std::to_string(vertexCount) + "\nSCALARS " + name + " float 1\nLOOKUP_TABLE default\n";
    VtkArray values{out, binary, VtkNumber::Float32};
    for (const WrittenPolyline& polyline : lines.polylines) {
        for (const WrittenVertex& vertex : polyline) {
            // Rounding to float first makes text carry the same value as binary: 0.1 becomes
            // 0.10000000149011612.
            values.add(double(static_cast<float>(vertex.value)));
            values.endTuple();
        }
    }
    values.end();
}

}  // namespace

std::string vtkFileBytes(const WrittenLines& lines, const VtkWriteOptions& options) {
    const size_t vertexCount = vertexCountOf(lines);
    std::string out = std::string("# vtk DataFile Version ") + (options.offsetsLayout ? "5.1" : "4.2") +
                      "\nFilumen polylines\n" + (options.binary ? "BINARY" : "ASCII") + "\nDATASET POLYDATA\n";
    appendPoints(out, lines, vertexCount, options);
    if (options.offsetsLayout) {
        appendOffsetsAndConnectivity(out, lines, vertexCount, options.binary);
    } else {
        appendCountsAndIds(out, lines, vertexCount, options.binary);
    }
    appendValues(out, lines, vertexCount, options.binary);
    return out;
}
