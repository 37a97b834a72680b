/*
 * Converts text tokens to numbers and builds the readers' failure messages. Both conversions parse
 * as far as they can and then require that parsing stopped exactly at the token's end, so trailing
 * characters make them fail.
 */
#include "formats/ReaderInput.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

#include <fast_float/fast_float.h>

bool convertWholeDouble(std::string_view token, double& value) {
    const char* const last = token.data() + token.size();
    const auto result = fast_float::from_chars(token.data(), last, value,
                                               fast_float::chars_format::general);
    return !token.empty() && result.ec == std::errc() && result.ptr == last;
}

bool convertWholeInteger(std::string_view token, int64_t& value) {
    const char* const last = token.data() + token.size();
    const auto result = std::from_chars(token.data(), last, value);
    // For "1.5" parsing stops at the dot with 1 already stored in value, so callers must check the
    // result before using it.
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
