/*
 * Turns raw bytes and text tokens into numbers for the line-data readers. The integer loads share
 * one template that shifts bytes into an unsigned value, and the float loads reuse those integers
 * as bit patterns. The token converters report failure through their return value, while
 * throwReadError combines a file name, a place and a reason into an exception.
 */
#include "data/ReaderInput.h"

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fast_float/fast_float.h>

namespace {

// Assembled byte by byte, so the host's own order never matters; compilers turn this into one
// load, swapped where needed.
template <typename Unsigned>
Unsigned loadUnsigned(const char* bytes, ByteOrder order) {
    Unsigned value = 0;
    for (size_t i = 0; i < sizeof(Unsigned); ++i) {
        // For the bytes 01 02, Big visits index 0 then 1 and gives 0x0102; Little visits 1 then 0
        // and gives 0x0201.
        const size_t index = order == ByteOrder::Little ? sizeof(Unsigned) - 1 - i : i;
        // Without the unsigned char cast, a byte of 0x80 or more could sign-extend and set every
        // higher bit.
        value = static_cast<Unsigned>(value << 8) | static_cast<unsigned char>(bytes[index]);
    }
    return value;
}

}  // namespace

uint16_t loadUint16(const char* bytes, ByteOrder order) {
    return loadUnsigned<uint16_t>(bytes, order);
}

uint32_t loadUint32(const char* bytes, ByteOrder order) {
    return loadUnsigned<uint32_t>(bytes, order);
}

uint64_t loadUint64(const char* bytes, ByteOrder order) {
    return loadUnsigned<uint64_t>(bytes, order);
}

float loadFloat32(const char* bytes, ByteOrder order) {
    const uint32_t bits = loadUint32(bytes, order);
    float value;
    // Copying the bits keeps to the aliasing rules, which reading the integer through a float
    // pointer would break.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double loadFloat64(const char* bytes, ByteOrder order) {
    const uint64_t bits = loadUint64(bytes, order);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool convertWholeDouble(std::string_view token, double& value) {
    const char* const last = token.data() + token.size();
    const auto result = fast_float::from_chars(token.data(), last, value,
                                               fast_float::chars_format::general);
    return !token.empty() && result.ec == std::errc() && result.ptr == last;
}

bool convertWholeInteger(std::string_view token, int64_t& value) {
    const char* const last = token.data() + token.size();
    const auto result = std::from_chars(token.data(), last, value);
    // For "12ab" the parse stops at "a" with 12 already written to value, so callers must look at
    // the result first. A leading "+" or space fails too.
    return !token.empty() && result.ec == std::errc() && result.ptr == last;
}

std::string byteLocation(size_t offset) {
    return "byte " + std::to_string(offset);
}

std::string lineLocation(size_t line) {
    return "line " + std::to_string(line);
}

void throwReadError(const std::string& fileName, const std::string& where, const std::string& what) {
    throw std::runtime_error(fileName + ": " + where + ": " + what);
}
