#pragma once
// Small pieces the line-data readers share: numbers from unaligned bytes in either byte order,
// whole text tokens converted to numbers, and the shape of their failure messages.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

enum class ByteOrder { Little, Big };

// Unsigned with its bytes in the other order.
template <typename Unsigned>
Unsigned byteSwapped(Unsigned value) {
    static_assert(sizeof(Unsigned) <= 8 && (sizeof(Unsigned) & (sizeof(Unsigned) - 1)) == 0, "an 8 to 64-bit number");
    if constexpr (sizeof(Unsigned) == 1) {
        return value;
    } else if constexpr (sizeof(Unsigned) == 2) {
        return __builtin_bswap16(value);
    } else if constexpr (sizeof(Unsigned) == 4) {
        return __builtin_bswap32(value);
    } else {
        return __builtin_bswap64(value);
    }
}

// Reads sizeof(Unsigned) bytes from `bytes` (no alignment needed) in the byte order Order: one
// load, swapped when Order is not the host's.
template <ByteOrder Order, typename Unsigned>
Unsigned loadUnsignedIn(const char* bytes) {
    constexpr ByteOrder host = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ByteOrder::Little : ByteOrder::Big;
    Unsigned value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (Order != host) {
        value = byteSwapped(value);
    }
    return value;
}

// The same in the given order. Inline: the binary readers call it for every number.
template <typename Unsigned>
Unsigned loadUnsigned(const char* bytes, ByteOrder order) {
    return order == ByteOrder::Little ? loadUnsignedIn<ByteOrder::Little, Unsigned>(bytes)
                                      : loadUnsignedIn<ByteOrder::Big, Unsigned>(bytes);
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
