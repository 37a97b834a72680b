#pragma once
// Writes generated scenes as ".obj" line files in exactly the shape the loader expects: per vertex
// "v x y z" and "vt d", per polyline "l" with the consecutive 1-based indices of its vertices in
// the whole file, LF line ends, numbers with six decimals.

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/ObjWriter.h"
#include "tools/SceneGenerator.h"

// Appends the records of one polyline: its "v"/"vt" pairs, then its "l" record naming
// firstIndex, firstIndex + 1, ..., one index per vertex (an empty polyline gives "l" alone).
void appendPolylineRecords(std::string& text, const GeneratedPolyline& polyline, uint64_t firstIndex);

struct LineFileSummary {
    uint64_t polylineCount = 0;
    uint64_t vertexCount = 0;
    uint64_t byteCount = 0;
};

// Writes bytes to path (created or truncated). Throws std::runtime_error naming the path when the
// file cannot be opened or written.
void writeBytesToFile(const std::string& path, const std::string& bytes);

// A file written piece by piece, created or truncated when made. Failures throw
// std::runtime_error naming the path; close reports those of the last bytes.
class StreamedFile {
public:
    explicit StreamedFile(const std::string& path);
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    void write(const std::string& bytes);
    void close();

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// Generates the scene and writes it to path (created or truncated), streaming, so that files of
// hundreds of megabytes need little memory. Throws std::runtime_error naming the path when the
// file cannot be opened or written.
LineFileSummary writeLineFile(const std::string& path, const SceneOptions& options);
