#pragma once
// Small pieces the line-data readers share: numbers from unaligned bytes in either byte order,
// whole text tokens converted to numbers, and the shape of their failure messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ByteOrder { Little, Big };

// Each reads its width in bytes from `bytes` (no alignment needed) in the given order.
uint16_t loadUint16(const char* bytes, ByteOrder order);
uint32_t loadUint32(const char* bytes, ByteOrder order);
uint64_t loadUint64(const char* bytes, ByteOrder order);
float loadFloat32(const char* bytes, ByteOrder order);
double loadFloat64(const char* bytes, ByteOrder order);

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
