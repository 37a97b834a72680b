// libFuzzer target: any bytes as a line-data file, loaded with loadLineFile and flattened.
// Each input goes through a file in the temporary directory; keep that on tmpfs, for example:
//   TMPDIR=/dev/shm fuzz/fuzz_line_file -max_len=65536 -max_total_time=300 <work dir> ../fuzz/corpus

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "data/LineGeometry.h"
#include "data/LineParser.h"

namespace {

std::string inputPath;
std::ofstream discardedMessages;

void removeInputFile() {
    std::remove(inputPath.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    inputPath = (std::filesystem::temp_directory_path() /
                 ("filumen-fuzz-" + std::to_string(::getpid()) + ".obj"))
                    .string();
    std::atexit(removeInputFile);
    // The parser's messages are still formatted, but writing them to the terminal would
    // dominate the run time.
    discardedMessages.open("/dev/null");
    std::cerr.rdbuf(discardedMessages.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(inputPath.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::abort();
    }
    std::fclose(file);

    LineDataset dataset;
    loadLineFile(dataset, inputPath);
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    return 0;
}
