// libFuzzer target for the VTK XML PolyData reader. The first byte picks the value asked for by
// name (from 128 on "cold", else the default); the rest is the file. Whatever the reader keeps is
// fitted, preprocessed and flattened as a load would. Reader failures are std::runtime_error and
// expected; anything else ends the run:
//   fuzz/fuzz_vtp_reader -max_len=65536 -max_total_time=300 <work dir> ../fuzz/corpus-vtp

#include <cstdint>
#include <string_view>

#include "formats/VtpReader.h"
#include "fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardReaderMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzReaderInput(data, size, [](uint8_t selector, std::string_view file, RealUnitLines& lines) {
        readVtpLines(file, "fuzz", selector >= 128 ? "cold" : "", lines);
    });
}
