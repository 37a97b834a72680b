/*
 * Writes bytes and generated scenes to files through C stdio and turns failures to open, write or
 * close into exceptions that name the path. A scene arrives one polyline at a time; its records
 * gather in a text buffer that goes to the file whenever it reaches 1 MiB, and the rest follows
 * after the last polyline.
 */
#include "tools/LineFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void throwWriteError(const std::string& path) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

void writeText(std::FILE* file, const std::string& text, const std::string& path) {
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) throwWriteError(path);
}

}  // namespace

void appendPolylineRecords(std::string& text, const GeneratedPolyline& polyline, uint64_t firstIndex) {
    for (const GeneratedVertex& vertex : polyline) {
        appendObjVertex(text, vertex.x, vertex.y, vertex.z, vertex.data);
    }
    appendObjPolylineEnd(text, firstIndex, polyline.size());
}

void writeBytesToFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throwWriteError(path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // also flushes stdio's buffer, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) throwWriteError(path);
}

StreamedFile::StreamedFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) throwWriteError(path_);
}

// Closes the file when an exception skipped close(); a failure here goes unreported.
StreamedFile::~StreamedFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void StreamedFile::write(const std::string& bytes) {
    writeText(file_, bytes, path_);
}

void StreamedFile::close() {
    std::FILE* file = file_;
    // Cleared before fclose, so that the destructor does not close the file again when this
    // throws. Call close once, with no write after it.
    file_ = nullptr;
    if (std::fclose(file) != 0) throwWriteError(path_);
}

LineFileSummary writeLineFile(const std::string& path, const SceneOptions& options) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throwWriteError(path);
    const size_t flushSize = 1 << 20;
    LineFileSummary summary;
    std::string text;
    text.reserve(2 * flushSize);
    try {
        generateScene(options, [&](const GeneratedPolyline& polyline) {
            // vertexCount still excludes this polyline: after one of 3 vertices the next starts at
            // index 4.
            appendPolylineRecords(text, polyline, summary.vertexCount + 1);
            summary.polylineCount += 1;
            summary.vertexCount += polyline.size();
            if (text.size() >= flushSize) {
                writeText(file, text, path);
                summary.byteCount += text.size();
                text.clear();
            }
        });
        writeText(file, text, path);
        summary.byteCount += text.size();
    } catch (...) {
        std::fclose(file);
        throw;
    }
    if (std::fclose(file) != 0) throwWriteError(path);
    return summary;
}
