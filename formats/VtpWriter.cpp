/*
 * Builds the whole document in one string held in memory. Points have no explicit ids in the
 * format, so a point is known by its rank. The value, position and cell blocks therefore walk the
 * polylines and their vertices in the same order, and changing the order in one of them would
 * attach values or cells to the wrong points.
 */
#include "formats/VtpWriter.h"

#include "formats/ByteOutput.h"

namespace {

// text with the characters XML gives a meaning to as references, for an attribute value.
std::string xmlEscaped(const std::string& text) {
    // Each input character is looked at once, so the ampersand of a reference just added is not
    // escaped again: a<b becomes a&lt;b. Bytes of multi-byte characters pass through unchanged.
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

void appendPositions(std::string& out, const WrittenLines& lines) {
    for (const WrittenPolyline& polyline : lines.polylines) {
        for (const WrittenVertex& vertex : polyline) {
            for (int axis = 0; axis < 3; ++axis) {
                appendShortest(out, vertex.position[axis]);
                // A space after x and y, a line break after z: one point per line.
                out += axis < 2 ? ' ' : '\n';
            }
        }
    }
}

void appendValues(std::string& out, const WrittenLines& lines) {
    for (const WrittenPolyline& polyline : lines.polylines) {
        for (const WrittenVertex& vertex : polyline) {
            appendShortest(out, vertex.value);
            out += '\n';
        }
    }
}

void appendCells(std::string& out, const WrittenLines& lines) {
    out += "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
    const size_t vertexCount = vertexCountOf(lines);
    // No point is shared between polylines, and the points are written in cell order, so
    // connectivity is simply 0 to vertexCount - 1.
    for (size_t id = 0; id < vertexCount; ++id) {
        out += std::to_string(id) + '\n';
    }
    out += "</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
    size_t offset = 0;
    for (const WrittenPolyline& polyline : lines.polylines) {
        // Added before it is written, because an offset is where a cell ends, not where it starts:
        // polylines of 3 and 2 vertices give 3 and 5, so the second cell takes ids 3 and 4.
        offset += polyline.size();
        out += std::to_string(offset) + '\n';
    }
    out += "</DataArray>\n";
}

}  // namespace

std::string vtpFileBytes(const WrittenLines& lines) {
    // Escaped once and used for both Scalars and Name, which must agree for the array to be found
    // as the active one.
    const std::string name = xmlEscaped(valueNameOf(lines));
    std::string out = "<?xml version=\"1.0\"?>\n"
                      "<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
                      "<PolyData>\n<Piece NumberOfPoints=\"" + std::to_string(vertexCountOf(lines)) +
                      "\" NumberOfVerts=\"0\" NumberOfLines=\"" + std::to_string(lines.polylines.size()) +
                      "\" NumberOfStrips=\"0\" NumberOfPolys=\"0\">\n";
    out += "<PointData Scalars=\"" + name + "\">\n<DataArray type=\"Float64\" Name=\"" + name + "\" format=\"ascii\">\n";
    appendValues(out, lines);
    out += "</DataArray>\n</PointData>\n<Points>\n<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    appendPositions(out, lines);
    out += "</DataArray>\n</Points>\n<Lines>\n";
    appendCells(out, lines);
    out += "</Lines>\n</Piece>\n</PolyData>\n</VTKFile>\n";
    return out;
}
