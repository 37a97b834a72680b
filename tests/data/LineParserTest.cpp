// The character-driven parse of line-data text: records, separators, conversion rules, the "l"
// jump and the two stderr messages.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "TestVertices.h"
#include "data/LineParser.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of the parse table. The test compares both results in full, so an empty messages string
// demands that nothing is written to stderr.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<Polyline> expected;
    std::string messages;
};

// googletest picks this up to print a parameter; without it a failing row would be dumped as raw
// bytes.
void PrintTo(const ParseCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// component counts from 0 and line from 1: vMessage("+0.2", 1, 1) names the second coordinate of a
// record on the first line.
std::string vMessage(const std::string& token, int component, int line) {
    return "float parsing failure of v-string '" + token + "' for component " +
           std::to_string(component) + " in line " + std::to_string(line) + "\n";
}

std::string vtMessage(const std::string& token, int line) {
    return "float parsing failure of vt-string '" + token + "' in line " + std::to_string(line) +
           "\n";
}

const LineVertex kFirst = parsedVertex(0.1f, 0.2f, 0.3f, 0.5f);
const LineVertex kSecond = parsedVertex(0.4f, 0.5f, 0.6f, 0.7f);
const std::string kFiveLines = "v 0.1 0.2 0.3\nvt 0.5\nv 0.4 0.5 0.6\nvt 0.7\nl 1 2\n";

// 64 characters that convert to 5 only when read whole; one more zero makes 65.
const std::string kToken64 = "0.5" + std::string(59, '0') + "e1";
const std::string kToken65 = "0.5" + std::string(60, '0') + "e1";

// A vt value makes a vertex at the position of the last complete v record, or at the origin before
// there is one; an l closes the polyline gathered so far. In TwoNumberVRecordCompletedByNextV the
// 0.3 of the second v fills the third component, giving (0.1, 0.2, 0.3), and 0.4 and 0.5 are left
// over. In the comment row the first l of "polyline" closes an empty polyline and the rest of that
// line is skipped.
std::vector<ParseCase> recordCases() {
    // The NUL row passes its length, 27, because a string built from the literal alone would end
    // at the first NUL.
    return {
        {"FiveRecordLines", kFiveLines, {{kFirst, kSecond}}, ""},
        {"CrLfReadsLikeLf", "v 0.1 0.2 0.3\r\nvt 0.5\r\nv 0.4 0.5 0.6\r\nvt 0.7\r\nl 1 2\r\n",
         {{kFirst, kSecond}}, ""},
        {"CrInsideRecordsIsSkipped", "v\r 0.\r1 0.2 0.3\nv\rt 0.\r5\nl 1\n", {{kFirst}}, ""},
        {"EmptyText", "", {}, ""},
        {"NoLRecordNoPolyline", "v 0.1 0.2 0.3\nvt 0.5\n", {}, ""},
        {"VerticesAfterLastLDropped", "v 0.1 0.2 0.3\nvt 0.5\nl 1\nv 0.4 0.5 0.6\nvt 0.7\n",
         {{kFirst}}, ""},
        {"TwoPolylines", "v 0.1 0.2 0.3\nvt 0.5\nl 1\nv 0.4 0.5 0.6\nvt 0.7\nl 2\n",
         {{kFirst}, {kSecond}}, ""},
        {"LaterVReplacesEarlierAndVtRepeatsPosition",
         "v 0.1 0.2 0.3\nv 0.4 0.5 0.6\nvt 0.1\nvt 0.2\nl 1 2\n",
         {{parsedVertex(0.4f, 0.5f, 0.6f, 0.1f), parsedVertex(0.4f, 0.5f, 0.6f, 0.2f)}}, ""},
        {"TwoNumberVRecordCompletedByNextV", "v 0.1 0.2\nv 0.3 0.4 0.5\nvt 0.6\nl 1\n",
         {{parsedVertex(0.1f, 0.2f, 0.3f, 0.6f)}}, ""},
        {"ExtraSpacesAndTrailingNumbersIgnored", "v  0.1  0.2 0.3 0.9\nvt  0.5 0.9\nl 1\n",
         {{kFirst}}, ""},
        {"VtValueOnLaterLine", "v 0.1 0.2 0.3\nvt\n\n 0.5\nl 1\n", {{kFirst}}, ""},
        {"VtBeforeAnyCompleteVAtOrigin", "v 0.9 0.9\nvt 0.5\nl 1\n",
         {{parsedVertex(0.0f, 0.0f, 0.0f, 0.5f)}}, ""},
        {"LetterLInCommentClosesEmptyPolyline",
         "# polyline data\nvn 1 2 3\nv 0.1 0.2 0.3\nvt 0.5\nl 1\n", {{}, {kFirst}}, ""},
        {"VFollowedByTabNotRecognised", "v\t0.9 0.9 0.9\nv 0.1 0.2 0.3\nvt 0.5\nl 1\n",
         {{kFirst}}, ""},
        {"GLineIgnored", "g v 0.9 0.9 0.9\nv 0.1 0.2 0.3\nvt 0.5\nl 1\n", {{kFirst}}, ""},
        {"NulBytesInsideText", std::string("v 0.1\0 0.2 0.3\n\0vt 0.5\nl 1\n", 27), {{kFirst}},
         ""},
    };
}

std::vector<ParseCase> conversionCases() {
    // A float can hold 1e-40 as a subnormal, but 1e39 is above its largest value and 1e-46 is too
    // small even for a subnormal, so these two fail; a zero stays a zero whatever its exponent.
    return {
        {"SpecialValuesConvert", "v nan inf -inf\nvt 1e-40\nv -0 0e-50 -INFINITY\nvt NaN\nl 1 2\n",
         {{parsedVertex(kNaN, kInf, -kInf, 1e-40f), parsedVertex(-0.0f, 0.0f, -kInf, kNaN)}},
         ""},
        {"TrailingCharactersOfTokenIgnored", "v 0.1abc 0.2\t0.9 0.3\nvt 0.5,7\nl 1\n", {{kFirst}},
         ""},
        {"LongTokensConvertWhole", "v " + kToken64 + " -1.2345678901234567e-05 0.25\nvt 0.5\nl 1\n",
         {{parsedVertex(5.0f, -1.2345678901234567e-05f, 0.25f, 0.5f)}}, ""},
        {"PlusSignFailsAndComponentIndexCarriesOver",
         "v 0.1 +0.2 0.3\nvt 0.5\nv 0.9\nvt 0.6\nl 1 2\n",
         {{parsedVertex(0.0f, 0.0f, 0.0f, 0.5f), parsedVertex(0.1f, 0.3f, 0.9f, 0.6f)}},
         vMessage("+0.2", 1, 1)},
        {"FailedDataValueTriesFollowingTokens", "vt x\nv 0.1 0.2 0.3\nl 1\n",
         {{parsedVertex(0.0f, 0.0f, 0.0f, 0.1f)}}, vtMessage("x", 1) + vtMessage("v", 2)},
        {"OutOfRangeLiteralsFail", "v 1e39 0 0\nv 0.5\nvt 1e-50\nvt 0.25\nl 1\n",
         {{parsedVertex(0.0f, 0.0f, 0.5f, 0.25f)}},
         vMessage("1e39", 0, 1) + vtMessage("1e-50", 3) + vtMessage("vt", 4)},
        {"NegativeAndSubnormalLimits", "v -1e39 1e-46 -0.0e-99\nv 0.1 0.2\nvt 0.5\nl 1\n",
         {{parsedVertex(-0.0f, 0.1f, 0.2f, 0.5f)}},
         vMessage("-1e39", 0, 1) + vMessage("1e-46", 0, 1)},
        {"MessageAtLineEndNamesThatLine", "v 0.1 0.2 x\nv 0.3\nvt 0.5\nl 1\n", {{kFirst}},
         vMessage("x", 2, 1)},
        {"CrLfLineNumbersInMessages", "v 0.1 0.2 0.3\r\nvt 0.5\r\nvt bad\r\n0.7\r\nl 1 2\r\n",
         {{kFirst, parsedVertex(0.1f, 0.2f, 0.3f, 0.7f)}}, vtMessage("bad", 3)},
        {"TokenLongerThan64FailsShowingKeptCharacters", "v 0.1 0.2 0.3\nvt " + kToken65 +
                                                            "\nvt 0.5\nl 1\n",
         {{kFirst}}, vtMessage(kToken65.substr(0, 64), 2) + vtMessage("vt", 3)},
        {"MillionCharacterTokenFails", "v " + std::string(1000000, '7') + " 0.1 0.2 0.3\nvt 0.5\nl 1\n",
         {{kFirst}}, vMessage(std::string(64, '7'), 0, 1)},
    };
}

// An "l" record closes the polyline and ends its line, whatever its index list holds: a list
// shorter than the polyline (as some writers produce) keeps the lines after it.
std::vector<ParseCase> lRecordCases() {
    // One v followed by three vt records: three vertices that share a position and differ in data.
    const std::string threeVertices = "v 0.1 0.2 0.3\nvt 0.1\nvt 0.2\nvt 0.3\n";
    const Polyline firstThree = {parsedVertex(0.1f, 0.2f, 0.3f, 0.1f),
                                 parsedVertex(0.1f, 0.2f, 0.3f, 0.2f),
                                 parsedVertex(0.1f, 0.2f, 0.3f, 0.3f)};
    std::string tenVertices;
    Polyline firstTen;
    for (int i = 0; i < 10; ++i) {
        tenVertices += "v 0.1 0.2 0.3\nvt 0.5\n";
        firstTen.push_back(kFirst);
    }
    // Ten pairs and an eleventh v with two vt records make 12 vertices in 23 lines.
    const std::string twelveVertices = tenVertices + "v 0.1 0.2 0.3\nvt 0.5\nvt 0.5\n";
    const Polyline firstTwelve(12, kFirst);
    return {
        {"CrAfterLetter", threeVertices + "l\r\nv 0.4 0.5 0.6\nvt 0.7\nl 4\n",
         {firstThree, {kSecond}}, ""},
        {"NoIndexListKeepsNextLines", threeVertices + "l\nv 0.4 0.5 0.6\nvt 0.7\nl 4\nvt x\n",
         {firstThree, {kSecond}}, vtMessage("x", 9)},
        {"FirstAndLastIndexOnly", twelveVertices + "l 1 12\nv 0.4 0.5 0.6\nvt 0.7\nl 13\n",
         {firstTwelve, {kSecond}}, ""},
        {"FullTwoDigitIndexList",
         tenVertices + "l 1 2 3 4 5 6 7 8 9 10\nv 0.4 0.5 0.6\nvt 0.7\nl 11\nvt x\n",
         {firstTen, {kSecond}}, vtMessage("x", 25)},
        {"IndexListPastEndOfText", threeVertices + "l 1", {firstThree}, ""},
        {"ShortListBeforeEndOfText", twelveVertices + "l 1\nvt 0.7\nl",
         {firstTwelve, {parsedVertex(0.1f, 0.2f, 0.3f, 0.7f)}}, ""},
        {"LetterLAtEndOfText", threeVertices + "l", {firstThree}, ""},
    };
}

// Tokens are echoed as they stand, except control characters, which would reach the terminal.
std::vector<ParseCase> echoCases() {
    using namespace std::string_literals;  // "..."s keeps the NUL bytes inside the text
    // Each control byte turns into \x and two lower-case hex digits, and 0x7f counts as one. A
    // backslash already in the token stays single. A tab belongs to its token, because it does not
    // separate tokens.
    return {
        {"EscapeSequence", "v \x1b[2J 0.1 0.2 0.3\nvt 0.5\nl 1\n", {{kFirst}},
         vMessage("\\x1b[2J", 0, 1)},
        {"TabDeleteAndNul", "v 0.1 0.2 0.3\nvt a\tb\x7f\0 0.5\nl 1\n"s, {{kFirst}},
         vtMessage("a\\x09b\\x7f\\x00", 2)},
        {"LowestAndHighestControlBytes", "v 0.1 0.2 0.3\nvt \x01\x1f 0.5\nl 1\n",
         {{kFirst}}, vtMessage("\\x01\\x1f", 2)},
        {"PrintableAndHighBytesAsTheyStand", "v 0.1 0.2 0.3\nvt ~\\x\xe9\x80 0.5\nl 1\n",
         {{kFirst}}, vtMessage("~\\x\xe9\x80", 2)},
    };
}

class ParseText : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseText, YieldsPolylinesAndMessages) {
    const ParseCase& testCase = GetParam();
    // One capture must end before the next can start, so it is read back right after the parse and
    // before the checks.
    testing::internal::CaptureStderr();
    const std::vector<Polyline> polylines =
        parseLineText(testCase.text.c_str(), testCase.text.size());
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(describeDifference(polylines, testCase.expected), "");
    EXPECT_EQ(messages, testCase.messages);
}

// googletest wants unique names without spaces or punctuation, so the row names have to follow
// that rule.
std::string caseName(const testing::TestParamInfo<ParseCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Records, ParseText, testing::ValuesIn(recordCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Conversion, ParseText, testing::ValuesIn(conversionCases()), caseName);
INSTANTIATE_TEST_SUITE_P(LRecord, ParseText, testing::ValuesIn(lRecordCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Echo, ParseText, testing::ValuesIn(echoCases()), caseName);

// Parsing stops at text[size]; bytes the caller keeps behind it are never read.
TEST(ParseTextBounds, StopsAtTerminatingNul) {
    // The NUL stands at text[size], with another l record behind it; reading on would close a
    // second, empty polyline and fail the comparison.
    const std::string text = kFiveLines + std::string(1, '\0') + "l 1\n";
    const std::vector<Polyline> polylines = parseLineText(text.c_str(), kFiveLines.size());
    EXPECT_EQ(describeDifference(polylines, {{kFirst, kSecond}}), "");
}

}  // namespace
