#pragma once
// Reader of TRX tractography files (".trx"): a zip archive whose entries are stored or deflated,
// or a folder holding the same entries as files (the archive unzipped).
//
// Entries, at the top of the archive: "header.json" (an object with NB_STREAMLINES and
// NB_VERTICES, counts that the arrays must match; VOXEL_TO_RASMM and DIMENSIONS describe the
// reference image and are not needed, as positions are stored in RAS+ millimetres already),
// "positions.3.<type>" (x y z per vertex), "offsets.<type>" (the first vertex of each streamline,
// starting at 0 and never decreasing, optionally followed by NB_VERTICES as a sentinel), and the
// folders "dpv/" (arrays with one value per vertex), "dps/" (one per streamline) and "groups/"
// (streamline indices, one array per group); "dpg/" and any other entry are not read. An array's
// file name is "<name>.<type>" or "<name>.<components>.<type>"; types are int8 to int64, uint8 to
// uint64 and float16 to float64, stored little-endian.
//
// Each streamline becomes a polyline; streamlines without a vertex are left out, and with them
// their per-streamline values and their places in groups. The value arrays are the one-component
// "dpv" arrays in name order, then the one-component "dps" arrays in name order; the data value is
// the one named by the caller, by default the first dpv, else the first dps, else 0. A dps array
// chosen gives every vertex of a polyline the polyline's value, so that the data and per-polyline
// colour modes show it. The one-component "dps" arrays also become the dataset's polylineValues
// and the groups its groups, both in name order; arrays of several components are skipped with a
// warning.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/LineFileReader.h"
#include "data/RealUnitLines.h"

// The half-precision number with these bits as a float, exactly; infinities and NaNs stay what
// they are.
float halfToFloat(uint16_t bits);

// The entries of one TRX file, from a zip archive or a folder.
class TrxArchive {
public:
    struct Entry {
        std::string name;  // path inside the archive, "/" between folders: "dpv/fa.float32"
        uint64_t size;     // bytes once read (uncompressed)
        uint64_t index;    // the entry's index in a zip archive
    };

    // Reads an entry's bytes one piece after another.
    class EntryStream {
    public:
        virtual ~EntryStream() = default;
        // Reads up to count bytes into bytes; returns how many, 0 at the entry's end. Throws
        // std::runtime_error when the entry cannot be read (a damaged compressed entry, say).
        virtual size_t read(char* bytes, size_t count) = 0;
    };

    // The zip archive at path. Throws std::runtime_error "<fileName>: not a readable zip archive
    // (<reason>)".
    static TrxArchive openZipFile(const std::filesystem::path& path, const std::string& fileName);
    // The zip archive held in bytes, which must outlive the archive; for tests and fuzzing.
    static TrxArchive openZipBytes(std::string_view bytes, const std::string& fileName);
    // The regular files under the folder at path, their names relative to it.
    static TrxArchive openFolder(const std::filesystem::path& path, const std::string& fileName);

    TrxArchive(TrxArchive&&) noexcept;
    TrxArchive& operator=(TrxArchive&&) noexcept;
    ~TrxArchive();

    const std::string& fileName() const { return fileName_; }
    // Files only, no folder entries, in the archive's order.
    const std::vector<Entry>& entries() const { return entries_; }
    // The entry of that name, or nullptr.
    const Entry* find(std::string_view name) const;
    // Opens the entry for reading. Throws std::runtime_error when it cannot be opened.
    std::unique_ptr<EntryStream> open(const Entry& entry) const;

private:
    struct ZipHandle;
    TrxArchive(std::string fileName, std::filesystem::path folder, std::unique_ptr<ZipHandle> zip);

    std::string fileName_;
    std::filesystem::path folder_;  // for a folder; empty for a zip archive
    std::unique_ptr<ZipHandle> zip_;
    std::vector<Entry> entries_;
};

// True when path is a folder that holds "header.json", the layout of an unzipped TRX file.
bool isTrxFolder(const std::filesystem::path& path);

// How the vertices are read: in rounds of blocks, each round read from the entries in order and
// then converted by up to threadCount threads at once, each block straight into the place of its
// vertices (the offsets say where each streamline lies).
struct TrxReadOptions {
    // At least 1; fewer when a round's blocks would hold more than kMostBlockBytesAtOnce
    // (WorkerThreads.h).
    uint64_t verticesPerBlock = uint64_t(1) << 17;
    unsigned threadCount = 0;                       // 0: one per core the process may use
};

// Reads the archive's streamlines into lines, with the value arrays and the chosen one, the
// per-polyline values and the groups. Throws std::runtime_error "<fileName>: <entry>: <what>" for
// a missing or malformed header.json, missing positions or offsets, an array of an unknown type or
// whose size does not match the header's counts, offsets that do not start at 0, decrease or pass
// NB_VERTICES, group members that are no streamline, positions that are not finite, a damaged
// entry, and a valueName that names no value array (the message lists those there are). Counts
// are checked against the entries' sizes before anything is allocated by them. Whatever the
// blocks and threads, the polylines and the failure are those of one pass over the vertices.
// progress, when given: fileSize grows by the bytes of every entry read, before it is read;
// bytesProcessed grows as they are read; a cancellation is seen between pieces of 1 MiB and
// between rounds of blocks.
// Peak memory: the polylines, 8 bytes per streamline for the offsets, 4 per streamline for each
// per-polyline array and group member (8 for the one chosen as the values), two pieces of 1 MiB,
// and one round of blocks (up to 16 blocks of positions and values, 32 MiB at most in all). The
// entries are never held whole.
void readTrxLines(const TrxArchive& archive, const std::string& valueName, RealUnitLines& lines,
                  LoadProgress* progress = nullptr, const TrxReadOptions& options = {});
