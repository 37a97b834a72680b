/*
 * Turns the bytes of a TrackVis file into polylines with one data value per point. readTrkLines
 * first has readHeader check the fixed-size header and put byte order, counts and value index into
 * a TrkLayout, which the later steps rely on. It then walks the tracks by offset, checks that each
 * one fits in the bytes left, and only then lets readPoints hand its points to lines. Broken
 * content throws, while a file that merely stops early is reported through reportCut and keeps the
 * tracks already read.
 */
#include "data/TrkReader.h"

#include <cstdint>

#include "data/ReaderInput.h"

namespace {

constexpr size_t kHeaderSize = 1000;
constexpr size_t kScalarCountOffset = 36;
constexpr size_t kScalarNamesOffset = 38;
constexpr size_t kNameSize = 20;
constexpr int kNamedScalars = 10;
constexpr size_t kPropertyCountOffset = 238;
constexpr size_t kTrackCountOffset = 988;
constexpr size_t kHeaderSizeOffset = 996;

struct TrkLayout {
    ByteOrder order = ByteOrder::Little;
    size_t scalarCount = 0;
    size_t propertyCount = 0;
    int valueIndex = -1;     // the scalar that becomes the data value; -1 for none
    int32_t trackCount = 0;  // n_count: 0 when the writer did not record it
};

ByteOrder headerByteOrder(std::string_view bytes, const std::string& fileName) {
    const char* field = bytes.data() + kHeaderSizeOffset;
    // At most one order can match: 1000 stored as E8 03 00 00 is little-endian, and reads as
    // 3892510720 in the other order.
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
    // The signed cast comes before the widening: FF FF becomes -1 and is rejected below, instead
    // of passing as a count of 65535.
    const auto count = static_cast<int16_t>(loadUint16(bytes.data() + offset, order));
    if (count < 0) {
        throwReadError(fileName, byteLocation(offset),
                       std::string(field) + " is negative (" + std::to_string(count) + ")");
    }
    return static_cast<size_t>(count);
}

std::string scalarName(std::string_view bytes, int index) {
    const std::string_view field = bytes.substr(kScalarNamesOffset + kNameSize * static_cast<size_t>(index), kNameSize);
    // A name that fills all 20 bytes has no NUL; find then returns npos and substr keeps the whole
    // field.
    return std::string(field.substr(0, field.find('\0')));
}

int chooseValueIndex(std::string_view bytes, const TrkLayout& layout, const std::string& valueName,
                     const std::string& fileName) {
    if (valueName.empty()) {
        return layout.scalarCount > 0 ? 0 : -1;
    }
    // The header has room for ten names, so with 12 scalars only the first ten can be chosen by
    // name. Of two equal names the first wins.
    const int named = layout.scalarCount < kNamedScalars ? static_cast<int>(layout.scalarCount) : kNamedScalars;
    std::string names;
    for (int i = 0; i < named; ++i) {
        const std::string name = scalarName(bytes, i);
        if (name == valueName) {
            return i;
        }
        names += (i > 0 ? ", " : "") + name;
    }
    throwReadError(fileName, byteLocation(kScalarNamesOffset),
                   "no scalar named " + valueName + " (scalar_name: " + names + ")");
}

TrkLayout readHeader(std::string_view bytes, const std::string& fileName, const std::string& valueName) {
    // Must come first: the loads below use fixed offsets up to byte 999 and get a bare pointer,
    // without the size.
    if (bytes.size() < kHeaderSize) {
        throwReadError(fileName, byteLocation(bytes.size()), "the file ends inside the 1000-byte header");
    }
    if (bytes.substr(0, 5) != "TRACK") {
        throwReadError(fileName, byteLocation(0), "not a TrackVis file: it does not start with \"TRACK\"");
    }
    TrkLayout layout;
    layout.order = headerByteOrder(bytes, fileName);
    layout.scalarCount = headerCount(bytes, kScalarCountOffset, layout.order, "n_scalars", fileName);
    layout.propertyCount = headerCount(bytes, kPropertyCountOffset, layout.order, "n_properties", fileName);
    layout.trackCount = static_cast<int32_t>(loadUint32(bytes.data() + kTrackCountOffset, layout.order));
    layout.valueIndex = chooseValueIndex(bytes, layout, valueName, fileName);
    return layout;
}

// Does no bounds check of its own: the caller must have made sure that all pointCount points lie
// inside bytes.
void readPoints(std::string_view bytes, size_t offset, size_t pointCount, const TrkLayout& layout,
                const std::string& fileName, RealUnitLines& lines) {
    const size_t pointSize = (3 + layout.scalarCount) * 4;
    const size_t track = lines.startPolyline(pointCount);
    for (size_t point = 0; point < pointCount; ++point, offset += pointSize) {
        const char* at = bytes.data() + offset;
        const double x = loadFloat32(at, layout.order);
        const double y = loadFloat32(at + 4, layout.order);
        const double z = loadFloat32(at + 8, layout.order);
        // With two scalars a point takes 20 bytes, and valueIndex 1 is read at byte 16, after x,
        // y, z and the first scalar.
        const double value =
            layout.valueIndex < 0 ? 0.0 : loadFloat32(at + 12 + 4 * layout.valueIndex, layout.order);
        if (!lines.addVertex(track, x, y, z, value)) {
            throwReadError(fileName, byteLocation(offset), badPositionText(x, y, z));
        }
    }
}

}  // namespace

void readTrkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    const TrkLayout layout = readHeader(bytes, fileName, valueName);
    const uint64_t pointSize = (3 + layout.scalarCount) * 4;
    const uint64_t propertiesSize = layout.propertyCount * 4;
    size_t offset = kHeaderSize;
    int64_t tracksRead = 0;
    // Ends normally when a track stops exactly at the last byte; a file with nothing after its
    // header gives no tracks.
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
        const uint64_t trackSize = 4 + static_cast<uint64_t>(pointCount) * pointSize + propertiesSize;
        // Checked before readPoints, so a count too large for the file never reaches
        // startPolyline. With 1 scalar and 2 properties, 3 points need 4 + 3 * 16 + 8 = 60 bytes.
        if (trackSize > left) {
            lines.reportCut(fileName + ": " + byteLocation(offset) + ": the file ends inside " + trackName + " (" +
                            std::to_string(pointCount) + " points need " + std::to_string(trackSize) +
                            " bytes, " + std::to_string(left) + " are left)");
            return;
        }
        readPoints(bytes, offset + 4, static_cast<size_t>(pointCount), layout, fileName, lines);
        // Also steps over the track's properties, which are not read. trackSize is at least 4, so
        // the loop always advances.
        offset += static_cast<size_t>(trackSize);
        ++tracksRead;
    }
    // tracksRead includes tracks without points. A cut file has returned above, so it gets no
    // second message about its count.
    if (layout.trackCount > 0 && layout.trackCount != tracksRead) {
        lines.warn(fileName + ": " + byteLocation(kTrackCountOffset) + ": n_count says " +
                   std::to_string(layout.trackCount) + " tracks, the file holds " + std::to_string(tracksRead));
    }
}
