#pragma once
// Numbers in text: the command lines of the tools and the saved render settings.

#include <charconv>
#include <string_view>

// Parses the whole of text as one number into value. Returns false, with value unchanged, when
// text is empty, is not a number, is out of the type's range or carries anything after the
// number: from_chars stores the number at the start of "1x" before the trailing text would make
// the parse fail.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    Number parsed{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// Parses text as exactly count numbers split at separator ("0.2,0.4,0.9") into values. Returns
// false, with values partly set, when there are fewer or more numbers or one is malformed.
template <typename Number>
bool parseNumberList(std::string_view text, char separator, int count, Number* values) {
    for (int i = 0; i < count; ++i) {
        size_t end = i + 1 < count ? text.find(separator) : text.size();
        if (end == std::string_view::npos || !parseNumber(text.substr(0, end), values[i]))
            return false;
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return true;
}
