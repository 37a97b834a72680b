/*
 * Reads the Lines cells of VTK XML PolyData into polylines, in two stages. First expat walks the
 * XML up to the appended data, and its handlers fill a Document with the pieces and, for the
 * arrays that are needed, their attributes and undecoded inline text. Then readVtpLines settles
 * the value array, finds the appended data and decodes the arrays piece by piece, checking counts,
 * offsets and ids before they are used as indexes. Handlers share one ParseState and record
 * failures in it; the later stage throws directly. looksLikeVtkXml is a separate, cheap test of
 * the first bytes.
 */
#include "formats/VtpReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <expat.h>
#include <zlib.h>

#include "formats/NumberTypes.h"
#include "formats/ReaderInput.h"

namespace {

// The XML is handed to expat in pieces, as its length argument is an int.
constexpr size_t kParsePiece = size_t(1) << 20;
// zlib inflates at most about 1032 bytes from one; a header that claims more is not trusted.
constexpr uint64_t kMaxInflation = 1100;

// One DataArray as the XML gives it; its numbers are decoded only when it is needed.
struct ArraySource {
    // Set once the XML has supplied this array. A missing array is told from an empty one by this
    // flag, not by its text, which also stays empty for appended data.
    bool present = false;
    std::string name;
    std::string typeName;
    std::string format;
    uint64_t components = 1;
    uint64_t offset = 0;  // into the appended data
    std::string text;     // inline data
    size_t line = 0;      // where the element starts
};

// "DataArray NAME", or "DataArray" for one without a name.
std::string arrayLabel(const ArraySource& array) {
    return array.name.empty() ? "DataArray" : "DataArray " + array.name;
}

struct PieceSource {
    uint64_t points = 0;
    uint64_t lines = 0;
    uint64_t otherCells = 0;  // vertices, strips and polygons
    size_t line = 0;
    ArraySource positions;
    ArraySource connectivity;
    ArraySource offsets;
    // The one PointData array whose first component becomes the data value; neededArray picks it
    // while the XML is read, so the text of the others is not stored.
    ArraySource values;
    // Names of the PointData arrays with a readable number type, in file order, chosen or not.
    std::vector<std::string> valueNames;
    std::string activeScalars;
};

// What the XML says, up to the appended data.
struct Document {
    bool sawRoot = false;
    bool bigEndian = false;
    // Width in bytes of the numbers in front of binary data: 4 for UInt32, 8 for UInt64.
    size_t headerSize = 4;
    bool compressed = false;
    std::vector<PieceSource> pieces;
    bool hasAppended = false;
    std::string appendedEncoding;
    size_t appendedStart = 0;  // first byte after the AppendedData start tag
};

// The expat handlers' state.
struct ParseState {
    XML_Parser parser = nullptr;
    const std::string* fileName = nullptr;
    const std::string* valueName = nullptr;
    Document document;
    std::vector<std::string> elements;  // open elements, outermost first
    // Points into document.pieces, so it would dangle if that vector grew while an array is being
    // collected.
    ArraySource* collecting = nullptr;  // the needed DataArray being read, or null
    size_t collectingDepth = 0;         // the number of open elements while inside it
    std::optional<std::string> failure;  // the first failure a handler met
};

size_t currentLine(const ParseState& state) {
    return static_cast<size_t>(XML_GetCurrentLineNumber(state.parser));
}

const char* attribute(const XML_Char** attributes, const char* name) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        if (std::strcmp(attributes[i], name) == 0) {
            return attributes[i + 1];
        }
    }
    return nullptr;
}

std::string attributeOr(const XML_Char** attributes, const char* name, const char* fallback) {
    const char* value = attribute(attributes, name);
    return value != nullptr ? value : fallback;
}

// Records a failure instead of throwing it, so that it does not unwind through expat's C code;
// parseDocument throws it once XML_Parse has returned. The first failure is kept, because handlers
// may run again after the stop and would otherwise replace the cause with a consequence. The line
// number is taken here, while expat still stands at the offending element.
void fail(ParseState& state, const std::string& what) {
    if (!state.failure) {
        state.failure = *state.fileName + ": " + lineLocation(currentLine(state)) + ": " + what;
    }
    XML_StopParser(state.parser, XML_FALSE);
}

// A count attribute, 0 when absent; false for one that is not a count.
bool countAttribute(const XML_Char** attributes, const char* name, uint64_t& count) {
    const char* text = attribute(attributes, name);
    int64_t value = 0;
    if (text == nullptr) {
        count = 0;
        return true;
    }
    // The number is parsed as a signed 64-bit one, so "-1" is recognised and refused rather than
    // wrapping to a huge count.
    if (!convertWholeInteger(text, value) || value < 0) {
        return false;
    }
    count = static_cast<uint64_t>(value);
    return true;
}

void startRoot(ParseState& state, const XML_Char** attributes) {
    Document& document = state.document;
    document.sawRoot = true;
    const std::string type = attributeOr(attributes, "type", "");
    if (type != "PolyData") {
        return fail(state, "not VTK XML PolyData (type \"" + type + "\")");
    }
    const std::string order = attributeOr(attributes, "byte_order", "LittleEndian");
    const std::string header = attributeOr(attributes, "header_type", "UInt32");
    const std::string compressor = attributeOr(attributes, "compressor", "");
    if (order != "LittleEndian" && order != "BigEndian") {
        return fail(state, "byte_order \"" + order + "\" is not LittleEndian or BigEndian");
    }
    if (header != "UInt32" && header != "UInt64") {
        return fail(state, "header_type \"" + header + "\" is not UInt32 or UInt64");
    }
    // A missing compressor attribute reads as an empty string and means uncompressed data, which
    // has a different header from compressed data; see decodePayload.
    if (!compressor.empty() && compressor != "vtkZLibDataCompressor") {
        return fail(state, "compressor " + compressor + " is not read (only vtkZLibDataCompressor)");
    }
    document.bigEndian = order == "BigEndian";
    document.headerSize = header == "UInt64" ? 8 : 4;
    document.compressed = !compressor.empty();
}

void startPiece(ParseState& state, const XML_Char** attributes) {
    PieceSource piece;
    piece.line = currentLine(state);
    uint64_t verts = 0;
    uint64_t strips = 0;
    uint64_t polys = 0;
    if (!countAttribute(attributes, "NumberOfPoints", piece.points) ||
        !countAttribute(attributes, "NumberOfLines", piece.lines) ||
        !countAttribute(attributes, "NumberOfVerts", verts) || !countAttribute(attributes, "NumberOfStrips", strips) ||
        !countAttribute(attributes, "NumberOfPolys", polys)) {
        return fail(state, "a Piece count is not a whole number of at least 0");
    }
    // Kept just for the warning at the end; these cells are never decoded.
    piece.otherCells = verts + strips + polys;
    state.document.pieces.push_back(std::move(piece));
}

// The piece's array that a DataArray in `parent` fills, or null when it is not needed.
ArraySource* neededArray(ParseState& state, PieceSource& piece, const std::string& parent,
                         const std::string& name, const std::string& typeName) {
    if (parent == "Points") {
        // The first array in Points wins; a later one is ignored, so its text cannot be appended
        // to the first one's.
        return piece.positions.present ? nullptr : &piece.positions;
    }
    if (parent == "Lines") {
        return name == "connectivity" ? &piece.connectivity : name == "offsets" ? &piece.offsets : nullptr;
    }
    // Arrays of other types, strings for example, are neither offered as value arrays nor counted
    // when the first one is picked.
    if (parent != "PointData" || vtkNumberType(typeName) == nullptr) {
        return nullptr;
    }
    piece.valueNames.push_back(name);
    // The caller's name goes before the Scalars attribute of PointData, and without either the
    // first readable array is taken. With arrays a and b and Scalars="b", b is chosen unless the
    // caller asks for a. If Scalars names an array that is not there, none is chosen and the
    // values become 0.
    const std::string& wanted = !state.valueName->empty() ? *state.valueName : piece.activeScalars;
    // The name was pushed just above, so a size of 1 means that this is the first readable array.
    const bool chosen = wanted.empty() ? piece.valueNames.size() == 1 : name == wanted;
    return chosen && !piece.values.present ? &piece.values : nullptr;
}

// Called before the DataArray joins the open elements. Only the arrays of a section of a piece
// (VTKFile, PolyData, Piece, section) count; elements elsewhere, inside an array's text say, are
// not read, so no piece is added while an array's text is gathered into it.
void startDataArray(ParseState& state, const XML_Char** attributes) {
    const size_t depth = state.elements.size();
    // Depth 4 means the open elements are root, PolyData level, Piece and section, so elements[2]
    // exists when it is compared.
    if (state.document.pieces.empty() || depth != 4 || state.elements[2] != "Piece") {
        return;
    }
    PieceSource& piece = state.document.pieces.back();
    const std::string name = attributeOr(attributes, "Name", "");
    const std::string typeName = attributeOr(attributes, "type", "");
    ArraySource* array = neededArray(state, piece, state.elements.back(), name, typeName);
    if (array == nullptr) {
        return;
    }
    array->present = true;
    array->name = name;
    array->typeName = typeName;
    array->format = attributeOr(attributes, "format", "ascii");
    array->line = currentLine(state);
    if (!countAttribute(attributes, "NumberOfComponents", array->components) ||
        !countAttribute(attributes, "offset", array->offset)) {
        return fail(state, "NumberOfComponents or offset of DataArray " + name + " is not a whole number");
    }
    // An absent or zero component count becomes 1, as decodeArray divides by it.
    array->components = std::max<uint64_t>(array->components, 1);
    state.collecting = array;
    // onStart pushes the DataArray after this returns, so while the parser is directly inside it
    // the stack is one deeper than now: 5 elements instead of 4.
    state.collectingDepth = depth + 1;
}

void startAppended(ParseState& state, const XML_Char** attributes) {
    Document& document = state.document;
    document.hasAppended = true;
    document.appendedEncoding = attributeOr(attributes, "encoding", "raw");
    // Position plus length of the start tag being reported gives the first byte after it. Expat
    // counts from the first byte it was fed, across calls, so the sum indexes the whole file. It
    // has to be asked for inside the start handler, while the tag is still the current event.
    document.appendedStart =
        static_cast<size_t>(XML_GetCurrentByteIndex(state.parser) + XML_GetCurrentByteCount(state.parser));
    // What follows is data, not XML.
    XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* element, const XML_Char** attributes) {
    ParseState& state = *static_cast<ParseState*>(data);
    const std::string name = element;
    // The element joins the stack after it has been handled, so the handlers see just its
    // ancestors: a Piece is met at size 2, its PointData at size 3, a DataArray in that at size 4.
    const bool root = state.elements.empty();
    if (state.failure) {
        // expat may still report an element after the parser was stopped.
    } else if (root && name != "VTKFile") {
        fail(state, "not a VTK XML file: the root element is " + name);
    } else if (root) {
        startRoot(state, attributes);
    } else if (name == "Piece" && state.elements.size() == 2 && state.elements[1] == "PolyData") {
        startPiece(state, attributes);
    } else if (name == "PointData" && state.elements.size() == 3 && !state.document.pieces.empty()) {
        // Stored before the DataArrays inside are reported, which is when neededArray consults it.
        state.document.pieces.back().activeScalars = attributeOr(attributes, "Scalars", "");
    } else if (name == "DataArray") {
        startDataArray(state, attributes);
    }
    // Pushed even after a failure, so that the pops in onEnd stay matched.
    state.elements.push_back(name);
    if (name == "AppendedData" && !state.failure) {
        startAppended(state, attributes);
    }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    ParseState& state = *static_cast<ParseState*>(data);
    // Must be tested before the pop: an equal depth means the closing element is the DataArray
    // itself and not one nested in it.
    if (state.collecting != nullptr && state.elements.size() == state.collectingDepth) {
        state.collecting = nullptr;
    }
    if (!state.elements.empty()) {
        state.elements.pop_back();
    }
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    ParseState& state = *static_cast<ParseState*>(data);
    // Only the DataArray's own text: not that of elements inside it (InformationKey, say).
    if (state.collecting != nullptr && state.elements.size() == state.collectingDepth) {
        // Appended, not assigned, because expat may deliver one run of text in several calls, for
        // instance when it crosses the end of a parse piece.
        state.collecting->text.append(text, static_cast<size_t>(length));
    }
}

// Feeds the file to expat and returns what the handlers gathered. XML_Parse can stop for three
// reasons: a handler recorded a failure, the appended data were reached, or the XML is broken.
// They are told apart in that order, since a recorded failure also ends with XML_ERROR_ABORTED.
// The unique_ptr frees the parser on every way out, including the throws.
Document parseDocument(std::string_view bytes, const std::string& fileName, const std::string& valueName) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) {
        throw std::bad_alloc();
    }
    ParseState state;
    state.parser = parser.get();
    state.fileName = &fileName;
    state.valueName = &valueName;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    size_t done = 0;
    // The body runs at least once, so an empty file still gets a final call and is reported by
    // expat as having no element. A file of 2.5 MiB takes three calls, and just the third is
    // marked as last.
    do {
        const size_t piece = std::min(kParsePiece, bytes.size() - done);
        const bool last = done + piece == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + done, static_cast<int>(piece), last) != XML_STATUS_OK) {
            if (state.failure) {
                throw std::runtime_error(*state.failure);
            }
            if (XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED) {
                break;  // at the appended data
            }
            throwReadError(fileName, lineLocation(XML_GetCurrentLineNumber(parser.get())),
                           std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser.get())));
        }
        done += piece;
    } while (done < bytes.size());
    if (!state.document.sawRoot) {
        throwReadError(fileName, lineLocation(1), "not a VTK XML file: no VTKFile element");
    }
    // The move is written out because a member of a local is not moved implicitly, and the
    // document may hold large inline texts.
    return std::move(state.document);
}

// --- Array data ---

// Bytes taken one run after another from raw bytes; the runs are views of them.
class RawBytes {
public:
    explicit RawBytes(std::string_view bytes) : rest_(bytes) {}
    // Either hands out exactly count bytes or takes nothing. The run points into the bytes given
    // to the constructor and stays valid as long as they do.
    bool take(size_t count, std::string_view& run) {
        if (count > rest_.size()) {
            return false;
        }
        run = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return true;
    }
    uint64_t left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

// Bytes decoded from base64 text, run after run. White space is skipped, and padding may end any
// group of four characters: VTK encodes a header and the data after it separately.
class Base64Bytes {
public:
    Base64Bytes(std::string_view text, const std::string& fileName, size_t line)
        : text_(text), fileName_(fileName), line_(line) {}

    // Bytes of a group that are not asked for yet stay in pending_ for the next call: a 4-byte
    // header written together with its data uses one byte of the second group and leaves two. If
    // the header was encoded alone, its second group ends in "==" and holds one byte, so the next
    // call begins with a fresh group. The run is a view of decoded_, which the next call
    // overwrites. After false, the bytes gathered so far are lost.
    bool take(size_t count, std::string_view& run) {
        decoded_.clear();
        while (decoded_.size() < count) {
            if (pendingBegin_ == pendingEnd_ && !decodeGroup()) {
                return false;
            }
            const size_t moved = std::min(count - decoded_.size(), pendingEnd_ - pendingBegin_);
            decoded_.append(pending_ + pendingBegin_, moved);
            pendingBegin_ += moved;
        }
        run = decoded_;
        return true;
    }
    // At most this many bytes are left.
    uint64_t left() const { return (text_.size() - position_) / 4 * 3 + 3; }

private:
    static int digitValue(char c) {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    }

    // Decodes the next group of four characters into pending_; false at the end of the text.
    bool decodeGroup() {
        int digits[4];
        int count = 0;
        int padding = 0;
        while (count < 4 && position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                continue;
            }
            // Padding can stand just in the third and fourth place. Its digit counts as zero bits,
            // and the bytes made from those are cut off through pendingEnd_.
            if (c == '=' && count >= 2) {
                ++padding;
                digits[count++] = 0;
                continue;
            }
            const int value = digitValue(c);
            // Once padding has begun, a digit in the same group is refused as well: "AB=C" fails.
            if (value < 0 || padding > 0) {
                throwReadError(fileName_, lineLocation(line_), "the base64 data hold a character that is not base64");
            }
            digits[count++] = value;
        }
        // Text that ends inside a group yields nothing for that group; the caller then reports
        // that the data end too early.
        if (count < 4) {
            return false;
        }
        // Four digits of 6 bits make 24 bits, that is three bytes. "TWFu" has the digits 19, 22, 5
        // and 46, which give 0x4D616E, the bytes of "Man". "TWE=" gives "Ma", with pendingEnd_ at
        // 2.
        const uint32_t bits = static_cast<uint32_t>(digits[0] << 18 | digits[1] << 12 | digits[2] << 6 | digits[3]);
        pending_[0] = static_cast<char>(bits >> 16);
        pending_[1] = static_cast<char>(bits >> 8 & 0xff);
        pending_[2] = static_cast<char>(bits & 0xff);
        pendingBegin_ = 0;
        pendingEnd_ = static_cast<size_t>(3 - padding);
        return true;
    }

    std::string_view text_;
    const std::string& fileName_;
    size_t line_;
    size_t position_ = 0;
    char pending_[3] = {};
    size_t pendingBegin_ = 0;
    size_t pendingEnd_ = 0;
    std::string decoded_;
};

// An array's numbers, decoded on access: from text, or from bytes of a number type, either a view
// of the file or bytes of their own.
class Numbers {
public:
    Numbers() = default;
    // count_ is read from the member after the move, which works because values_ and owned_ are
    // declared before count_ and so are initialised first.
    explicit Numbers(std::vector<double> values) : values_(std::move(values)), count_(values_.size()) {}
    Numbers(std::string_view view, const NumberType* type, ByteOrder order)
        : view_(view), type_(type), order_(order), count_(view.size() / type->size) {}
    Numbers(std::string owned, const NumberType* type, ByteOrder order)
        : owned_(std::move(owned)), ownsBytes_(true), type_(type), order_(order), count_(owned_.size() / type->size) {}

    size_t size() const { return count_; }

    // Does not check the index; callers must keep i below size().
    double operator[](size_t i) const {
        if (type_ == nullptr) {
            return values_[i];
        }
        // The address is worked out at each access instead of being stored. A pointer into owned_
        // could dangle after a Numbers is moved, since short strings keep their characters inside
        // the object.
        const char* at = (ownsBytes_ ? owned_.data() : view_.data()) + i * type_->size;
        if (type_->kind == NumberKind::Float) {
            return type_->size == 4 ? loadFloat32(at, order_) : loadFloat64(at, order_);
        }
        const uint64_t raw = type_->size == 1   ? static_cast<unsigned char>(at[0])
                             : type_->size == 2 ? loadUint16(at, order_)
                             : type_->size == 4 ? loadUint32(at, order_)
                                                : loadUnsigned<uint64_t>(at, order_);
        if (type_->kind == NumberKind::Unsigned) {
            return static_cast<double>(raw);
        }
        // Two's complement, sign-extended from the type's width.
        const unsigned bits = static_cast<unsigned>(type_->size * 8);
        // The 64-bit case is excluded because shifting by the full width is undefined, and the
        // cast to int64_t is enough there. For an Int8 byte 0xFE, raw is 254 and its top bit is
        // set, so the bits above the low 8 are filled with ones and the result is -2.
        const bool negative = bits < 64 && (raw >> (bits - 1)) != 0;
        return static_cast<double>(static_cast<int64_t>(negative ? raw | ~((uint64_t(1) << bits) - 1) : raw));
    }

private:
    std::vector<double> values_;
    std::string owned_;
    std::string_view view_;
    bool ownsBytes_ = false;
    const NumberType* type_ = nullptr;
    ByteOrder order_ = ByteOrder::Little;
    size_t count_ = 0;
};

struct ArrayContext {
    const std::string* fileName;
    const Document* document;
    std::string_view appended;  // the appended data after their "_"
};

// Turns one ArraySource into Numbers according to its format. It holds references to the context
// and the array, so it is meant to live no longer than the call that uses it. The payload
// functions are templates over RawBytes and Base64Bytes, which share take and left, so header and
// block handling is written once for both encodings.
class ArrayDecoder {
public:
    ArrayDecoder(const ArrayContext& context, const ArraySource& array, const NumberType* type)
        : context_(context), array_(array), type_(type),
          order_(context.document->bigEndian ? ByteOrder::Big : ByteOrder::Little) {}

    Numbers decode() {
        const std::string& format = array_.format;
        if (format == "ascii") {
            return decodeText();
        }
        if (format == "binary") {
            Base64Bytes bytes(array_.text, *context_.fileName, array_.line);
            return decodePayload(bytes);
        }
        if (format != "appended") {
            fail("format \"" + format + "\" is not ascii, binary or appended");
        }
        // Checked before substr, which would throw an out_of_range without file or line. An offset
        // equal to the size passes here and then fails at the header.
        if (!context_.document->hasAppended || array_.offset > context_.appended.size()) {
            fail("the offset " + std::to_string(array_.offset) + " lies outside the appended data");
        }
        // The offset counts bytes as they stand in the file, so for base64 it counts encoded
        // characters, not decoded bytes.
        const std::string_view data = context_.appended.substr(array_.offset);
        const std::string& encoding = context_.document->appendedEncoding;
        if (encoding == "base64") {
            Base64Bytes bytes(data, *context_.fileName, array_.line);
            return decodePayload(bytes);
        }
        if (encoding != "raw") {
            fail("the appended data's encoding \"" + encoding + "\" is not raw or base64");
        }
        RawBytes bytes(data);
        return decodePayload(bytes);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throwReadError(*context_.fileName, lineLocation(array_.line), arrayLabel(array_) + ": " + what);
    }

    // Reads text as doubles whatever the declared type is. Empty text gives no numbers, and the
    // count check in decodeArray decides whether that is acceptable.
    Numbers decodeText() const {
        std::vector<double> values;
        const std::string_view text = array_.text;
        size_t position = 0;
        while (true) {
            const size_t first = text.find_first_not_of(" \t\r\n", position);
            if (first == std::string_view::npos) {
                break;
            }
            // At the last number find_first_of returns npos, which min turns into the end of the
            // text.
            const size_t last = std::min(text.find_first_of(" \t\r\n", first), text.size());
            double value = 0.0;
            if (!convertWholeDouble(text.substr(first, last - first), value)) {
                // The quoted text is cut to 32 characters, since a run without white space could
                // be as long as the whole array.
                fail("\"" + std::string(text.substr(first, std::min<size_t>(last - first, 32))) + "\" is not a number");
            }
            values.push_back(value);
            position = last;
        }
        return Numbers(std::move(values));
    }

    template <typename Bytes>
    uint64_t takeHeaderNumber(Bytes& bytes) const {
        std::string_view run;
        if (!bytes.take(context_.document->headerSize, run)) {
            fail("the data end inside their header");
        }
        return context_.document->headerSize == 8 ? loadUnsigned<uint64_t>(run.data(), order_)
                                                  : loadUint32(run.data(), order_);
    }

    template <typename Bytes>
    Numbers decodePayload(Bytes& bytes) const {
        // Uncompressed data are one byte count followed by that many bytes: four Float32 numbers
        // are a header of 16 and then 16 bytes. Compressed data have a longer header, read by
        // inflateBlocks.
        if (!context_.document->compressed) {
            const uint64_t size = takeHeaderNumber(bytes);
            std::string_view run;
            // The size is compared as a 64-bit number before the cast and before anything is
            // decoded, so an absurd size is refused at once.
            if (size > bytes.left() || !bytes.take(static_cast<size_t>(size), run)) {
                fail("the data end before the " + std::to_string(size) + " bytes their header gives");
            }
            // Raw bytes are views of the file; decoded ones are copied out of the decoder.
            if (std::is_same<Bytes, RawBytes>::value) {
                return Numbers(run, type_, order_);
            }
            return Numbers(std::string(run), type_, order_);
        }
        return Numbers(inflateBlocks(bytes), type_, order_);
    }

    // The header gives the number of blocks, the inflated size of a block, the inflated size of a
    // shorter last block, and then one compressed size per block; the compressed blocks follow
    // back to back. The sizes are checked against the data that are there before the output is
    // allocated. Three blocks of 32768 with a last size of 1000 inflate to 2 * 32768 + 1000 =
    // 66536 bytes.
    template <typename Bytes>
    std::string inflateBlocks(Bytes& bytes) const {
        const uint64_t blockCount = takeHeaderNumber(bytes);
        const uint64_t blockSize = takeHeaderNumber(bytes);
        const uint64_t lastSize = takeHeaderNumber(bytes);
        // Each block needs a size of headerSize bytes, so this bounds the vector below by the data
        // that are left.
        if (blockCount > bytes.left() / context_.document->headerSize) {
            fail("the data end before the sizes of their " + std::to_string(blockCount) + " blocks");
        }
        std::vector<uint64_t> compressedSizes;
        uint64_t compressedTotal = 0;
        for (uint64_t i = 0; i < blockCount; ++i) {
            compressedSizes.push_back(takeHeaderNumber(bytes));
            // Clipping a size to what is left keeps a huge one from wrapping the sum. The full
            // size is kept in the vector, so such a block still fails when it is taken.
            compressedTotal += std::min<uint64_t>(compressedSizes.back(), bytes.left());
        }
        // A last size of 0 means that the last block is a full one.
        const uint64_t lastBlock = lastSize == 0 ? blockSize : lastSize;
        // The order of the tests matters: once blockSize is known to be at most the limit divided
        // by blockCount, the product in the last test cannot overflow. One block of 100 compressed
        // bytes may claim up to (100 + 64) * 1100 = 180400 bytes.
        if (blockCount > 0 && (lastBlock > blockSize || compressedTotal > bytes.left() ||
                               blockSize > (compressedTotal + 64) * kMaxInflation / blockCount ||
                               (blockCount - 1) * blockSize + lastBlock > (compressedTotal + 64) * kMaxInflation)) {
            fail("the compressed block sizes do not fit the data");
        }
        std::string inflated(static_cast<size_t>(blockCount == 0 ? 0 : (blockCount - 1) * blockSize + lastBlock), '\0');
        size_t at = 0;
        for (uint64_t i = 0; i < blockCount; ++i) {
            std::string_view block;
            if (!bytes.take(static_cast<size_t>(compressedSizes[i]), block)) {
                fail("the data end inside compressed block " + std::to_string(i));
            }
            uLongf size = static_cast<uLongf>(i + 1 == blockCount ? lastBlock : blockSize);
            const uLongf expected = size;
            // uncompress takes the room available in size and returns the bytes written there. A
            // block that inflates to less is refused too, because the next one would otherwise
            // start at the wrong place.
            if (uncompress(reinterpret_cast<Bytef*>(&inflated[at]), &size,
                           reinterpret_cast<const Bytef*>(block.data()), static_cast<uLong>(block.size())) != Z_OK ||
                size != expected) {
                fail("compressed block " + std::to_string(i) + " does not inflate to its size");
            }
            at += size;
        }
        return inflated;
    }

    const ArrayContext& context_;
    const ArraySource& array_;
    const NumberType* type_;
    ByteOrder order_;
};

// The array's numbers, which must be count tuples of `components` numbers; missing arrays fail.
Numbers decodeArray(const ArrayContext& context, const ArraySource& array, const char* what, uint64_t count) {
    const std::string where = lineLocation(array.line);
    const NumberType* type = vtkNumberType(array.typeName);
    if (type == nullptr) {
        throwReadError(*context.fileName, where, arrayLabel(array) + ": type \"" + array.typeName +
                                                     "\" is not one of Int8 to Int64, UInt8 to UInt64, Float32, Float64");
    }
    Numbers numbers = ArrayDecoder(context, array, type).decode();
    // The largest uint64_t as count means that the length is not known beforehand, as for
    // connectivity. Dividing the size, rather than multiplying count by components, keeps numbers
    // from the file from overflowing. A match guarantees that every component of a tuple below
    // count can be indexed.
    if (count != std::numeric_limits<uint64_t>::max() && numbers.size() / array.components != count) {
        throwReadError(*context.fileName, where,
                       arrayLabel(array) + " holds " + std::to_string(numbers.size()) + " numbers, not " +
                           std::to_string(count) + " " + what + " of " + std::to_string(array.components));
    }
    return numbers;
}

std::string numberText(double value) {
    char text[32];
    // 17 significant digits tell any two doubles apart, and the longest such text fits well within
    // 32 characters.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A point id or an offset: a whole number in [0, limit].
uint64_t indexAt(const Numbers& numbers, size_t i, uint64_t limit, const std::string& fileName,
                 const ArraySource& array) {
    const double value = numbers[i];
    // Written as !(value >= 0.0) so that NaN is refused as well. The range tests come before the
    // cast to an integer, which would be undefined for a value out of range; the cast back then
    // finds fractions such as 2.5.
    if (!(value >= 0.0) || value > static_cast<double>(limit) || value != static_cast<double>(static_cast<uint64_t>(value))) {
        throwReadError(fileName, lineLocation(array.line),
                       arrayLabel(array) + ": entry " + std::to_string(i) + " (" + numberText(value) +
                           ") is not a whole number from 0 to " + std::to_string(limit));
    }
    return static_cast<uint64_t>(value);
}

// Decodes one piece and appends its cells as polylines. The decoded arrays live just for this
// call, so pieces do not add up in memory. Points used by several cells are copied into each of
// them.
void readPiece(const ArrayContext& context, const PieceSource& piece, RealUnitLines& lines) {
    const std::string& fileName = *context.fileName;
    // Also ensures that points - 1, the largest id allowed below, does not wrap around.
    if (piece.lines == 0 || piece.points == 0) {
        return;
    }
    if (!piece.positions.present || !piece.connectivity.present || !piece.offsets.present) {
        throwReadError(fileName, lineLocation(piece.line),
                       "the Piece has lines but not its Points, Lines connectivity and Lines offsets arrays");
    }
    if (piece.positions.components != 3) {
        throwReadError(fileName, lineLocation(piece.positions.line), "Points do not have 3 components");
    }
    const Numbers positions = decodeArray(context, piece.positions, "points", piece.points);
    const Numbers offsets = decodeArray(context, piece.offsets, "lines", piece.lines);
    const Numbers connectivity = decodeArray(context, piece.connectivity, "ids", std::numeric_limits<uint64_t>::max());
    Numbers values;
    if (piece.values.present) {
        values = decodeArray(context, piece.values, "points", piece.points);
    }
    uint64_t cellStart = 0;
    // Comes after decoding, so the reservation follows the offsets really present in the data and
    // not a bare count attribute.
    lines.reservePolylines(lines.polylineCount() + offsets.size());
    for (size_t cell = 0; cell < offsets.size(); ++cell) {
        // An offset is the end of its cell in connectivity, and the cell begins where the one
        // before ended. Offsets 3 and 5 make cell 0 from entries 0 to 2 and cell 1 from entries 3
        // and 4. Equal neighbours give a polyline without vertices.
        const uint64_t cellEnd = indexAt(offsets, cell, connectivity.size(), fileName, piece.offsets);
        if (cellEnd < cellStart) {
            throwReadError(fileName, lineLocation(piece.offsets.line),
                           "offset " + std::to_string(cell) + " is smaller than the one before");
        }
        const size_t index = lines.startPolyline(static_cast<size_t>(cellEnd - cellStart));
        for (uint64_t i = cellStart; i < cellEnd; ++i) {
            const uint64_t id = indexAt(connectivity, static_cast<size_t>(i), piece.points - 1, fileName, piece.connectivity);
            // The id is below piece.points and decodeArray has matched the array lengths to that
            // count, so the three coordinates, and the first component of the value tuple, lie
            // inside their arrays.
            const size_t at = static_cast<size_t>(id * 3);
            const double value = piece.values.present ? values[static_cast<size_t>(id * piece.values.components)] : 0.0;
            if (!lines.addVertex(index, positions[at], positions[at + 1], positions[at + 2], value)) {
                throwReadError(fileName, lineLocation(piece.positions.line),
                               "point " + std::to_string(id) + ": " +
                                   badPositionText(positions[at], positions[at + 1], positions[at + 2]));
            }
        }
        cellStart = cellEnd;
    }
}

// The appended data after their leading "_", or nothing.
std::string_view appendedData(std::string_view bytes, const Document& document, const std::string& fileName) {
    if (!document.hasAppended) {
        return {};
    }
    // White space may stand between the tag and the marker. Offsets count from the byte after "_",
    // so offset 0 is that byte.
    const size_t marker = bytes.find('_', document.appendedStart);
    if (marker == std::string_view::npos) {
        throwReadError(fileName, byteLocation(document.appendedStart), "the appended data do not start with \"_\"");
    }
    return bytes.substr(marker + 1);
}

// The first piece alone decides which names are listed and whether a choice was made. A later
// piece without the chosen array does not fail; its points get the value 0 in readPiece.
void chooseValues(const Document& document, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    std::vector<std::string> names = document.pieces.empty() ? std::vector<std::string>() : document.pieces[0].valueNames;
    const bool chosen = !document.pieces.empty() && document.pieces[0].values.present;
    // Without a name from the caller, having no value array is no error, and an empty choice is
    // passed on.
    if (!valueName.empty() && !chosen) {
        std::string list;
        for (const std::string& name : names) {
            list += (list.empty() ? "" : ", ") + name;
        }
        throw std::runtime_error(fileName + ": no PointData array named " + valueName + " (PointData: " +
                                 (list.empty() ? "none" : list) + ")");
    }
    lines.setValueChoice(std::move(names), chosen ? document.pieces[0].values.name : std::string());
}

}  // namespace

// Skips a byte order mark, then white space, comments and processing instructions, until something
// else begins. For an XML declaration, a comment and the root element the loop makes three rounds
// and answers in the third. It compares a prefix and parses nothing, and text that ends early
// gives false rather than an error.
bool looksLikeVtkXml(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    while (true) {
        const size_t start = bytes.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) {
            return false;
        }
        bytes.remove_prefix(start);
        // An empty end means that neither a comment nor a processing instruction starts here, so
        // this must be the root element or the text is something else.
        const std::string_view end = bytes.substr(0, 4) == "<!--" ? "-->" : bytes.substr(0, 2) == "<?" ? "?>" : "";
        if (end.empty()) {
            return bytes.substr(0, 8) == "<VTKFile";
        }
        const size_t close = bytes.find(end);
        if (close == std::string_view::npos) {
            return false;
        }
        bytes.remove_prefix(close + end.size());
    }
}

void readVtpLines(std::string_view bytes, const std::string& fileName, const std::string& valueName,
                  RealUnitLines& lines) {
    const Document document = parseDocument(bytes, fileName, valueName);
    // Runs before any array is decoded, so a wrong value name is reported without that work.
    chooseValues(document, fileName, valueName, lines);
    // The context points at fileName and document, which therefore have to outlive the loop over
    // the pieces. If a piece throws, polylines added before that stay in lines.
    const ArrayContext context{&fileName, &document, appendedData(bytes, document, fileName)};
    uint64_t otherCells = 0;
    for (const PieceSource& piece : document.pieces) {
        readPiece(context, piece, lines);
        otherCells += piece.otherCells;
    }
    // One warning for the sum over the pieces, not one for each.
    if (otherCells > 0) {
        lines.warn(fileName + ": " + std::to_string(otherCells) +
                   " vertex, strip and polygon cells skipped; only Lines are read");
    }
}
