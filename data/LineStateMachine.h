#pragma once
// The character-driven state machine that turns line-data text into polylines ("v", "vt" and "l"
// records). Its whole state lives in one LineParser, so text can be fed in pieces of any size,
// cut anywhere, and gives the same polylines and messages as the text fed at once.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "data/LineDataset.h"

// Real files carry float literals of 23 characters and more; 64 keeps every sensible literal
// whole, and a longer token fails instead of being converted from a truncated prefix.
constexpr size_t kTokenCapacity = 64;

enum class ParserState { Scan, AfterV, PositionValue, DataValue, SkipLine };

// A token that did not convert, as its message on stderr names it.
struct ParseMessage {
    bool positionRecord = false;  // a "v" record's component; otherwise a "vt" record's value
    int component = 0;            // 0, 1 or 2 for x, y, z; unused for "vt"
    uint32_t lineNumber = 0;      // as the parser counted it (see LineParser::lineNumber)
    std::string token;            // the first kTokenCapacity characters, as they stand in the text
};

struct LineParser {
    ParserState state = ParserState::Scan;
    char tokenBuffer[kTokenCapacity] = {};
    size_t tokenLength = 0;  // characters collected, including those beyond the capacity
    float components[3] = {0.0f, 0.0f, 0.0f};
    int componentIndex = 0;
    LineVertex pendingVertex = {{0.0f, 0.0f, 0.0f}, 0.0f, -1.0f};
    // False until a "v" record completes a position; the vertices completed before that (the
    // first verticesWithoutPosition of the output, in order) took pendingVertex's initial position.
    bool positionSet = false;
    size_t verticesWithoutPosition = 0;
    Polyline currentPolyline;            // vertices completed since the last "l"
    std::vector<Polyline> polylineList;  // closed polylines in text order
    // LF characters seen plus the starting value (1 for a whole text). Unsigned, so that a file of
    // more than 2^32 lines wraps instead of overflowing; messages print it as a signed number.
    uint32_t lineNumber = 1;
    // Where messages go: null writes each to std::cerr at once; otherwise they are appended here,
    // and once maxMessages are held the parser gives up (gaveUp) and stops reading.
    std::vector<ParseMessage>* messages = nullptr;
    size_t maxMessages = 0;
    bool gaveUp = false;
};

// Runs the state machine over [begin, end) and leaves the parser ready for the text that follows.
// A token cut by end is kept in tokenBuffer and completed by the next piece. An "l" closes the
// current polyline and the rest of its line is skipped up to and including the next LF: the index
// list is never read.
void parseLineChunk(LineParser& parser, const char* begin, const char* end);

// Writes the message's line to out, with lineOffset added to its line number (32-bit wrap-around).
// Control characters (below 0x20, and 0x7F) of the token are written as \xNN, so that the bytes of
// a binary file never reach a terminal as they stand.
void writeParseMessage(std::ostream& out, const ParseMessage& message, uint32_t lineOffset);
