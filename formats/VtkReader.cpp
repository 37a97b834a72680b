#include "formats/VtkReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/ReaderInput.h"

namespace {

// Reads the file token by token; in binary files the arrays in between are raw bytes.
struct Cursor {
    std::string_view bytes;
    const std::string* fileName = nullptr;
    size_t offset = 0;
    size_t line = 1;  // counted while tokens are read; meaningful in ASCII files only
    bool binary = false;
    bool cut = false;  // a binary array ran past the end of the file

    std::string where() const { return binary ? byteLocation(offset) : lineLocation(line); }
    [[noreturn]] void fail(const std::string& what) const { throwReadError(*fileName, where(), what); }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next whitespace-separated token; empty at the end of the file.
std::string_view nextToken(Cursor& cursor) {
    const std::string_view bytes = cursor.bytes;
    while (cursor.offset < bytes.size() && isSpace(bytes[cursor.offset])) {
        cursor.line += bytes[cursor.offset] == '\n' ? 1 : 0;
        ++cursor.offset;
    }
    const size_t start = cursor.offset;
    while (cursor.offset < bytes.size() && !isSpace(bytes[cursor.offset])) {
        ++cursor.offset;
    }
    return bytes.substr(start, cursor.offset - start);
}

std::string_view requireToken(Cursor& cursor, const std::string& what) {
    const std::string_view token = nextToken(cursor);
    if (token.empty()) {
        cursor.fail("the file ends where " + what + " should follow");
    }
    return token;
}

void skipRestOfLine(Cursor& cursor) {
    const size_t lineEnd = cursor.bytes.find('\n', cursor.offset);
    cursor.offset = lineEnd == std::string_view::npos ? cursor.bytes.size() : lineEnd + 1;
    ++cursor.line;
}

bool sameKeyword(std::string_view token, std::string_view keyword) {
    return token.size() == keyword.size() &&
           std::equal(token.begin(), token.end(), keyword.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? a - 'a' + 'A' : a) == b;
           });
}

uint64_t requireCount(Cursor& cursor, const std::string& what) {
    const std::string_view token = requireToken(cursor, what);
    int64_t count = 0;
    if (!convertWholeInteger(token, count) || count < 0) {
        cursor.fail("'" + std::string(token) + "' is not a valid " + what);
    }
    return static_cast<uint64_t>(count);
}

// Binary decoders of the legacy format's big-endian numbers.
template <typename Number, typename Unsigned>
double decodeInteger(const char* bytes) {
    return static_cast<double>(static_cast<Number>(loadUnsigned<Unsigned>(bytes, ByteOrder::Big)));
}

double decodeFloat32(const char* bytes) {
    return loadFloat32(bytes, ByteOrder::Big);
}

double decodeFloat64(const char* bytes) {
    return loadFloat64(bytes, ByteOrder::Big);
}

struct ValueType {
    const char* name;  // upper case, as sameKeyword compares
    size_t size;
    double (*decode)(const char*);
};

const ValueType kValueTypes[] = {
    {"UNSIGNED_CHAR", 1, decodeInteger<uint8_t, uint8_t>},
    {"CHAR", 1, decodeInteger<int8_t, uint8_t>},
    {"UNSIGNED_SHORT", 2, decodeInteger<uint16_t, uint16_t>},
    {"SHORT", 2, decodeInteger<int16_t, uint16_t>},
    {"UNSIGNED_INT", 4, decodeInteger<uint32_t, uint32_t>},
    {"INT", 4, decodeInteger<int32_t, uint32_t>},
    {"UNSIGNED_LONG", 8, decodeInteger<uint64_t, uint64_t>},
    {"LONG", 8, decodeInteger<int64_t, uint64_t>},
    {"VTKIDTYPE", 8, decodeInteger<int64_t, uint64_t>},
    {"VTKTYPEUINT8", 1, decodeInteger<uint8_t, uint8_t>},
    {"VTKTYPEINT8", 1, decodeInteger<int8_t, uint8_t>},
    {"VTKTYPEUINT16", 2, decodeInteger<uint16_t, uint16_t>},
    {"VTKTYPEINT16", 2, decodeInteger<int16_t, uint16_t>},
    {"VTKTYPEUINT32", 4, decodeInteger<uint32_t, uint32_t>},
    {"VTKTYPEINT32", 4, decodeInteger<int32_t, uint32_t>},
    {"VTKTYPEUINT64", 8, decodeInteger<uint64_t, uint64_t>},
    {"VTKTYPEINT64", 8, decodeInteger<int64_t, uint64_t>},
    {"FLOAT", 4, decodeFloat32},
    {"VTKTYPEFLOAT32", 4, decodeFloat32},
    {"DOUBLE", 8, decodeFloat64},
    {"VTKTYPEFLOAT64", 8, decodeFloat64},
};
const ValueType* valueTypeNamed(std::string_view name) {
    for (const ValueType& type : kValueTypes) {
        if (sameKeyword(name, type.name)) {
            return &type;
        }
    }
    return nullptr;
}

const ValueType& requireValueType(Cursor& cursor) {
    const std::string_view token = requireToken(cursor, "a data type");
    const ValueType* type = valueTypeNamed(token);
    if (type == nullptr) {
        cursor.fail("arrays of type '" + std::string(token) + "' are not read");
    }
    return *type;
}

// The numbers of one array: parsed from an ASCII file, or left in the file and read when needed:
// binary numbers decoded where they stand, so that large binary files need no second copy of
// their arrays, and ASCII arrays that are only read in order (cell arrays) read again from the
// text, so that their numbers take no memory either.
struct NumberArray {
    std::vector<double> parsed;       // ASCII files, arrays read by index
    const char* binary = nullptr;     // binary files: the first number's bytes
    const ValueType* type = nullptr;  // of the binary numbers
    bool inText = false;              // ASCII files, arrays read in order: the numbers stay text
    size_t textOffset = 0;            // where the text of the first number starts
    size_t count = 0;                 // complete numbers
    size_t components = 1;            // per element (point, tuple)
    std::string where;                // of the section, for messages

    double operator[](size_t index) const {
        return binary != nullptr ? type->decode(binary + index * type->size) : parsed[index];
    }
};

// How readNumbers keeps an ASCII array: parsed, for reading by index, or as text, for reading in
// order with NumberStream.
enum class AsciiNumbers { Parsed, Text };

// Reads the numbers of an array from the first on, whichever way they are kept.
class NumberStream {
public:
    NumberStream(const NumberArray& array, std::string_view bytes) : array_(array) {
        text_.bytes = bytes;
        text_.offset = array.textOffset;
    }

    double next() {
        if (!array_.inText) {
            return array_[index_++];
        }
        // Every number was converted once when the array was read.
        double value = 0.0;
        convertWholeDouble(nextToken(text_), value);
        return value;
    }

    void skip(size_t count) {
        if (!array_.inText) {
            index_ += count;
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            nextToken(text_);
        }
    }

private:
    const NumberArray& array_;
    Cursor text_;
    size_t index_ = 0;
};

// Reads count numbers of the given type into out (when not null). In binary files the numbers
// start on the line after the current one. Returns false when a binary file ends first: out then
// holds the complete numbers before the end, and the cursor is marked cut. An ASCII file that
// ends first, or a token that is not a number, fails.
bool readNumbers(Cursor& cursor, const ValueType& type, uint64_t count, NumberArray* out,
                 AsciiNumbers ascii = AsciiNumbers::Parsed) {
    if (cursor.binary) {
        skipRestOfLine(cursor);
        const uint64_t available = (cursor.bytes.size() - cursor.offset) / type.size;
        const size_t complete = static_cast<size_t>(std::min(count, available));
        if (out != nullptr) {
            out->binary = cursor.bytes.data() + cursor.offset;
            out->type = &type;
            out->count = complete;
        }
        cursor.offset += complete * type.size;
        cursor.cut = complete < count;
        return !cursor.cut;
    }
    const bool parse = out != nullptr && ascii == AsciiNumbers::Parsed;
    if (parse) {
        // Every ASCII number takes at least two characters, itself and a separator.
        out->parsed.reserve(static_cast<size_t>(std::min<uint64_t>(count, (cursor.bytes.size() - cursor.offset) / 2)));
    }
    if (out != nullptr) {
        out->inText = !parse;
        out->textOffset = cursor.offset;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const std::string_view token = nextToken(cursor);
        double value = 0.0;
        if (token.empty()) {
            cursor.fail("the file ends after " + std::to_string(i) + " of " + std::to_string(count) + " numbers");
        }
        if (!convertWholeDouble(token, value)) {
            cursor.fail("'" + std::string(token) + "' is not a number");
        }
        if (parse) {
            out->parsed.push_back(value);
        }
    }
    if (out != nullptr) {
        out->count = parse ? out->parsed.size() : static_cast<size_t>(count);
    }
    return true;
}

// One cell array in either layout: the ids (with the counts in between, in the count-then-ids
// layout), the offsets (OFFSETS/CONNECTIVITY layout) and how many cells are complete. The cells
// are walked in order (CellWalker); nothing per cell is kept.
struct CellArray {
    NumberArray ids;
    bool offsetsLayout = false;
    NumberArray offsets;
    size_t cellCount = 0;
    size_t filledCellCount = 0;  // cells with at least one point
    std::string where;           // of the keyword, for messages
};

// Ids and counts as a person would write them: 7, not 7.000000.
std::string numberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

bool isIndex(double value) {
    return value >= 0.0 && value < 9007199254740992.0 && value == std::floor(value);
}

// The cells of a cell array in order: for each, its point count, then its point ids. Expects an
// array that findLegacyCells or findOffsetCells checked.
class CellWalker {
public:
    CellWalker(const CellArray& array, std::string_view bytes)
        : offsetsLayout_(array.offsetsLayout), ids_(array.ids, bytes), offsets_(array.offsets, bytes) {
        if (offsetsLayout_ && array.offsets.count > 0) {
            cellStart_ = offsets_.next();
        }
    }

    size_t nextCellSize() {
        if (!offsetsLayout_) {
            return static_cast<size_t>(ids_.next());
        }
        const double end = offsets_.next();
        const auto size = static_cast<size_t>(end - cellStart_);
        cellStart_ = end;
        return size;
    }

    double nextId() { return ids_.next(); }
    void skipIds(size_t count) { ids_.skip(count); }

private:
    bool offsetsLayout_;
    NumberStream ids_;
    NumberStream offsets_;
    double cellStart_ = 0.0;
};

// Count-then-ids layout: each cell is its point count followed by the ids. An incomplete last cell
// is dropped when the file was cut and fails otherwise.
void findLegacyCells(const Cursor& cursor, CellArray& array) {
    NumberStream numbers(array.ids, cursor.bytes);
    size_t at = 0;
    while (at < array.ids.count) {
        const double count = numbers.next();
        if (!isIndex(count)) {
            cursor.fail("cell " + std::to_string(array.cellCount) + " has the point count " + numberText(count));
        }
        if (count > static_cast<double>(array.ids.count - at - 1)) {
            if (cursor.cut) {
                return;
            }
            cursor.fail("cell " + std::to_string(array.cellCount) + " claims more points than the cell data hold");
        }
        numbers.skip(static_cast<size_t>(count));
        at += 1 + static_cast<size_t>(count);
        ++array.cellCount;
        array.filledCellCount += count > 0 ? 1 : 0;
    }
}

// OFFSETS/CONNECTIVITY layout: offsets[i] .. offsets[i + 1] are the ids of cell i. Cells beyond
// the ids of a cut file are dropped.
void findOffsetCells(const Cursor& cursor, CellArray& array) {
    NumberStream offsets(array.offsets, cursor.bytes);
    double start = array.offsets.count > 0 ? offsets.next() : 0.0;
    for (size_t i = 0; i + 1 < array.offsets.count; ++i) {
        const double end = offsets.next();
        if (!isIndex(start) || !isIndex(end) || end < start || (i == 0 && start != 0.0)) {
            cursor.fail("OFFSETS " + std::to_string(i) + " and " + std::to_string(i + 1) + " do not delimit a cell");
        }
        if (end > static_cast<double>(array.ids.count)) {
            if (cursor.cut) {
                return;
            }
            cursor.fail("OFFSETS point past the end of CONNECTIVITY");
        }
        ++array.cellCount;
        array.filledCellCount += end > start ? 1 : 0;
        start = end;
    }
}

// After "VERTICES|LINES|POLYGONS|TRIANGLE_STRIPS first second": array (when not null) receives
// the cells; returns the number of cells the section declares.
uint64_t readCellArray(Cursor& cursor, CellArray* array) {
    const uint64_t first = requireCount(cursor, "cell count");
    const uint64_t second = requireCount(cursor, "cell array size");
    NumberArray* ids = array != nullptr ? &array->ids : nullptr;
    Cursor peek = cursor;
    if (!sameKeyword(nextToken(peek), "OFFSETS")) {
        readNumbers(cursor, *valueTypeNamed("INT"), second, ids, AsciiNumbers::Text);
        if (array != nullptr) {
            findLegacyCells(cursor, *array);
        }
        return first;
    }
    nextToken(cursor);
    CellArray skipped;
    CellArray& cells = array != nullptr ? *array : skipped;
    cells.offsetsLayout = true;
    const ValueType& offsetType = requireValueType(cursor);
    if (readNumbers(cursor, offsetType, first, &cells.offsets, AsciiNumbers::Text)) {
        if (!sameKeyword(requireToken(cursor, "CONNECTIVITY"), "CONNECTIVITY")) {
            cursor.fail("OFFSETS are not followed by CONNECTIVITY");
        }
        const ValueType& idType = requireValueType(cursor);
        readNumbers(cursor, idType, second, ids, AsciiNumbers::Text);
    }
    if (array != nullptr) {
        findOffsetCells(cursor, *array);
    }
    return first > 0 ? first - 1 : 0;
}

struct VtkContent {
    const std::string* valueName = nullptr;
    bool havePoints = false;
    NumberArray points;
    bool haveLines = false;
    CellArray lines;
    bool haveValues = false;  // the chosen array, complete
    NumberArray values;
    std::string chosenName;   // of the array the values came from
    std::vector<std::string> valueNames;  // of the POINT_DATA arrays that can give the values
    std::string scalarNames;  // of POINT_DATA SCALARS, for messages
    std::string fieldNames;   // of POINT_DATA FIELD arrays, for messages
    bool pointAttributes = false;  // inside POINT_DATA rather than CELL_DATA
    uint64_t attributeCount = 0;   // elements of the current POINT_DATA or CELL_DATA
    std::string cutInside;         // the section a binary file ended in
};

// The numbers in an attribute array of `components` per element of the current POINT_DATA or
// CELL_DATA.
uint64_t attributeNumberCount(const Cursor& cursor, const VtkContent& content, uint64_t components) {
    if (components == 0) {
        cursor.fail("an array without components");
    }
    // Counts beyond 2^32 would overflow the product and cannot fit in any file anyway.
    if (content.attributeCount > UINT32_MAX || components > UINT32_MAX) {
        cursor.fail("an array of " + std::to_string(content.attributeCount) + " x " + std::to_string(components) +
                    " numbers");
    }
    return content.attributeCount * components;
}

void skipAttribute(Cursor& cursor, const VtkContent& content, const ValueType& type, uint64_t components) {
    readNumbers(cursor, type, attributeNumberCount(cursor, content, components), nullptr);
}

// Reads the array into the data values when `chosen` (where: its section, for messages), skips
// it otherwise.
void readAttribute(Cursor& cursor, VtkContent& content, const ValueType& type, uint64_t components, bool chosen,
                   const std::string& where) {
    if (!chosen) {
        skipAttribute(cursor, content, type, components);
        return;
    }
    const uint64_t count = attributeNumberCount(cursor, content, components);
    content.values = NumberArray();
    content.values.components = static_cast<size_t>(components);
    content.values.where = where;
    content.haveValues = readNumbers(cursor, type, count, &content.values);
}

// Lists a POINT_DATA array as one that can give the values.
void addValueArray(VtkContent& content, std::string& namesOfKind, std::string_view name, bool chosen) {
    content.valueNames.emplace_back(name);
    namesOfKind += (namesOfKind.empty() ? "" : ", ") + std::string(name);
    if (chosen) {
        content.chosenName = std::string(name);
    }
}

bool choosesScalars(const VtkContent& content, std::string_view name) {
    if (!content.pointAttributes || content.haveValues) {
        return false;
    }
    return content.valueName->empty() || name == *content.valueName;
}

void readScalars(Cursor& cursor, VtkContent& content) {
    const std::string where = cursor.where();
    const std::string_view name = requireToken(cursor, "the SCALARS name");
    const ValueType& type = requireValueType(cursor);
    // The component count is optional: the token after the type is either it or LOOKUP_TABLE.
    int64_t components = 1;
    std::string_view next = requireToken(cursor, "LOOKUP_TABLE");
    if (convertWholeInteger(next, components)) {
        next = requireToken(cursor, "LOOKUP_TABLE");
    }
    if (components < 1) {
        cursor.fail("SCALARS with " + std::to_string(components) + " components");
    }
    if (!sameKeyword(next, "LOOKUP_TABLE")) {
        cursor.fail("SCALARS need a LOOKUP_TABLE line");
    }
    requireToken(cursor, "the lookup table name");
    const bool chosen = choosesScalars(content, name);
    if (content.pointAttributes) {
        addValueArray(content, content.scalarNames, name, chosen);
    }
    readAttribute(cursor, content, type, static_cast<uint64_t>(components), chosen, where);
}

void readField(Cursor& cursor, VtkContent& content) {
    requireToken(cursor, "the FIELD name");
    const uint64_t arrayCount = requireCount(cursor, "FIELD array count");
    for (uint64_t i = 0; i < arrayCount && !cursor.cut; ++i) {
        const std::string where = cursor.where();
        const std::string_view name = requireToken(cursor, "a FIELD array");
        if (sameKeyword(name, "NULL_ARRAY")) {
            continue;
        }
        const uint64_t components = requireCount(cursor, "component count");
        const uint64_t tuples = requireCount(cursor, "tuple count");
        const ValueType& type = requireValueType(cursor);
        const uint64_t elements = content.attributeCount;
        content.attributeCount = tuples;
        const bool offered = content.pointAttributes && tuples == elements;
        const bool chosen = offered && !content.haveValues && name == *content.valueName;
        if (offered) {
            addValueArray(content, content.fieldNames, name, chosen);
        }
        readAttribute(cursor, content, type, components, chosen, where);
        content.attributeCount = elements;
    }
}

// A METADATA block: text lines up to an empty one.
void skipMetadata(Cursor& cursor) {
    skipRestOfLine(cursor);
    while (cursor.offset < cursor.bytes.size()) {
        const size_t lineEnd = std::min(cursor.bytes.find('\n', cursor.offset), cursor.bytes.size());
        const std::string_view text = cursor.bytes.substr(cursor.offset, lineEnd - cursor.offset);
        skipRestOfLine(cursor);
        if (text.empty() || text == "\r") {
            return;
        }
    }
}

void readCells(Cursor& cursor, VtkContent& content, std::string_view keyword, RealUnitLines& lines) {
    const std::string where = cursor.where();
    if (!sameKeyword(keyword, "LINES")) {
        const uint64_t skipped = readCellArray(cursor, nullptr);
        lines.warn(*cursor.fileName + ": " + where + ": " + std::to_string(skipped) + " " + std::string(keyword) +
                   " cells skipped; only LINES are drawn");
        return;
    }
    if (content.haveLines) {
        cursor.fail("a second LINES section");
    }
    content.haveLines = true;
    content.lines.where = where;
    readCellArray(cursor, &content.lines);
}

void readPoints(Cursor& cursor, VtkContent& content) {
    if (content.havePoints) {
        cursor.fail("a second POINTS section");
    }
    content.havePoints = true;
    content.points.where = cursor.where();
    const uint64_t count = requireCount(cursor, "point count");
    const ValueType& type = requireValueType(cursor);
    if (count > UINT32_MAX) {
        cursor.fail("POINTS " + std::to_string(count) + " is more than any file holds");
    }
    content.points.components = 3;
    readNumbers(cursor, type, 3 * count, &content.points);
}

// Attribute sections that only need skipping: the number of components per element and whether
// binary files store them as unsigned char instead of a named type.
bool skipSimpleAttribute(Cursor& cursor, VtkContent& content, std::string_view keyword) {
    const struct {
        const char* keyword;
        uint64_t components;  // 0: given in the section line
    } typed[] = {{"VECTORS", 3}, {"NORMALS", 3}, {"TENSORS", 9}, {"TENSORS6", 6},
                 {"GLOBAL_IDS", 1}, {"PEDIGREE_IDS", 1}, {"TEXTURE_COORDINATES", 0}};
    for (const auto& section : typed) {
        if (sameKeyword(keyword, section.keyword)) {
            requireToken(cursor, "the array name");
            const uint64_t components =
                section.components > 0 ? section.components : requireCount(cursor, "dimension");
            skipAttribute(cursor, content, requireValueType(cursor), components);
            return true;
        }
    }
    // Colours and lookup tables: floats in ASCII files, unsigned char in binary ones.
    const ValueType& colourType = *valueTypeNamed(cursor.binary ? "UNSIGNED_CHAR" : "FLOAT");
    if (sameKeyword(keyword, "COLOR_SCALARS")) {
        requireToken(cursor, "the array name");
        skipAttribute(cursor, content, colourType, requireCount(cursor, "component count"));
        return true;
    }
    if (sameKeyword(keyword, "LOOKUP_TABLE")) {
        requireToken(cursor, "the table name");
        const uint64_t entries = requireCount(cursor, "table size");
        if (entries > UINT32_MAX) {
            cursor.fail("a LOOKUP_TABLE of " + std::to_string(entries) + " entries");
        }
        readNumbers(cursor, colourType, 4 * entries, nullptr);
        return true;
    }
    return false;
}

void readSection(Cursor& cursor, VtkContent& content, std::string_view keyword, RealUnitLines& lines) {
    if (sameKeyword(keyword, "POINTS")) {
        readPoints(cursor, content);
    } else if (sameKeyword(keyword, "LINES") || sameKeyword(keyword, "VERTICES") ||
               sameKeyword(keyword, "POLYGONS") || sameKeyword(keyword, "TRIANGLE_STRIPS")) {
        readCells(cursor, content, keyword, lines);
    } else if (sameKeyword(keyword, "POINT_DATA") || sameKeyword(keyword, "CELL_DATA")) {
        content.pointAttributes = sameKeyword(keyword, "POINT_DATA");
        content.attributeCount = requireCount(cursor, "element count");
    } else if (sameKeyword(keyword, "SCALARS")) {
        readScalars(cursor, content);
    } else if (sameKeyword(keyword, "FIELD")) {
        readField(cursor, content);
    } else if (sameKeyword(keyword, "METADATA")) {
        skipMetadata(cursor);
    } else if (!skipSimpleAttribute(cursor, content, keyword)) {
        cursor.offset -= keyword.size();  // the message points at the keyword itself
        cursor.fail("unknown keyword '" + std::string(keyword) + "'");
    }
}

void readFileHeader(Cursor& cursor) {
    const std::string_view magic = "# vtk DataFile Version";
    if (cursor.bytes.substr(0, magic.size()) != magic) {
        cursor.fail("not a legacy VTK file: the first line does not start with \"# vtk DataFile Version\"");
    }
    skipRestOfLine(cursor);  // version
    skipRestOfLine(cursor);  // title
    const std::string_view format = requireToken(cursor, "ASCII or BINARY");
    if (!sameKeyword(format, "ASCII") && !sameKeyword(format, "BINARY")) {
        cursor.fail("'" + std::string(format) + "' where ASCII or BINARY should be");
    }
    const std::string_view dataset = requireToken(cursor, "DATASET");
    if (!sameKeyword(dataset, "DATASET")) {
        cursor.fail("'" + std::string(dataset) + "' where DATASET should be");
    }
    const std::string_view kind = requireToken(cursor, "the dataset type");
    if (!sameKeyword(kind, "POLYDATA")) {
        cursor.fail("DATASET " + std::string(kind) + " is not read; only POLYDATA");
    }
    cursor.binary = sameKeyword(format, "BINARY");
}

double valueOfPoint(const VtkContent& content, size_t point) {
    return content.haveValues ? content.values[point * content.values.components] : 0.0;
}

// end: where reading stopped, the end of the file, for the message about a missing array.
void checkValueCount(const VtkContent& content, size_t pointCount, const std::string& fileName,
                     const std::string& end) {
    const size_t valueCount = content.values.count / content.values.components;
    if (content.haveValues && valueCount != pointCount) {
        throwReadError(fileName, content.values.where,
                       "the data array has " + std::to_string(valueCount) + " values for " +
                           std::to_string(pointCount) + " points");
    }
    if (!content.haveValues && !content.valueName->empty() && content.cutInside.empty()) {
        throwReadError(fileName, end,
                       "no POINT_DATA SCALARS or FIELD array named " + *content.valueName + " (SCALARS: " +
                           (content.scalarNames.empty() ? "none" : content.scalarNames) + "; FIELD arrays: " +
                           (content.fieldNames.empty() ? "none" : content.fieldNames) + ")");
    }
}

void addLinesCells(const VtkContent& content, const Cursor& end, RealUnitLines& lines) {
    const std::string& fileName = *end.fileName;
    const size_t pointCount = content.points.count / 3;
    checkValueCount(content, pointCount, fileName, end.where());
    const CellArray& array = content.lines;
    lines.reservePolylines(array.filledCellCount);
    CellWalker walker(array, end.bytes);
    for (size_t cell = 0; cell < array.cellCount; ++cell) {
        const size_t size = walker.nextCellSize();
        // An empty cell adds no polyline: a file of nothing but empty cells costs no memory.
        if (size == 0) {
            continue;
        }
        const size_t polyline = lines.startPolyline(size);
        for (size_t i = 0; i < size; ++i) {
            const double id = walker.nextId();
            if (!isIndex(id) || id >= static_cast<double>(pointCount)) {
                throwReadError(fileName, array.where,
                               "cell " + std::to_string(cell) + " names point " + numberText(id) +
                                   ", not one of the " + std::to_string(pointCount) + " POINTS");
            }
            const size_t point = static_cast<size_t>(id);
            const double x = content.points[3 * point];
            const double y = content.points[3 * point + 1];
            const double z = content.points[3 * point + 2];
            if (!lines.addVertex(polyline, x, y, z, valueOfPoint(content, point))) {
                throwReadError(fileName, content.points.where,
                               "point " + std::to_string(point) + ": " + badPositionText(x, y, z));
            }
        }
    }
}

}  // namespace

void readVtkLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    Cursor cursor;
    cursor.bytes = bytes;
    cursor.fileName = &fileName;
    readFileHeader(cursor);

    VtkContent content;
    content.valueName = &valueName;
    for (std::string_view keyword = nextToken(cursor); !keyword.empty(); keyword = nextToken(cursor)) {
        readSection(cursor, content, keyword, lines);
        if (cursor.cut) {
            content.cutInside = std::string(keyword);
            break;
        }
    }
    addLinesCells(content, cursor, lines);
    lines.setValueChoice(std::move(content.valueNames), content.haveValues ? content.chosenName : std::string());
    if (!content.cutInside.empty()) {
        lines.reportCut(fileName + ": " + byteLocation(bytes.size()) + ": the file ends inside " +
                        content.cutInside + (content.haveValues ? "" : ", without data values"));
    }
}
