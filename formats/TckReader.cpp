#include "formats/TckReader.h"

#include <cmath>
#include <cstdint>

#include "formats/ReaderInput.h"

namespace {

// One file's data part, read one tuple (a triplet, or a single ".tsf" value) at a time.
struct TupleStream {
    std::string_view bytes;
    const std::string* fileName = nullptr;
    size_t offset = 0;  // of the next tuple
    size_t valueSize = 4;
    ByteOrder order = ByteOrder::Little;
    int components = 3;
};

enum class TupleKind { Vertex, TrackEnd, FileEnd, Cut };

// The two header entries the reader needs, each with the line it stands in (for messages; the
// END line when the entry is missing).
struct HeaderEntry {
    std::string value;
    size_t line = 0;
};

struct Header {
    HeaderEntry datatype;
    HeaderEntry file;
    size_t dataStart = 0;  // first byte after the END line
};

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

Header readHeader(std::string_view bytes, const std::string& fileName, std::string_view firstLine) {
    Header header;
    size_t lineStart = 0;
    for (size_t line = 1;; ++line) {
        const size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            throwReadError(fileName, lineLocation(line), "the header ends without an END line");
        }
        const std::string_view text = trimmed(bytes.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line == 1) {
            if (text != firstLine) {
                throwReadError(fileName, lineLocation(1),
                               "not an MRtrix file: the first line is not \"" +
                                   std::string(firstLine) + "\"");
            }
            continue;
        }
        if (text == "END") {
            header.dataStart = lineStart;
            for (HeaderEntry* entry : {&header.datatype, &header.file}) {
                entry->line = entry->line == 0 ? line : entry->line;
            }
            return header;
        }
        const size_t colon = text.find(':');
        const std::string_view key = trimmed(text.substr(0, colon));
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : trimmed(text.substr(colon + 1));
        if (key == "datatype") {
            header.datatype = {std::string(value), line};
        } else if (key == "file") {
            header.file = {std::string(value), line};
        }
    }
}

void setDatatype(TupleStream& stream, const HeaderEntry& datatype) {
    const struct {
        const char* name;
        size_t valueSize;
        ByteOrder order;
    } datatypes[] = {{"Float32LE", 4, ByteOrder::Little},
                     {"Float32BE", 4, ByteOrder::Big},
                     {"Float64LE", 8, ByteOrder::Little},
                     {"Float64BE", 8, ByteOrder::Big}};
    for (const auto& known : datatypes) {
        if (datatype.value == known.name) {
            stream.valueSize = known.valueSize;
            stream.order = known.order;
            return;
        }
    }
    throwReadError(*stream.fileName, lineLocation(datatype.line),
                   datatype.value.empty() ? "the header has no datatype entry"
                                          : "datatype " + datatype.value +
                                                " is not one of Float32LE, Float32BE, Float64LE, Float64BE");
}

// "file: . OFFSET": the data start OFFSET bytes into this same file, after the header.
void setDataOffset(TupleStream& stream, const Header& header) {
    const std::string& fileName = *stream.fileName;
    const std::string_view entry = header.file.value;
    const std::string where = lineLocation(header.file.line);
    if (entry.empty()) {
        throwReadError(fileName, where, "the header has no file entry");
    }
    if (entry.substr(0, 2) != ". ") {
        throwReadError(fileName, where,
                       "the data are in another file (file: " + header.file.value + "), which is not read");
    }
    int64_t offset = 0;
    if (!convertWholeInteger(trimmed(entry.substr(2)), offset) || offset < 0 ||
        static_cast<uint64_t>(offset) < header.dataStart ||
        static_cast<uint64_t>(offset) > stream.bytes.size()) {
        throwReadError(fileName, where,
                       "file entry \"" + header.file.value + "\" does not give an offset between the end "
                       "of the header (" + std::to_string(header.dataStart) + ") and the end of "
                       "the file (" + std::to_string(stream.bytes.size()) + ")");
    }
    stream.offset = static_cast<size_t>(offset);
}

TupleStream openStream(std::string_view bytes, const std::string& fileName, std::string_view firstLine,
                       int components) {
    TupleStream stream;
    stream.bytes = bytes;
    stream.fileName = &fileName;
    stream.components = components;
    const Header header = readHeader(bytes, fileName, firstLine);
    setDatatype(stream, header.datatype);
    setDataOffset(stream, header);
    return stream;
}

TupleKind readTuple(TupleStream& stream, double (&values)[3]) {
    const size_t tupleSize = stream.valueSize * static_cast<size_t>(stream.components);
    if (stream.bytes.size() - stream.offset < tupleSize) {
        return TupleKind::Cut;
    }
    int nanCount = 0;
    int infinityCount = 0;
    for (int i = 0; i < stream.components; ++i) {
        const char* at = stream.bytes.data() + stream.offset + stream.valueSize * static_cast<size_t>(i);
        values[i] = stream.valueSize == 4 ? loadFloat32(at, stream.order) : loadFloat64(at, stream.order);
        nanCount += std::isnan(values[i]) ? 1 : 0;
        infinityCount += std::isinf(values[i]) ? 1 : 0;
    }
    const size_t tupleStart = stream.offset;
    stream.offset += tupleSize;
    if (nanCount == stream.components) {
        return TupleKind::TrackEnd;
    }
    if (infinityCount == stream.components) {
        return TupleKind::FileEnd;
    }
    if (nanCount + infinityCount > 0) {
        throwReadError(*stream.fileName, byteLocation(tupleStart),
                       badPositionText(values[0], values[1], values[2]));
    }
    return TupleKind::Vertex;
}

}  // namespace

void readTckLines(std::string_view tracks, std::optional<std::string_view> values,
                  const TckNames& names, RealUnitLines& lines) {
    TupleStream positions = openStream(tracks, names.tracks, "mrtrix tracks", 3);
    const bool withValues = values.has_value();
    TupleStream scalars;
    if (withValues) {
        scalars = openStream(*values, names.values, "mrtrix track scalars", 1);
    }

    // A track's polyline starts with its first vertex: a file of nothing but track ends costs no
    // memory.
    constexpr size_t kNoTrack = SIZE_MAX;
    size_t track = kNoTrack;
    size_t trackNumber = 1;
    size_t trackLength = 0;
    size_t previousLength = 0;
    for (;;) {
        double position[3] = {0.0, 0.0, 0.0};
        double value[3] = {0.0, 0.0, 0.0};
        const size_t positionStart = positions.offset;
        const size_t valueStart = scalars.offset;
        const TupleKind kind = readTuple(positions, position);
        const TupleKind valueKind = withValues && kind != TupleKind::Cut ? readTuple(scalars, value) : kind;
        if (kind == TupleKind::Cut || valueKind == TupleKind::Cut) {
            const bool valuesCut = kind != TupleKind::Cut;
            const std::string& fileName = valuesCut ? names.values : names.tracks;
            const size_t end = valuesCut ? scalars.bytes.size() : tracks.size();
            if (track != kNoTrack) {
                lines.dropLastPolyline();
            }
            lines.reportCut(fileName + ": " + byteLocation(end) + ": the data end without the end marker");
            return;
        }
        if (valueKind != kind) {
            throwReadError(names.values, byteLocation(valueStart),
                           "the values do not follow the tracks of " + names.tracks + " (track " +
                               std::to_string(trackNumber) + ")");
        }
        if (kind == TupleKind::FileEnd) {
            return;
        }
        if (kind == TupleKind::TrackEnd) {
            previousLength = trackLength == 0 ? previousLength : trackLength;
            track = kNoTrack;
            ++trackNumber;
            trackLength = 0;
            continue;
        }
        if (track == kNoTrack) {
            // Tracks of one file tend to have similar lengths: the previous one's spares most
            // of the reallocations.
            track = lines.startPolyline(previousLength);
        }
        if (!lines.addVertex(track, position[0], position[1], position[2], value[0])) {
            throwReadError(names.tracks, byteLocation(positionStart),
                           badPositionText(position[0], position[1], position[2]));
        }
        ++trackLength;
    }
}
