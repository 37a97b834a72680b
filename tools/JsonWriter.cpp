/*
 * Appends single JSON values to the end of a caller's string; commas, brackets and keys are left
 * to the caller. The two floating-point functions share one template, so std::to_chars sees the
 * real type: 0.1f gives 0.1, where the same value widened to double would give
 * 0.10000000149011612.
 */
#include "tools/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "ui/DisplayName.h"

namespace {

template <typename Real>
void appendJsonReal(std::string& out, Real value) {
    if (std::isnan(value)) {
        out += "\"nan\"";
    } else if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
        // The longest double, such as -2.2250738585072014e-308, takes 24 characters; to_chars
        // writes no terminating zero, so its end pointer bounds the append.
        char buffer[32];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
}

}  // namespace

void appendJsonFloat(std::string& out, float value) {
    appendJsonReal(out, value);
}

void appendJsonDouble(std::string& out, double value) {
    appendJsonReal(out, value);
}

void appendJsonInteger(std::string& out, int64_t value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendJsonString(std::string& out, std::string_view text) {
    static const char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (char c : validUtf8(text)) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare below 0x20 and be escaped.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}
