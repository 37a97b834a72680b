/*
 * Turns a loaded dataset into the plain form the writers take, converting each kept vertex back
 * through FileUnits. The name and the vertex count are worked out here too, so that writers agree
 * on both.
 */
#include "formats/WrittenLines.h"

#include "data/PolylineSelection.h"

WrittenLines writtenLinesOf(const LineDataset& dataset, const std::vector<uint8_t>& shown) {
    WrittenLines lines;
    lines.valueName = dataset.valueName;
    const FileUnits units(dataset);
    for (size_t index = 0; index < dataset.polylines.size(); ++index) {
        const ConstPolylineView polyline = dataset.polylines[index];
        // An empty shown keeps every polyline that has vertices. Otherwise an index past its end
        // counts as hidden: with three polylines and shown {1, 0}, only the first is kept.
        if (polyline.empty() || (!shown.empty() && (index >= shown.size() || shown[index] == 0))) {
            continue;
        }
        // The reference stays valid while it is filled, as the outer vector grows only on the next
        // turn.
        WrittenPolyline& written = lines.polylines.emplace_back();
        written.reserve(polyline.size());
        for (const LineVertex& vertex : polyline) {
            WrittenVertex out{};
            units.position(vertex, out.position);
            out.value = units.value(vertex);
            written.push_back(out);
        }
    }
    return lines;
}

std::string valueNameOf(const WrittenLines& lines) {
    return lines.valueName.empty() ? "value" : lines.valueName;
}

size_t vertexCountOf(const WrittenLines& lines) {
    size_t count = 0;
    for (const WrittenPolyline& polyline : lines.polylines) {
        count += polyline.size();
    }
    return count;
}
