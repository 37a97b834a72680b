// libFuzzer target: any bytes as a line-data file. Parsed once in a single pass (the reference),
// once in small blocks, and once loaded from a file as the viewer loads it, then flattened; the
// three must give the same polylines bit for bit and the same messages, and the load and a
// preprocessing split into one range per polyline the same figures as the single-pass
// preprocessing. A difference aborts.
// Each input goes through a file in the temporary directory; keep that on tmpfs, for example:
//   TMPDIR=/dev/shm fuzz/fuzz_line_file -max_total_time=300 <work dir> ../fuzz/corpus

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/LineFileReader.h"
#include "data/LineGeometry.h"
#include "data/LineParser.h"

namespace {

std::string inputPath;
std::stringbuf messages;

void removeInputFile() {
    std::remove(inputPath.c_str());
}

std::string takeMessages() {
    std::string text = messages.str();
    messages.str("");
    return text;
}

bool sameBits(const void* a, const void* b, size_t size) {
    return size == 0 || std::memcmp(a, b, size) == 0;
}

bool samePolylines(const PolylineList& a, const PolylineList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size() ||
            !sameBits(a[i].data(), b[i].data(), a[i].size() * sizeof(LineVertex))) {
            return false;
        }
    }
    return true;
}

bool sameStatistics(const LineDataset& a, const LineDataset& b) {
    return sameBits(a.boundsMin, b.boundsMin, sizeof a.boundsMin) &&
           sameBits(a.boundsMax, b.boundsMax, sizeof a.boundsMax) &&
           sameBits(&a.dataMin, &b.dataMin, sizeof a.dataMin) &&
           sameBits(&a.dataMax, &b.dataMax, sizeof a.dataMax) && a.lineCount == b.lineCount &&
           a.vertexCount == b.vertexCount &&
           sameBits(&a.maxSegmentLength, &b.maxSegmentLength, sizeof a.maxSegmentLength) &&
           sameBits(&a.maxNeighbourLengthSum, &b.maxNeighbourLengthSum,
                    sizeof a.maxNeighbourLengthSum);
}

void check(bool same, const char* what) {
    if (!same) {
        std::fprintf(stderr, "fuzz_line_file: %s differs from the single-pass parse\n", what);
        std::abort();
    }
}

void writeInputFile(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
        std::abort();
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    inputPath = (std::filesystem::temp_directory_path() /
                 ("filumen-fuzz-" + std::to_string(::getpid()) + ".obj"))
                    .string();
    std::atexit(removeInputFile);
    // The messages are compared, not shown: writing them to the terminal would dominate the run.
    std::cerr.rdbuf(&messages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LineDataset expected;
    expected.polylines = parseLineText(text.data(), text.size());
    const std::string expectedMessages = takeMessages();

    // Block sizes from 1 to 24 put the boundaries everywhere across the inputs; one input in
    // eight is parsed ahead by a helper thread (starting one for every input would slow the run
    // down many times), the others by the calling thread, which joins the blocks the same way.
    std::istringstream stream(text);
    const LineReadOptions options{1 + size % 24, size % 8 == 0 ? 1u : 0u};
    const std::vector<Polyline> inBlocks = readLineText(stream, size, options, nullptr);
    check(samePolylines(PolylineList(inBlocks), expected.polylines), "the block-wise parse");
    check(takeMessages() == expectedMessages, "the block-wise parse's messages");

    writeInputFile(data, size);
    LineDataset dataset;
    loadLineFile(dataset, inputPath);
    check(takeMessages() == expectedMessages, "the load's messages");
    LineDataset split;
    split.polylines = expected.polylines;
    preprocessLines(expected, {1, SIZE_MAX});
    check(samePolylines(dataset.polylines, expected.polylines), "the load");
    check(sameStatistics(dataset, expected), "the load's statistics");
    // Every polyline a range of its own: the figures of the ranges are joined in order.
    preprocessLines(split, {1, 1});
    check(samePolylines(split.polylines, expected.polylines), "split preprocessing");
    check(sameStatistics(split, expected), "split preprocessing's statistics");

    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    return 0;
}
