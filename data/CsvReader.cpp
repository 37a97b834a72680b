/*
 * Turns the text into polylines in one pass, line by line. The first line that is not blank goes
 * to findColumns, which fixes the indices of the needed columns; each later one is split by
 * splitFields and passed to readRow, which converts its numbers and adds a vertex to the polyline
 * of its id. The map from id text to polyline lives for the whole pass, so rows of different ids
 * may be interleaved. The first error throws and ends the read, with the vertices of earlier rows
 * already in lines.
 */
#include "data/CsvReader.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "data/ReaderInput.h"

namespace {

constexpr size_t kNoColumn = SIZE_MAX;
// The order here gives no priority: the leftmost header column that matches one of these wins, so
// "track,line_id,x,y,z" groups by track.
const char* const kLineIdNames[] = {"line_id", "line", "track_id", "track", "polyline", "id"};

struct Columns {
    size_t count = 0;
    size_t position[3] = {kNoColumn, kNoColumn, kNoColumn};
    size_t lineId = kNoColumn;
    size_t value = kNoColumn;
    std::vector<std::string> names;  // as written, for messages
};

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // Some other character exists here, so the second search succeeds too: for "  ab " first is 2,
    // the last is 3, and the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Appends the quoted field that starts after the opening quote at `at`; returns the index of the
// first character after the closing quote (or the line's end when the quote is never closed).
size_t appendQuotedField(std::string_view line, size_t at, std::string& field) {
    while (at < line.size()) {
        const char c = line[at++];
        if (c != '"') {
            field += c;
        } else if (at < line.size() && line[at] == '"') {
            // A doubled quote is one quote of the field's text, a single one ends the field: after
            // the opening quote, a""b" yields a"b.
            field += '"';
            ++at;
        } else {
            break;
        }
    }
    return at;
}

// Splits one line (without its line end) at the commas outside double quotes; fields are trimmed
// of spaces and tabs, quoted ones unquoted.
void splitFields(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    size_t at = 0;
    for (;;) {
        std::string field;
        const size_t start = line.find_first_not_of(" \t", at);
        size_t comma;
        if (start != std::string_view::npos && line[start] == '"') {
            // The comma is searched for after the closing quote, so quoted commas do not split,
            // and text between that quote and the comma is dropped: "a,b" c,d gives the fields a,b
            // and d.
            comma = line.find(',', appendQuotedField(line, start + 1, field));
        } else {
            comma = line.find(',', at);
            field = trimmed(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        }
        fields.push_back(std::move(field));
        // Tested after the push, so a trailing comma counts as one more, empty field: 1,2, gives
        // three.
        if (comma == std::string_view::npos) {
            return;
        }
        at = comma + 1;
    }
}

// name must already be in lower case, as lowerNames is; of duplicate names the leftmost wins.
size_t columnNamed(const std::vector<std::string>& lowerNames, const std::string& name) {
    for (size_t i = 0; i < lowerNames.size(); ++i) {
        if (lowerNames[i] == name) {
            return i;
        }
    }
    return kNoColumn;
}

size_t firstOtherColumn(const Columns& columns) {
    for (size_t i = 0; i < columns.count; ++i) {
        const bool taken = i == columns.position[0] || i == columns.position[1] ||
                           i == columns.position[2] || i == columns.lineId;
        if (!taken) {
            return i;
        }
    }
    return kNoColumn;
}

Columns findColumns(std::vector<std::string> names, const std::string& valueName,
                    const std::string& fileName, size_t line) {
    Columns columns;
    columns.count = names.size();
    std::vector<std::string> lowerNames;
    for (const std::string& name : names) {
        lowerNames.push_back(asciiLower(name));
    }
    const char* const axisNames[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        columns.position[axis] = columnNamed(lowerNames, axisNames[axis]);
        if (columns.position[axis] == kNoColumn) {
            throwReadError(fileName, lineLocation(line),
                           "the header names no column " + std::string(axisNames[axis]) +
                               " (columns x, y and z are needed)");
        }
    }
    for (size_t i = 0; i < lowerNames.size() && columns.lineId == kNoColumn; ++i) {
        for (const char* idName : kLineIdNames) {
            if (lowerNames[i] == idName) {
                columns.lineId = i;
            }
        }
    }
    // The default column must hold a number in each row, as readRow converts it. A named one is
    // searched for among all columns, so it may also be a coordinate or the line id.
    if (valueName.empty()) {
        columns.value = firstOtherColumn(columns);
    } else {
        columns.value = columnNamed(lowerNames, asciiLower(valueName));
        if (columns.value == kNoColumn) {
            throwReadError(fileName, lineLocation(line), "the header names no column " + valueName);
        }
    }
    columns.names = std::move(names);
    return columns;
}

double numberIn(const std::vector<std::string>& fields, size_t column, const Columns& columns,
                const std::string& fileName, size_t line) {
    double value = 0.0;
    if (!convertWholeDouble(fields[column], value)) {
        throwReadError(fileName, lineLocation(line),
                       "column " + columns.names[column] + ": '" + fields[column] + "' is not a number");
    }
    return value;
}

// Finds the polyline of the row's id, starting one for an id not seen before. Without a line id
// column every row has the same, empty id.
size_t polylineOfRow(const std::vector<std::string>& fields, const Columns& columns,
                     std::unordered_map<std::string, size_t>& polylineOfId, RealUnitLines& lines) {
    static const std::string kSingleLine;
    const std::string& id = columns.lineId == kNoColumn ? kSingleLine : fields[columns.lineId];
    // One lookup both finds and inserts; for a new id the 0 is a placeholder, replaced at once.
    // Ids 7, 3, 7 start two polylines, and the third row returns to the first.
    const auto found = polylineOfId.try_emplace(id, 0);
    if (found.second) {
        found.first->second = lines.startPolyline();
    }
    return found.first->second;
}

void readRow(const std::vector<std::string>& fields, const Columns& columns, const std::string& fileName,
             size_t line, std::unordered_map<std::string, size_t>& polylineOfId, RealUnitLines& lines) {
    // Checked first because the column indices come from the header and could run past the end of
    // a shorter row.
    if (fields.size() != columns.count) {
        throwReadError(fileName, lineLocation(line),
                       std::to_string(fields.size()) + " fields where the header has " +
                           std::to_string(columns.count));
    }
    double position[3];
    for (int axis = 0; axis < 3; ++axis) {
        position[axis] = numberIn(fields, columns.position[axis], columns, fileName, line);
    }
    const double value =
        columns.value == kNoColumn ? 0.0 : numberIn(fields, columns.value, columns, fileName, line);
    const size_t polyline = polylineOfRow(fields, columns, polylineOfId, lines);
    if (!lines.addVertex(polyline, position[0], position[1], position[2], value)) {
        throwReadError(fileName, lineLocation(line), badPositionText(position[0], position[1], position[2]));
    }
}

}  // namespace

void readCsvLines(std::string_view text, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    const std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first column's name, and a leading x would
    // not be found.
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark) {
        text.remove_prefix(byteOrderMark.size());
    }
    Columns columns;
    bool haveHeader = false;
    std::vector<std::string> fields;
    std::unordered_map<std::string, size_t> polylineOfId;
    size_t lineStart = 0;
    // line advances on blank lines too, so messages give the line's number in the file.
    for (size_t line = 1; lineStart < text.size(); ++line) {
        size_t lineEnd = text.find('\n', lineStart);
        lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        std::string_view row = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // trimmed leaves a carriage return alone, so it would otherwise stay at the end of the
        // last field.
        if (!row.empty() && row.back() == '\r') {
            row.remove_suffix(1);
        }
        if (trimmed(row).empty()) {
            continue;
        }
        splitFields(row, fields);
        if (haveHeader) {
            readRow(fields, columns, fileName, line, polylineOfId, lines);
        } else {
            columns = findColumns(fields, valueName, fileName, line);
            haveHeader = true;
        }
    }
}
