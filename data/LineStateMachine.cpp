#include "data/LineStateMachine.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <system_error>
#include <utility>

#include <fast_float/fast_float.h>

namespace {

// A view of the characters of one token, wherever they are stored.
struct Token {
    const char* characters;
    size_t length;  // may exceed kTokenCapacity; only the first kTokenCapacity are kept
};

size_t keptLength(Token token) {
    return token.length < kTokenCapacity ? token.length : kTokenCapacity;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// fast_float reports no error when a literal leaves the float range: it rounds to inf or 0.
bool leftFloatRange(const char* first, const char* parsedEnd, float value) {
    const char* digits = (*first == '-') ? first + 1 : first;
    const bool numericLiteral = digits < parsedEnd && (isDigit(*digits) || *digits == '.');
    if (!numericLiteral) {
        return false;
    }
    if (std::isinf(value)) {
        return true;
    }
    if (value != 0.0f) {
        return false;
    }
    for (const char* c = digits; c < parsedEnd && *c != 'e' && *c != 'E'; ++c) {
        if (*c >= '1' && *c <= '9') {
            return true;
        }
    }
    return false;
}

// Plain decimals such as -0.553249, the bulk of every file: with at most 9 digits the integer
// they form and the power of ten are exact floats as long as that integer is at most 2^24, so one
// division rounds exactly as fast_float does, without its general parse.
bool convertPlainDecimal(Token token, float& value) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f,
                                             1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
    constexpr uint32_t kMaxExactInteger = uint32_t(1) << 24;
    constexpr ptrdiff_t kMaxDigits = 9;  // keeps the integer within 32 bits
    const char* c = token.characters;
    const char* const last = c + token.length;
    const bool negative = c < last && *c == '-';
    c += negative ? 1 : 0;

    uint32_t digits = 0;
    const char* const integerStart = c;
    while (c < last && isDigit(*c)) {
        digits = digits * 10 + static_cast<uint32_t>(*c - '0');
        ++c;
    }
    const ptrdiff_t integerDigits = c - integerStart;
    ptrdiff_t fractionDigits = 0;
    if (c < last && *c == '.') {
        const char* const fractionStart = ++c;
        while (c < last && isDigit(*c)) {
            digits = digits * 10 + static_cast<uint32_t>(*c - '0');
            ++c;
        }
        fractionDigits = c - fractionStart;
    }
    const ptrdiff_t digitCount = integerDigits + fractionDigits;
    if (c != last || digitCount == 0 || digitCount > kMaxDigits || digits > kMaxExactInteger) {
        return false;
    }
    const float magnitude = static_cast<float>(digits) / kPowersOfTen[fractionDigits];
    value = negative ? -magnitude : magnitude;
    return true;
}

bool convertToken(Token token, float& value) {
    if (token.length > kTokenCapacity) {
        return false;
    }
    if (convertPlainDecimal(token, value)) {
        return true;
    }
    const char* last = token.characters + token.length;
    float converted = 0.0f;
    const auto result = fast_float::from_chars(token.characters, last, converted,
                                               fast_float::chars_format::general);
    if (result.ec != std::errc() || leftFloatRange(token.characters, result.ptr, converted)) {
        return false;
    }
    value = converted;
    return true;
}

void report(LineParser& parser, bool positionRecord, Token token) {
    ParseMessage message;
    message.positionRecord = positionRecord;
    message.component = parser.componentIndex;
    message.lineNumber = parser.lineNumber;
    message.token.assign(token.characters, keptLength(token));
    if (parser.messages == nullptr) {
        writeParseMessage(std::cerr, message, 0);
        return;
    }
    parser.messages->push_back(std::move(message));
    parser.gaveUp = parser.messages->size() >= parser.maxMessages;
}

void flushPositionComponent(LineParser& parser, Token token, bool atLineEnd) {
    if (token.length > 0) {
        float value = 0.0f;
        if (convertToken(token, value)) {
            parser.components[parser.componentIndex] = value;
            ++parser.componentIndex;
            if (parser.componentIndex == 3) {
                std::memcpy(parser.pendingVertex.position, parser.components,
                            sizeof parser.components);
                parser.positionSet = true;
                parser.componentIndex = 0;
                parser.state = ParserState::Scan;
            }
        } else {
            report(parser, true, token);
        }
    }
    if (atLineEnd) {
        parser.state = ParserState::Scan;
    }
}

void flushDataValue(LineParser& parser, Token token) {
    if (token.length == 0) {
        return;
    }
    float value = 0.0f;
    if (convertToken(token, value)) {
        parser.pendingVertex.data = value;
        parser.currentPolyline.push_back(parser.pendingVertex);
        parser.verticesWithoutPosition += parser.positionSet ? 0 : 1;
        parser.state = ParserState::Scan;
    } else {
        report(parser, false, token);
    }
}

// The index list that follows the letter is never read: the rest of the line is skipped. (Jumping
// a computed number of characters instead lost the following lines when an "l" record was
// shorter than its vertex count suggests, as "l 1 12" for twelve vertices.)
void closePolyline(LineParser& parser) {
    const size_t n = parser.currentPolyline.size();
    parser.polylineList.push_back(std::move(parser.currentPolyline));
    // Polylines of one file tend to have similar lengths; starting at the previous one's size
    // spares the doubling reallocations, which cost more than the parse itself.
    parser.currentPolyline = Polyline();
    parser.currentPolyline.reserve(n);
    parser.state = ParserState::SkipLine;
}

const char* scan(LineParser& parser, const char* p, const char* end) {
    while (p < end) {
        const char c = *p++;
        if (c == 'v') {
            parser.state = ParserState::AfterV;
            return p;
        }
        if (c == 'l') {
            closePolyline(parser);
            return p;
        }
        if (c == 'g') {
            parser.state = ParserState::SkipLine;
            return p;
        }
        if (c == '\n') {
            ++parser.lineNumber;
        }
    }
    return p;
}

const char* afterV(LineParser& parser, const char* p, const char* end) {
    while (p < end) {
        const char c = *p++;
        if (c == '\r') {
            continue;
        }
        if (c == 't') {
            parser.state = ParserState::DataValue;
        } else if (c == ' ') {
            parser.state = ParserState::PositionValue;
        } else {
            parser.state = ParserState::Scan;
            if (c == '\n') {
                ++parser.lineNumber;
            }
        }
        return p;
    }
    return p;
}

void appendToToken(LineParser& parser, const char* first, const char* last) {
    const auto count = static_cast<size_t>(last - first);
    if (parser.tokenLength < kTokenCapacity) {
        const size_t room = kTokenCapacity - parser.tokenLength;
        std::memcpy(parser.tokenBuffer + parser.tokenLength, first, count < room ? count : room);
    }
    parser.tokenLength += count;
}

// Collects token characters up to the next separator and flushes the token there. A CR inside a
// token is dropped and the end of the piece may cut a token, so only such tokens are copied;
// every other one is converted where it stands in the text.
const char* collectToken(LineParser& parser, const char* p, const char* end) {
    const char* stop = p;
    while (stop < end && *stop != ' ' && *stop != '\n' && *stop != '\r') {
        ++stop;
    }
    if (stop == end || *stop == '\r') {
        appendToToken(parser, p, stop);
        return stop == end ? end : stop + 1;
    }

    Token token{p, static_cast<size_t>(stop - p)};
    if (parser.tokenLength > 0) {
        appendToToken(parser, p, stop);
        token = Token{parser.tokenBuffer, parser.tokenLength};
    }
    const bool atLineEnd = *stop == '\n';
    if (parser.state == ParserState::PositionValue) {
        flushPositionComponent(parser, token, atLineEnd);
    } else {
        flushDataValue(parser, token);
    }
    parser.tokenLength = 0;
    if (atLineEnd) {
        ++parser.lineNumber;
    }
    return stop + 1;
}

const char* skipLine(LineParser& parser, const char* p, const char* end) {
    const void* lineEnd = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (lineEnd == nullptr) {
        return end;
    }
    ++parser.lineNumber;
    parser.state = ParserState::Scan;
    return static_cast<const char*>(lineEnd) + 1;
}

void writeEscapedToken(std::ostream& out, const std::string& token) {
    static const char kHexDigits[] = "0123456789abcdef";
    for (const char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            const char escaped[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xf]};
            out.write(escaped, sizeof escaped);
        } else {
            out.put(c);
        }
    }
}

}  // namespace

void parseLineChunk(LineParser& parser, const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && !parser.gaveUp) {
        switch (parser.state) {
        case ParserState::Scan:
            p = scan(parser, p, end);
            break;
        case ParserState::AfterV:
            p = afterV(parser, p, end);
            break;
        case ParserState::PositionValue:
        case ParserState::DataValue:
            p = collectToken(parser, p, end);
            break;
        case ParserState::SkipLine:
            p = skipLine(parser, p, end);
            break;
        }
    }
}

void writeParseMessage(std::ostream& out, const ParseMessage& message, uint32_t lineOffset) {
    out << (message.positionRecord ? "float parsing failure of v-string '"
                                   : "float parsing failure of vt-string '");
    writeEscapedToken(out, message.token);
    if (message.positionRecord) {
        out << "' for component " << message.component << " in line ";
    } else {
        out << "' in line ";
    }
    out << static_cast<int32_t>(message.lineNumber + lineOffset) << std::endl;
}
