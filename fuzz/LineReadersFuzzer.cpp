// libFuzzer target for the readers of the real-unit line-data types. The first byte picks the
// reader (its value modulo 5: VTK, MRtrix tracks, MRtrix tracks with values, TrackVis, CSV) and
// the value asked for by name (from 128 on "data", from 64 on "fa", else the default); the rest is
// the file. For tracks with values, the next two bytes (little-endian) give the length of
// the ".tck" part and the ".tsf" part follows it; tracks are read in blocks of 1 to 4 triplets
// (the selector over 5, modulo 4) on two threads, so that tracks cross blocks, and TrackVis
// tracks in runs of 1 to 64 bytes (the selector over 5, modulo 64), so that a run holds one track
// or a few. Whatever the readers keep is fitted, preprocessed and flattened as a load would. Reader failures are
// std::runtime_error and expected; anything else ends the run. Run, for example:
//   fuzz/fuzz_line_readers -max_len=65536 -max_total_time=300 <work dir> ../fuzz/corpus-readers

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/CsvReader.h"
#include "formats/TckReader.h"
#include "formats/TrkReader.h"
#include "formats/VtkReader.h"
#include "fuzz/ReaderFuzzing.h"

namespace {

void readSelected(uint8_t selector, std::string_view file, RealUnitLines& lines) {
    const std::string fileName = "fuzz";
    // Most inputs ask for the data value by a name the seeds use.
    const std::string valueName = selector >= 128 ? "data" : selector >= 64 ? "fa" : "";
    const TckReadOptions smallBlocks{uint64_t(1 + selector / 5 % 4), 2};
    // Runs of a track or a few on two threads (a run ends at the first track end past its bytes).
    const TrkReadOptions smallRuns{uint64_t(1 + selector / 5 % 64), 2};
    switch (selector % 5) {
    case 0:
        readVtkLines(file, fileName, valueName, lines);
        break;
    case 1:
        readTckLines(file, std::nullopt, {fileName, fileName}, lines, smallBlocks);
        break;
    case 2: {
        const size_t split = file.size() < 2 ? 0 : static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8;
        const std::string_view rest = file.substr(file.size() < 2 ? file.size() : 2);
        const std::string_view tracks = rest.substr(0, split);
        const std::string_view values = rest.substr(tracks.size());
        readTckLines(tracks, values, {fileName, fileName}, lines, smallBlocks);
        break;
    }
    case 3:
        readTrkLines(file, fileName, valueName, lines, smallRuns);
        break;
    default:
        readCsvLines(file, fileName, valueName, lines);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    discardReaderMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzReaderInput(data, size, readSelected);
}
