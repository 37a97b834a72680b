/*
 * Reads a TRX data set, from a zip file, zip bytes in memory or an unpacked folder, into a
 * RealUnitLines. TrxArchive hides which of the three it is: it lists the entries once and hands
 * out forward-only streams, which NumberReader turns into numbers. readTrxLines reads the header
 * counts first, then the offsets, since every later size check and index check rests on them, and
 * it leaves the vertices for last. Vertices go in rounds: one thread reads a set of blocks, the
 * origins are settled, several threads convert the blocks into slots reserved in the lines, and
 * the bounds are then gathered in file order. Errors leave as exceptions that name the entry, so a
 * caller may be left with partly filled lines.
 */
#include "formats/TrxReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "data/LoadSteps.h"
#include "data/WorkerThreads.h"
#include "formats/NumberTypes.h"
#include "formats/ReaderInput.h"

namespace fs = std::filesystem;

namespace {

// Positions and values are read in pieces of this size, so that a cancellation is seen soon and
// memory does not grow with the file.
constexpr size_t kPieceSize = size_t(1) << 20;
// header.json is a few hundred bytes; a larger one is not read whole.
constexpr uint64_t kMaxHeaderSize = uint64_t(1) << 24;

// One array entry: "<folder>/<name>.<components>.<type>" or "<folder>/<name>.<type>".
struct ArrayFile {
    std::string name;
    // Stays 1 when the name carries no count, as in "fa.float32"; "positions.3.float16" gives 3.
    uint64_t components = 1;
    const NumberType* type = nullptr;
    // Points into the archive's own entry list, so the archive must outlive every ArrayFile made
    // from it.
    const TrxArchive::Entry* entry = nullptr;
};

[[noreturn]] void throwEntryError(const TrxArchive& archive, const std::string& entryName,
                                  const std::string& what) {
    throwReadError(archive.fileName(), entryName, what);
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes the name apart from its end, because the name itself may hold dots. "positions.3.float16"
// gives type float16, then 3 components, then the name "positions". In "a.b.float32" the part
// before the type is not all digits, so it stays in the name, which becomes "a.b" with one
// component.
ArrayFile parseArrayFile(const TrxArchive& archive, const TrxArchive::Entry& entry, std::string_view baseName) {
    ArrayFile array;
    array.entry = &entry;
    const size_t typeDot = baseName.rfind('.');
    array.type = typeDot == std::string_view::npos ? nullptr : trxNumberType(baseName.substr(typeDot + 1));
    if (array.type == nullptr) {
        throwEntryError(archive, entry.name,
                        "the name does not end in a type (int8 to int64, uint8 to uint64, float16 to float64)");
    }
    std::string_view stem = baseName.substr(0, typeDot);
    const size_t componentDot = stem.rfind('.');
    if (componentDot != std::string_view::npos && allDigits(stem.substr(componentDot + 1))) {
        // A part made of digits is taken as a count and nothing else, so "fa.0.float32" is an
        // error rather than an array named "fa.0".
        int64_t components = 0;
        if (!convertWholeInteger(stem.substr(componentDot + 1), components) || components < 1) {
            throwEntryError(archive, entry.name, "the number of components is not a positive count");
        }
        array.components = static_cast<uint64_t>(components);
        stem = stem.substr(0, componentDot);
    }
    array.name = std::string(stem);
    return array;
}

// The arrays directly inside folder ("dpv", ...), in name order.
std::vector<ArrayFile> arraysIn(const TrxArchive& archive, std::string_view folder) {
    std::vector<ArrayFile> arrays;
    for (const TrxArchive::Entry& entry : archive.entries()) {
        const std::string_view name = entry.name;
        // The size test demands at least one character after the slash, and the search for a
        // second slash leaves out files in deeper folders. For "dpv", "dpv/fa.float32" is taken,
        // while "dpv/x/fa.float32" and "dpvx/fa.float32" are not.
        if (name.size() > folder.size() + 1 && name.substr(0, folder.size()) == folder &&
            name[folder.size()] == '/' && name.find('/', folder.size() + 1) == std::string_view::npos) {
            arrays.push_back(parseArrayFile(archive, entry, name.substr(folder.size() + 1)));
        }
    }
    // The order matters to callers: chooseValues takes the first array as its default, so sorting
    // makes that choice independent of how the zip or the folder lists its files.
    std::sort(arrays.begin(), arrays.end(),
              [](const ArrayFile& a, const ArrayFile& b) { return a.name < b.name; });
    return arrays;
}

// The one top-level array whose name is `name` ("positions", "offsets").
ArrayFile topLevelArray(const TrxArchive& archive, std::string_view name) {
    for (const TrxArchive::Entry& entry : archive.entries()) {
        const std::string_view entryName = entry.name;
        // The dot must follow the name directly, so "positions_old.3.float32" does not pass for
        // "positions". The first match in the archive's order wins.
        if (entryName.size() > name.size() + 1 && entryName.substr(0, name.size()) == name &&
            entryName[name.size()] == '.' && entryName.find('/') == std::string_view::npos) {
            return parseArrayFile(archive, entry, entryName);
        }
    }
    throwReadError(archive.fileName(), "archive", "no " + std::string(name) + " entry");
}

// True when array holds exactly count values of its type and components.
bool holdsValues(const ArrayFile& array, uint64_t count) {
    const uint64_t valueSize = array.components * array.type->size;
    // The remainder test catches an item cut short: with 3 components of float32 an item has 12
    // bytes, so 24 bytes are two items, while 25 bytes match no count.
    return array.entry->size % valueSize == 0 && array.entry->size / valueSize == count;
}

void checkSize(const TrxArchive& archive, const ArrayFile& array, uint64_t count, const char* per) {
    if (!holdsValues(array, count)) {
        throwEntryError(archive, array.entry->name,
                        std::to_string(array.entry->size) + " bytes are not " + std::to_string(count) + " " +
                            per + " of " + std::to_string(array.components) + " " + array.type->trxName);
    }
}

void addFileSize(LoadProgress* progress, uint64_t bytes) {
    if (progress != nullptr) {
        progress->fileSize += bytes;
    }
}

// Gives the raw bits in the low end of 64, without regard to sign; signedAt builds on this. The
// default case takes the 8-byte types.
uint64_t unsignedAt(const char* bytes, const NumberType& type) {
    switch (type.size) {
    case 1:
        return static_cast<unsigned char>(bytes[0]);
    case 2:
        return loadUint16(bytes, ByteOrder::Little);
    case 4:
        return loadUint32(bytes, ByteOrder::Little);
    default:
        return loadUnsigned<uint64_t>(bytes, ByteOrder::Little);
    }
}

// Two's complement, sign-extended from the type's width.
int64_t signedAt(const char* bytes, const NumberType& type) {
    const unsigned bits = static_cast<unsigned>(type.size * 8);
    const uint64_t raw = unsignedAt(bytes, type);
    // The 64-bit case must leave here, since the shift by 64 further down would be undefined. A
    // clear sign bit means that the raw bits already are the value.
    if (bits == 64 || (raw >> (bits - 1)) == 0) {
        return static_cast<int64_t>(raw);
    }
    // Sets all bits above the type's width. For an int8 byte 0xFF, raw is 255 and the mask ~(2^8 -
    // 1) fills the upper 56 bits, which gives -1; 0x80 gives -128.
    return static_cast<int64_t>(raw | ~((uint64_t(1) << bits) - 1));
}

// The number of this type stored at bytes (little-endian, as TRX stores every array).
double numberAt(const char* bytes, const NumberType& type) {
    switch (type.kind) {
    case NumberKind::Float:
        return type.size == 2   ? halfToFloat(loadUint16(bytes, ByteOrder::Little))
               : type.size == 4 ? loadFloat32(bytes, ByteOrder::Little)
                                : loadFloat64(bytes, ByteOrder::Little);
    case NumberKind::Signed:
        // A double holds integers exactly only up to 2^53, so larger 64-bit values are rounded
        // here. That is acceptable for data values; indices go through nextIndex, which stays in
        // integers.
        return static_cast<double>(signedAt(bytes, type));
    case NumberKind::Unsigned:
        break;
    }
    return static_cast<double>(unsignedAt(bytes, type));
}

[[noreturn]] void throwEntryEndsEarly(const TrxArchive& archive, const ArrayFile& array) {
    throwEntryError(archive, array.entry->name,
                    "the entry ends before its " + std::to_string(array.entry->size) + " bytes");
}

// An array's numbers one at a time, read in pieces.
class NumberReader {
public:
    NumberReader(const TrxArchive& archive, const ArrayFile& array, LoadProgress* progress)
        : archive_(archive), array_(array), stream_(archive.open(*array.entry)), progress_(progress),
          piece_(kPieceSize) {
        // Each reader adds its entry's size to the expected total, so an array that is read twice
        // counts twice there, just as its bytes count twice in bytesProcessed.
        addFileSize(progress, array.entry->size);
    }

    double nextNumber() { return numberAt(nextBytes(), *array_.type); }

    // An index: a number of an integer type that is not negative.
    uint64_t nextIndex() {
        const char* bytes = nextBytes();
        if (array_.type->kind == NumberKind::Unsigned) {
            return unsignedAt(bytes, *array_.type);
        }
        // A float array has no valid index, so it is given -1 and meets the same error as a
        // negative number. Integers never pass through double, which keeps large 64-bit indices
        // exact.
        const int64_t value = array_.type->kind == NumberKind::Signed ? signedAt(bytes, *array_.type) : -1;
        if (value < 0) {
            throwEntryError(archive_, array_.entry->name, "holds " + std::string(array_.type->trxName) +
                                                             " numbers where indices are needed");
        }
        return static_cast<uint64_t>(value);
    }

    // The bytes of the next count numbers into `into`, resized to them: what the piece holds, then
    // straight from the entry.
    void readNumbers(uint64_t count, std::vector<char>& into) {
        throwIfCancelled(progress_);
        const size_t size = static_cast<size_t>(count * array_.type->size);
        into.resize(size);
        // The bytes taken from the piece are not added to the progress here, because refill
        // counted them when it read them.
        size_t filled = std::min(size, end_ - begin_);
        std::copy_n(piece_.data() + begin_, filled, into.data());
        begin_ += filled;
        while (filled < size) {
            // A stream may return fewer bytes than asked for, so the loop goes on until the run is
            // full. Zero bytes mean the end of the entry, which is an error here as numbers are
            // still missing.
            const size_t got = stream_->read(into.data() + filled, size - filled);
            if (got == 0) {
                throwEntryEndsEarly(archive_, array_);
            }
            filled += got;
            if (progress_ != nullptr) {
                progress_->bytesProcessed += got;
            }
        }
    }

private:
    // The pointer is valid only until the next read, because refill moves the bytes inside the
    // piece. Callers decode the number at once.
    const char* nextBytes() {
        const size_t size = array_.type->size;
        if (end_ - begin_ < size) {
            refill();
        }
        const char* bytes = piece_.data() + begin_;
        begin_ += size;
        return bytes;
    }

    // Moves the bytes left over to the front and reads on until at least one number is there.
    void refill() {
        throwIfCancelled(progress_);
        // A number may straddle two reads: if 3 bytes of a float32 are left, they go to the front
        // and the next read continues behind them. Without the move, the free space at the end of
        // the piece would run out.
        std::copy(piece_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  piece_.begin() + static_cast<std::ptrdiff_t>(end_), piece_.begin());
        end_ -= begin_;
        begin_ = 0;
        // Usually one read fills much of the piece, but only one whole number is required, so a
        // stream that gives little at a time still works.
        while (end_ < array_.type->size) {
            const size_t got = stream_->read(piece_.data() + end_, piece_.size() - end_);
            if (got == 0) {
                throwEntryEndsEarly(archive_, array_);
            }
            end_ += got;
            if (progress_ != nullptr) {
                progress_->bytesProcessed += got;
            }
        }
    }

    const TrxArchive& archive_;
    const ArrayFile& array_;
    std::unique_ptr<TrxArchive::EntryStream> stream_;
    LoadProgress* progress_;
    std::vector<char> piece_;
    // The bytes already read but not yet handed out are those from begin_ up to, not including,
    // end_; begin_ never passes end_.
    size_t begin_ = 0;
    size_t end_ = 0;
};

struct Counts {
    uint64_t streamlines = 0;
    uint64_t vertices = 0;
};

uint64_t headerCount(const TrxArchive& archive, const nlohmann::json& header, const char* key) {
    const auto found = header.find(key);
    // A number written as 5.0 is no integer to the JSON library and is refused. An unsigned value
    // beyond the int64 range turns negative in the conversion, so the test for less than 0 refuses
    // it too.
    if (found == header.end() || !found->is_number_integer() || found->get<int64_t>() < 0) {
        throwEntryError(archive, "header.json", std::string("no ") + key + " count");
    }
    return found->get<uint64_t>();
}

// Both counts are checked against the 32-bit limit here, so the later casts of streamline indices
// to uint32_t cannot lose bits. The greatest count let through is 4294967294.
Counts readHeader(const TrxArchive& archive, LoadProgress* progress) {
    const TrxArchive::Entry* entry = archive.find("header.json");
    if (entry == nullptr) {
        throwReadError(archive.fileName(), "archive", "no header.json entry");
    }
    if (entry->size > kMaxHeaderSize) {
        throwEntryError(archive, entry->name, "larger than 16 MiB");
    }
    addFileSize(progress, entry->size);
    const std::unique_ptr<TrxArchive::EntryStream> stream = archive.open(*entry);
    std::string text(static_cast<size_t>(entry->size), '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        const size_t got = stream->read(&text[filled], text.size() - filled);
        if (got == 0) {
            // A header shorter than its stated size is not an error by itself: the text is cut to
            // what was read, and the JSON parser decides whether it is whole.
            break;
        }
        filled += got;
    }
    text.resize(filled);
    if (progress != nullptr) {
        progress->bytesProcessed += filled;
    }
    // The last argument turns the parser's exceptions off, so bad text comes back as a discarded
    // value and gets the same message as JSON that is not an object.
    const nlohmann::json header = nlohmann::json::parse(text, nullptr, false);
    if (header.is_discarded() || !header.is_object()) {
        throwEntryError(archive, entry->name, "not a JSON object");
    }
    Counts counts{headerCount(archive, header, "NB_STREAMLINES"), headerCount(archive, header, "NB_VERTICES")};
    // Polyline indices and vertex counts are 32-bit further on.
    if (counts.streamlines >= std::numeric_limits<uint32_t>::max() ||
        counts.vertices >= std::numeric_limits<uint32_t>::max()) {
        throwEntryError(archive, entry->name, "more streamlines or vertices than can be shown");
    }
    return counts;
}

// The first vertex of each streamline, then NB_VERTICES: one more entry than streamlines.
std::vector<uint64_t> readOffsets(const TrxArchive& archive, const Counts& counts, LoadProgress* progress) {
    const ArrayFile array = topLevelArray(archive, "offsets");
    // The number of entries alone tells the two forms apart, so the size is compared with one more
    // than NB_STREAMLINES first and with NB_STREAMLINES itself after that.
    const bool hasSentinel = holdsValues(array, counts.streamlines + 1);
    if (array.type->kind == NumberKind::Float || array.components != 1 ||
        (!hasSentinel && !holdsValues(array, counts.streamlines))) {
        throwEntryError(archive, array.entry->name,
                        "not NB_STREAMLINES (" + std::to_string(counts.streamlines) +
                            ") or one more integers of one component");
    }
    NumberReader reader(archive, array, progress);
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i < counts.streamlines; ++i) {
        const uint64_t offset = reader.nextIndex();
        const uint64_t previous = offsets.empty() ? 0 : offsets.back();
        // Equal neighbours are allowed, as they mark an empty streamline. A first offset other
        // than 0 is refused, since the vertices before it would belong to no streamline.
        if (offset < previous || offset > counts.vertices || (i == 0 && offset != 0)) {
            throwEntryError(archive, array.entry->name,
                            "offset " + std::to_string(i) + " (" + std::to_string(offset) +
                                ") does not lie between the one before and NB_VERTICES (" +
                                std::to_string(counts.vertices) + "), or the first is not 0");
        }
        offsets.push_back(offset);
    }
    if (hasSentinel && reader.nextIndex() != counts.vertices) {
        throwEntryError(archive, array.entry->name, "the last offset is not NB_VERTICES");
    }
    offsets.push_back(counts.vertices);
    return offsets;
}

// Returns true when the caller should skip the array. Such an array costs only a warning, and the
// rest of the data set is still read.
bool warnIfSeveralComponents(const ArrayFile& array, RealUnitLines& lines, const std::string& fileName) {
    if (array.components == 1) {
        return false;
    }
    lines.warn(fileName + ": " + array.entry->name + ": " + std::to_string(array.components) +
               " components per item are not read; skipped");
    return true;
}

// Stores every one-component dps array with the lines, whether or not it was chosen as the data
// value. A chosen one is read a second time by readPolylineArray, which keeps the double precision
// that the float copies here give up.
void readPolylineValues(const TrxArchive& archive, const Counts& counts, RealUnitLines& lines,
                        LoadProgress* progress) {
    for (const ArrayFile& array : arraysIn(archive, "dps")) {
        if (warnIfSeveralComponents(array, lines, archive.fileName())) {
            continue;
        }
        checkSize(archive, array, counts.streamlines, "values");
        NumberReader reader(archive, array, progress);
        std::vector<float> values;
        for (uint64_t i = 0; i < counts.streamlines; ++i) {
            values.push_back(static_cast<float>(reader.nextNumber()));
        }
        lines.addPolylineValues(array.name, std::move(values));
    }
}

void readGroups(const TrxArchive& archive, const Counts& counts, RealUnitLines& lines, LoadProgress* progress) {
    for (const ArrayFile& array : arraysIn(archive, "groups")) {
        if (array.type->kind == NumberKind::Float || array.components != 1) {
            throwEntryError(archive, array.entry->name, "a group holds integers of one component");
        }
        NumberReader reader(archive, array, progress);
        std::vector<uint32_t> members;
        for (uint64_t i = 0; i < array.entry->size / array.type->size; ++i) {
            const uint64_t member = reader.nextIndex();
            // The check comes before the cast: members below NB_STREAMLINES fit in 32 bits,
            // because readHeader limits that count. Duplicates and the order of members are passed
            // on as they stand.
            if (member >= counts.streamlines) {
                throwEntryError(archive, array.entry->name,
                                "member " + std::to_string(member) + " is no streamline (NB_STREAMLINES is " +
                                    std::to_string(counts.streamlines) + ")");
            }
            members.push_back(static_cast<uint32_t>(member));
        }
        lines.addGroup(array.name, std::move(members));
    }
}

// Where the data values come from: a per-vertex array, or a per-polyline one whose value every
// vertex of the polyline takes (so the per-polyline colour modes show it as it is), or neither.
struct ValueSource {
    std::optional<ArrayFile> perVertex;
    std::optional<ArrayFile> perPolyline;
};

// Lists the value arrays in lines (dpv first, then dps, each in name order) and picks the one named
// valueName, by default the first dpv, else the first dps.
ValueSource chooseValues(const TrxArchive& archive, const Counts& counts, const std::string& valueName,
                         RealUnitLines& lines) {
    std::vector<std::string> names;
    ValueSource source;
    // dpv comes first, so a per-vertex array wins over a per-polyline one of the same name, and
    // also when no name was asked for.
    for (const char* folder : {"dpv", "dps"}) {
        const bool perVertex = std::string(folder) == "dpv";
        for (const ArrayFile& array : arraysIn(archive, folder)) {
            // A dps array of several components is warned about where the dps arrays are read.
            if (perVertex ? warnIfSeveralComponents(array, lines, archive.fileName()) : array.components != 1) {
                continue;
            }
            names.push_back(array.name);
            // The loops go on after the choice is made, since the list of names must be complete
            // for setValueChoice and for the error text.
            const bool chosen = source.perVertex || source.perPolyline;
            if (!chosen && (valueName.empty() || array.name == valueName)) {
                (perVertex ? source.perVertex : source.perPolyline) = array;
            }
        }
    }
    // Only a name that was asked for and not found is an error. With an empty valueName and no
    // arrays, both sources stay empty and every vertex gets the value 0.
    if (!source.perVertex && !source.perPolyline && !valueName.empty()) {
        std::string list;
        for (const std::string& name : names) {
            list += (list.empty() ? "" : ", ") + name;
        }
        throw std::runtime_error(archive.fileName() + ": no values named " + valueName + " (dpv and dps: " +
                                 (list.empty() ? "none" : list) + ")");
    }
    // Only the chosen dpv array has its size checked, as the other dpv arrays are never read. The
    // dps arrays are all checked again in readPolylineValues.
    if (source.perVertex) {
        checkSize(archive, *source.perVertex, counts.vertices, "values");
    }
    if (source.perPolyline) {
        checkSize(archive, *source.perPolyline, counts.streamlines, "values");
    }
    const std::optional<ArrayFile>& chosen = source.perVertex ? source.perVertex : source.perPolyline;
    lines.setValueChoice(std::move(names), chosen ? chosen->name : std::string());
    return source;
}

std::vector<double> readPolylineArray(const TrxArchive& archive, const ArrayFile& array, const Counts& counts,
                                      LoadProgress* progress) {
    NumberReader reader(archive, array, progress);
    std::vector<double> values;
    for (uint64_t i = 0; i < counts.streamlines; ++i) {
        values.push_back(reader.nextNumber());
    }
    return values;
}

// A round holds at most this many blocks (TrxReadOptions), so that its memory stays bounded
// whatever the number of cores.
constexpr size_t kMostBlocksPerRound = 16;

// Where the vertices' values come from, as the blocks read them.
struct BlockValues {
    const NumberType* perVertexType = nullptr;  // the per-vertex array's type, when values come from one
    std::vector<double> perPolyline;             // else one per streamline, when they come from those
    const std::vector<uint64_t>* offsets = nullptr;
};

// One block of vertices as read from the entries, and what converting it found.
struct VertexBlock {
    uint64_t first = 0;     // index of its first vertex
    uint64_t count = 0;
    // Lets a block start in the middle of the file without walking the streamlines before it. It
    // is used only with per-polyline values.
    size_t streamline = 0;  // the streamline of its first vertex
    std::vector<char> positionBytes;
    std::vector<char> valueBytes;  // of the per-vertex array
    OffsetBounds bounds;
    bool failed = false;  // a vertex whose position is not finite, badVertex
    uint64_t badVertex = 0;
    double badPosition[3] = {0.0, 0.0, 0.0};

    // Walks the block's vertices in order with the value of each; visit returns false to stop.
    template <typename Visit>
    void forEachVertex(const NumberType& positionType, const BlockValues& values, Visit visit) const {
        size_t inStreamline = streamline;
        for (uint64_t i = 0; i < count; ++i) {
            const char* at = positionBytes.data() + i * 3 * positionType.size;
            const double position[3] = {numberAt(at, positionType), numberAt(at + positionType.size, positionType),
                                        numberAt(at + 2 * positionType.size, positionType)};
            double value = 0.0;
            if (values.perVertexType != nullptr) {
                value = numberAt(valueBytes.data() + i * values.perVertexType->size, *values.perVertexType);
            } else if (!values.perPolyline.empty()) {
                // A loop and not a single step, because empty streamlines must be passed over.
                // With offsets 0, 3, 3, 5 and vertex 3, the index goes from 0 past the empty
                // streamline 1 to 2, where 5 is greater than 3. The closing entry NB_VERTICES is
                // greater than every vertex index, so the loop ends inside the array.
                while ((*values.offsets)[inStreamline + 1] <= first + i) {
                    ++inStreamline;
                }
                value = values.perPolyline[inStreamline];
            }
            if (!visit(first + i, position, value)) {
                return;
            }
        }
    }
};

// Converts the block's vertices into their slots (vertex i of the file into slots[i]) up to the first one
// offsetVertex refuses, noting the bounds of those it converted. Never throws.
void convertBlock(VertexBlock& block, const NumberType& positionType, const BlockValues& values,
                  const RealUnitLines& lines, PolylineView slots) {
    OffsetBounds bounds;
    block.forEachVertex(positionType, values, [&](uint64_t vertex, const double (&position)[3], double value) {
        LineVertex& slot = slots[static_cast<size_t>(vertex)];
        if (!lines.offsetVertex(position[0], position[1], position[2], value, slot)) {
            block.failed = true;
            block.badVertex = vertex;
            std::copy_n(position, 3, block.badPosition);
            return false;
        }
        bounds.include(slot);
        return true;
    });
    block.bounds = bounds;
}

// The origins addVertex would take, found as the rounds of blocks are read in order: the position
// of the first vertex and the first finite value.
class OriginFinder {
public:
    void findIn(const std::vector<VertexBlock>& blocks, size_t used, const NumberType& positionType,
                const BlockValues& values, RealUnitLines& lines) {
        for (size_t b = 0; b < used && !valueFound_; ++b) {
            blocks[b].forEachVertex(positionType, values, [&](uint64_t vertex, const double (&position)[3], double value) {
                if (vertex == 0) {
                    firstPosition_ = {position[0], position[1], position[2]};
                }
                // This also ends the outer loop over the blocks, while returning false ends only
                // the walk through one block.
                valueFound_ = std::isfinite(value);
                // The value origin is set once a value is finite; the position stays the first one.
                if (vertex == 0 || valueFound_) {
                    lines.setOrigins(firstPosition_[0], firstPosition_[1], firstPosition_[2], value);
                }
                return !valueFound_;
            });
        }
    }

private:
    bool valueFound_ = false;
    // Kept between rounds, since the first finite value may come many rounds after vertex 0, whose
    // bytes have been overwritten by then.
    std::array<double, 3> firstPosition_{};
};

// Fills blocks from vertex `first` on, perBlock vertices each, up to all of them or the last of
// vertexCount vertices; returns how many it filled. The byte buffers stay, so that later rounds
// reuse their memory.
size_t readRound(std::vector<VertexBlock>& blocks, uint64_t first, uint64_t perBlock, uint64_t vertexCount,
                 const std::vector<uint64_t>& offsets, NumberReader& positions, NumberReader* perVertex) {
    size_t used = 0;
    for (; used < blocks.size() && first < vertexCount; ++used) {
        VertexBlock& block = blocks[used];
        block.first = first;
        block.count = std::min(perBlock, vertexCount - first);
        // The last streamline that starts at or before the vertex. With offsets 0, 3, 3, 5 and
        // first 3, upper_bound finds index 3 (the 5), and one less is 2: the empty streamline 1 is
        // passed over.
        block.streamline =
            static_cast<size_t>(std::upper_bound(offsets.begin(), offsets.end(), first) - offsets.begin() - 1);
        // The blocks are used again in each round, so the findings of the round before must be
        // cleared; a block left as failed would end the load wrongly.
        block.bounds = OffsetBounds();
        block.failed = false;
        positions.readNumbers(block.count * 3, block.positionBytes);
        if (perVertex != nullptr) {
            perVertex->readNumbers(block.count, block.valueBytes);
        }
        first += block.count;
    }
    return used;
}

// Adds the bounds of the converted blocks to bounds, in order; throws at the first bad vertex.
void addRoundBounds(const std::vector<VertexBlock>& blocks, size_t used, const TrxArchive& archive,
                    const ArrayFile& positionArray, OffsetBounds& bounds) {
    // Each block stops at its first bad vertex and the blocks are looked at in file order, so the
    // vertex named is the first bad one in the file, whichever thread finished first.
    for (size_t b = 0; b < used; ++b) {
        const VertexBlock& block = blocks[b];
        if (block.failed) {
            throwEntryError(archive, positionArray.entry->name,
                            "vertex " + std::to_string(block.badVertex) + ": " +
                                badPositionText(block.badPosition[0], block.badPosition[1], block.badPosition[2]));
        }
        bounds.include(block.bounds);
    }
}

void readVertices(const TrxArchive& archive, const Counts& counts, const std::vector<uint64_t>& offsets,
                  const ValueSource& source, RealUnitLines& lines, LoadProgress* progress,
                  const TrxReadOptions& options) {
    const ArrayFile positionArray = topLevelArray(archive, "positions");
    if (positionArray.components != 3 || positionArray.type->kind != NumberKind::Float) {
        throwEntryError(archive, positionArray.entry->name, "positions are 3 components of float16, float32 or float64");
    }
    // Comes before spareRoom, so that room is reserved only for a vertex count that the size of
    // the positions entry bears out.
    checkSize(archive, positionArray, counts.vertices, "vertices");
    NumberReader positions(archive, positionArray, progress);
    std::optional<NumberReader> perVertex;
    BlockValues values;
    values.offsets = &offsets;
    if (source.perVertex) {
        perVertex.emplace(archive, *source.perVertex, progress);
        values.perVertexType = source.perVertex->type;
    } else if (source.perPolyline) {
        values.perPolyline = readPolylineArray(archive, *source.perPolyline, counts, progress);
    }

    // Taken before any polyline is added, because the lines may already hold vertices. File vertex
    // i lies at roomStart + i, which is how the polylines at the end find their vertices.
    const size_t roomStart = lines.vertexCount();
    const PolylineView slots = lines.spareRoom(static_cast<size_t>(counts.vertices));
    const unsigned threadCount = options.threadCount > 0 ? options.threadCount : hardwareThreadCount();
    std::vector<VertexBlock> blocks(std::min<size_t>(threadCount, kMostBlocksPerRound));
    // The bytes read per vertex: float32 positions with a float16 value take 3 * 4 + 2 = 14.
    // Per-polyline values add nothing, since they are held whole and not in the blocks.
    const uint64_t vertexBytes =
        3 * positionArray.type->size + (values.perVertexType != nullptr ? values.perVertexType->size : 0);
    const uint64_t perBlock = itemsPerBlockWithin(options.verticesPerBlock, vertexBytes, blocks.size());
    OriginFinder origins;
    OffsetBounds bounds;
    // The step equals what readRound takes in a full round; only the last round can be shorter,
    // and then the loop ends. Without vertices no round runs.
    for (uint64_t first = 0; first < counts.vertices; first += perBlock * blocks.size()) {
        const size_t used =
            readRound(blocks, first, perBlock, counts.vertices, offsets, positions, perVertex ? &*perVertex : nullptr);
        origins.findIn(blocks, used, *positionArray.type, values, lines);
        forEachInParallel(used, threadCount, [&](size_t b) {
            convertBlock(blocks[b], *positionArray.type, values, lines, slots);
        });
        addRoundBounds(blocks, used, archive, positionArray, bounds);
    }
    // Polylines are added only after every vertex has been converted, so a bad position throws
    // before any of them points into the room. offsets has one entry more than there are
    // streamlines, and an empty streamline is passed with length 0.
    lines.reservePolylines(offsets.size() - 1);
    for (size_t streamline = 0; streamline + 1 < offsets.size(); ++streamline) {
        lines.addPolylineFromRoom(roomStart + static_cast<size_t>(offsets[streamline]),
                                  static_cast<size_t>(offsets[streamline + 1] - offsets[streamline]));
    }
    lines.setMeasuredBounds(bounds);
}

// --- Archive access ---

[[noreturn]] void throwZipError(const std::string& fileName, zip_error_t& error) {
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(fileName + ": not a readable zip archive (" + reason + ")");
}

// Owns the open entry and closes it once, which is why copying is ruled out. The stream must not
// outlive the TrxArchive that opened it, as the entry reads through that archive's handle.
class ZipEntryStream : public TrxArchive::EntryStream {
public:
    ZipEntryStream(zip_file_t* file, std::string fileName, std::string entryName)
        : file_(file), fileName_(std::move(fileName)), entryName_(std::move(entryName)) {}
    ~ZipEntryStream() override { zip_fclose(file_); }
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;

    size_t read(char* bytes, size_t count) override {
        const zip_int64_t got = zip_fread(file_, bytes, count);
        // zip_fread returns -1 on failure; without this test the cast would turn it into a huge
        // byte count. A result of 0 passes through and means the end of the entry.
        if (got < 0) {
            throwReadError(fileName_, entryName_, std::string("cannot be read: ") + zip_file_strerror(file_));
        }
        return static_cast<size_t>(got);
    }

private:
    zip_file_t* file_;
    std::string fileName_;
    std::string entryName_;
};

class FolderEntryStream : public TrxArchive::EntryStream {
public:
    FolderEntryStream(const fs::path& path, const std::string& name) : file_(path, name) {}
    size_t read(char* bytes, size_t count) override { return file_.read(bytes, count); }

private:
    InputFile file_;
};

}  // namespace

// Splits the 16 bits into sign, 5 bits of exponent and 10 of mantissa. 0x3C00 has exponent 15 and
// mantissa 0, so 1024 * 2^(15 - 25) = 1; 0xC000 has the sign bit and exponent 16, which gives -2.
// Every half value fits in a float exactly, so nothing is rounded.
float halfToFloat(uint16_t bits) {
    const bool negative = (bits & 0x8000u) != 0;
    const int exponent = (bits >> 10) & 0x1f;
    const int mantissa = bits & 0x3ff;
    float magnitude;
    if (exponent == 0) {
        // Zero and the subnormal numbers: mantissa * 2^-24.
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 0x1f) {
        magnitude = mantissa == 0 ? std::numeric_limits<float>::infinity()
                                  : std::numeric_limits<float>::quiet_NaN();
    } else {
        // (1 + mantissa / 1024) * 2^(exponent - 15).
        magnitude = std::ldexp(static_cast<float>(mantissa + 0x400), exponent - 25);
    }
    // Negating the magnitude, rather than subtracting it from 0, keeps the sign of a negative
    // zero.
    return negative ? -magnitude : magnitude;
}

struct TrxArchive::ZipHandle {
    zip_t* archive = nullptr;
    // zip_discard closes the archive without writing anything back, which suits one opened only
    // for reading.
    ~ZipHandle() { zip_discard(archive); }
};

// The zip pointer decides the kind: with a handle the entries come from the zip's directory,
// without one from walking the folder. Names use '/' in both cases, so the rest of the code need
// not tell them apart.
TrxArchive::TrxArchive(std::string fileName, fs::path folder, std::unique_ptr<ZipHandle> zip)
    : fileName_(std::move(fileName)), folder_(std::move(folder)), zip_(std::move(zip)) {
    if (zip_) {
        const zip_int64_t count = zip_get_num_entries(zip_->archive, 0);
        for (zip_int64_t index = 0; index < count; ++index) {
            zip_stat_t stat;
            // The stat call can succeed and still lack fields, so the valid bits are tested before
            // the name and size are used. Entries without them are left out of the list.
            if (zip_stat_index(zip_->archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
                (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
                continue;
            }
            const std::string name = stat.name;
            // Names that end in '/' are the zip's folder entries and hold no data.
            if (!name.empty() && name.back() != '/') {
                entries_.push_back({name, stat.size, static_cast<uint64_t>(index)});
            }
        }
        return;
    }
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from error, so that one file whose size cannot be read is only left out,
        // while a failure of the walk itself ends the loop and throws below.
        std::error_code fileError;
        if (it->is_regular_file(fileError)) {
            const uint64_t size = it->file_size(fileError);
            if (!fileError) {
                // generic_string writes '/' on every platform, as the name comparisons expect. The
                // index 0 is a filler, since open finds folder entries by their name.
                entries_.push_back({it->path().lexically_relative(folder_).generic_string(), size, 0});
            }
        }
    }
    if (error) {
        throw std::runtime_error(fileName_ + ": the folder cannot be listed (" + error.message() + ")");
    }
}

TrxArchive::TrxArchive(TrxArchive&&) noexcept = default;
TrxArchive& TrxArchive::operator=(TrxArchive&&) noexcept = default;
// The destructor and the moves are defined here, where ZipHandle is a complete type; the
// unique_ptr could not delete it from a place that sees only its declaration.
TrxArchive::~TrxArchive() = default;

TrxArchive TrxArchive::openZipFile(const fs::path& path, const std::string& fileName) {
    // Refuses folders, pipes and devices with the loaders' messages, without waiting on them.
    { InputFile check(path, fileName); }
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        throwZipError(fileName, error);
    }
    auto handle = std::make_unique<ZipHandle>();
    handle->archive = archive;
    return TrxArchive(fileName, {}, std::move(handle));
}

// The 0 passed to zip_source_buffer_create means that libzip neither copies nor frees the bytes.
// They must therefore stay in place and unchanged as long as the returned archive lives.
TrxArchive TrxArchive::openZipBytes(std::string_view bytes, const std::string& fileName) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        throwZipError(fileName, error);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A successful open takes over the source, but a failed one leaves it with the caller, so
        // it is freed on this path only.
        zip_source_free(source);
        throwZipError(fileName, error);
    }
    zip_error_fini(&error);
    auto handle = std::make_unique<ZipHandle>();
    handle->archive = archive;
    return TrxArchive(fileName, {}, std::move(handle));
}

// The null handle is what marks the archive as a folder. A path that cannot be listed makes the
// constructor throw.
TrxArchive TrxArchive::openFolder(const fs::path& path, const std::string& fileName) {
    return TrxArchive(fileName, path, nullptr);
}

// Compares the full name including its folder, with case. The pointer goes into the entry list and
// holds as long as the archive does.
const TrxArchive::Entry* TrxArchive::find(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// Each call gives a new stream that starts at the entry's first byte, so an array can be read more
// than once. A zip entry is opened by its index, which stays clear even when two entries share a
// name.
std::unique_ptr<TrxArchive::EntryStream> TrxArchive::open(const Entry& entry) const {
    if (!zip_) {
        return std::make_unique<FolderEntryStream>(folder_ / entry.name, fileName_ + "/" + entry.name);
    }
    zip_file_t* file = zip_fopen_index(zip_->archive, entry.index, 0);
    if (file == nullptr) {
        throwReadError(fileName_, entry.name,
                       std::string("cannot be opened: ") + zip_strerror(zip_->archive));
    }
    return std::make_unique<ZipEntryStream>(file, fileName_, entry.name);
}

bool isTrxFolder(const fs::path& path) {
    // The error_code overloads turn a missing or unreadable path into false instead of an
    // exception.
    std::error_code error;
    return fs::is_directory(path, error) && fs::is_regular_file(path / "header.json", error);
}

void readTrxLines(const TrxArchive& archive, const std::string& valueName, RealUnitLines& lines,
                  LoadProgress* progress, const TrxReadOptions& options) {
    const Counts counts = readHeader(archive, progress);
    const std::vector<uint64_t> offsets = readOffsets(archive, counts, progress);
    // Comes before the larger arrays are read, so an unknown value name fails early. It warns
    // about dpv arrays of several components and readPolylineValues about dps ones, so that each
    // is reported once.
    const ValueSource values = chooseValues(archive, counts, valueName, lines);
    readPolylineValues(archive, counts, lines, progress);
    readGroups(archive, counts, lines, progress);
    readVertices(archive, counts, offsets, values, lines, progress, options);
}
