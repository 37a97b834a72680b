#pragma once
// Small helpers that append JSON text to a string.

#include <cstdint>
#include <string>
#include <string_view>

// The shortest decimal text that reads back (as a 32-bit float) to exactly value, for example
// 0.1, 1e-45 or 3.4028235e+38; negative zero as -0. Non-finite values, which JSON numbers cannot
// hold, become the strings "nan", "inf" and "-inf" (quotes included).
void appendJsonFloat(std::string& out, float value);
// The same for a 64-bit double: the shortest text that reads back to exactly value.
void appendJsonDouble(std::string& out, double value);

void appendJsonInteger(std::string& out, int64_t value);

// text as a quoted JSON string: quote, backslash and control characters escaped, well-formed UTF-8
// copied unchanged, and each ill-formed part of the bytes (a file name need not be UTF-8) written
// as U+FFFD, as validUtf8 (ui/DisplayName.h) does, so that every JSON parser accepts the text.
void appendJsonString(std::string& out, std::string_view text);
