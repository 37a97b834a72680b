#include "formats/TckReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

#include "data/WorkerThreads.h"
#include "formats/ByteSource.h"
#include "formats/ReaderInput.h"

namespace {

// How a file's tuples (a triplet, or a single ".tsf" value) are stored.
struct TupleFormat {
    size_t valueSize = 4;
    ByteOrder order = ByteOrder::Little;
    int components = 3;

    size_t tupleSize() const { return valueSize * static_cast<size_t>(components); }
};

// One file's data part: tupleCount whole tuples from start; the bytes after the last whole tuple
// are a cut.
struct DataPart {
    const ByteSource* source = nullptr;
    const std::string* fileName = nullptr;
    TupleFormat format;
    uint64_t start = 0;
    uint64_t tupleCount = 0;

    uint64_t tupleOffset(uint64_t tuple) const { return start + tuple * format.tupleSize(); }
};

enum class TupleKind { Vertex, TrackEnd, FileEnd, Mixed };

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

// The header in bytes, the first bytes of the file. Without an END line in them: nothing when
// more of the file follows (wholeFile false), else a failure.
std::optional<Header> readHeader(std::string_view bytes, bool wholeFile, const std::string& fileName,
                                 std::string_view firstLine) {
    Header header;
    size_t lineStart = 0;
    for (size_t line = 1;; ++line) {
        const size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) {
            if (!wholeFile) {
                return std::nullopt;
            }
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

// Headers are a few hundred bytes: the first piece nearly always holds all of it.
Header readHeaderOf(const ByteSource& source, const std::string& fileName, std::string_view firstLine) {
    std::vector<char> buffer;
    uint64_t length = std::min<uint64_t>(source.size(), 1 << 16);
    for (;;) {
        const char* bytes = source.bytesAt(0, static_cast<size_t>(length), buffer);
        const bool wholeFile = length == source.size();
        if (std::optional<Header> header =
                readHeader(std::string_view(bytes, static_cast<size_t>(length)), wholeFile, fileName, firstLine)) {
            return *header;
        }
        length = std::min<uint64_t>(source.size(), length * 2);
    }
}

void setDatatype(DataPart& part, const HeaderEntry& datatype) {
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
            part.format.valueSize = known.valueSize;
            part.format.order = known.order;
            return;
        }
    }
    throwReadError(*part.fileName, lineLocation(datatype.line),
                   datatype.value.empty() ? "the header has no datatype entry"
                                          : "datatype " + datatype.value +
                                                " is not one of Float32LE, Float32BE, Float64LE, Float64BE");
}

// "file: . OFFSET": the data start OFFSET bytes into this same file, after the header.
void setDataOffset(DataPart& part, const Header& header) {
    const std::string& fileName = *part.fileName;
    const std::string_view entry = header.file.value;
    const std::string where = lineLocation(header.file.line);
    const uint64_t size = part.source->size();
    if (entry.empty()) {
        throwReadError(fileName, where, "the header has no file entry");
    }
    if (entry.substr(0, 2) != ". ") {
        throwReadError(fileName, where,
                       "the data are in another file (file: " + header.file.value + "), which is not read");
    }
    int64_t offset = 0;
    if (!convertWholeInteger(trimmed(entry.substr(2)), offset) || offset < 0 ||
        static_cast<uint64_t>(offset) < header.dataStart || static_cast<uint64_t>(offset) > size) {
        throwReadError(fileName, where,
                       "file entry \"" + header.file.value + "\" does not give an offset between the end "
                       "of the header (" + std::to_string(header.dataStart) + ") and the end of "
                       "the file (" + std::to_string(size) + ")");
    }
    part.start = static_cast<uint64_t>(offset);
    part.tupleCount = (size - part.start) / part.format.tupleSize();
}

DataPart openPart(const ByteSource& source, const std::string& fileName, std::string_view firstLine,
                  int components) {
    DataPart part;
    part.source = &source;
    part.fileName = &fileName;
    part.format.components = components;
    const Header header = readHeaderOf(source, fileName, firstLine);
    setDatatype(part, header.datatype);
    setDataOffset(part, header);
    return part;
}

// Components is format.components, fixed so that the loop unrolls: this runs for every vertex. With
// Float32Little the format is known to be Float32LE, the type of nearly every file, so that the
// loads are plain loads.
template <int Components, bool Float32Little>
TupleKind readTuple(const char* at, const TupleFormat& format, double (&values)[3]) {
    const size_t valueSize = Float32Little ? 4 : format.valueSize;
    const ByteOrder order = Float32Little ? ByteOrder::Little : format.order;
    bool allFinite = true;
    for (int i = 0; i < Components; ++i) {
        const char* number = at + valueSize * static_cast<size_t>(i);
        values[i] = valueSize == 4 ? loadFloat32(number, order) : loadFloat64(number, order);
        allFinite = allFinite && std::isfinite(values[i]);
    }
    if (allFinite) {
        return TupleKind::Vertex;
    }
    int nanCount = 0;
    int infinityCount = 0;
    for (int i = 0; i < Components; ++i) {
        nanCount += std::isnan(values[i]) ? 1 : 0;
        infinityCount += std::isinf(values[i]) ? 1 : 0;
    }
    if (nanCount == Components) {
        return TupleKind::TrackEnd;
    }
    if (infinityCount == Components) {
        return TupleKind::FileEnd;
    }
    return TupleKind::Mixed;
}

TupleKind readPosition(const char* at, const TupleFormat& format, double (&position)[3]) {
    return readTuple<3, false>(at, format, position);
}

TupleKind readValue(const char* at, const TupleFormat& format, double (&value)[3]) {
    return readTuple<1, false>(at, format, value);
}

bool isFloat32Little(const TupleFormat& format) {
    return format.valueSize == 4 && format.order == ByteOrder::Little;
}

// What stopped the reading of a block before its end, at tuple `tuple` of the file.
struct BlockStop {
    enum class Kind {
        None,
        FileEnd,
        TracksCut,         // no whole triplet left in the ".tck" file
        ValuesCut,         // no whole value left in the ".tsf" file
        MixedPosition,     // a triplet of finite and non-finite numbers
        MixedValue,
        ValuesDoNotFollow, // a track end or file end in one file but not the other
        PositionTooFar,    // refused by RealUnitLines::offsetVertex
    };
    Kind kind = Kind::None;
    uint64_t tuple = 0;
    size_t trackEndsBefore = 0;  // in the block, before the stop
    double numbers[3] = {0.0, 0.0, 0.0};
};

// What reading one block found: the tuples of its track ends (in order), and what stopped it. Its
// vertices are already in place, each in the slot of its tuple (see readParts).
struct BlockTracks {
    std::vector<uint64_t> trackEnds;
    OffsetBounds bounds;  // of the vertices read
    BlockStop stop;
    std::exception_ptr failure;  // memory ran out, or a file shrank
};

// The two files as read together: tuple i of the values belongs to triplet i of the tracks.
struct TckParts {
    DataPart tracks;
    std::optional<DataPart> values;
};

// Per thread: the buffers a file source reads into.
struct BlockScratch {
    std::vector<char> trackBytes;
    std::vector<char> valueBytes;
};

// Reads the tuples [first, last) of both files, as one pass would, up to the first stop: the vertex
// of tuple t goes to slots[t]. Float32Little: both files are Float32LE.
template <bool Float32Little>
void readBlockAs(const TckParts& parts, const RealUnitLines& lines, uint64_t first, uint64_t last,
               PolylineView slots, BlockScratch& scratch, BlockTracks& block) {
    const DataPart& tracks = parts.tracks;
    const size_t tupleSize = tracks.format.tupleSize();
    const char* trackBytes = tracks.source->bytesAt(tracks.tupleOffset(first), static_cast<size_t>((last - first) * tupleSize),
                                                    scratch.trackBytes);
    // The values of the block, as far as the ".tsf" file holds them.
    const char* valueBytes = nullptr;
    uint64_t valueLast = last;
    if (parts.values) {
        const DataPart& values = *parts.values;
        valueLast = std::max(first, std::min(last, values.tupleCount));
        // None when the ".tsf" data end before the block: its start may lie past the file's end.
        if (valueLast > first) {
            valueBytes = values.source->bytesAt(values.tupleOffset(first),
                                                static_cast<size_t>((valueLast - first) * values.format.tupleSize()),
                                                scratch.valueBytes);
        }
    }
    OffsetBounds bounds;  // in a local while the loop runs, so that it stays in registers
    const auto stopAt = [&](BlockStop::Kind kind, uint64_t tuple, const double (&numbers)[3]) {
        block.stop = {kind, tuple, block.trackEnds.size(), {numbers[0], numbers[1], numbers[2]}};
    };
    for (uint64_t tuple = first; tuple < last && block.stop.kind == BlockStop::Kind::None; ++tuple) {
        double position[3] = {0.0, 0.0, 0.0};
        double value[3] = {0.0, 0.0, 0.0};
        const TupleKind kind =
            readTuple<3, Float32Little>(trackBytes + (tuple - first) * tupleSize, tracks.format, position);
        if (kind == TupleKind::Mixed) {
            stopAt(BlockStop::Kind::MixedPosition, tuple, position);
            break;
        }
        TupleKind valueKind = kind;
        if (parts.values) {
            if (tuple >= valueLast) {
                stopAt(BlockStop::Kind::ValuesCut, tuple, value);
                break;
            }
            const TupleFormat& format = parts.values->format;
            valueKind = readTuple<1, Float32Little>(valueBytes + (tuple - first) * format.tupleSize(), format, value);
            if (valueKind == TupleKind::Mixed) {
                stopAt(BlockStop::Kind::MixedValue, tuple, value);
                break;
            }
        }
        if (valueKind != kind) {
            stopAt(BlockStop::Kind::ValuesDoNotFollow, tuple, value);
        } else if (kind == TupleKind::FileEnd) {
            stopAt(BlockStop::Kind::FileEnd, tuple, position);
        } else if (kind == TupleKind::TrackEnd) {
            block.trackEnds.push_back(tuple);
        } else if (LineVertex& vertex = slots[static_cast<size_t>(tuple)];
                   lines.offsetVertex(position[0], position[1], position[2], value[0], vertex)) {
            bounds.include(vertex);
        } else {
            stopAt(BlockStop::Kind::PositionTooFar, tuple, position);
        }
    }
    block.bounds = bounds;
}

void readBlock(const TckParts& parts, const RealUnitLines& lines, uint64_t first, uint64_t last,
               PolylineView slots, BlockScratch& scratch, BlockTracks& block) {
    if (isFloat32Little(parts.tracks.format) && (!parts.values || isFloat32Little(parts.values->format))) {
        readBlockAs<true>(parts, lines, first, last, slots, scratch, block);
    } else {
        readBlockAs<false>(parts, lines, first, last, slots, scratch, block);
    }
}

// The first vertex of the file sets the origins of the offsets, as RealUnitLines::addVertex
// would take them; it is found before the blocks are read on several threads. Leaves the origins
// unset when a stop comes first (the blocks then report it).
void setOriginsFromFirstVertex(const TckParts& parts, RealUnitLines& lines) {
    BlockScratch scratch;
    const DataPart& tracks = parts.tracks;
    const uint64_t valueCount = parts.values ? parts.values->tupleCount : tracks.tupleCount;
    constexpr uint64_t kPiece = 4096;
    for (uint64_t first = 0; first < std::min(tracks.tupleCount, valueCount); first += kPiece) {
        const uint64_t last = std::min({first + kPiece, tracks.tupleCount, valueCount});
        const char* trackBytes = tracks.source->bytesAt(
            tracks.tupleOffset(first), static_cast<size_t>((last - first) * tracks.format.tupleSize()), scratch.trackBytes);
        for (uint64_t tuple = first; tuple < last; ++tuple) {
            double position[3];
            const TupleKind kind =
                readPosition(trackBytes + (tuple - first) * tracks.format.tupleSize(), tracks.format, position);
            if (kind == TupleKind::TrackEnd) {
                continue;
            }
            double value[3] = {0.0, 0.0, 0.0};
            TupleKind valueKind = kind;
            if (parts.values) {
                const DataPart& values = *parts.values;
                const char* valueBytes = values.source->bytesAt(values.tupleOffset(tuple), values.format.tupleSize(),
                                                                scratch.valueBytes);
                valueKind = readValue(valueBytes, values.format, value);
            }
            if (kind == TupleKind::Vertex && valueKind == TupleKind::Vertex) {
                lines.setOrigins(position[0], position[1], position[2], value[0]);
            }
            return;
        }
    }
}

// Ends the read at a block's stop: keeps or drops the open track (its vertices from tuple openFirst
// up to the stop, in the slots from roomStart on), reports a cut or fails.
void finishAtStop(const BlockStop& stop, size_t trackNumber, const TckParts& parts, const TckNames& names,
                  uint64_t openFirst, size_t roomStart, RealUnitLines& lines) {
    using Kind = BlockStop::Kind;
    const DataPart& tracks = parts.tracks;
    const auto cutIn = [&](const DataPart& part) {
        lines.reportCut(*part.fileName + ": " + byteLocation(static_cast<size_t>(part.source->size())) +
                        ": the data end without the end marker");
    };
    switch (stop.kind) {
    case Kind::None:
        return;
    case Kind::FileEnd:
        // A last track without its track end is kept.
        if (stop.tuple > openFirst) {
            lines.addPolylineFromRoom(roomStart + static_cast<size_t>(openFirst),
                                      static_cast<size_t>(stop.tuple - openFirst));
        }
        return;
    case Kind::TracksCut: cutIn(tracks); return;
    case Kind::ValuesCut: cutIn(*parts.values); return;
    case Kind::MixedPosition:
    case Kind::PositionTooFar:
        throwReadError(names.tracks, byteLocation(static_cast<size_t>(tracks.tupleOffset(stop.tuple))),
                       badPositionText(stop.numbers[0], stop.numbers[1], stop.numbers[2]));
    case Kind::MixedValue:
        throwReadError(names.values, byteLocation(static_cast<size_t>(parts.values->tupleOffset(stop.tuple))),
                       badPositionText(stop.numbers[0], stop.numbers[1], stop.numbers[2]));
    case Kind::ValuesDoNotFollow:
        throwReadError(names.values, byteLocation(static_cast<size_t>(parts.values->tupleOffset(stop.tuple))),
                       "the values do not follow the tracks of " + names.tracks + " (track " +
                           std::to_string(trackNumber) + ")");
    }
}

// Joins the blocks in file order into lines, up to the first stop: each track is the run of slots
// between two track ends (tuple t in slot roomStart + t), moved down to the end of the polylines
// before it.
void joinBlocks(std::vector<BlockTracks>& blocks, const TckParts& parts, const TckNames& names, size_t roomStart,
                RealUnitLines& lines) {
    size_t trackCount = 0;
    for (const BlockTracks& block : blocks) {
        trackCount += block.trackEnds.size() + 1;
    }
    lines.reservePolylines(lines.polylineCount() + trackCount);
    uint64_t trackFirst = 0;  // the first tuple of the open track
    size_t trackNumber = 1;
    OffsetBounds bounds;
    for (BlockTracks& block : blocks) {
        if (block.failure) {
            std::rethrow_exception(block.failure);
        }
        bounds.include(block.bounds);
        for (const uint64_t end : block.trackEnds) {
            if (end > trackFirst) {
                lines.addPolylineFromRoom(roomStart + static_cast<size_t>(trackFirst),
                                          static_cast<size_t>(end - trackFirst));
            }
            trackFirst = end + 1;
        }
        if (block.stop.kind != BlockStop::Kind::None) {
            // The bounds hold every vertex read up to the stop; a cut drops the open track, whose
            // vertices the fitting then must not count.
            const bool cut = block.stop.kind == BlockStop::Kind::TracksCut ||
                             block.stop.kind == BlockStop::Kind::ValuesCut;
            if (!cut || block.stop.tuple == trackFirst) {
                lines.setMeasuredBounds(bounds);
            }
            finishAtStop(block.stop, trackNumber + block.stop.trackEndsBefore, parts, names, trackFirst, roomStart,
                         lines);
            return;
        }
        trackNumber += block.trackEnds.size();
        // Frees the block's track ends now rather than at the end.
        block = BlockTracks();
    }
}

void readParts(const TckParts& parts, const TckNames& names, RealUnitLines& lines, LoadProgress* progress,
               const TckReadOptions& options) {
    setOriginsFromFirstVertex(parts, lines);
    const uint64_t tupleCount = parts.tracks.tupleCount;
    const size_t valueTupleSize = parts.values ? parts.values->format.tupleSize() : 0;
    const unsigned threadCount = options.threadCount > 0 ? options.threadCount : hardwareThreadCount();
    // Each thread holds one block of each file at a time.
    const uint64_t perBlock =
        itemsPerBlockWithin(options.tuplesPerBlock, parts.tracks.format.tupleSize() + valueTupleSize, threadCount);
    // One block more than the triplets fill: the place where the ".tck" file's data end.
    const size_t blockCount = static_cast<size_t>(tupleCount / perBlock + 1);
    std::vector<BlockTracks> blocks(blockCount);
    // A slot for every triplet, so that each thread converts its vertices straight into place:
    // address space, of which only the slots the vertices fill become memory.
    const size_t roomStart = lines.vertexCount();
    const PolylineView slots = lines.spareRoom(static_cast<size_t>(tupleCount));
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    const auto work = [&] {
        BlockScratch scratch;
        for (size_t index = next++; index < blockCount; index = next++) {
            if (progress != nullptr && progress->cancelRequested) {
                cancelled = true;
                return;
            }
            const uint64_t first = index * perBlock;
            const uint64_t last = std::min(first + perBlock, tupleCount);
            BlockTracks& block = blocks[index];
            try {
                readBlock(parts, lines, first, last, slots, scratch, block);
            } catch (...) {
                block.failure = std::current_exception();
            }
            if (last == tupleCount && block.stop.kind == BlockStop::Kind::None) {
                block.stop = {BlockStop::Kind::TracksCut, last, block.trackEnds.size(), {}};
            }
            if (progress != nullptr) {
                progress->bytesProcessed += (last - first) * (parts.tracks.format.tupleSize() + valueTupleSize);
            }
        }
    };
    std::vector<std::thread> helpers =
        startThreads(static_cast<unsigned>(std::min<size_t>(threadCount, blockCount) - 1), work);
    work();
    joinThreads(helpers);
    if (cancelled) {
        throw LoadCancelled();
    }
    joinBlocks(blocks, parts, names, roomStart, lines);
}

TckParts openParts(const ByteSource& tracks, const ByteSource* values, const TckNames& names) {
    TckParts parts{openPart(tracks, names.tracks, "mrtrix tracks", 3), std::nullopt};
    if (values != nullptr) {
        parts.values = openPart(*values, names.values, "mrtrix track scalars", 1);
    }
    return parts;
}

}  // namespace

void readTckLines(std::string_view tracks, std::optional<std::string_view> values, const TckNames& names,
                  RealUnitLines& lines, const TckReadOptions& options) {
    const MemorySource trackSource(tracks);
    const std::optional<MemorySource> valueSource =
        values ? std::optional<MemorySource>(MemorySource(*values)) : std::nullopt;
    const TckParts parts = openParts(trackSource, valueSource ? &*valueSource : nullptr, names);
    readParts(parts, names, lines, nullptr, options);
}

void readTckFiles(const InputFile& tracks, const InputFile* values, const TckNames& names, RealUnitLines& lines,
                  LoadProgress* progress, const TckReadOptions& options) {
    const FileSource trackSource(tracks, names.tracks);
    const std::optional<FileSource> valueSource =
        values != nullptr ? std::optional<FileSource>(FileSource(*values, names.values)) : std::nullopt;
    if (progress != nullptr) {
        progress->fileSize += tracks.size() + (values != nullptr ? values->size() : 0);
    }
    const TckParts parts = openParts(trackSource, valueSource ? &*valueSource : nullptr, names);
    const uint64_t before = progress != nullptr ? progress->bytesProcessed.load() : 0;
    readParts(parts, names, lines, progress, options);
    // The headers and what follows the data count too, so that the figure reaches fileSize.
    if (progress != nullptr) {
        progress->bytesProcessed = before + tracks.size() + (values != nullptr ? values->size() : 0);
    }
}
