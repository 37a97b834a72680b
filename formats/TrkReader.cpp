#include "formats/TrkReader.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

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

// The points of the track whose first point starts at offset; propertyValue is the chosen
// property of the track, when the value comes from one.
void readPoints(std::string_view bytes, size_t offset, size_t pointCount, double propertyValue,
                const TrkLayout& layout, const std::string& fileName, RealUnitLines& lines) {
    const size_t pointSize = (3 + layout.scalars.count) * 4;
    const size_t track = lines.startPolyline(pointCount);
    for (size_t point = 0; point < pointCount; ++point, offset += pointSize) {
        const char* at = bytes.data() + offset;
        const double stored[3] = {loadFloat32(at, layout.order), loadFloat32(at + 4, layout.order),
                                  loadFloat32(at + 8, layout.order)};
        double position[3];
        layout.voxmmToRasmm.apply(stored, position);
        double value = propertyValue;
        if (layout.valueSource == ValueSource::Scalar) {
            value = loadFloat32(at + 12 + 4 * layout.valueIndex, layout.order);
        }
        // The message names the numbers as the file stores them.
        if (!lines.addVertex(track, position[0], position[1], position[2], value)) {
            throwReadError(fileName, byteLocation(offset), badPositionText(stored[0], stored[1], stored[2]));
        }
    }
}

}  // namespace

void readTrkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    const TrkLayout layout = readHeader(bytes, fileName, valueName, lines);
    const uint64_t pointSize = (3 + layout.scalars.count) * 4;
    const uint64_t propertiesSize = layout.properties.count * 4;
    size_t offset = kHeaderSize;
    int64_t tracksRead = 0;
    while (offset < bytes.size()) {
        const size_t left = bytes.size() - offset;
        const std::string trackName = "track " + std::to_string(tracksRead + 1);
        if (left < 4) {
            lines.reportCut(fileName + ": " + byteLocation(offset) + ": the file ends inside the point count of " + trackName);
            return;
        }
        const auto pointCount = static_cast<int32_t>(loadUint32(bytes.data() + offset, layout.order));
        if (pointCount < 0) {
            throwReadError(fileName, byteLocation(offset),
                           trackName + " has a negative point count (" + std::to_string(pointCount) + ")");
        }
        // At most 2^31 points of at most 131080 bytes each: no overflow in 64 bits.
        const uint64_t pointsSize = static_cast<uint64_t>(pointCount) * pointSize;
        const uint64_t trackSize = 4 + pointsSize + propertiesSize;
        if (trackSize > left) {
            lines.reportCut(fileName + ": " + byteLocation(offset) + ": the file ends inside " + trackName + " (" +
                            std::to_string(pointCount) + " points need " + std::to_string(trackSize) +
                            " bytes, " + std::to_string(left) + " are left)");
            return;
        }
        // A track without points adds no polyline, not even an empty one: a file of nothing but
        // empty tracks costs no memory.
        if (pointCount > 0) {
            const size_t properties = offset + 4 + static_cast<size_t>(pointsSize);
            const double propertyValue =
                layout.valueSource == ValueSource::Property
                    ? loadFloat32(bytes.data() + properties + 4 * layout.valueIndex, layout.order)
                    : 0.0;
            readPoints(bytes, offset + 4, static_cast<size_t>(pointCount), propertyValue, layout, fileName, lines);
        }
        offset += static_cast<size_t>(trackSize);
        ++tracksRead;
    }
    if (layout.trackCount > 0 && layout.trackCount != tracksRead) {
        lines.warn(fileName + ": " + byteLocation(kTrackCountOffset) + ": n_count says " +
                   std::to_string(layout.trackCount) + " tracks, the file holds " + std::to_string(tracksRead));
    }
}

TrkGrid readTrkGrid(std::string_view bytes, const std::string& fileName) {
    return readGrid(bytes, checkedHeaderByteOrder(bytes, fileName));
}
