#include "formats/TrkReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "data/WorkerThreads.h"
#include "formats/ByteSource.h"
#include "formats/ReaderInput.h"
#include "formats/TrkSpace.h"

namespace {

constexpr size_t kHeaderSize = 1000;
constexpr size_t kDimensionsOffset = 6;
constexpr size_t kVoxelSizesOffset = 12;
constexpr size_t kVoxelToRasOffset = 440;
constexpr size_t kVoxelOrderOffset = 948;
constexpr size_t kVoxelOrderSize = 4;
constexpr size_t kVersionOffset = 992;
constexpr size_t kScalarCountOffset = 36;
constexpr size_t kScalarNamesOffset = 38;
constexpr size_t kNameSize = 20;
constexpr size_t kNameFields = 10;
constexpr size_t kPropertyCountOffset = 238;
constexpr size_t kPropertyNamesOffset = 240;
constexpr size_t kTrackCountOffset = 988;
constexpr size_t kHeaderSizeOffset = 996;

// Consecutive values of each point (scalars) or of each track (properties) under one name.
struct ValueArray {
    std::string name;
    size_t first = 0;  // among the point's scalars or the track's properties
    size_t count = 1;
};

// The scalars or the properties: their count, name fields and arrays.
struct ValueGroup {
    const char* countField;  // "n_scalars"
    const char* namesField;  // "scalar_name"
    const char* unnamed;     // "scalar": unnamed values are "scalar N"
    size_t namesOffset;
    size_t count = 0;
    std::vector<ValueArray> arrays;
};

enum class ValueSource { None, Scalar, Property };

struct TrkLayout {
    ByteOrder order = ByteOrder::Little;
    ValueGroup scalars{"n_scalars", "scalar_name", "scalar", kScalarNamesOffset, 0, {}};
    ValueGroup properties{"n_properties", "property_name", "property", kPropertyNamesOffset, 0, {}};
    ValueSource valueSource = ValueSource::None;
    size_t valueIndex = 0;   // of the chosen value among the point's scalars or track's properties
    int32_t trackCount = 0;  // n_count: 0 when the writer did not record it
    AffineMap voxmmToRasmm;
};

ByteOrder headerByteOrder(std::string_view bytes, const std::string& fileName) {
    const char* field = bytes.data() + kHeaderSizeOffset;
    if (loadUint32(field, ByteOrder::Little) == kHeaderSize) {
        return ByteOrder::Little;
    }
    if (loadUint32(field, ByteOrder::Big) == kHeaderSize) {
        return ByteOrder::Big;
    }
    throwReadError(fileName, byteLocation(kHeaderSizeOffset),
                   "hdr_size is not 1000 in either byte order");
}

size_t headerCount(std::string_view bytes, size_t offset, ByteOrder order, const char* field,
                   const std::string& fileName) {
    const auto count = static_cast<int16_t>(loadUint16(bytes.data() + offset, order));
    if (count < 0) {
        throwReadError(fileName, byteLocation(offset),
                       std::string(field) + " is negative (" + std::to_string(count) + ")");
    }
    return static_cast<size_t>(count);
}

// The name in a 20-byte name field and the count written after its NUL: 1 when there is none or
// when what follows the NUL is not a count.
ValueArray decodeName(std::string_view field) {
    ValueArray array;
    const size_t nameEnd = field.find('\0');
    array.name = std::string(field.substr(0, nameEnd));
    if (nameEnd == std::string_view::npos) {
        return array;
    }
    const std::string_view rest = field.substr(nameEnd + 1);
    const std::string_view digits = rest.substr(0, rest.find('\0'));
    int64_t count = 0;
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
        convertWholeInteger(digits, count)) {
        array.count = static_cast<size_t>(count);
    }
    return array;
}

void readArrays(std::string_view bytes, ValueGroup& group, const std::string& fileName) {
    size_t next = 0;  // the first value not yet named
    for (size_t field = 0; field < kNameFields && next < group.count; ++field) {
        const size_t offset = group.namesOffset + kNameSize * field;
        ValueArray array = decodeName(bytes.substr(offset, kNameSize));
        if (array.count == 0) {
            continue;
        }
        if (array.count > group.count - next) {
            throwReadError(fileName, byteLocation(offset),
                           std::string(group.namesField) + " " + std::to_string(field) + " (" + array.name +
                               ") names " + std::to_string(array.count) + " values, but " + group.countField +
                               " leaves " + std::to_string(group.count - next));
        }
        if (array.name.empty()) {
            array.name = std::string(group.unnamed) + " " + std::to_string(next + 1);
        }
        array.first = next;
        next += array.count;
        group.arrays.push_back(std::move(array));
    }
    for (; next < group.count; ++next) {
        group.arrays.push_back({std::string(group.unnamed) + " " + std::to_string(next + 1), next, 1});
    }
}

std::string namesOf(const ValueGroup& group) {
    std::string names;
    for (const ValueArray& array : group.arrays) {
        names += (names.empty() ? "" : ", ") + array.name;
    }
    return names.empty() ? "none" : names;
}

const ValueArray* arrayNamed(const ValueGroup& group, const std::string& name) {
    for (const ValueArray& array : group.arrays) {
        if (array.name == name) {
            return &array;
        }
    }
    return nullptr;
}

TrkGrid readGrid(std::string_view bytes, ByteOrder order) {
    TrkGrid grid;
    for (size_t axis = 0; axis < 3; ++axis) {
        grid.dimensions[axis] = static_cast<int16_t>(loadUint16(bytes.data() + kDimensionsOffset + 2 * axis, order));
        grid.voxelSizes[axis] = loadFloat32(bytes.data() + kVoxelSizesOffset + 4 * axis, order);
    }
    for (size_t row = 0; row < 4; ++row) {
        for (size_t column = 0; column < 4; ++column) {
            grid.voxelToRas[row][column] = loadFloat32(bytes.data() + kVoxelToRasOffset + 16 * row + 4 * column, order);
        }
    }
    const std::string_view voxelOrder = bytes.substr(kVoxelOrderOffset, kVoxelOrderSize);
    grid.voxelOrder = std::string(voxelOrder.substr(0, voxelOrder.find('\0')));
    grid.version = static_cast<int32_t>(loadUint32(bytes.data() + kVersionOffset, order));
    return grid;
}

// The map of the header's voxmm positions to RAS+ millimetres; its notes become warnings.
AffineMap readSpace(std::string_view bytes, ByteOrder order, const std::string& fileName, RealUnitLines& lines) {
    try {
        const TrkSpace space = trkSpaceOf(readGrid(bytes, order));
        for (const std::string& note : space.notes) {
            lines.warn(fileName + ": " + note);
        }
        return space.voxmmToRasmm;
    } catch (const std::runtime_error& error) {
        throwReadError(fileName, byteLocation(0), std::string("the header places no positions: ") + error.what());
    }
}

// Picks the data value and tells lines the names. Returns the chosen array's name.
std::string chooseValue(TrkLayout& layout, const std::string& valueName, const std::string& fileName) {
    if (valueName.empty()) {
        for (const ValueArray& array : layout.scalars.arrays) {
            if (array.count == 1) {
                layout.valueSource = ValueSource::Scalar;
                layout.valueIndex = array.first;
                return array.name;
            }
        }
        return {};
    }
    if (const ValueArray* scalar = arrayNamed(layout.scalars, valueName)) {
        layout.valueSource = ValueSource::Scalar;
        layout.valueIndex = scalar->first;
        return valueName;
    }
    if (const ValueArray* property = arrayNamed(layout.properties, valueName)) {
        layout.valueSource = ValueSource::Property;
        layout.valueIndex = property->first;
        return valueName;
    }
    throwReadError(fileName, byteLocation(kScalarNamesOffset),
                   "no scalar or property named " + valueName + " (scalars: " + namesOf(layout.scalars) +
                       "; properties: " + namesOf(layout.properties) + ")");
}

std::vector<std::string> valueNamesOf(const TrkLayout& layout) {
    std::vector<std::string> names;
    for (const ValueGroup* group : {&layout.scalars, &layout.properties}) {
        for (const ValueArray& array : group->arrays) {
            names.push_back(array.name);
        }
    }
    return names;
}

// The byte order of a header that is whole and starts as a TrackVis header does.
ByteOrder checkedHeaderByteOrder(std::string_view bytes, const std::string& fileName) {
    if (bytes.size() < kHeaderSize) {
        throwReadError(fileName, byteLocation(bytes.size()), "the file ends inside the 1000-byte header");
    }
    if (bytes.substr(0, 5) != "TRACK") {
        throwReadError(fileName, byteLocation(0), "not a TrackVis file: it does not start with \"TRACK\"");
    }
    return headerByteOrder(bytes, fileName);
}

TrkLayout readHeader(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                     RealUnitLines& lines) {
    TrkLayout layout;
    layout.order = checkedHeaderByteOrder(bytes, fileName);
    layout.scalars.count = headerCount(bytes, kScalarCountOffset, layout.order, "n_scalars", fileName);
    layout.properties.count = headerCount(bytes, kPropertyCountOffset, layout.order, "n_properties", fileName);
    layout.trackCount = static_cast<int32_t>(loadUint32(bytes.data() + kTrackCountOffset, layout.order));
    layout.voxmmToRasmm = readSpace(bytes, layout.order, fileName, lines);
    readArrays(bytes, layout.scalars, fileName);
    readArrays(bytes, layout.properties, fileName);
    std::string chosen = chooseValue(layout, valueName, fileName);
    lines.setValueChoice(valueNamesOf(layout), std::move(chosen));
    return layout;
}

// What the reading of the tracks needs to know of the file.
struct TrkInput {
    const ByteSource* source = nullptr;
    const std::string* fileName = nullptr;
    TrkLayout layout;

    uint64_t pointSize() const { return (3 + layout.scalars.count) * 4; }
    uint64_t propertiesSize() const { return layout.properties.count * 4; }
    uint64_t trackSize(uint32_t pointCount) const { return 4 + pointCount * pointSize() + propertiesSize(); }
};

// Whole tracks, bytes [start, end) of the file, whose points are those from firstPoint on (counted
// over the tracks before the run).
struct TrackRun {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t firstPoint = 0;
};

// Where the tracks end: at the file's end, at a cut (the file ends inside a track) or at a
// negative point count.
struct TracksEnd {
    enum class Kind { FileEnd, Cut, NegativeCount };
    Kind kind = Kind::FileEnd;
    uint64_t offset = 0;
    std::string what;
};

// The tracks as the point counts place them, in runs of about bytesPerBlock.
struct TrackScan {
    std::vector<TrackRun> runs;
    TracksEnd end;
    int64_t trackCount = 0;  // before the end
    uint64_t pointCount = 0;  // of those tracks
};

// The point counts are read through windows of this size: small enough to cost nothing beside
// the blocks, large enough for one read to cover many short tracks.
constexpr size_t kScanWindow = size_t(1) << 16;

// Hops from point count to point count, reading only the windows that hold them, up to the file's
// end, a cut or a negative count. A cancellation is seen before each window.
TrackScan scanTracks(const TrkInput& input, uint64_t bytesPerBlock, const LoadProgress* progress) {
    const uint64_t size = input.source->size();
    TrackScan scan;
    std::vector<char> buffer;
    const char* window = nullptr;
    uint64_t windowStart = 0;
    uint64_t windowEnd = 0;
    uint64_t runStart = kHeaderSize;
    uint64_t runFirstPoint = 0;
    uint64_t offset = kHeaderSize;
    const auto trackName = [&scan] { return "track " + std::to_string(scan.trackCount + 1); };
    while (offset < size) {
        const uint64_t left = size - offset;
        if (left < 4) {
            scan.end = {TracksEnd::Kind::Cut, offset, "the file ends inside the point count of " + trackName()};
            break;
        }
        if (offset + 4 > windowEnd) {
            throwIfCancelled(progress);
            const size_t length = static_cast<size_t>(std::min<uint64_t>(kScanWindow, left));
            window = input.source->bytesAt(offset, length, buffer);
            windowStart = offset;
            windowEnd = offset + length;
        }
        const auto pointCount = static_cast<int32_t>(loadUint32(window + (offset - windowStart), input.layout.order));
        if (pointCount < 0) {
            scan.end = {TracksEnd::Kind::NegativeCount, offset,
                        trackName() + " has a negative point count (" + std::to_string(pointCount) + ")"};
            break;
        }
        // At most 2^31 points of at most 131080 bytes each: no overflow in 64 bits.
        const uint64_t trackSize = input.trackSize(static_cast<uint32_t>(pointCount));
        if (trackSize > left) {
            scan.end = {TracksEnd::Kind::Cut, offset,
                        "the file ends inside " + trackName() + " (" + std::to_string(pointCount) + " points need " +
                            std::to_string(trackSize) + " bytes, " + std::to_string(left) + " are left)"};
            break;
        }
        offset += trackSize;
        ++scan.trackCount;
        scan.pointCount += static_cast<uint32_t>(pointCount);
        if (offset - runStart >= bytesPerBlock) {
            scan.runs.push_back({runStart, offset, runFirstPoint});
            runStart = offset;
            runFirstPoint = scan.pointCount;
        }
    }
    if (offset > runStart) {
        scan.runs.push_back({runStart, offset, runFirstPoint});
    }
    return scan;
}

// Calls visit(trackStart, pointCount) for each track of run, whose bytes start at bytes, until
// visit returns false.
template <typename Visit>
void forEachTrack(const TrkInput& input, const TrackRun& run, const char* bytes, Visit&& visit) {
    for (uint64_t offset = run.start; offset < run.end;) {
        const char* track = bytes + (offset - run.start);
        const uint32_t pointCount = loadUint32(track, input.layout.order);
        if (!visit(track, pointCount)) {
            return;
        }
        offset += input.trackSize(pointCount);
    }
}

// The chosen property of the track at `track`, when the value comes from one.
double propertyValueOf(const TrkInput& input, const char* track, uint32_t pointCount) {
    const TrkLayout& layout = input.layout;
    if (layout.valueSource != ValueSource::Property) {
        return 0.0;
    }
    return loadFloat32(track + 4 + pointCount * input.pointSize() + 4 * layout.valueIndex, layout.order);
}

// The position and value of the point at `at`; stored takes the position as the file holds it.
void readPoint(const TrkInput& input, const char* at, double propertyValue, double (&stored)[3],
               double (&position)[3], double& value) {
    const TrkLayout& layout = input.layout;
    for (int axis = 0; axis < 3; ++axis) {
        stored[axis] = loadFloat32(at + 4 * axis, layout.order);
    }
    layout.voxmmToRasmm.apply(stored, position);
    value = layout.valueSource == ValueSource::Scalar ? loadFloat32(at + 12 + 4 * layout.valueIndex, layout.order)
                                                      : propertyValue;
}

// The origins RealUnitLines::addVertex would take, found before the runs are converted on several
// threads: the position of the file's first point and the first finite value in file order. That
// value nearly always belongs to the first point; when none is finite, every track is read.
void setOrigins(const TrkInput& input, const TrackScan& scan, RealUnitLines& lines) {
    std::vector<char> buffer;
    bool havePosition = false;
    double origin[3] = {0.0, 0.0, 0.0};
    double originValue = std::numeric_limits<double>::quiet_NaN();
    for (const TrackRun& run : scan.runs) {
        const char* bytes = input.source->bytesAt(run.start, static_cast<size_t>(run.end - run.start), buffer);
        forEachTrack(input, run, bytes, [&](const char* track, uint32_t pointCount) {
            const double propertyValue = propertyValueOf(input, track, pointCount);
            for (uint32_t point = 0; point < pointCount && std::isnan(originValue); ++point) {
                double stored[3];
                double position[3];
                double value;
                readPoint(input, track + 4 + point * input.pointSize(), propertyValue, stored, position, value);
                if (!havePosition) {
                    std::copy(position, position + 3, origin);
                    havePosition = true;
                }
                if (std::isfinite(value)) {
                    originValue = value;
                }
            }
            return std::isnan(originValue);
        });
        if (!std::isnan(originValue)) {
            break;
        }
    }
    if (havePosition) {
        lines.setOrigins(origin[0], origin[1], origin[2], originValue);
    }
}

// What converting one run found: the point counts of its tracks that have points, or where it
// holds a position that is not finite. Its points are already in place, in the slots from the
// run's firstPoint on.
struct RunTracks {
    std::vector<uint32_t> trackSizes;
    bool badPosition = false;
    uint64_t badOffset = 0;
    double badStored[3] = {0.0, 0.0, 0.0};
    std::exception_ptr failure;  // memory ran out, or the file shrank
};

void convertRun(const TrkInput& input, const TrackRun& run, const RealUnitLines& lines, PolylineView slots,
                std::vector<char>& buffer, RunTracks& result) {
    const char* bytes = input.source->bytesAt(run.start, static_cast<size_t>(run.end - run.start), buffer);
    LineVertex* slot = slots.data() + run.firstPoint;
    forEachTrack(input, run, bytes, [&](const char* track, uint32_t pointCount) {
        // A track without points adds no polyline, not even an empty one: a file of nothing but
        // empty tracks costs no memory.
        if (pointCount == 0) {
            return true;
        }
        const double propertyValue = propertyValueOf(input, track, pointCount);
        for (uint32_t point = 0; point < pointCount; ++point, ++slot) {
            const char* at = track + 4 + point * input.pointSize();
            double stored[3];
            double position[3];
            double value;
            readPoint(input, at, propertyValue, stored, position, value);
            if (!lines.offsetVertex(position[0], position[1], position[2], value, *slot)) {
                result.badPosition = true;
                result.badOffset = run.start + static_cast<uint64_t>(at - bytes);
                std::copy(stored, stored + 3, result.badStored);
                return false;
            }
        }
        result.trackSizes.push_back(pointCount);
        return true;
    });
}

// Converts the runs on up to threadCount threads at once. A cancellation is seen before each
// run; the bytes of each run converted go to progress.
std::vector<RunTracks> convertRuns(const TrkInput& input, const TrackScan& scan, const RealUnitLines& lines,
                                   PolylineView slots, LoadProgress* progress, unsigned threadCount) {
    const size_t runCount = scan.runs.size();
    std::vector<RunTracks> results(runCount);
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    const auto work = [&] {
        std::vector<char> buffer;
        for (size_t index = next++; index < runCount; index = next++) {
            if (progress != nullptr && progress->cancelRequested) {
                cancelled = true;
                return;
            }
            const TrackRun& run = scan.runs[index];
            try {
                convertRun(input, run, lines, slots, buffer, results[index]);
            } catch (...) {
                results[index].failure = std::current_exception();
            }
            if (progress != nullptr) {
                progress->bytesProcessed += run.end - run.start;
            }
        }
    };
    if (runCount > 0) {
        std::vector<std::thread> helpers =
            startThreads(static_cast<unsigned>(std::min<size_t>(threadCount, runCount) - 1), work);
        work();
        joinThreads(helpers);
    }
    if (cancelled) {
        throw LoadCancelled();
    }
    return results;
}

// Appends the runs' tracks in file order, from the slots from roomStart on, failing at the first
// bad position, then ends as the tracks end.
void joinRuns(std::vector<RunTracks>& results, const TrkInput& input, const TracksEnd& end, size_t roomStart,
              RealUnitLines& lines) {
    const std::string& fileName = *input.fileName;
    size_t trackCount = 0;
    for (const RunTracks& result : results) {
        trackCount += result.trackSizes.size();
    }
    lines.reservePolylines(lines.polylineCount() + trackCount);
    size_t first = roomStart;
    for (RunTracks& result : results) {
        if (result.failure) {
            std::rethrow_exception(result.failure);
        }
        // The message names the numbers as the file stores them.
        if (result.badPosition) {
            throwReadError(fileName, byteLocation(static_cast<size_t>(result.badOffset)),
                           badPositionText(result.badStored[0], result.badStored[1], result.badStored[2]));
        }
        // The tracks lie one after another from the first slot on: nothing moves.
        for (const uint32_t size : result.trackSizes) {
            lines.addPolylineFromRoom(first, size);
            first += size;
        }
        result = RunTracks();
    }
    if (end.kind == TracksEnd::Kind::Cut) {
        lines.reportCut(fileName + ": " + byteLocation(static_cast<size_t>(end.offset)) + ": " + end.what);
    } else if (end.kind == TracksEnd::Kind::NegativeCount) {
        throwReadError(fileName, byteLocation(static_cast<size_t>(end.offset)), end.what);
    }
}

void readTracks(const ByteSource& source, const std::string& fileName, const std::string& valueName,
                RealUnitLines& lines, LoadProgress* progress, const TrkReadOptions& options) {
    std::vector<char> headerBuffer;
    const size_t headerLength = static_cast<size_t>(std::min<uint64_t>(source.size(), kHeaderSize));
    const std::string_view header(source.bytesAt(0, headerLength, headerBuffer), headerLength);
    TrkInput input{&source, &fileName, readHeader(header, fileName, valueName, lines)};
    const unsigned threadCount = options.threadCount > 0 ? options.threadCount : hardwareThreadCount();
    // Each thread holds the bytes of one run at a time.
    const TrackScan scan = scanTracks(input, itemsPerBlockWithin(options.bytesPerBlock, 1, threadCount), progress);
    setOrigins(input, scan, lines);
    // A slot for every point of the tracks, which the runs convert straight into place.
    const size_t roomStart = lines.vertexCount();
    const PolylineView slots = lines.spareRoom(static_cast<size_t>(scan.pointCount));
    std::vector<RunTracks> results = convertRuns(input, scan, lines, slots, progress, threadCount);
    joinRuns(results, input, scan.end, roomStart, lines);
    const int32_t recordedCount = input.layout.trackCount;
    if (scan.end.kind == TracksEnd::Kind::FileEnd && recordedCount > 0 && recordedCount != scan.trackCount) {
        lines.warn(fileName + ": " + byteLocation(kTrackCountOffset) + ": n_count says " +
                   std::to_string(recordedCount) + " tracks, the file holds " + std::to_string(scan.trackCount));
    }
}

}  // namespace

void readTrkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines, const TrkReadOptions& options) {
    readTracks(MemorySource(bytes), fileName, valueName, lines, nullptr, options);
}

void readTrkFile(const InputFile& file, const std::string& fileName, const std::string& valueName,
                 RealUnitLines& lines, LoadProgress* progress, const TrkReadOptions& options) {
    if (progress != nullptr) {
        progress->fileSize += file.size();
    }
    const uint64_t before = progress != nullptr ? progress->bytesProcessed.load() : 0;
    readTracks(FileSource(file, fileName), fileName, valueName, lines, progress, options);
    // The header counts too, so that the figure reaches fileSize.
    if (progress != nullptr) {
        progress->bytesProcessed = before + file.size();
    }
}

TrkGrid readTrkGrid(std::string_view bytes, const std::string& fileName) {
    return readGrid(bytes, checkedHeaderByteOrder(bytes, fileName));
}
