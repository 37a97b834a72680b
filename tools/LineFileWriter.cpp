#include "tools/LineFileWriter.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Large enough for any double in fixed notation, so to_chars cannot run out of room.
constexpr size_t kFixedBufferSize = 400;

// Writes value with six decimals into buffer (kFixedBufferSize characters); returns the end.
char* formatFixed(char* buffer, double value) {
    return std::to_chars(buffer, buffer + kFixedBufferSize, value, std::chars_format::fixed, 6).ptr;
}

void appendFixed(std::string& text, double value) {
    char buffer[kFixedBufferSize];
    text.append(buffer, formatFixed(buffer, value));
}

void appendIndex(std::string& text, uint64_t index) {
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, index).ptr;
    text.append(buffer, end);
}

[[noreturn]] void throwWriteError(const std::string& path) {
    throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

void writeText(std::FILE* file, const std::string& text, const std::string& path) {
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) throwWriteError(path);
}

}  // namespace

double asWritten(double value) {
    char buffer[kFixedBufferSize];
    double written = 0.0;
    std::from_chars(buffer, formatFixed(buffer, value), written);
    return written;
}

void appendPolylineRecords(std::string& text, const GeneratedPolyline& polyline, uint64_t firstIndex) {
    for (const GeneratedVertex& vertex : polyline) {
        text += "v ";
        appendFixed(text, vertex.x);
        text += ' ';
        appendFixed(text, vertex.y);
        text += ' ';
        appendFixed(text, vertex.z);
        text += "\nvt ";
        appendFixed(text, vertex.data);
        text += '\n';
    }
    text += 'l';
    for (uint64_t k = 0; k < polyline.size(); ++k) {
        text += ' ';
        appendIndex(text, firstIndex + k);
    }
    text += '\n';
}

void writeBytesToFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throwWriteError(path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) throwWriteError(path);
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
