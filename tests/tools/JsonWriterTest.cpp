/*
 * Checks the text that the JSON writing functions append for floats, doubles and strings, against
 * literal expectations and by reading it back. Floats return through strtof and are compared bit
 * by bit; strings return through parseJson and must equal the original. The last test gives
 * parseJson malformed documents, because the round trips rely on it to refuse bad output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "JsonReader.h"
#include "tools/JsonWriter.h"

namespace {

std::string floatText(float value) {
    std::string out;
    appendJsonFloat(out, value);
    return out;
}

// Comparing bits tells -0 from 0, which == would treat as equal.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(JsonFloat, SpecialAndShortestForms) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {-0.25f, "-0.25"},
        {0.1f, "0.1"},
        {std::numeric_limits<float>::quiet_NaN(), "\"nan\""},
        {-std::numeric_limits<float>::quiet_NaN(), "\"nan\""},
        {infinity, "\"inf\""},
        {-infinity, "\"-inf\""},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {16777216.0f, "16777216"},
    };
    for (const auto& c : cases) EXPECT_EQ(floatText(c.value), c.text) << "value " << c.value;
}

// Doubles keep the digits a float would drop.
TEST(JsonDouble, ShortestFormsOfValuesBeyondFloat) {
    // 16777217 is 2^24 + 1, which a float would round to 16777216, and -1e300 is beyond a float's
    // range.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {16777217.0, "16777217"},
        {5123456.789, "5123456.789"},
        {-1e300, "-1e+300"},
        {std::numeric_limits<double>::infinity(), "\"inf\""},
    };
    for (const auto& c : cases) {
        std::string text;
        appendJsonDouble(text, c.value);
        EXPECT_EQ(text, c.text) << "value " << c.value;
    }
}

// Every finite float must read back to the same bits, and the text must be a JSON number.
TEST(JsonFloat, RoundTripsThirtyTwoBitValues) {
    uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed start gives the same sequence of bit
        // patterns on every run.
        state = state * 1664525u + 1013904223u;
        float value;
        std::memcpy(&value, &state, sizeof value);
        // Infinities and NaNs are written as quoted strings, so they would fail the Number check
        // below.
        if (!std::isfinite(value)) continue;
        std::string text = floatText(value);
        ASSERT_EQ(bitsOf(std::strtof(text.c_str(), nullptr)), bitsOf(value)) << text;
        ASSERT_EQ(parseJson(text).kind, JsonValue::Kind::Number) << text;
    }
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsTheRest) {
    const std::string original = "a \"quoted\" \\ path\twith\nbreaks\x01 and \xc3\xa9t\xc3\xa9.obj";
    std::string out;
    appendJsonString(out, original);
    EXPECT_EQ(out, "\"a \\\"quoted\\\" \\\\ path\\u0009with\\u000abreaks\\u0001 and \xc3\xa9t\xc3\xa9.obj\"");
    JsonValue parsed = parseJson(out);
    ASSERT_EQ(parsed.kind, JsonValue::Kind::String);
    EXPECT_EQ(parsed.text, original);

    // Bytes that are not UTF-8 (a file name may hold any): one U+FFFD for each ill-formed part.
    out.clear();
    // The lone \xe9 gives one replacement, the cut-off sequence \xe2\x82 gives one for its two
    // bytes, and each \xff gives its own.
    appendJsonString(out, "caf\xe9 \xe2\x82 \xff\xff.obj");
    EXPECT_EQ(out, "\"caf\xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd.obj\"");
}

TEST(JsonReader, RejectsWhatIsNotJson) {
    // These stop at different checks: 01 and 1 2 leave trailing text, 1. and - lack a digit, and
    // the object lacks its colon.
    for (const char* text : {"nan", "+1", ".5", "1.", "01", "[1,]", "{\"a\" 1}", "\"open", "1 2", "-"}) {
        EXPECT_THROW(parseJson(text), std::runtime_error) << text;
    }
}

}  // namespace
