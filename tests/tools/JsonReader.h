#pragma once
// A strict, small JSON reader for checking the tools' output. Numbers keep their literal text, so
// a test can convert them exactly as a consumer would (strtof for 32-bit floats).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string text;                                        // Number: the literal; String: decoded
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in document order

    // Member of an object; throws std::runtime_error when it is missing.
    const JsonValue& operator[](std::string_view key) const;
};

// Parses one complete document (surrounding white space allowed). Throws std::runtime_error on
// anything that is not JSON, for example a bare nan, a leading "+" or ".5", or trailing text.
JsonValue parseJson(std::string_view text);
