#include "formats/CsvReader.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "formats/ReaderInput.h"

namespace {

constexpr size_t kNoColumn = SIZE_MAX;
const char* const kLineIdNames[] = {"line_id", "line", "track_id", "track", "polyline", "id"};
const char* const kAxisNames[3] = {"x", "y", "z"};

bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool isLineIdName(std::string_view name) {
    return std::any_of(std::begin(kLineIdNames), std::end(kLineIdNames),
                       [&](const char* idName) { return sameName(name, idName); });
}

// A number as a table may write it: convertWholeDouble's, and a leading "+" as well.
bool convertTableNumber(std::string_view text, double& value) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    return convertWholeDouble(text, value);
}

// One field of a record, unquoted.
struct Field {
    std::string_view text;  // into the table's text, or into the scratch string unquoting filled
    bool inText = true;     // text points into the table's text
    bool endsRecord = false;
};

// The separator of a table: the most frequent of comma, semicolon and tab outside quotes in the
// header record that starts at `at`; the earlier one on a tie.
char detectSeparator(std::string_view text, size_t at) {
    const char candidates[3] = {',', ';', '\t'};
    size_t counts[3] = {0, 0, 0};
    bool quoted = false;
    for (; at < text.size() && (quoted || text[at] != '\n'); ++at) {
        quoted = text[at] == '"' ? !quoted : quoted;
        for (int i = 0; i < 3; ++i) {
            counts[i] += !quoted && text[at] == candidates[i] ? 1 : 0;
        }
    }
    const size_t* most = std::max_element(counts, counts + 3);
    return candidates[most - counts];
}

// Walks a table's records field by field, counting lines as it goes. Fields are views into the
// text wherever unquoting leaves them whole, so no field is copied.
class FieldReader {
public:
    FieldReader(std::string_view text, const std::string& fileName) : text_(text), fileName_(fileName) {}

    void setSeparator(char separator) { separator_ = separator; }
    char separator() const { return separator_; }
    size_t offset() const { return at_; }
    // The line the current record starts in.
    size_t recordLine() const { return recordLine_; }

    // Moves to the next record that holds more than white space and returns true, or to the end
    // of the text and returns false.
    bool startRecord() {
        while (at_ < text_.size()) {
            size_t end = at_;
            while (end < text_.size() && isPadding(text_[end])) {
                ++end;
            }
            if (end < text_.size() && text_[end] != '\n') {
                recordLine_ = line_;
                return true;
            }
            at_ = end + 1;
            ++line_;
        }
        return false;
    }

    // Reads the field at the current position and moves past its separator or line end. scratch
    // holds the field's text when unquoting changed it.
    Field next(std::string& scratch) {
        size_t at = at_;
        while (at < text_.size() && isPadding(text_[at])) {
            ++at;
        }
        Field field;
        if (at < text_.size() && text_[at] == '"') {
            at = readQuoted(at + 1, field, scratch);
            at = endOfField(at);
        } else {
            const size_t start = at;
            at = endOfField(at);
            size_t end = at;
            while (end > start && isPadding(text_[end - 1])) {
                --end;
            }
            field.text = text_.substr(start, end - start);
        }
        field.endsRecord = at >= text_.size() || text_[at] == '\n';
        line_ += at < text_.size() && text_[at] == '\n' ? 1 : 0;
        at_ = std::min(at + 1, text_.size());
        return field;
    }

private:
    bool isPadding(char c) const { return c == ' ' || c == '\r' || (c == '\t' && separator_ != '\t'); }

    size_t endOfField(size_t at) const {
        while (at < text_.size() && text_[at] != separator_ && text_[at] != '\n') {
            ++at;
        }
        return at;
    }

    // The quoted text from `from` (after the opening quote) up to the closing quote, whose next
    // index it returns. Line ends inside count as lines.
    size_t readQuoted(size_t from, Field& field, std::string& scratch) {
        bool copied = false;
        for (size_t at = from;;) {
            const size_t quote = text_.find('"', at);
            if (quote == std::string_view::npos) {
                throwReadError(fileName_, lineLocation(recordLine_),
                               "a quoted field is not closed before the end of the file");
            }
            line_ += static_cast<size_t>(std::count(text_.begin() + at, text_.begin() + quote, '\n'));
            const bool escaped = quote + 1 < text_.size() && text_[quote + 1] == '"';
            if (!escaped && !copied) {
                field.text = text_.substr(from, quote - from);
                return quote + 1;
            }
            if (!copied) {
                scratch.clear();
                copied = true;
            }
            // An escaped quote keeps one of its two.
            scratch.append(text_.substr(at, quote - at + (escaped ? 1 : 0)));
            if (!escaped) {
                field.text = scratch;
                field.inText = false;
                return quote + 1;
            }
            at = quote + 2;
        }
    }

    std::string_view text_;
    const std::string& fileName_;
    char separator_ = ',';
    size_t at_ = 0;
    size_t line_ = 1;
    size_t recordLine_ = 1;
};

// The polyline of each line id. Polylines are started in the order their ids first appear, so an
// id's entry is its polyline's index. An open-addressing hash table of entries that point at the
// ids where they stand whole in the text; only ids that unquoting changed are copied. About 24 to
// 40 bytes an id.
class PolylineOfId {
public:
    explicit PolylineOfId(std::string_view text) : text_(text) {}

    // The polyline of id (a view into the text when inText, else anywhere); a new id starts one.
    size_t find(std::string_view id, bool inText, RealUnitLines& lines, const std::string& fileName,
                size_t line) {
        // Rows of one id mostly follow one another.
        if (!entries_.empty() && idOf(entries_[last_]) == id) {
            return last_;
        }
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            grow(fileName, line);
        }
        const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(id));
        size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            const Entry& entry = entries_[slots_[slot] - 1];
            if (entry.hash == hash && idOf(entry) == id) {
                last_ = slots_[slot] - 1;
                return last_;
            }
        }
        if (id.size() > UINT32_MAX) {
            throwReadError(fileName, lineLocation(line), "a line id of more than 4 GiB");
        }
        Entry entry{0, static_cast<uint32_t>(id.size()), hash};
        if (inText) {
            entry.start = static_cast<uint64_t>(id.data() - text_.data());
        } else {
            entry.start = kCopied | copies_.size();
            copies_.append(id);
        }
        entries_.push_back(entry);
        slots_[slot] = static_cast<uint32_t>(entries_.size());
        last_ = entries_.size() - 1;
        return lines.startPolyline();
    }

private:
    static constexpr uint64_t kCopied = uint64_t(1) << 63;

    struct Entry {
        uint64_t start;   // in the text, or with kCopied in copies_
        uint32_t length;
        uint32_t hash;
    };

    std::string_view idOf(const Entry& entry) const {
        const std::string_view source = (entry.start & kCopied) != 0 ? std::string_view(copies_) : text_;
        return source.substr(static_cast<size_t>(entry.start & ~kCopied), entry.length);
    }

    void grow(const std::string& fileName, size_t line) {
        if (slots_.size() > UINT32_MAX / 2) {
            throwReadError(fileName, lineLocation(line), "more line ids than the reader can count");
        }
        std::vector<uint32_t> slots(std::max<size_t>(64, slots_.size() * 2), 0);
        for (size_t i = 0; i < entries_.size(); ++i) {
            size_t slot = entries_[i].hash & (slots.size() - 1);
            while (slots[slot] != 0) {
                slot = (slot + 1) & (slots.size() - 1);
            }
            slots[slot] = static_cast<uint32_t>(i + 1);
        }
        slots_ = std::move(slots);
    }

    std::string_view text_;
    std::deque<Entry> entries_;    // grows without copies of itself
    std::vector<uint32_t> slots_;  // entry index + 1; 0 for a free slot; a power of two, at most half full
    std::string copies_;
    size_t last_ = 0;
};

struct Columns {
    size_t count = 0;
    size_t position[3] = {kNoColumn, kNoColumn, kNoColumn};
    size_t lineId = kNoColumn;
    size_t value = kNoColumn;  // named by the caller, or chosen in the first row
    // As written, for messages and the value names.
    std::string positionNames[3];
    std::string valueName;
    // Where the header starts, to read the names once more beside the first row.
    size_t headerOffset = 0;

    bool isValueArrayCandidate(size_t column) const {
        return column != position[0] && column != position[1] && column != position[2] && column != lineId;
    }
    const std::string& nameOf(size_t column) const {
        return column == value ? valueName : positionNames[column == position[0] ? 0 : column == position[1] ? 1 : 2];
    }
};

Columns readHeader(FieldReader& reader, const std::string& valueName, const std::string& fileName) {
    Columns columns;
    columns.headerOffset = reader.offset();
    std::string scratch;
    for (size_t column = 0;; ++column) {
        const Field field = reader.next(scratch);
        for (int axis = 0; axis < 3; ++axis) {
            if (columns.position[axis] == kNoColumn && sameName(field.text, kAxisNames[axis])) {
                columns.position[axis] = column;
                columns.positionNames[axis] = std::string(field.text);
            }
        }
        if (columns.lineId == kNoColumn && isLineIdName(field.text)) {
            columns.lineId = column;
        }
        if (!valueName.empty() && columns.value == kNoColumn && sameName(field.text, valueName)) {
            columns.value = column;
            columns.valueName = std::string(field.text);
        }
        if (field.endsRecord) {
            columns.count = column + 1;
            break;
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (columns.position[axis] == kNoColumn) {
            throwReadError(fileName, lineLocation(reader.recordLine()),
                           "the header names no column " + std::string(kAxisNames[axis]) +
                               " (columns x, y and z are needed)");
        }
    }
    if (!valueName.empty() && columns.value == kNoColumn) {
        throwReadError(fileName, lineLocation(reader.recordLine()), "the header names no column " + valueName);
    }
    return columns;
}

// The header's names beside the first row's fields, for the value arrays: the columns whose first
// field is a number.
struct ValueArrayFinder {
    FieldReader header;
    std::string scratch;
    std::vector<std::string> names;

    // Makes room for the names of the first row that starts at row's position, so that a table
    // of a great many columns holds its names once, not briefly one and a half times.
    void reserveFor(FieldReader row, const Columns& columns) {
        size_t count = 0;
        double number = 0.0;
        for (size_t column = 0;; ++column) {
            const Field field = row.next(scratch);
            count += column < columns.count && columns.isValueArrayCandidate(column) &&
                             convertTableNumber(field.text, number)
                         ? 1
                         : 0;
            if (field.endsRecord) {
                break;
            }
        }
        names.reserve(count);
    }

    // Called with every field of the first row in order; may choose the value column.
    void addField(size_t column, const Field& field, Columns& columns, bool chooseValue) {
        if (column >= columns.count) {
            return;
        }
        const Field name = header.next(scratch);
        double number = 0.0;
        if (!columns.isValueArrayCandidate(column) || !convertTableNumber(field.text, number)) {
            return;
        }
        names.emplace_back(name.text);
        if (chooseValue && columns.value == kNoColumn) {
            columns.value = column;
            columns.valueName = names.back();
        }
    }
};

// The vertex one row gives, and the first field that was not a number.
struct Row {
    double position[3] = {0.0, 0.0, 0.0};
    double value = 0.0;
    std::string_view id;
    bool idInText = true;
    size_t fieldCount = 0;
    size_t badColumn = kNoColumn;
    std::string badText;
};

void convertField(const Field& field, size_t column, double& number, Row& row) {
    if (!convertTableNumber(field.text, number) && row.badColumn == kNoColumn) {
        row.badColumn = column;
        row.badText = std::string(field.text);
    }
}

// Reads the fields of one record; finder, when given, sees every field (the first row).
void readRowFields(FieldReader& reader, Columns& columns, ValueArrayFinder* finder, bool chooseValue, Row& row,
                   std::string& scratch, std::string& idCopy) {
    for (size_t column = 0;; ++column) {
        const Field field = reader.next(scratch);
        if (finder != nullptr) {
            finder->addField(column, field, columns, chooseValue);
        }
        for (int axis = 0; axis < 3; ++axis) {
            if (column == columns.position[axis]) {
                convertField(field, column, row.position[axis], row);
            }
        }
        if (column == columns.value) {
            convertField(field, column, row.value, row);
        }
        if (column == columns.lineId) {
            row.idInText = field.inText;
            if (!field.inText) {
                idCopy.assign(field.text);
            }
            row.id = field.inText ? field.text : std::string_view(idCopy);
        }
        if (field.endsRecord) {
            row.fieldCount = column + 1;
            return;
        }
    }
}

void checkRow(const Row& row, const Columns& columns, const std::string& fileName, size_t line) {
    if (row.fieldCount != columns.count) {
        throwReadError(fileName, lineLocation(line),
                       std::to_string(row.fieldCount) + " fields where the header has " +
                           std::to_string(columns.count));
    }
    if (row.badColumn != kNoColumn) {
        throwReadError(fileName, lineLocation(line),
                       "column " + columns.nameOf(row.badColumn) + ": '" + row.badText + "' is not a number");
    }
}

}  // namespace

void readCsvLines(std::string_view text, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    const std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark) {
        text.remove_prefix(byteOrderMark.size());
    }
    FieldReader reader(text, fileName);
    if (!reader.startRecord()) {
        return;
    }
    reader.setSeparator(detectSeparator(text, reader.offset()));
    Columns columns = readHeader(reader, valueName, fileName);
    ValueArrayFinder finder{FieldReader(text, fileName), {}, {}};
    finder.header.setSeparator(reader.separator());
    finder.header.startRecord();

    PolylineOfId polylineOfId(text);
    size_t singlePolyline = kNoColumn;
    std::string scratch;
    std::string idCopy;
    for (bool firstRow = true; reader.startRecord(); firstRow = false) {
        Row row;
        const size_t line = reader.recordLine();
        if (firstRow) {
            finder.reserveFor(reader, columns);
        }
        readRowFields(reader, columns, firstRow ? &finder : nullptr, valueName.empty(), row, scratch, idCopy);
        checkRow(row, columns, fileName, line);
        size_t polyline = singlePolyline;
        if (columns.lineId != kNoColumn) {
            polyline = polylineOfId.find(row.id, row.idInText, lines, fileName, line);
        } else if (polyline == kNoColumn) {
            polyline = singlePolyline = lines.startPolyline();
        }
        if (!lines.addVertex(polyline, row.position[0], row.position[1], row.position[2], row.value)) {
            throwReadError(fileName, lineLocation(line),
                           badPositionText(row.position[0], row.position[1], row.position[2]));
        }
    }
    lines.setValueChoice(std::move(finder.names), columns.value == kNoColumn ? std::string() : columns.valueName);
}
