#pragma once
// Movies of rendered frames: H.264 in an MP4 file, through FFmpeg's libraries (libx264 where
// libavcodec has it). GL-free; any one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"

class MovieFile {
public:
    MovieFile();
    ~MovieFile();  // an unfinished movie is dropped: no file appears under its name
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // Starts a width x height movie (both even and at least 2) at framesPerSecond (at least 1),
    // written to a temporary file beside path until finish gives it its name. Fails with
    // "cannot write <path>: <reason>" (no line end).
    Result open(const std::string& path, int32_t width, int32_t height, int32_t framesPerSecond);

    // Encodes the next frame: rgba as readBackBuffer gives it (sRGB RGBA, top row first, the
    // movie's size; alpha is ignored), converted to 4:2:0 YUV (BT.709, limited range).
    Result addFrame(const std::vector<uint8_t>& rgba);

    // Flushes the encoder, completes the file and renames it to the path given to open, replacing
    // a file of that name. After a failure, nothing is left under either name.
    Result finish();

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder;
};
