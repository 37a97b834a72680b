#include "data/LineParser.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fast_float/fast_float.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace fs = std::filesystem;

namespace {

// Real files carry float literals of 23 characters and more; 64 keeps every sensible literal
// whole, and a longer token fails instead of being converted from a truncated prefix.
constexpr size_t kTokenCapacity = 64;

enum class ParserState { Scan, AfterV, PositionValue, DataValue, SkipLine };

struct Parser {
    ParserState state = ParserState::Scan;
    char tokenBuffer[kTokenCapacity] = {};
    size_t tokenLength = 0;  // characters collected, including those beyond the capacity
    float components[3] = {0.0f, 0.0f, 0.0f};
    int componentIndex = 0;
    LineVertex pendingVertex = {{0.0f, 0.0f, 0.0f}, 0.0f, -1.0f};
    Polyline currentPolyline;
    std::vector<Polyline> polylineList;
    uint32_t closedVertexCount = 0;
    uint32_t lineNumber = 1;  // unsigned so that a file of more than 2^31 lines wraps, not overflows
};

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

void reportPositionFailure(const Parser& parser, Token token) {
    std::cerr << "float parsing failure of v-string '";
    std::cerr.write(token.characters, static_cast<std::streamsize>(keptLength(token)));
    std::cerr << "' for component " << parser.componentIndex << " in line "
              << static_cast<int32_t>(parser.lineNumber) << std::endl;
}

void reportDataFailure(const Parser& parser, Token token) {
    std::cerr << "float parsing failure of vt-string '";
    std::cerr.write(token.characters, static_cast<std::streamsize>(keptLength(token)));
    std::cerr << "' in line " << static_cast<int32_t>(parser.lineNumber) << std::endl;
}

void flushPositionComponent(Parser& parser, Token token, bool atLineEnd) {
    if (token.length > 0) {
        float value = 0.0f;
        if (convertToken(token, value)) {
            parser.components[parser.componentIndex] = value;
            ++parser.componentIndex;
            if (parser.componentIndex == 3) {
                std::memcpy(parser.pendingVertex.position, parser.components,
                            sizeof parser.components);
                parser.componentIndex = 0;
                parser.state = ParserState::Scan;
            }
        } else {
            reportPositionFailure(parser, token);
        }
    }
    if (atLineEnd) {
        parser.state = ParserState::Scan;
    }
}

void flushDataValue(Parser& parser, Token token) {
    if (token.length == 0) {
        return;
    }
    float value = 0.0f;
    if (convertToken(token, value)) {
        parser.pendingVertex.data = value;
        parser.currentPolyline.push_back(parser.pendingVertex);
        parser.state = ParserState::Scan;
    } else {
        reportDataFailure(parser, token);
    }
}

uint32_t decimalDigitCount(uint32_t value) {
    uint32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// `letter` points at the "l"; returns where reading goes on (end when the jump leaves the text).
const char* closePolyline(Parser& parser, const char* letter, const char* end) {
    const auto n = static_cast<uint32_t>(parser.currentPolyline.size());
    const uint32_t digits = decimalDigitCount(parser.closedVertexCount);
    parser.polylineList.push_back(std::move(parser.currentPolyline));
    // Polylines of one file tend to have similar lengths; starting at the previous one's size
    // spares the doubling reallocations, which cost more than the parse itself.
    parser.currentPolyline = Polyline();
    parser.currentPolyline.reserve(n);
    parser.closedVertexCount += n;
    parser.state = ParserState::SkipLine;

    // The final NUL guarantees a character after the letter.
    const char* next = letter + 1;
    if (*next == '\r' || *next == '\0') {
        return next;
    }
    // The index list is jumped over, not read: at least a space and `digits` digits per index.
    const uint32_t jump = (digits + 1) * n;
    if (jump >= static_cast<size_t>(end - next)) {
        return end;
    }
    return next + jump;
}

const char* scan(Parser& parser, const char* p, const char* end) {
    while (p < end) {
        const char c = *p++;
        if (c == 'v') {
            parser.state = ParserState::AfterV;
            return p;
        }
        if (c == 'l') {
            return closePolyline(parser, p - 1, end);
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

const char* afterV(Parser& parser, const char* p, const char* end) {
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

void appendToToken(Parser& parser, const char* first, const char* last) {
    const auto count = static_cast<size_t>(last - first);
    if (parser.tokenLength < kTokenCapacity) {
        const size_t room = kTokenCapacity - parser.tokenLength;
        std::memcpy(parser.tokenBuffer + parser.tokenLength, first, count < room ? count : room);
    }
    parser.tokenLength += count;
}

// Collects token characters up to the next separator and flushes the token there. A CR inside a
// token is dropped, so only a token split by a CR is copied; every other one is converted where
// it stands in the text.
const char* collectToken(Parser& parser, const char* p, const char* end) {
    const char* stop = p;
    while (stop < end && *stop != ' ' && *stop != '\n' && *stop != '\r') {
        ++stop;
    }
    if (stop == end) {
        return end;  // the text ended inside the token, which is never converted
    }
    if (*stop == '\r') {
        appendToToken(parser, p, stop);
        return stop + 1;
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

const char* skipLine(Parser& parser, const char* p, const char* end) {
    const void* lineEnd = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (lineEnd == nullptr) {
        return end;
    }
    ++parser.lineNumber;
    parser.state = ParserState::Scan;
    return static_cast<const char*>(lineEnd) + 1;
}

}  // namespace

std::vector<Polyline> parseLineText(const char* text, size_t size) {
    Parser parser;
    const char* p = text;
    const char* const end = text + size + 1;
    while (p < end) {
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
    return std::move(parser.polylineList);
}

namespace {

void checkExtension(const fs::path& filePath) {
    const std::string extension = filePath.extension().string();
    if (extension != ".obj") {
        throw std::runtime_error("extension error: " + extension);
    }
}

fs::file_type checkExists(const fs::path& filePath, const std::string& fileName) {
    std::error_code error;
    const fs::file_status status = fs::status(filePath, error);
    if (status.type() == fs::file_type::not_found) {
        throw std::runtime_error("file " + fileName + " does not exist");
    }
    if (error) {
        throw fs::filesystem_error("exists", filePath, error);
    }
    return status.type();
}

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using TextBuffer = std::unique_ptr<char[], FreeText>;

// Reading a large file into fresh memory costs one page fault per 4 KiB page, which takes longer
// than parsing the text; transparent huge pages fault in 2 MiB at a time. Small files, the usual
// case, stay in plain memory.
TextBuffer allocateText(size_t length) {
    char* text = nullptr;
#if defined(MADV_HUGEPAGE)
    constexpr size_t kHugePageSize = size_t(2) << 20;
    if (length >= 4 * kHugePageSize) {
        const size_t rounded = (length + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
        text = static_cast<char*>(std::aligned_alloc(kHugePageSize, rounded));
        if (text != nullptr) {
            madvise(text, rounded, MADV_HUGEPAGE);
        }
    }
#endif
    if (text == nullptr) {
        text = static_cast<char*>(std::malloc(length));
    }
    if (text == nullptr) {
        throw std::bad_alloc();
    }
    return TextBuffer(text);
}

// One read into one buffer of size + 1 characters; whatever a short read leaves stays NUL.
TextBuffer readWholeFile(std::ifstream& stream, const fs::path& filePath, size_t& size) {
    std::error_code error;
    const std::uintmax_t fileSize = fs::file_size(filePath, error);
    if (error) {
        throw fs::filesystem_error("file_size", filePath, error);
    }
    size = static_cast<size_t>(fileSize);
    TextBuffer text = allocateText(size + 1);
    stream.read(text.get(), static_cast<std::streamsize>(size));
    const auto bytesRead = static_cast<size_t>(stream.gcount());
    std::memset(text.get() + bytesRead, 0, size + 1 - bytesRead);
    return text;
}

void throwIfCancelled(const LoadProgress* progress) {
    if (progress != nullptr && progress->cancelRequested.load()) {
        throw LoadCancelled();
    }
}

float secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}

}  // namespace

void loadLineFile(LineDataset& dataset, std::string path, LoadProgress* progress) {
    resetStatistics(dataset);
    const auto start = std::chrono::steady_clock::now();

    const fs::path filePath(path);
    const std::string fileName = filePath.filename().string();
    checkExtension(filePath);
    const fs::file_type type = checkExists(filePath, fileName);
    dataset.fileName = fileName;

    // Opening a named pipe waits for a writer, which would freeze the viewer; such files fail like
    // any file that cannot be opened. Directories go on to the size query, which rejects them.
    const bool mayBlock = type == fs::file_type::fifo;
    std::ifstream stream;
    if (!mayBlock) {
        stream.open(filePath, std::ios::in | std::ios::binary);
    }
    if (mayBlock || !stream) {
        throw std::runtime_error("failed to load file " + fileName);
    }
    size_t size = 0;
    throwIfCancelled(progress);
    const TextBuffer text = readWholeFile(stream, filePath, size);
    if (progress != nullptr) {
        progress->fileSize = size;
    }
    throwIfCancelled(progress);
    std::vector<Polyline> polylines = parseLineText(text.get(), size);
    throwIfCancelled(progress);
    if (progress != nullptr) {
        progress->bytesProcessed = size;
    }

    dataset.loadingTime = secondsSince(start);
    dataset.polylines = std::move(polylines);
    preprocessLines(dataset);
}
