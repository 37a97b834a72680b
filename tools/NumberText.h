#pragma once
// Numbers on the command line, shared by the tools' option parsers.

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
