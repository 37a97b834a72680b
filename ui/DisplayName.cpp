#include "ui/DisplayName.h"

#include <algorithm>

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The well-formed sequence a byte starts (the table of well-formed UTF-8 byte sequences in the
// Unicode standard): its length, and the range its second byte must lie in, which also rules out
// overlong forms, surrogates and code points above U+10FFFF. Length 0 for a byte that starts none.
struct SequenceStart {
    size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

SequenceStart sequenceStart(unsigned char byte) {
    if (byte < 0x80) {
        return {1};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {};
}

// How many bytes from bytes[first] on follow the rules of the sequence they start: its length
// when the sequence is whole, fewer when it breaks off (at least 1).
size_t wellFormedPrefix(std::string_view bytes, size_t first, const SequenceStart& start) {
    size_t length = 1;
    while (length < start.length && first + length < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[first + length]);
        const unsigned char low = length == 1 ? start.secondLow : 0x80;
        const unsigned char high = length == 1 ? start.secondHigh : 0xBF;
        if (byte < low || byte > high) {
            break;
        }
        ++length;
    }
    return length;
}

bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Byte offsets at which the characters of valid UTF-8 text begin, and its size at the end.
std::vector<size_t> characterBoundaries(const std::string& text) {
    std::vector<size_t> boundaries;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isContinuationByte(text[i])) {
            boundaries.push_back(i);
        }
    }
    boundaries.push_back(text.size());
    return boundaries;
}

// The first and the last characters of text, `kept` of them in all, joined by elision.
std::string elided(const std::string& text, const std::vector<size_t>& boundaries, size_t kept) {
    const size_t characterCount = boundaries.size() - 1;
    const size_t headEnd = boundaries[(kept + 1) / 2];
    const size_t tailBegin = boundaries[characterCount - kept / 2];
    std::string result = text.substr(0, headEnd);
    result += elision;
    result.append(text, tailBegin, std::string::npos);
    return result;
}

}  // namespace

std::string validUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const SequenceStart start = sequenceStart(static_cast<unsigned char>(bytes[i]));
        const size_t prefix = start.length == 0 ? 1 : wellFormedPrefix(bytes, i, start);
        if (prefix == start.length) {
            text.append(bytes.substr(i, prefix));
        } else {
            text.append(replacementCharacter);
        }
        i += prefix;
    }
    return text;
}

std::string displayName(std::string_view bytes, float maxWidth, const TextWidth& textWidth) {
    std::string text = validUtf8(bytes);
    if (textWidth(text) <= maxWidth) {
        return text;
    }
    const std::vector<size_t> boundaries = characterBoundaries(text);
    // The widest elided form that fits: the width grows with the characters kept, so the
    // largest count that fits is found by bisection. The whole text does not fit.
    size_t fits = 0;
    size_t tooMany = boundaries.size() - 1;
    while (tooMany - fits > 1) {
        const size_t middle = fits + (tooMany - fits) / 2;
        if (textWidth(elided(text, boundaries, middle)) <= maxWidth) {
            fits = middle;
        } else {
            tooMany = middle;
        }
    }
    return elided(text, boundaries, fits);
}

float sharedWidthLimit(std::vector<float> widths, float totalWidth) {
    std::sort(widths.begin(), widths.end());
    float left = totalWidth;
    for (size_t i = 0; i < widths.size(); ++i) {
        const float share = left / static_cast<float>(widths.size() - i);
        if (widths[i] > share) {
            return std::max(share, 0.0f);
        }
        left -= widths[i];
    }
    return totalWidth;
}
