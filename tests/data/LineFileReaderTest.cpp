// Block-wise reading on several threads against the single-pass parse: the same polylines bit for
// bit and the same messages in the same order, wherever the block boundaries fall; progress and
// cancellation.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "TestVertices.h"
#include "data/LineFileReader.h"
#include "data/LineParser.h"
#include "tools/LineFileWriter.h"

namespace fs = std::filesystem;

namespace {

// Parses the same text twice, once in a single pass and once in blocks, and requires equal
// polylines and equal stderr output. An Outcome holds both results of one parse;
// expectSameAsSerialForEveryBlockSize compares them for hand-written texts and corpus files, while
// generated scenes also go through loadLineFile and preprocessing. A stream buffer with a callback
// then watches single block reads to check progress and cancellation. Stderr is captured for one
// parse at a time, so a capture has to be fetched before the next parse starts.
struct Outcome {
    std::vector<Polyline> polylines;
    std::string messages;
};

// The reference for the block-wise runs. The messages count as part of the result, so stderr is
// captured around the parse alone.
Outcome serialOutcome(const std::string& text) {
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.polylines = parseLineText(text.data(), text.size());
    outcome.messages = testing::internal::GetCapturedStderr();
    return outcome;
}

// Passes no progress object, so these runs neither report progress nor can be cancelled.
Outcome blockOutcome(const std::string& text, const LineReadOptions& options) {
    std::istringstream stream(text);
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.polylines = readLineText(stream, text.size(), options, nullptr);
    outcome.messages = testing::internal::GetCapturedStderr();
    return outcome;
}

// Every block size from 1 to beyond the text, so that each record, token and line end lies across
// a block boundary at every position, parsed ahead by helpers and on the calling thread alone.
void expectSameAsSerialForEveryBlockSize(const std::string& text) {
    const Outcome expected = serialOutcome(text);
    // Runs to one byte more than the text, where a single block holds everything with room left.
    // An empty text is still read once per helper count, with block size 1.
    for (size_t blockSize = 1; blockSize <= text.size() + 1; ++blockSize) {
        for (const unsigned helperCount : {0u, 2u}) {
            const Outcome actual = blockOutcome(text, {blockSize, helperCount});
            const std::string difference = describeDifference(actual.polylines, expected.polylines);
            EXPECT_EQ(difference, "") << "block size " << blockSize << ", helpers " << helperCount;
            EXPECT_EQ(actual.messages, expected.messages)
                << "block size " << blockSize << ", helpers " << helperCount;
            // Stops at the first block size that differs. A text of 100 bytes is read 202 times,
            // and one fault would otherwise repeat its message for many of them.
            if (!difference.empty() || actual.messages != expected.messages) {
                return;
            }
        }
    }
}

// The name serves both as the test's name and as its printed form, so it has to be unique and
// limited to characters that GoogleTest accepts in test names.
struct BoundaryCase {
    const char* name;
    std::string text;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const BoundaryCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

std::vector<BoundaryCase> boundaryCases() {
    using namespace std::string_literals;  // "..."s keeps the NUL bytes inside the text
    // 3 + 59 + 2 = 64 characters with the value 5. The LongTokens text also wraps it in a digit on
    // either side, which makes 66 characters and changes the exponent to 11.
    const std::string token64 = "0.5" + std::string(59, '0') + "e1";
    // The texts aim at what has to carry over from one block to the next: an unfinished token, a v
    // record still lacking components, a vt still seeking its value, the last position and the
    // line number. LRecords and NoFinalLf stop without a line feed, so the end of the text must
    // end their last record.
    return {
        {"Records", "v 0.1 0.2 0.3\nvt 0.5\nv 0.4 0.5 0.6\nvt 0.7\nl 1 2\nv 0.9 0.8 0.7\nvt 0.1\nl 3\n"},
        {"LongTokens", "v " + token64 + " 0.25 0" + token64 + "1\nvt 0.5\nvt " + token64 + "\nl 1 2\n"},
        {"CrLf", "v 0.1 0.2 0.3\r\nvt 0.5\r\nvt bad\r\n0.7\r\nl 1 2\r\nv 0.\r4 0.5 0.6\r\nvt 0.7\r\nl\r\n"},
        {"LRecords", "v 0.1 0.2 0.3\nvt 0.1\nvt 0.2\nl 1 2 3 4 5 6 7\nvt 0.3\nl\nl 1\nvt 0.4\nl 9 10"},
        {"VRecordContinuedOverLines", "v 0.1 0.2\nv 0.3\nvt 0.5\nv 0.4\nv 0.5 0.6\nvt 0.7\nl 1 2\n"},
        {"VtValueSoughtOverLines", "v 0.1 0.2 0.3\nvt\n\nx y\n 0.5\nvt 0.6\nvt z\nl\n0.7\nl 1\n"},
        {"VtRepeatsEarlierPosition", "v 0.1 0.2 0.3\nvt 0.5\nl 1\nvt 0.6\nvt 0.7\nl 2 3\nvt 0.8\nl 4\n"},
        {"MessagesWithLineNumbers",
         "v 1e39 0 0\nv 0.5\nvt 1e-50\nvt 0.25\nl 1\nv +1 0 0\nv 0.1 0.2 0.3\nvt -x\nvt 1\nl 2\n"},
        {"NulAndControlBytes", "v 0.1\0 0.2 0.3\n\0vt 0.5\nvt \x1b[m 0.6\nl 1\n\x7f\0l\n"s},
        {"NoFinalLf", "v 0.1 0.2 0.3\nvt 0.5\nl 1\nv 0.4 0.5 0.6\nvt 0.7\nl 2\nv 0.9 0.9 0.9\nvt 0.1"},
        {"CommentsAndEmptyPolylines", "# polyline data\nl\ng v 1 2 3\nvn 1 2 3\nv 0.1 0.2 0.3\nvt 0.5\nl 1\n"},
    };
}

class ReadAcrossBlocks : public testing::TestWithParam<BoundaryCase> {};

TEST_P(ReadAcrossBlocks, MatchesSerialParse) {
    expectSameAsSerialForEveryBlockSize(GetParam().text);
}

std::string caseName(const testing::TestParamInfo<BoundaryCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ReadAcrossBlocks, testing::ValuesIn(boundaryCases()), caseName);

// Binary mode and stream buffer iterators keep each byte, including white space and carriage
// returns. A file that cannot be opened yields an empty string.
std::string readWholeFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(ReadFuzzCorpus, MatchesSerialParse) {
    const fs::path corpus = FILUMEN_FUZZ_CORPUS_DIR;
    // Iterating over a missing directory would throw; the assertion ends the test with the path in
    // its message instead.
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        // Names the corpus file in any failure below, as the comparison itself reports only block
        // size and helper count.
        SCOPED_TRACE(entry.path().filename().string());
        expectSameAsSerialForEveryBlockSize(readWholeFile(entry.path()));
    }
}

// A block parsed ahead gives up once it holds many messages; the calling thread parses it again.
TEST(ReadManyMessages, MatchesSerialParse) {
    std::string text = "v 0.1 0.2 0.3\n";
    for (int line = 0; line < 1200; ++line) {
        text += "vt x y z w\n0.5\nl 1\n";
    }
    const Outcome expected = serialOutcome(text);
    // The text has 14 + 1200 * 19 = 22814 bytes, so a block has 5703 and holds about 300 of the vt
    // records with their unreadable values. The last 2 bytes are left for a fifth block.
    const Outcome actual = blockOutcome(text, {text.size() / 4, 2});
    EXPECT_EQ(describeDifference(actual.polylines, expected.polylines), "");
    EXPECT_EQ(actual.messages, expected.messages);
}

class ReadGeneratedFile : public testing::TestWithParam<SceneOptions> {};

// Whole files as the loader reads them, against the serial parse and preprocessing.
TEST_P(ReadGeneratedFile, LoadsAsSerialParse) {
    // The process id keeps test processes that run at the same time from sharing a file.
    const fs::path path =
        fs::temp_directory_path() / ("filumen-reader-" + std::to_string(::getpid()) + ".obj");
    writeLineFile(path.string(), GetParam());
    // Has to be read before the file is removed; both the serial parse and the block-wise read
    // below work on this copy.
    const std::string text = readWholeFile(path);

    LineDataset expected;
    expected.polylines = parseLineText(text.data(), text.size());
    // loadLineFile preprocesses what it reads, so the serial result needs the same step before the
    // two can be compared.
    preprocessLines(expected);
    LineDataset loaded;
    loadLineFile(loaded, path.string());
    fs::remove(path);

    EXPECT_EQ(describeDifference(loaded.polylines, expected.polylines), "");
    EXPECT_EQ(loaded.vertexCount, expected.vertexCount);
    EXPECT_EQ(loaded.lineCount, expected.lineCount);
    EXPECT_TRUE(sameFloat(loaded.maxSegmentLength, expected.maxSegmentLength));
    EXPECT_TRUE(sameFloat(loaded.maxNeighbourLengthSum, expected.maxNeighbourLengthSum));
    // Compares the polylines as parsed, with a chosen block size and three helpers. The serial
    // parse is repeated because expected.polylines has been preprocessed by now.
    EXPECT_EQ(describeDifference(blockOutcome(text, {4099, 3}).polylines,
                                 parseLineText(text.data(), text.size())),
              "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReadGeneratedFile,
                         testing::Values(SceneOptions{SceneKind::Swirl, 100, 250, 1},
                                         SceneOptions{SceneKind::Bundle, 150, 120, 2},
                                         SceneOptions{SceneKind::Synthetic, 3000, 100, 3}));

// A stream over a text that calls beforeRead each time the reader asks it for more.
class ObservedText : public std::streambuf {
public:
    ObservedText(std::string text, std::function<void()> beforeRead)
        : text_(std::move(text)), beforeRead_(std::move(beforeRead)) {}

protected:
    // istream::read ends up here, so the callback runs once per bulk read and before its bytes are
    // handed out. Near the end the count is cut to what is left, and the short result tells the
    // stream that the text is over.
    std::streamsize xsgetn(char* out, std::streamsize count) override {
        beforeRead_();
        const size_t length = std::min(static_cast<size_t>(count), text_.size() - position_);
        std::copy_n(text_.data() + position_, length, out);
        position_ += length;
        return static_cast<std::streamsize>(length);
    }

    // Shows the next character without moving position_ or calling beforeRead_, so a peek does not
    // count as a read. to_int_type keeps a byte of 0xFF distinct from the end of the text.
    int_type underflow() override {
        return position_ < text_.size() ? traits_type::to_int_type(text_[position_])
                                        : traits_type::eof();
    }

private:
    std::string text_;
    std::function<void()> beforeRead_;
    size_t position_ = 0;
};

// Each round adds 48 bytes and one polyline of two vertices, so 50 rounds make 2400 bytes, or 24
// blocks of 100.
std::string manyPolylines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "v 0.1 0.2 0.3\nvt 0.5\nv 0.4 0.5 0.6\nvt 0.7\nl 1 2\n";
    }
    return text;
}

// The progress that a block read sees is that of the blocks before it, growing to the whole size.
TEST(ReadProgress, GrowsBlockByBlockToFileSize) {
    const std::string text = manyPolylines(50);
    LoadProgress progress;
    std::vector<uint64_t> seen;
    // Records the progress at the start of each read. The vector has no lock, which relies on the
    // reads coming one after another.
    ObservedText observed(text, [&] { seen.push_back(progress.bytesProcessed.load()); });
    std::istream stream(&observed);
    readLineText(stream, text.size(), {100, 2}, &progress);

    EXPECT_EQ(progress.fileSize.load(), text.size());
    EXPECT_EQ(progress.bytesProcessed.load(), text.size());
    ASSERT_GT(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A read comes before its own block is counted, so even the last one sees less than the whole
    // size. Only after the return is the full size reached.
    EXPECT_LT(seen.back(), text.size());
    EXPECT_GT(seen.back(), 0u);
}

TEST(ReadCancel, StopsAtNextBlock) {
    const std::string text = manyPolylines(50);
    LoadProgress progress;
    int reads = 0;
    ObservedText observed(text, [&] {
        // Cancels from within the third read. That read still delivers its block, and the count of
        // 3 below shows that no fourth one was begun.
        if (++reads == 3) {
            progress.cancelRequested = true;
        }
    });
    std::istream stream(&observed);
    EXPECT_THROW(readLineText(stream, text.size(), {100, 2}, &progress), LoadCancelled);
    EXPECT_EQ(reads, 3);
    EXPECT_LT(progress.bytesProcessed.load(), text.size());
}

// A cancelled load leaves the dataset as it was: polylines, file name and every statistic.
TEST(LoadCancel, LeavesDatasetUntouched) {
    const fs::path directory = fs::temp_directory_path();
    const std::string pid = std::to_string(::getpid());
    const fs::path first = directory / ("filumen-cancel-first-" + pid + ".obj");
    const fs::path second = directory / ("filumen-cancel-second-" + pid + ".obj");
    // Three polylines against five, so any figure taken over from the second file would differ
    // from the first load.
    std::ofstream(first, std::ios::binary) << manyPolylines(3);
    std::ofstream(second, std::ios::binary) << manyPolylines(5);

    LineDataset dataset;
    loadLineFile(dataset, first.string());
    const LineDataset before = dataset;
    LoadProgress progress;
    // Set before the load starts, so the second load has to give up without having replaced
    // anything. A load that fails, in contrast, resets the statistics.
    progress.cancelRequested = true;
    EXPECT_THROW(loadLineFile(dataset, second.string(), &progress), LoadCancelled);
    fs::remove(first);
    fs::remove(second);

    expectSameDataset(dataset, before);
}

}  // namespace
