#pragma once
// Small pieces the writers share: numbers appended as bytes in either byte order, and as decimal
// text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/ReaderInput.h"

// The low `width` bytes of bits, in the given order.
void appendOrdered(std::string& out, uint64_t bits, size_t width, ByteOrder order);
void appendFloat32(std::string& out, double value, ByteOrder order);
void appendFloat64(std::string& out, double value, ByteOrder order);
void appendInt32(std::string& out, int64_t value, ByteOrder order);
// value with the given number of decimals; whole numbers, such as ids, with none.
void appendDecimal(std::string& out, double value, int decimals);
// The shortest decimal text that reads back as exactly value.
void appendShortest(std::string& out, double value);
