/*
 * Writes polylines as OBJ text scaled into the unit cube. objFileBytes makes two passes: unitFitOf
 * first measures all vertices, because the scale must be known before the first number is written,
 * then each vertex is mapped and appended, followed by its polyline's index record. The append
 * functions only add to the end of the string, so the order of calls is the order in the file.
 */
#include "formats/ObjWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Large enough for any double in fixed notation, so to_chars cannot run out of room.
constexpr size_t kFixedBufferSize = 400;

// Writes value with six decimals into buffer (kFixedBufferSize characters); returns the end.
char* formatFixed(char* buffer, double value) {
    return std::to_chars(buffer, buffer + kFixedBufferSize, value, std::chars_format::fixed, 6).ptr;
}

void appendFixed(std::string& text, double value) {
    char buffer[kFixedBufferSize];
    text.append(buffer, formatFixed(buffer, value));
}

void appendIndex(std::string& text, uint64_t index) {
    // The largest uint64_t has 20 digits, so 24 characters are enough.
    char buffer[24];
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, index).ptr);
}

// The map of the polylines' bounds and value range into the unit cube and range.
struct UnitFit {
    double positionMin[3] = {0, 0, 0};
    double positionScale = 1.0;
    double valueMin = 0.0;
    double valueScale = 0.0;
};

UnitFit unitFitOf(const WrittenLines& lines) {
    // Starting from reversed infinities lets the first vertex set both ends; without any vertex
    // low stays above high, which the tests below use to detect empty input.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double low[3] = {kInfinity, kInfinity, kInfinity}, high[3] = {-kInfinity, -kInfinity, -kInfinity};
    double valueLow = kInfinity, valueHigh = -kInfinity;
    for (const WrittenPolyline& polyline : lines.polylines) {
        for (const WrittenVertex& vertex : polyline) {
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], vertex.position[axis]);
                high[axis] = std::max(high[axis], vertex.position[axis]);
            }
            if (std::isfinite(vertex.value)) {
                valueLow = std::min(valueLow, vertex.value);
                valueHigh = std::max(valueHigh, vertex.value);
            }
        }
    }
    UnitFit fit;
    double longest = 0.0;
    for (int axis = 0; axis < 3 && low[0] <= high[0]; ++axis) {
        fit.positionMin[axis] = low[axis];
        longest = std::max(longest, high[axis] - low[axis]);
    }
    // One scale serves all three axes, which keeps the proportions: sides of 10, 5 and 2 give 0.1
    // and become 1, 0.5 and 0.2. If all points coincide the scale is 1, avoiding a division by
    // zero.
    fit.positionScale = longest > 0.0 ? 1.0 / longest : 1.0;
    fit.valueMin = valueLow <= valueHigh ? valueLow : 0.0;
    // Values from 2 to 6 give 0.25, so 3 is written as 0.25. A single distinct value gives scale
    // 0, which maps it to 0.
    fit.valueScale = valueHigh > valueLow ? 1.0 / (valueHigh - valueLow) : 0.0;
    return fit;
}

}  // namespace

double asWritten(double value) {
    char buffer[kFixedBufferSize];
    double written = 0.0;
    // Parses the same text the file gets, so the rounding cannot differ from it: 0.12345678
    // becomes 0.123457.
    std::from_chars(buffer, formatFixed(buffer, value), written);
    return written;
}

void appendObjVertex(std::string& text, double x, double y, double z, double data) {
    text += "v ";
    appendFixed(text, x);
    text += ' ';
    appendFixed(text, y);
    text += ' ';
    appendFixed(text, z);
    text += "\nvt ";
    appendFixed(text, data);
    text += '\n';
}

void appendObjPolylineEnd(std::string& text, uint64_t firstIndex, size_t count) {
    text += 'l';
    for (uint64_t k = 0; k < count; ++k) {
        text += ' ';
        appendIndex(text, firstIndex + k);
    }
    text += '\n';
}

std::string objFileBytes(const WrittenLines& lines) {
    const UnitFit fit = unitFitOf(lines);
    std::string text;
    // Indices start at 1 and run on across polylines: lengths 3 and 2 give "l 1 2 3" and "l 4 5".
    uint64_t nextIndex = 1;
    for (const WrittenPolyline& polyline : lines.polylines) {
        for (const WrittenVertex& vertex : polyline) {
            double unit[3];
            for (int axis = 0; axis < 3; ++axis) {
                unit[axis] = (vertex.position[axis] - fit.positionMin[axis]) * fit.positionScale;
            }
            // Non-finite values were left out of the range and are written as 0, the same as the
            // lowest value.
            const double value = std::isfinite(vertex.value) ? (vertex.value - fit.valueMin) * fit.valueScale : 0.0;
            appendObjVertex(text, unit[0], unit[1], unit[2], value);
        }
        appendObjPolylineEnd(text, nextIndex, polyline.size());
        nextIndex += polyline.size();
    }
    return text;
}
