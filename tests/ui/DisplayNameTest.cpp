// File names as the user interface shows them: valid UTF-8, elided in the middle when too wide.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/DisplayName.h"

namespace {

// The Unicode standard's practice: one U+FFFD per maximal ill-formed part.
TEST(ValidUtf8, ReplacesEachIllFormedPartAndKeepsTheRest) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain.obj", "plain.obj"},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9.obj", "\xC3\xA9t\xC3\xA9.obj"},  // é
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},  // € and an emoji
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                            // U+10FFFF
        {"caf\xE9.obj", "caf\xEF\xBF\xBD.obj"},       // Latin-1 é: the bytes after it are kept
        {"\xE9\xE9", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // each lone lead byte on its own
        {"a\x80\xBF" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},  // stray continuation bytes
        {"\xE2\x82", "\xEF\xBF\xBD"},                 // a sequence cut short by the end
        {"\xE2\x82.", "\xEF\xBF\xBD."},               // ... or by the next character
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},     // overlong '/'
        {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong, three bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
        {"\xF5\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& conversion : cases) {
        SCOPED_TRACE(::testing::PrintToString(conversion.bytes));
        EXPECT_EQ(validUtf8(conversion.bytes), conversion.text);
    }
}

// A text width of 10 pixels per character (not per byte), as for a monospaced font.
float tenPerCharacter(std::string_view text) {
    float width = 0.0f;
    for (const char byte : text) {
        width += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0.0f : 10.0f;
    }
    return width;
}

TEST(DisplayName, ElidesTheMiddleByWidthInWholeCharacters) {
    const struct {
        std::string bytes;
        float maxWidth;
        std::string shown;
    } cases[] = {
        {"scan.obj", 80.0f, "scan.obj"},              // fits exactly
        {"scan.obj", 79.0f, "sc...bj"},               // 4 of 8 kept: 2 + 3 + 2 = 7 characters
        {"scan.obj", 69.0f, "sc...j"},                // the odd character goes to the front
        {"scan.obj", 50.0f, "s...j"},
        {"scan.obj", 30.0f, "..."},
        {"scan.obj", 10.0f, "..."},                   // not even the elision fits
        {"\xC3\xA9t\xC3\xA9.obj", 50.0f, "\xC3\xA9...j"},  // never cuts into a character
        {"caf\xE9.obj", 80.0f, "caf\xEF\xBF\xBD.obj"},     // replaced before measuring
        {"caf\xE9.obj", 70.0f, "ca...bj"},
        {"", 0.0f, ""},
    };
    for (const auto& shown : cases) {
        SCOPED_TRACE(::testing::PrintToString(shown.bytes) + " in " +
                     std::to_string(shown.maxWidth));
        EXPECT_EQ(displayName(shown.bytes, shown.maxWidth, tenPerCharacter), shown.shown);
    }
}

TEST(SharedWidthLimit, NarrowsOnlyTheItemsWiderThanTheirShare) {
    const struct {
        std::vector<float> widths;
        float totalWidth;
        float limit;
    } cases[] = {
        {{10.0f, 20.0f, 30.0f}, 60.0f, 60.0f},     // all fit: none narrowed
        {{10.0f, 20.0f, 300.0f}, 100.0f, 70.0f},   // the long one gets what the others leave
        {{300.0f, 10.0f, 200.0f}, 110.0f, 50.0f},  // two long ones share it equally
        {{40.0f, 40.0f, 40.0f}, 90.0f, 30.0f},
        {{}, 50.0f, 50.0f},
        {{10.0f}, -5.0f, 0.0f},
    };
    for (const auto& sharing : cases) {
        EXPECT_EQ(sharedWidthLimit(sharing.widths, sharing.totalWidth), sharing.limit);
    }
}

}  // namespace
