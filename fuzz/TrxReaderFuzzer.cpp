// libFuzzer target for the TRX reader: each input is a zip archive held in memory, read as a TRX
// file. The first byte picks the value asked for by name (from 128 on "fa", else the default) and
// the vertices per block (1 to 4); the rest is the archive. Whatever the reader keeps is fitted, preprocessed and flattened as a
// load would. Reader failures are std::runtime_error and expected; anything else ends the run:
//   fuzz/fuzz_trx_reader -max_len=65536 -max_total_time=300 <work dir> ../fuzz/corpus-trx

#include <cstdint>
#include <string_view>

#include "formats/TrxReader.h"
#include "fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardReaderMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzReaderInput(data, size, [](uint8_t selector, std::string_view archive, RealUnitLines& lines) {
        // Blocks of 1 to 4 vertices on two threads, so that streamlines cross blocks and rounds.
        const TrxReadOptions smallBlocks{uint64_t(1 + selector % 4), 2};
        readTrxLines(TrxArchive::openZipBytes(archive, "fuzz"), selector >= 128 ? "fa" : "", lines, nullptr,
                     smallBlocks);
    });
}
