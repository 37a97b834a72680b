// libFuzzer target for the TRX reader: each input is a zip archive held in memory, read as a TRX
// file. The first byte picks the value asked for by name (from 128 on "fa", else the default);
// the rest is the archive. Whatever the reader keeps is fitted, preprocessed and flattened as a
// load would. Reader failures are std::runtime_error and expected; anything else ends the run:
//   fuzz/fuzz_trx_reader -max_len=65536 -max_total_time=300 <work dir> ../fuzz/corpus-trx

#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "data/LineGeometry.h"
#include "data/RealUnitLines.h"
#include "formats/TrxReader.h"

namespace {

std::ofstream discardedMessages;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The warnings are still formatted, but writing them to the terminal would dominate the run.
    discardedMessages.open("/dev/null");
    std::cerr.rdbuf(discardedMessages.rdbuf());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view archive(reinterpret_cast<const char*>(data) + 1, size - 1);
    RealUnitLines lines;
    LineDataset dataset;
    try {
        readTrxLines(TrxArchive::openZipBytes(archive, "fuzz"), data[0] >= 128 ? "fa" : "", lines);
    } catch (const std::runtime_error&) {
        return 0;
    }
    lines.moveFittedInto(dataset);
    preprocessLines(dataset);
    std::vector<LineVertex> vertices;
    std::vector<uint32_t> indices;
    flattenPolylines(dataset, vertices, indices);
    return 0;
}
