/*
 * Builds the two files in memory as parallel byte strings: whatever adds a triplet to the track
 * bytes adds one number to the value bytes, so entry N of one matches entry N of the other.
 * Headers come first, then the tracks, then one end marker, with the same datatype passed
 * throughout. The whole-file function makes these same calls, so both routes give equal bytes.
 */
#include "formats/TckWriter.h"

#include <initializer_list>
#include <limits>

#include "formats/ByteOutput.h"

namespace {

// MRtrix header: the data start right after it, and the offset's own digits count.
std::string mrtrixHeader(const char* firstLine, size_t count, const char* datatype) {
    const std::string start = std::string(firstLine) + "\ncount: " + std::to_string(count) +
                              "\ndatatype: " + datatype + "\nfile: . ";
    const std::string end = "\nEND\n";
    size_t offset = start.size() + end.size();
    // Adding the digits can lengthen the number itself, so this repeats until the length agrees.
    // With 51 bytes before the number and 5 after, 56 becomes 58 and stays; a sum of 98 goes to
    // 100, then 101.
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
    // Reached only by a value outside the enumerators.
    return {"Float32LE", false, ByteOrder::Little};
}

void appendNumbers(std::string& out, const TckLayout& layout, std::initializer_list<double> numbers) {
    for (double number : numbers) {
        if (layout.doublePrecision) {
            appendFloat64(out, number, layout.order);
        } else {
            appendFloat32(out, number, layout.order);
        }
    }
}

}  // namespace

TckFileBytes tckHeaders(size_t trackCount, TckDatatype datatype) {
    const char* name = tckLayoutOf(datatype).name;
    return {mrtrixHeader("mrtrix tracks", trackCount, name), mrtrixHeader("mrtrix track scalars", trackCount, name)};
}

// A track without vertices still adds its NaN markers to both files.
void appendTckTrack(TckFileBytes& files, const WrittenPolyline& track, TckDatatype datatype) {
    const TckLayout layout = tckLayoutOf(datatype);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const WrittenVertex& vertex : track) {
        appendNumbers(files.tracks, layout, {vertex.position[0], vertex.position[1], vertex.position[2]});
        appendNumbers(files.values, layout, {vertex.value});
    }
    appendNumbers(files.tracks, layout, {nan, nan, nan});
    appendNumbers(files.values, layout, {nan});
}

void appendTckEnd(TckFileBytes& files, TckDatatype datatype) {
    const TckLayout layout = tckLayoutOf(datatype);
    const double infinity = std::numeric_limits<double>::infinity();
    appendNumbers(files.tracks, layout, {infinity, infinity, infinity});
    appendNumbers(files.values, layout, {infinity});
}

// Tracks of 3 and 2 vertices give 3 + 1 + 2 + 1 + 1 = 8 entries after each header: 96 bytes of
// Float32 positions and 32 of values.
TckFileBytes tckFileBytes(const WrittenLines& lines, TckDatatype datatype) {
    TckFileBytes files = tckHeaders(lines.polylines.size(), datatype);
    for (const WrittenPolyline& polyline : lines.polylines) {
        appendTckTrack(files, polyline, datatype);
    }
    appendTckEnd(files, datatype);
    return files;
}
