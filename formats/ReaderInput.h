#pragma once
// Small pieces the line-data readers share: numbers from unaligned bytes in either byte order,
// whole text tokens converted to numbers, and the shape of their failure messages.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

enum class ByteOrder { Little, Big };

// Reads sizeof(Unsigned) bytes from `bytes` (no alignment needed) in the given order. Assembled
// byte by byte, so the host's own order never matters; compilers turn this into one load, swapped
// where needed. Inline: the binary readers call it for every number.
template <typename Unsigned>
Unsigned loadUnsigned(const char* bytes, ByteOrder order) {
    Unsigned value = 0;
    for (size_t i = 0; i < sizeof(Unsigned); ++i) {
        const size_t index = order == ByteOrder::Little ? sizeof(Unsigned) - 1 - i : i;
        value = static_cast<Unsigned>(value << 8) | static_cast<unsigned char>(bytes[index]);
    }
    return value;
}

inline uint16_t loadUint16(const char* bytes, ByteOrder order) {
    return loadUnsigned<uint16_t>(bytes, order);
}

inline uint32_t loadUint32(const char* bytes, ByteOrder order) {
    return loadUnsigned<uint32_t>(bytes, order);
}

inline float loadFloat32(const char* bytes, ByteOrder order) {
    const uint32_t bits = loadUnsigned<uint32_t>(bytes, order);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline double loadFloat64(const char* bytes, ByteOrder order) {
    const uint64_t bits = loadUnsigned<uint64_t>(bytes, order);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// True when all of token is one number: fast_float's general format with "." as the decimal
// point, a leading "-" allowed, "nan" and "inf" accepted; literals beyond the double range give
// +-inf or 0. False for an empty token or one with anything after the number.
bool convertWholeDouble(std::string_view token, double& value);
// True when all of token is a decimal integer that fits in int64_t.
bool convertWholeInteger(std::string_view token, int64_t& value);

// "byte N" and "line N": where a reader stopped.
std::string byteLocation(size_t offset);
std::string lineLocation(size_t line);

// Throws std::runtime_error "<fileName>: <where>: <what>", the shape of every reader failure.
[[noreturn]] void throwReadError(const std::string& fileName, const std::string& where,
                                 const std::string& what);
