/*
 * Turns polylines into the bytes of a TRX zip archive, wholly in memory. The positions, offsets
 * and vertex values are first laid out as little-endian byte strings, then added with a JSON
 * header to a libzip archive over a growable buffer source. Closing the archive writes the zip
 * into that source, from which the bytes are then read back. libzip failures surface as
 * std::runtime_error.
 */
#include "formats/TrxWriter.h"

#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>
#include <zip.h>

#include "formats/ByteOutput.h"

namespace {

struct Member {
    std::string name;
    std::string bytes;
};

std::string headerJson(const WrittenLines& lines) {
    // nlohmann::json makes an object of a braced list only when each element is a pair starting
    // with a string, so the outer list becomes an object and the number lists stay arrays.
    const nlohmann::json header = {
        {"VOXEL_TO_RASMM", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        {"DIMENSIONS", {1, 1, 1}},
        {"NB_VERTICES", vertexCountOf(lines)},
        {"NB_STREAMLINES", lines.polylines.size()},
    };
    return header.dump();
}

std::vector<Member> membersOf(const WrittenLines& lines) {
    Member positions{"positions.3.float32", {}};
    Member offsets{"offsets.uint64", {}};
    std::string valueName = valueNameOf(lines);
    // A slash would put the array in a subfolder of dpv/, and a NUL would end the name early at
    // c_str() below: "a/b" becomes "dpv/a_b.float32".
    for (char& c : valueName) {
        c = c == '/' || c == '\0' ? '_' : c;
    }
    Member values{"dpv/" + valueName + ".float32", {}};
    uint64_t first = 0;
    for (const WrittenPolyline& polyline : lines.polylines) {
        // The offset is taken before the polyline's size is added: sizes 3, 0 and 2 give 0, 3, 3.
        // No closing sentinel is written.
        appendOrdered(offsets.bytes, first, 8, ByteOrder::Little);
        first += polyline.size();
        for (const WrittenVertex& vertex : polyline) {
            for (double coordinate : vertex.position) {
                appendFloat32(positions.bytes, coordinate, ByteOrder::Little);
            }
            appendFloat32(values.bytes, vertex.value, ByteOrder::Little);
        }
    }
    return {{"header.json", headerJson(lines)}, std::move(positions), std::move(offsets), std::move(values)};
}

[[noreturn]] void throwZipError(zip_error_t* error) {
    // The text belongs to the error, so it is copied before zip_error_fini releases it.
    const std::string reason = zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error("cannot make the TRX archive: " + reason);
}

// Adds the members to an archive made in memory and closes it; the source keeps its bytes.
void writeArchive(zip_source_t* source, const std::vector<Member>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throwZipError(&error);
    }
    for (const Member& member : members) {
        // With a last argument of 0 libzip neither copies nor frees the bytes, and it reads them
        // only in zip_close, so members must stay alive and unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, member.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0) {
            // A successful zip_file_add hands data over to the archive; only after a failed one is
            // it still ours to free.
            if (index < 0 && data != nullptr) {
                zip_source_free(data);
            }
            // The code is copied out first because zip_discard frees the archive together with its
            // error.
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
            zip_discard(archive);
            throwZipError(&error);
        }
    }
    if (zip_close(archive) < 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
        zip_discard(archive);
        throwZipError(&error);
    }
}

std::string sourceBytes(zip_source_t* source) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || zip_source_open(source) < 0) {
        throw std::runtime_error("cannot read the TRX archive back from memory");
    }
    // The size is known only once the archive is closed, so this must run after writeArchive.
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    const zip_int64_t got = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
        throw std::runtime_error("cannot read the TRX archive back from memory");
    }
    return bytes;
}

}  // namespace

std::string trxFileBytes(const WrittenLines& lines) {
    const std::vector<Member> members = membersOf(lines);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (source == nullptr) {
        throwZipError(&error);
    }
    // The archive's closing would free the source; it is kept to read the bytes back.
    zip_source_keep(source);
    try {
        writeArchive(source, members);
        std::string bytes = sourceBytes(source);
        zip_source_free(source);
        return bytes;
    } catch (...) {
        zip_source_free(source);
        throw;
    }
}
