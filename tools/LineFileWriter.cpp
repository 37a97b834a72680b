#include "tools/LineFileWriter.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

void appendFixed(std::string& text, double value) {
    // Large enough for any double in fixed notation, so to_chars cannot run out of room.
    char buffer[400];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
    text.append(buffer, end);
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
