/*
 * Appends numbers to a string, as bytes or as text. The binary functions reduce a value to its
 * bits and leave the order to appendOrdered, whose shifts give the same bytes on any machine.
 */
#include "formats/ByteOutput.h"

#include <charconv>
#include <cstring>

void appendOrdered(std::string& out, uint64_t bits, size_t width, ByteOrder order) {
    for (size_t i = 0; i < width; ++i) {
        // For width 4, big-endian shifts by 24, 16, 8, 0 and little-endian by 0, 8, 16, 24.
        const size_t shift = 8 * (order == ByteOrder::Big ? width - 1 - i : i);
        out += static_cast<char>((bits >> shift) & 0xFF);
    }
}

void appendFloat32(std::string& out, double value, ByteOrder order) {
    const float single = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    appendOrdered(out, bits, 4, order);
}

void appendFloat64(std::string& out, double value, ByteOrder order) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendOrdered(out, bits, 8, order);
}

void appendInt32(std::string& out, int64_t value, ByteOrder order) {
    // Keeps the low 32 bits: -1 becomes FF FF FF FF, and a value outside 32 bits wraps.
    appendOrdered(out, static_cast<uint32_t>(value), 4, order);
}

void appendDecimal(std::string& out, double value, int decimals) {
    char buffer[400];  // room for any double in fixed notation
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr);
}

void appendShortest(std::string& out, double value) {
    char buffer[32];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}
