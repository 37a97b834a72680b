/*
 * Parses JSON text by recursive descent into a tree of JsonValue. parseJson starts a cursor at
 * offset 0, and readValue picks a reading function from the next character; arrays and objects
 * call readValue again for their contents. They all share the one Reader and leave its position
 * just past what they consumed, so each continues where the last one stopped. The first violation
 * throws with the current offset, and no partial tree is returned.
 */
#include "JsonReader.h"

#include <stdexcept>

namespace {

// The view does not own its characters, so the caller's text must stay alive during the parse.
// Results are copied into strings and do not depend on it afterwards.
struct Reader {
    std::string_view text;
    size_t position = 0;
};

[[noreturn]] void fail(const Reader& reader, const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(reader.position));
}

bool atEnd(const Reader& reader) { return reader.position >= reader.text.size(); }
// Gives '\0' at the end, which matches nothing the grammar looks for, so callers can test the next
// character without checking for the end first.
char peek(const Reader& reader) { return atEnd(reader) ? '\0' : reader.text[reader.position]; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipSpace(Reader& reader) {
    while (!atEnd(reader) &&
           (peek(reader) == ' ' || peek(reader) == '\n' || peek(reader) == '\r' || peek(reader) == '\t')) {
        ++reader.position;
    }
}

void expect(Reader& reader, char c) {
    if (peek(reader) != c) fail(reader, std::string("expected '") + c + "'");
    ++reader.position;
}

void expectWord(Reader& reader, std::string_view word) {
    // Near the end of the text substr returns fewer characters, so a cut-off literal such as tru
    // compares unequal instead of being read past the end.
    if (reader.text.substr(reader.position, word.size()) != word) fail(reader, "unknown literal");
    reader.position += word.size();
}

void skipDigits(Reader& reader) {
    if (!isDigit(peek(reader))) fail(reader, "expected a digit");
    while (isDigit(peek(reader))) ++reader.position;
}

std::string readNumber(Reader& reader) {
    size_t start = reader.position;
    if (peek(reader) == '-') ++reader.position;
    // A leading zero stands alone: for 01 this takes the 0 and leaves the 1, which parseJson then
    // rejects as trailing text.
    if (peek(reader) == '0') {
        ++reader.position;
    } else {
        skipDigits(reader);
    }
    if (peek(reader) == '.') {
        ++reader.position;
        skipDigits(reader);
    }
    if (peek(reader) == 'e' || peek(reader) == 'E') {
        ++reader.position;
        if (peek(reader) == '+' || peek(reader) == '-') ++reader.position;
        skipDigits(reader);
    }
    return std::string(reader.text.substr(start, reader.position - start));
}

// The code comes from four hex digits, so it is at most 0xFFFF and fits the 16 payload bits of the
// three-byte form. For 0xE9 the middle branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

unsigned readHex4(Reader& reader) {
    const std::string_view hexDigits = "0123456789abcdef";
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        char c = peek(reader);
        // The index in the table is the digit's value, with upper case folded first. The '\0' that
        // peek gives at the end is not in the table, so a short escape fails too.
        size_t digit = hexDigits.find(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
        if (digit == std::string_view::npos) fail(reader, "bad \\u escape");
        code = code * 16 + static_cast<unsigned>(digit);
        ++reader.position;
    }
    return code;
}

std::string readString(Reader& reader) {
    expect(reader, '"');
    std::string out;
    for (;;) {
        if (atEnd(reader)) fail(reader, "unterminated string");
        char c = reader.text[reader.position++];
        if (c == '"') return out;
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) fail(reader, "raw control character in string");
        if (c != '\\') {
            out += c;
            continue;
        }
        char escape = peek(reader);
        ++reader.position;
        switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': appendUtf8(out, readHex4(reader)); break;
        default: fail(reader, "bad escape");
        }
    }
}

JsonValue readValue(Reader& reader);

JsonValue readArray(Reader& reader) {
    JsonValue value;
    value.kind = JsonValue::Kind::Array;
    expect(reader, '[');
    skipSpace(reader);
    if (peek(reader) == ']') {
        ++reader.position;
        return value;
    }
    for (;;) {
        // A value must follow each comma: in [1,] readValue meets the ] and fails. Only the check
        // before the loop accepts an empty array.
        value.items.push_back(readValue(reader));
        skipSpace(reader);
        if (peek(reader) == ']') {
            ++reader.position;
            return value;
        }
        expect(reader, ',');
    }
}

JsonValue readObject(Reader& reader) {
    JsonValue value;
    value.kind = JsonValue::Kind::Object;
    expect(reader, '{');
    skipSpace(reader);
    if (peek(reader) == '}') {
        ++reader.position;
        return value;
    }
    for (;;) {
        skipSpace(reader);
        std::string key = readString(reader);
        skipSpace(reader);
        expect(reader, ':');
        // The key is moved from only when the pair is built, after readValue has returned.
        // Duplicate keys are all kept.
        value.members.emplace_back(std::move(key), readValue(reader));
        skipSpace(reader);
        if (peek(reader) == '}') {
            ++reader.position;
            return value;
        }
        expect(reader, ',');
    }
}

JsonValue readValue(Reader& reader) {
    skipSpace(reader);
    JsonValue value;
    char c = peek(reader);
    if (c == '{') return readObject(reader);
    if (c == '[') return readArray(reader);
    if (c == '"') {
        value.kind = JsonValue::Kind::String;
        value.text = readString(reader);
    } else if (c == '-' || isDigit(c)) {
        value.kind = JsonValue::Kind::Number;
        value.text = readNumber(reader);
    } else if (c == 't' || c == 'f') {
        value.kind = JsonValue::Kind::Boolean;
        value.text = c == 't' ? "true" : "false";
        expectWord(reader, value.text);
    } else {
        // Whatever starts no other value must be null, so a bare nan or +1 fails here. The kind is
        // already Null by default.
        expectWord(reader, "null");
    }
    return value;
}

}  // namespace

// Searches in document order, so the first of duplicate keys wins. A value that is not an object
// has no members and throws as well. The reference points into this value and must not outlive it.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    for (const auto& member : members) {
        if (member.first == key) return member.second;
    }
    throw std::runtime_error("JSON: no member " + std::string(key));
}

JsonValue parseJson(std::string_view text) {
    Reader reader{text};
    JsonValue value = readValue(reader);
    skipSpace(reader);
    if (!atEnd(reader)) fail(reader, "trailing text");
    return value;
}
